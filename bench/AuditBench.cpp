// Auditing a folder of 12-megapixel photos (read, hash, inspect; no pixel is decoded), and one of
// 20 MB TIFF scans that are audited for their metadata only, beside
// the floor of hashing the same files with `openssl dgst -sha256` and beside exiftool reading
// the tags that the audit looks at (its exit status says only whether every tag was found). All
// three run over the same folder in one run, so the figures compare on the same machine state. The
// folder is made once and kept between runs.

#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "runs/Runs.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace im = ImageMaker;

constexpr int width = 4000;
constexpr int height = 3000;

struct Folder {
    fs::path dir;
    std::vector<fs::path> files;
    std::uintmax_t bytes = 0;

    // Four 20 MB uncompressed TIFF scans with a GPS position and XMP: read for their metadata
    // through exiv2, the strips skipped by the search.
    struct Tiffs {};
    explicit Folder(Tiffs) : dir(fs::temp_directory_path() / "corvale-auditbench-tiff20mb") {
        fs::create_directories(dir);
        for (std::uint32_t i = 0; i < 4; ++i) {
            add("scan-" + std::to_string(i) + ".tif", [&] {
                im::TiffOptions o;
                o.width = 2600;
                o.height = 2600;
                o.gps = im::Gps{};
                o.xmp = im::xmpPacket(R"(xmp:CreatorTool="Examplescan 2.0")");
                return im::tiff(o);
            });
        }
    }

    Folder() : dir(fs::temp_directory_path() / "corvale-auditbench-12mp") {
        fs::create_directories(dir);
        im::ExifOptions exif;
        exif.gps = im::Gps{};
        exif.make = "Examplecam";
        const std::string xmp = im::xmpPacket(R"(xmp:CreatorTool="Examplecam 1.0")");
        for (std::uint32_t i = 0; i < 4; ++i) {
            add("photo-" + std::to_string(i) + ".jpg", [&] {
                im::JpegOptions o;
                o.width = width;
                o.height = height;
                o.quality = 92;
                o.seed = i + 1;
                o.exif = im::exifTiff(exif);
                o.xmp = xmp;
                return im::jpeg(o);
            });
        }
        for (std::uint32_t i = 0; i < 2; ++i) {
            add("screen-" + std::to_string(i) + ".png", [&] {
                im::PngOptions o;
                o.width = width;
                o.height = height;
                o.colorType = 2;
                o.seed = i + 11;
                o.beforeImage = {im::textChunk("parameters", "a lighthouse at dusk, Steps: 30")};
                return im::png(o);
            });
        }
        for (std::uint32_t i = 0; i < 2; ++i) {
            add("phone-" + std::to_string(i) + ".heic", [&] {
                im::HeicOptions o;
                o.width = width;
                o.height = height;
                o.seed = i + 21;
                o.exif = im::exifTiff(exif);
                return im::heic(o);
            });
        }
    }

    template <class Make>
    void add(const std::string& name, Make make) {
        const fs::path path = dir / name;
        if (!fs::exists(path)) {
            const fs::path partial = dir / (name + ".partial");
            im::writeFile(partial, make());
            fs::rename(partial, path);
        }
        files.push_back(path);
        bytes += fs::file_size(path);
    }

    std::string list() const {
        std::string text;
        for (const fs::path& f : files) {
            text += " '" + f.string() + "'";
        }
        return text;
    }
};

const Folder& folder() {
    static const Folder f;
    return f;
}

const Folder& tiffFolder() {
    static const Folder f{Folder::Tiffs{}};
    return f;
}

void report(benchmark::State& state, const Folder& f) {
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(f.files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(f.bytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The audit as the directory run does it: one file after another on one thread.
void audit(benchmark::State& state, const Folder& f) {
    for (auto _ : state) {
        for (const fs::path& file : f.files) {
            benchmark::DoNotOptimize(PhotoAudit::scan(file, "0123456789abcdef01234567"));
        }
    }
    report(state, f);
}

void AuditFolder(benchmark::State& state) {
    audit(state, folder());
}
BENCHMARK(AuditFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The directory run as the window starts it: without a count (Arg 0, as before the window showed
// one), and with the count it keeps now (Arg 1), two atomic stores per file. Compare the two in
// instructions (`valgrind --tool=callgrind ... --benchmark_filter=AuditDirectory/0`), which a
// shared machine does not disturb.
void AuditDirectory(benchmark::State& state) {
    const Folder& f = folder();
    struct Count {
        std::atomic<std::size_t> done{0};
        std::atomic<std::size_t> total{0};
    };
    auto count = std::make_shared<Count>();
    PhotoAudit::RunControl control;
    if (state.range(0) != 0) {
        control.progress = [count](std::size_t done, std::optional<std::size_t> total,
                                   const fs::path&) {
            count->done = done;
            count->total = total.value_or(0);
        };
    }
    const PhotoAudit::Bytes key(32, 0x5a);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PhotoAudit::auditDirectory(f.dir, key, control));
    }
    report(state, f);
}
BENCHMARK(AuditDirectory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
void AuditTiffFolder(benchmark::State& state) {
    audit(state, tiffFolder());
}
BENCHMARK(AuditTiffFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same inputs through `read`, which returns the bytes it read (a fresh buffer per file).
void ReadFolder(benchmark::State& state) {
    const Folder& f = folder();
    for (auto _ : state) {
        for (const fs::path& file : f.files) {
            const PhotoAudit::Input input = PhotoAudit::read(file);
            benchmark::DoNotOptimize(PhotoAudit::digest(input.bytes));
        }
    }
    report(state, f);
}
BENCHMARK(ReadFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

double childCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void command(benchmark::State& state, const std::string& tool, const std::string& line,
             const Folder& measured = folder()) {
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError((tool + " is not installed").c_str());
        return;
    }
    // The machine may be shared: the child's own CPU time is reported beside the wall time,
    // to compare with this process's CPU column.
    double childSeconds = 0;
    for (auto _ : state) {
        const double before = childCpu();
        const auto start = std::chrono::steady_clock::now();
        if (std::system(line.c_str()) != 0) {
            state.SkipWithError((tool + " failed").c_str());
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        childSeconds += childCpu() - before;
    }
    state.counters["child CPU ms"] =
        benchmark::Counter(childSeconds * 1e3 / static_cast<double>(state.iterations()));
    report(state, measured);
}

void OpensslDigest(benchmark::State& state) {
    command(state, "openssl", "openssl dgst -sha256" + folder().list() + " >/dev/null");
}
BENCHMARK(OpensslDigest)->Unit(benchmark::kMillisecond)->UseManualTime();

void OpensslDigestTiffs(benchmark::State& state) {
    command(state, "openssl", "openssl dgst -sha256" + tiffFolder().list() + " >/dev/null",
            tiffFolder());
}
BENCHMARK(OpensslDigestTiffs)->Unit(benchmark::kMillisecond)->UseManualTime();

void Exiftool(benchmark::State& state) {
    command(state, "exiftool",
            "exiftool -fast2 -r -json -GPSLatitude -GPSLongitude -XMP:all -PNG:all '" +
                folder().dir.string() + "' >/dev/null 2>&1 || true");
}
BENCHMARK(Exiftool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
