// One verified copy of a 12-megapixel photo-like JPEG, split into its stages, beside
// ImageMagick's single-threaded unverified conversion of the same file. Peak memory of a whole
// copy is measured in a fresh process of this same program, so the benchmark's own buffers do
// not count.

#include "PhotoAudit.h"
#include "copies/CopyFiles.h"
#include "copies/Pixels.h"
#include "copies/PngWriter.h"
#include "copies/Scratch.h"
#include "intake/SourceFile.h"
#include "support/ImageMaker.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spng.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using PhotoAudit::Bytes;

constexpr int width = 4000;
constexpr int height = 3000;
const std::string id = "0123456789abcdef01234567";

struct Workspace {
    fs::path dir;
    fs::path photo;
    fs::path copies;
    fs::path wideGamut; // the same picture with a Display P3 profile

    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "corvale-copybench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir = pattern;
        photo = dir / "photo.jpg";
        copies = dir / "copies";
        fs::create_directory(copies);
        ImageMaker::JpegOptions options;
        options.width = width;
        options.height = height;
        options.quality = 90;
        ImageMaker::writeFile(photo, ImageMaker::jpeg(options));
        wideGamut = dir / "wide-gamut.jpg";
        options.segments = {{0xE2, ImageMaker::iccSegment(ImageMaker::wideGamutIcc())}};
        ImageMaker::writeFile(wideGamut, ImageMaker::jpeg(options));
    }
    ~Workspace() { fs::remove_all(dir); }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

const PhotoAudit::Input& source() {
    static const PhotoAudit::Input input = PhotoAudit::read(workspace().photo);
    return input;
}

void decode(benchmark::State& state) {
    for (auto _ : state) {
        PhotoAudit::Copies::Decoded image = PhotoAudit::Copies::decode(source());
        benchmark::DoNotOptimize(image.pixels.data());
        PhotoAudit::Scratch::give(std::move(image.pixels));
    }
}

const PhotoAudit::Input& wideGamutSource() {
    static const PhotoAudit::Input input = PhotoAudit::read(workspace().wideGamut);
    return input;
}

// Untagged and sRGB sources (argument 0) need no transform; a wide-gamut profile (1) costs a
// full lcms pass over the pixels.
void colour(benchmark::State& state) {
    const PhotoAudit::Input& input = state.range(0) == 0 ? source() : wideGamutSource();
    for (auto _ : state) {
        state.PauseTiming();
        PhotoAudit::Copies::Decoded image = PhotoAudit::Copies::decode(input);
        state.ResumeTiming();
        PhotoAudit::Copies::convertToSrgb(image);
        benchmark::DoNotOptimize(image.pixels.data());
        state.PauseTiming();
        PhotoAudit::Scratch::give(std::move(image.pixels));
        state.ResumeTiming();
    }
}

void uprightAndPremultiply(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PhotoAudit::Copies::Decoded image = PhotoAudit::Copies::decode(source());
        state.ResumeTiming();
        PhotoAudit::Rendition r = PhotoAudit::Copies::render(image, state.range(0));
        benchmark::DoNotOptimize(r.pixels.data());
        state.PauseTiming();
        PhotoAudit::Scratch::give(std::move(r.pixels));
        state.ResumeTiming();
    }
}

const PhotoAudit::Rendition& rendition() {
    static const PhotoAudit::Rendition r = PhotoAudit::raster(source()).first;
    return r;
}

void digest(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(PhotoAudit::digest(rendition().pixels));
    }
}

void encode(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        Bytes png = PhotoAudit::Copies::PngWriter().encode(rendition(), {});
        size = png.size();
        PhotoAudit::Scratch::give(std::move(png));
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

// The usual way for comparison: libspng's encoder at zlib's default level 6 with adaptive
// filters (its defaults), on the same pixels (opaque, so RGB).
void encodeZlibAdaptive(benchmark::State& state) {
    const PhotoAudit::Rendition& r = rendition();
    Bytes rgb;
    rgb.reserve(r.pixels.size() / 4 * 3);
    for (std::size_t i = 0; i < r.pixels.size(); i += 4) {
        rgb.insert(rgb.end(), {r.pixels[i], r.pixels[i + 1], r.pixels[i + 2]});
    }
    std::size_t size = 0;
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_ihdr ihdr{};
        ihdr.width = static_cast<std::uint32_t>(r.width);
        ihdr.height = static_cast<std::uint32_t>(r.height);
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        spng_set_ihdr(ctx, &ihdr);
        if (spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) !=
            0) {
            state.SkipWithError("libspng encode failed");
        }
        int error = 0;
        void* png = spng_get_png_buffer(ctx, &size, &error);
        std::free(png);
        spng_ctx_free(ctx);
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

const Bytes& copyBytes() {
    static const Bytes png = PhotoAudit::Copies::PngWriter().encode(rendition(), {});
    return png;
}

void write(benchmark::State& state) {
    const PhotoAudit::Copies::Directory dir(workspace().copies);
    for (auto _ : state) {
        auto draft = dir.writeNew(copyBytes());
        state.PauseTiming();
        dir.discard(draft);
        state.ResumeTiming();
    }
}

void readBack(benchmark::State& state) {
    const fs::path copy = workspace().dir / "readback.png";
    ImageMaker::writeFile(copy, copyBytes());
    for (auto _ : state) {
        const PhotoAudit::Input input = PhotoAudit::read(copy);
        auto [r, pixelDigest] = PhotoAudit::raster(input);
        benchmark::DoNotOptimize(pixelDigest);
        PhotoAudit::Scratch::give(std::move(r.pixels));
    }
}

void sourceAgain(benchmark::State& state) {
    const PhotoAudit::Files::Descriptor folder =
        PhotoAudit::Files::openFolder(workspace().photo.parent_path(), "Cannot open the folder");
    for (auto _ : state) {
        Bytes again;
        PhotoAudit::readBytes({folder.get(), workspace().photo.filename().string()}, again);
        benchmark::DoNotOptimize(PhotoAudit::digest(again));
        PhotoAudit::Scratch::give(std::move(again));
    }
}

void verifiedCopy(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const auto [row, location] =
            PhotoAudit::clean(workspace().photo, workspace().copies, id, {Field::gps});
        state.PauseTiming();
        size = fs::file_size(location);
        fs::remove(location);
        state.ResumeTiming();
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

// Peak resident memory of a fresh process that makes verified copies of the photo. The child
// reports its own high-water mark: a spawned child's rusage would include the parent's memory up to
// exec.
void verifiedCopyPeakMemory(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        std::string command = "'";
        command += fs::read_symlink("/proc/self/exe").string();
        command += "' --copy-once '";
        command += workspace().photo.string();
        command += "' '";
        command += workspace().copies.string();
        command += "'";
        FILE* child = ::popen(command.c_str(), "r");
        char line[64] = {};
        const bool read = child != nullptr && std::fgets(line, sizeof line, child) != nullptr;
        if (child == nullptr || ::pclose(child) != 0 || !read) {
            state.SkipWithError("copy failed");
            return;
        }
        peak = std::strtod(line, nullptr) * 1024.0 / 1e6;
    }
    state.counters["peak_MB"] = peak;
    state.counters["limit_MB"] = 5.0 * width * height * 4 / 1e6;
}

void imageMagick(benchmark::State& state) {
    const fs::path out = workspace().dir / "magick.png";
    const std::string command = "convert -limit thread 1 '" + workspace().photo.string() +
                                "' -strip '" + out.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed (is imagemagick installed?)");
            return;
        }
    }
    state.counters["png_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

BENCHMARK(decode)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(colour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(uprightAndPremultiply)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(digest)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(encode)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(encodeZlibAdaptive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(write)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(readBack)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(sourceAgain)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(verifiedCopy)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(verifiedCopyPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(imageMagick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The benchmark's photo, for measuring other tools on the same file.
    if (argc == 3 && std::string(argv[1]) == "--make-photo") {
        ImageMaker::JpegOptions options;
        options.width = width;
        options.height = height;
        options.quality = 90;
        ImageMaker::writeFile(argv[2], ImageMaker::jpeg(options));
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--copy-once") {
        // Three copies in a row, as a run makes them, so that the buffers kept for reuse count
        // too; each copy is removed before the next.
        for (int i = 0; i < 3; ++i) {
            const auto [row, location] = PhotoAudit::clean(argv[2], argv[3], id, {Field::gps});
            fs::remove(location);
        }
        // VmHWM: the peak resident set of this process, in kB.
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                std::printf("%s\n", line.c_str() + 6);
            }
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
