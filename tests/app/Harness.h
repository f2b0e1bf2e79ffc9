#pragma once

// What the workspace and window tests share: dialogs answered from a script, a fixed identifier
// key, a small folder of photos, and a way to let a background run come back.

#include "Corvale.h"
#include "imagemaker/ImageMaker.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// Dialogs that answer from queues; an empty queue answers "cancelled". Every request is logged
// so a test can tell that a command did not even open its dialog.
class ScriptedDialogs : public Dialogs {
public:
    std::deque<std::optional<fs::path>> directories;
    std::deque<std::optional<fs::path>> saves;
    std::deque<std::optional<fs::path>> opens;
    std::deque<bool> stops; // empty: the question is dismissed, which goes on copying
    std::vector<std::string> asked;
    // Runs while the stop question is open, as the event loop of a real question would.
    std::function<void()> whileAsking;
    // False: no file manager takes a folder to show.
    bool fileManager = true;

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
    bool stopCopying() override {
        asked.push_back("stop copying");
        if (whileAsking) {
            whileAsking();
        }
        if (stops.empty()) {
            return false;
        }
        const bool answer = stops.front();
        stops.pop_front();
        return answer;
    }

    bool showFolder(const fs::path& folder) override {
        asked.push_back("show " + folder.string());
        return fileManager;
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

// Lets the event loop run until `done` holds, for work that reports back more than once (the
// progress of a copy run, a selected item's detail). The bound only guards against a hang.
template <class Done>
inline bool waitUntil(Done done) {
    for (int i = 0; i < 12'000 && !done(); ++i) {
        QTest::qWait(10);
    }
    return done();
}

// Waits until the selected item's file has been read again for its detail.
inline void finishDetail(const Corvale& workspace) {
    ASSERT_TRUE(waitUntil([&] { return workspace.detail() && workspace.detail()->ready; }))
        << "the detail never came back";
}

// The engine's runs, but a copy run that holds before its first image until it is told to stop,
// as a long run would: a test can then close or stop it at a point of its choosing. The bound
// only guards against a test that never stops it.
inline Corvale::Runs heldCopyRuns() {
    auto runs = Corvale::engineRuns();
    runs.copy = [copy = runs.copy](const std::vector<PhotoAudit::Item>& items, const fs::path& root,
                                   const FieldSet& remove, const fs::path& folder,
                                   const PhotoAudit::RunControl& control,
                                   PhotoAudit::CopyFormat format) {
        for (int i = 0; i < 120'000 && !control.cancel->load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return copy(items, root, remove, folder, control, format);
    };
    return runs;
}

// `control`, but its progress holds before the run's second file until the run is told to
// stop, so that a test can look at a run under way and stop it between two files: one job, so
// that the files are worked on one after another. `control` must outlive the run.
inline PhotoAudit::RunControl heldAtTheSecondFile(const PhotoAudit::RunControl& control) {
    auto held = control;
    held.jobs = 1;
    held.progress = [&control](std::size_t done, std::optional<std::size_t> total,
                               const fs::path& current) {
        control.progress(done, total, current);
        for (int i = 0; i < 120'000 && done == 1 && !current.empty() && !control.cancel->load();
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    return held;
}

// The engine's runs, but a copy run that holds before its second image until it is told to
// stop, so that a test can stop it between two files.
inline Corvale::Runs copyRunsHeldAtTheSecondImage() {
    auto runs = Corvale::engineRuns();
    runs.copy = [copy = runs.copy](const std::vector<PhotoAudit::Item>& items, const fs::path& root,
                                   const FieldSet& remove, const fs::path& folder,
                                   const PhotoAudit::RunControl& control,
                                   PhotoAudit::CopyFormat format) {
        return copy(items, root, remove, folder, heldAtTheSecondFile(control), format);
    };
    return runs;
}

// The folder that a copy run's status names, below `destination`.
inline fs::path copiesFolder(const Corvale& workspace, const fs::path& destination) {
    const auto& status = workspace.status();
    const auto at = status.rfind("Verified photos ");
    return at == std::string::npos ? fs::path{} : destination / status.substr(at);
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

    // The line of the image at `path`, below the root.
    static int lineOf(const Corvale& workspace, const std::string& path) {
        const auto& items = workspace.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].path == path) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    fs::path outside(const std::string& name) const {
        const fs::path path = root.parent_path() / name;
        fs::create_directories(path);
        return path;
    }
};
