// How much the window costs its GUI thread, and its memory over repeated audits; figures for a
// person to compare before and after a change, never a pass or fail.
//
//   window_bench ticks [ROWS]      GUI-thread CPU time per progress tick of an audit under way,
//                                  with ROWS rows (100000 unless given) on screen meanwhile
//   window_bench compare [ROWS]    GUI-thread CPU time to show a comparison of ROWS rows with a
//                                  manifest of as many others (2 * ROWS lines)
//   window_bench make DIR [COUNT]  writes COUNT small photos (20000 unless given) into DIR
//   window_bench memory DIR [RUNS] audits DIR RUNS times (5 unless given), VmRSS after each
//
// Run with QT_QPA_PLATFORM=offscreen; the window is shown, as a user's would be.

#include "Corvale.h"
#include "CorvaleWindow.h"
#include "imagemaker/ImageMaker.h"
#include "reports/Reports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

class NoDialogs : public Dialogs {
public:
    std::optional<fs::path> chooseDirectory() override { return std::nullopt; }
    std::optional<fs::path> saveFile(const std::string&, ReportType) override {
        return std::nullopt;
    }
    std::optional<fs::path> openFile(ReportType) override { return std::nullopt; }
    bool stopCopying() override { return true; }
    bool showFolder(const fs::path&) override { return true; }
};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

void waitForRun(Corvale& workspace) {
    if (!workspace.busy()) {
        return;
    }
    QEventLoop loop;
    QObject::connect(&workspace, &Corvale::runFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

// The application's own loop for `ms` milliseconds: asleep when nothing is due.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string hex24(std::size_t i) {
    char id[25];
    std::snprintf(id, sizeof id, "%024zx", i);
    return id;
}

int ticks(std::size_t rowCount) {
    NoDialogs dialogs;
    Corvale workspace(
        dialogs, [] { return PhotoAudit::Bytes(32, 0x5a); }, std::nullopt);
    std::atomic<bool> release{false};
    std::atomic<int> call{0};
    auto runs = Corvale::engineRuns();
    // The first audit hands back ROWS rows at once; the second counts through as many files,
    // one every 50 microseconds, for the ticks to show.
    runs.audit = [&](const fs::path&, const PhotoAudit::Bytes&,
                     const PhotoAudit::RunControl& control) {
        PhotoAudit::AuditResult result;
        if (call++ == 0) {
            for (std::size_t i = 0; i < rowCount; ++i) {
                std::vector<Field> before;
                if (i % 3 == 0) {
                    before.push_back(Field::gps);
                }
                result.items.push_back(
                    {AuditRow(
                         {.id = hex24(i), .originalHash = std::string(64, 'a'), .before = before}),
                     "photo-" + std::to_string(i) + ".jpg",
                     {},
                     {}});
            }
            return result;
        }
        for (std::size_t i = 0; i < rowCount && !release.load() && !control.cancel->load(); ++i) {
            control.progress(i, rowCount, fs::path("photo.jpg"));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        result.cancelled = true;
        return result;
    };
    workspace.setRuns(runs);
    CorvaleWindow window(workspace);
    window.show();
    const fs::path here = fs::current_path();
    workspace.scan(here, false);
    waitForRun(workspace);
    workspace.setSelection(workspace.rows()[rowCount / 2].id());

    workspace.scan(here, false);
    // Let the run start and the first tick pass, then measure over three seconds of ticks.
    runFor(500);
    const double cpuBefore = threadSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(3000);
    const double cpu = threadSeconds() - cpuBefore;
    const double tickCount = static_cast<double>(clock.elapsed()) / 100.0;
    release = true;
    waitForRun(workspace);
    std::printf("rows %zu: GUI thread %.1f ms CPU over %.0f ticks: %.2f ms per tick\n", rowCount,
                cpu * 1e3, tickCount, cpu * 1e3 / tickCount);
    return 0;
}

class OneManifest : public NoDialogs {
public:
    explicit OneManifest(fs::path file) : file_(std::move(file)) {}
    std::optional<fs::path> openFile(ReportType) override { return file_; }

private:
    fs::path file_;
};

int compareRows(std::size_t rowCount) {
    const fs::path manifest = fs::temp_directory_path() / "window-bench-prior.json";
    std::vector<AuditRow> prior;
    for (std::size_t i = 0; i < rowCount; ++i) {
        prior.emplace_back(
            AuditRow::Values{.id = hex24(rowCount + i), .originalHash = std::string(64, 'b')});
    }
    PhotoAudit::storeAtomically(manifest, PhotoAudit::writeManifest(prior));
    OneManifest dialogs(manifest);
    Corvale workspace(
        dialogs, [] { return PhotoAudit::Bytes(32, 0x5a); }, std::nullopt);
    auto runs = Corvale::engineRuns();
    runs.audit = [&](const fs::path&, const PhotoAudit::Bytes&, const PhotoAudit::RunControl&) {
        PhotoAudit::AuditResult result;
        for (std::size_t i = 0; i < rowCount; ++i) {
            result.items.push_back(
                {AuditRow({.id = hex24(i), .originalHash = std::string(64, 'a')}), {}, {}, {}});
        }
        return result;
    };
    workspace.setRuns(runs);
    CorvaleWindow window(workspace);
    window.show();
    workspace.scan(fs::current_path(), false);
    waitForRun(workspace);
    runFor(300);
    const double before = threadSeconds();
    QElapsedTimer clock;
    clock.start();
    workspace.compare();
    while (!workspace.changes()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    runFor(0);
    QCoreApplication::sendPostedEvents();
    const double cpu = threadSeconds() - before;
    std::printf("compare %zu rows, %zu lines: GUI thread %.1f ms CPU, %lld ms until shown\n",
                rowCount, workspace.changes()->size(), cpu * 1e3,
                static_cast<long long>(clock.elapsed()));
    fs::remove(manifest);
    return 0;
}

int make(const fs::path& dir, int count) {
    fs::create_directories(dir);
    const auto photo = ImageMaker::jpeg({});
    ImageMaker::ExifOptions exif;
    exif.gps = ImageMaker::Gps{};
    ImageMaker::JpegOptions located;
    located.exif = ImageMaker::exifTiff(exif);
    const auto withGps = ImageMaker::jpeg(located);
    for (int i = 0; i < count; ++i) {
        const fs::path sub = dir / ("d" + std::to_string(i / 1000));
        fs::create_directories(sub);
        ImageMaker::writeFile(sub / ("p" + std::to_string(i) + ".jpg"),
                              i % 4 == 0 ? withGps : photo);
    }
    std::printf("%d photos in %s\n", count, dir.c_str());
    return 0;
}

int memory(const fs::path& dir, int runs) {
    NoDialogs dialogs;
    Corvale workspace(
        dialogs, [] { return PhotoAudit::Bytes(32, 0x5a); }, std::nullopt);
    CorvaleWindow window(workspace);
    window.show();
    std::printf("before any audit: VmRSS %ld KiB\n", residentKiB());
    for (int run = 1; run <= runs; ++run) {
        workspace.scan(dir, false);
        waitForRun(workspace);
        // Let the window render what came back, as it would before the next click.
        runFor(200);
        const auto heap = mallinfo2();
        std::printf("after audit %d (%s): VmRSS %ld KiB, heap in use %zu KiB\n", run,
                    workspace.status().c_str(), residentKiB(),
                    (heap.uordblks + heap.hblkhd) / 1024);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ticks") {
        return ticks(argc > 2 ? std::stoul(argv[2]) : 100'000);
    }
    if (mode == "compare") {
        return compareRows(argc > 2 ? std::stoul(argv[2]) : 10'000);
    }
    if (mode == "make" && argc > 2) {
        return make(argv[2], argc > 3 ? std::stoi(argv[3]) : 20'000);
    }
    if (mode == "memory" && argc > 2) {
        return memory(argv[2], argc > 3 ? std::stoi(argv[3]) : 5);
    }
    std::fprintf(stderr,
                 "Usage: window_bench ticks [ROWS] | make DIR [COUNT] | memory DIR [RUNS]\n");
    return 2;
}
