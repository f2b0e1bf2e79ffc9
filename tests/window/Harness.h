#pragma once

// What the workspace and window tests share: dialogs answered from a script, a fixed identifier
// key, a small folder of photos, and a way to let a background run come back.

#include "Corvale.h"
#include "support/ImageMaker.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Dialogs that answer from queues; an empty queue answers "cancelled". Every request is logged
// so a test can tell that a command did not even open its dialog.
class ScriptedDialogs : public Dialogs {
public:
    std::deque<std::optional<fs::path>> directories;
    std::deque<std::optional<fs::path>> saves;
    std::deque<std::optional<fs::path>> opens;
    std::vector<std::string> asked;

    std::optional<fs::path> chooseDirectory() override {
        asked.push_back("directory");
        return next(directories);
    }
    std::optional<fs::path> saveFile(const std::string& suggestedName, ReportType type) override {
        asked.push_back("save " + suggestedName + (type == ReportType::json ? " json" : " csv"));
        return next(saves);
    }
    std::optional<fs::path> openFile(ReportType type) override {
        asked.push_back(type == ReportType::json ? "open json" : "open csv");
        return next(opens);
    }

private:
    static std::optional<fs::path> next(std::deque<std::optional<fs::path>>& queue) {
        if (queue.empty()) {
            return std::nullopt;
        }
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

inline Corvale::KeySource fixedKey() {
    return [] {
        return PhotoAudit::Bytes(32, 0x5a);
    };
}

// A background run finishes by an event on the GUI thread; this lets the loop deliver it. The
// long limit only guards against a hung run, it is not a speed requirement.
inline void finishRun(Corvale& workspace) {
    if (!workspace.busy()) {
        return;
    }
    QSignalSpy finished(&workspace, &Corvale::runFinished);
    ASSERT_TRUE(finished.wait(120'000)) << "the run never came back";
    ASSERT_FALSE(workspace.busy());
}

// A folder to audit: a JPEG with a GPS location, a PNG with generator parameters (upper-case
// extension), a text file and a hidden JPEG that the audit must not see, and a file that claims
// to be a JPEG but is not one.
struct PhotoFolder {
    QTemporaryDir temp;
    fs::path root;

    PhotoFolder() : root(fs::path(temp.path().toStdString()) / "photos") {
        fs::create_directories(root / "trip");
        ImageMaker::ExifOptions exif;
        exif.gps = ImageMaker::Gps{};
        ImageMaker::JpegOptions jpeg;
        jpeg.exif = ImageMaker::exifTiff(exif);
        ImageMaker::writeFile(root / "trip" / "a.jpg", ImageMaker::jpeg(jpeg));

        ImageMaker::PngOptions png;
        png.colorType = 2;
        png.beforeImage.push_back(ImageMaker::textChunk("parameters", "a red fox, watercolour"));
        ImageMaker::writeFile(root / "b.PNG", ImageMaker::png(png));

        ImageMaker::writeFile(root / "c.txt", ImageMaker::view("not an image"));
        ImageMaker::writeFile(root / ".d.jpg", ImageMaker::jpeg({}));
        ImageMaker::writeFile(root / "broken.jpg", ImageMaker::view("GIF89a pretending"));
    }

    // What auditing this folder must say.
    static constexpr const char* auditedStatus = "2 images audited \u00b7 1 unreadable";

    fs::path outside(const std::string& name) const {
        const fs::path path = root.parent_path() / name;
        fs::create_directories(path);
        return path;
    }
};
