// One verified copy split into its steps, for five kinds of photo, each step beside the floor of
// the library that does its work (the same pixels through that library alone, in the same run),
// and ImageMaker's single-threaded unverified conversion of the same file. Peak memory of a whole
// copy is measured in a fresh process of this same program, so the benchmark's own buffers do
// not count.
//
// The photos are made once into a kept folder ($CORVALE_BENCH_PHOTOS, default
// /tmp/corvale-copybench), so that runs of two builds and other tools see the same files;
// `copy_bench --photos` makes them and prints the folder.

#include "PhotoAudit.h"
#include "copies/CopyFiles.h"
#include "copies/PngWriter.h"
#include "copies/Raster.h"
#include "formats/Scratch.h"
#include "imagemaker/ImageMaker.h"
#include "intake/SourceFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <jpeglib.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <libheif/heif.h>
#include <openssl/evp.h>
#include <spng.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using PhotoAudit::Bytes;
using PhotoAudit::ByteView;

// Both users of the copy call pass this one value, the verifiedCopy benchmark and the child
// process behind verifiedCopyPeakMemory, so the copies they make differ in nothing but the
// process.
const std::string id = "0123456789abcdef01234567";

// The values do three jobs: they index kinds, they index the caches below, and they are the first
// argument of each benchmark. They therefore have to run from 0 without gaps, with photoCount
// last, because it sizes the arrays and ends the loops over the photos. The enum is unscoped so
// that a name such as jpegP3 can be given straight to Arg.
enum Photo : int { jpegUntagged, jpegP3, jpegSrgb22, heic12, pngAlpha12, jpegNoisy, photoCount };

// The size is what makePhoto asks the generators for, and it also feeds the memory limit in
// verifiedCopyPeakMemory. The noisy photo is the exception: its size is written into the convert
// command as well, so both places have to change together.
struct Kind {
    const char* file;
    const char* label;
    int width;
    int height;
};

// The rows stand in the order of the Photo enum, since every lookup is by position. A row moved
// without its enum value would make a photo under another one's file name and label.
constexpr std::array<Kind, photoCount> kinds{{
    {"jpeg-untagged-12mp.jpg", "12 MP JPEG untagged", 4000, 3000},
    {"jpeg-p3-12mp.jpg", "12 MP JPEG Display P3", 4000, 3000},
    {"jpeg-srgb-22mp.jpg", "22 MP JPEG sRGB-tagged", 5760, 3840},
    {"heic-12mp.heic", "12 MP HEIC", 4000, 3000},
    {"png-alpha-12mp.png", "12 MP PNG with alpha", 4000, 3000},
    {"jpeg-noisy-12mp.jpg", "12 MP JPEG noisy (ImageMagick plasma)", 4000, 3000},
}};

// A variable that is set but empty counts as not set, so the default folder is used instead of an
// empty path, which would mean the current directory.
fs::path photoFolder() {
    const char* chosen = std::getenv("CORVALE_BENCH_PHOTOS");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen)
                                                : fs::path("/tmp/corvale-copybench");
}

// The sRGB profile that editors embed, taken from a photo of the image corpus.
Bytes standardSrgbProfile() {
    // The corpus is needed only while the sRGB-tagged photo is being made. Once that file is in
    // the kept folder, a run no longer reads it.
    const fs::path photo = fs::path(CORVALE_CORPUS_DIR) / "c2pa" / "no_manifest.jpg";
    return ImageMaker::jpegProfile(ImageMaker::readFile(photo));
}

// Returns the bytes of one photo, or nothing when this machine can't make it. An empty result is
// not an error here: Workspace then writes no file, and present later skips each benchmark that
// asks for the photo.
Bytes makePhoto(Photo photo) {
    const Kind& k = kinds[static_cast<std::size_t>(photo)];
    ImageMaker::JpegOptions jpeg;
    jpeg.width = k.width;
    jpeg.height = k.height;
    jpeg.quality = 90;
    switch (photo) {
    case jpegUntagged:
        return ImageMaker::jpeg(jpeg);
    case jpegP3:
        // 0xE2 is JPEG's APP2 marker, the segment type in which an ICC profile is embedded. This
        // profile is what makes the photo need a colour conversion, unlike the untagged one made
        // by the same generator.
        jpeg.segments = {{0xE2, ImageMaker::iccSegment(ImageMaker::wideGamutIcc())}};
        return ImageMaker::jpeg(jpeg);
    case jpegSrgb22:
        jpeg.segments = {{0xE2, ImageMaker::iccSegment(standardSrgbProfile())}};
        return ImageMaker::jpeg(jpeg);
    case heic12:
        // libheif can be built or installed without an HEVC encoder, so it is asked before any
        // encoding is tried.
        if (heif_have_encoder_for_format(heif_compression_HEVC) == 0) {
            return {};
        }
        {
            ImageMaker::HeicOptions heic;
            heic.width = k.width;
            heic.height = k.height;
            return ImageMaker::heic(heic);
        }
    case pngAlpha12: {
        ImageMaker::PngOptions png;
        png.width = k.width;
        png.height = k.height;
        // PNG colour type 6 is truecolour with an alpha channel, four samples per pixel.
        png.colorType = 6;
        return ImageMaker::png(png);
    }
    case jpegNoisy: {
        // The command line benchmark's photo: fractal plasma with fine noise, which compresses
        // like a camera picture and much worse than the smooth scene above.
        const fs::path made = fs::temp_directory_path() / "corvale-copybench-noisy.jpg";
        // The fixed seed makes the plasma and its noise repeatable for a given ImageMagick. The
        // picture goes through a file in the temporary folder, which is read back and removed
        // below, so that this function hands over bytes like the other cases.
        const std::string command =
            "/usr/bin/convert -size 4000x3000 -seed 1 plasma:fractal -blur 0x2 -attenuate 0.25 "
            "+noise Gaussian -quality 90 '" +
            made.string() + "' 2>/dev/null";
        // The shell gives a non-zero status both when the program is absent and when it fails, so
        // either way the noisy photo is simply left out.
        if (std::system(command.c_str()) != 0) {
            return {};
        }
        Bytes bytes = ImageMaker::readFile(made);
        fs::remove(made);
        return bytes;
    }
    default:
        return {};
    }
}

// Holds the two places the benchmarks work in. The photos folder outlives the process, while dir
// belongs to this process alone and takes the copies and other output.
struct Workspace {
    fs::path photos = photoFolder();
    fs::path dir;
    fs::path copies;

    Workspace() {
        fs::create_directories(photos);
        for (int p = 0; p < photoCount; ++p) {
            const fs::path file = photos / kinds[static_cast<std::size_t>(p)].file;
            // A photo that exists is never made again. A change to makePhoto or to a size in kinds
            // therefore shows only after the old file is deleted or another folder is chosen.
            if (!fs::exists(file)) {
                const Bytes bytes = makePhoto(static_cast<Photo>(p));
                if (!bytes.empty()) {
                    ImageMaker::writeFile(file, bytes);
                }
            }
        }
        // mkdtemp overwrites the six X characters in the buffer it is given, so the pattern has to
        // be a writable string. After the call the same string holds the name of the new folder.
        std::string pattern = (fs::temp_directory_path() / "corvale-copybench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir = pattern;
        copies = dir / "copies";
        fs::create_directory(copies);
    }
    // Removes the scratch folder with everything in it, and leaves the photos for the next run.
    ~Workspace() { fs::remove_all(dir); }

    fs::path path(std::int64_t photo) const {
        return photos / kinds[static_cast<std::size_t>(photo)].file;
    }
};

// Built on the first call, which makes the missing photos, and destroyed at normal exit. The
// --copy-once child never calls this, so its memory figure includes no photo making.
Workspace& workspace() {
    static Workspace w;
    return w;
}

// Each benchmark that takes a photo calls this first and returns at once on false, before source,
// rendition or copyBytes could try to read a file that isn't there. The first call also builds the
// workspace, outside any timed loop. The label set here is replaced later by the benchmarks that
// add which path was taken.
bool present(benchmark::State& state) {
    if (!fs::exists(workspace().path(state.range(0)))) {
        state.SkipWithError("no such photo (no HEVC encoder?)");
        return false;
    }
    state.SetLabel(kinds[static_cast<std::size_t>(state.range(0))].label);
    return true;
}

// Reads a photo once and keeps it until the process ends, so the reference stays valid for the
// later users and for the libraries that only point into the bytes. There is no lock: the
// benchmarks are registered without Threads and call this from the main thread, before their
// loops.
const PhotoAudit::Input& source(std::int64_t photo) {
    static std::array<std::unique_ptr<PhotoAudit::Input>, photoCount> inputs;
    auto& input = inputs[static_cast<std::size_t>(photo)];
    if (!input) {
        input = std::make_unique<PhotoAudit::Input>(PhotoAudit::read(workspace().path(photo)));
    }
    return *input;
}

// Exif orientation 1 means that the pixels are already upright. libheif by default applies a HEIF
// file's own rotation and mirroring while it decodes, so turning by the orientation tag too would
// turn such a picture twice.
std::int64_t orientationOf(const PhotoAudit::Input& input) {
    const bool heif = input.source.type == PhotoAudit::ContentType::heic ||
                      input.source.type == PhotoAudit::ContentType::heif;
    return heif ? 1 : input.orientation;
}

// Keeps the finished pixels of a photo, made from source by the same raster call that step5Raster
// times; the digest that comes with them is dropped. The digest and encoding benchmarks take their
// input here before the loop, so no decoding is counted in them.
const PhotoAudit::Rendition& rendition(std::int64_t photo) {
    static std::array<std::unique_ptr<PhotoAudit::Rendition>, photoCount> renditions;
    auto& r = renditions[static_cast<std::size_t>(photo)];
    if (!r) {
        r = std::make_unique<PhotoAudit::Rendition>(PhotoAudit::raster(source(photo)).first);
    }
    return *r;
}

// Keeps the PNG encoded from the cached rendition. An empty entry means not made yet. The first
// call for a photo may read, decode and encode it, so callers fetch the bytes before their timed
// loop.
const Bytes& copyBytes(std::int64_t photo) {
    static std::array<Bytes, photoCount> pngs;
    Bytes& png = pngs[static_cast<std::size_t>(photo)];
    if (png.empty()) {
        png = PhotoAudit::Copies::PngWriter().encode(rendition(photo), {});
    }
    return png;
}

// ---- The steps of one copy ----

void step1Read(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    for (auto _ : state) {
        const PhotoAudit::Input input = PhotoAudit::read(workspace().path(state.range(0)));
        benchmark::DoNotOptimize(input.bytes.data());
    }
}

void step2Decode(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Input& input = source(state.range(0));
    for (auto _ : state) {
        PhotoAudit::Formats::Decoded image = PhotoAudit::Copies::decode(input);
        benchmark::DoNotOptimize(image.pixels.data());
        // The pixel buffer is handed back inside the timed part, so that cost belongs to this
        // step. The move has to come after DoNotOptimize, since it leaves the image without its
        // pixels.
        PhotoAudit::Formats::Scratch::give(std::move(image.pixels));
    }
}

void colour(benchmark::State& state, bool secondCore) {
    if (!present(state)) {
        return;
    }
    // The tables are looked up once, before the loop, and only to name the conversion path in the
    // label, which replaces the one that present has set.
    const PhotoAudit::ColourTables tables = PhotoAudit::colourTables();
    state.SetLabel(std::string(kinds[static_cast<std::size_t>(state.range(0))].label) +
                   (tables.used ? ", matrix-shaper tables" : ", lcms's own transform"));
    const PhotoAudit::Input& input = source(state.range(0));
    for (auto _ : state) {
        // The conversion changes the pixels in place, so each iteration needs a freshly decoded
        // picture. The clock is stopped while it is decoded, and again while its buffer is handed
        // back.
        state.PauseTiming();
        PhotoAudit::Formats::Decoded image = PhotoAudit::Copies::decode(input);
        state.ResumeTiming();
        // Made inside the timed part whether or not it is used, so the one-core and the two-core
        // figures carry the same set-up cost and differ only in the pointer passed on.
        PhotoAudit::Threads::Cores cores(2);
        PhotoAudit::Copies::convertToSrgb(image, secondCore ? &cores : nullptr);
        benchmark::DoNotOptimize(image.pixels.data());
        state.PauseTiming();
        PhotoAudit::Formats::Scratch::give(std::move(image.pixels));
        state.ResumeTiming();
    }
}

// On one core, as each picture of a run with several workers is converted.
void step3Colour(benchmark::State& state) {
    colour(state, false);
}

// With a second core, as a picture converted alone is.
void step3ColourTwoCores(benchmark::State& state) {
    colour(state, true);
}

void step4UprightPremultiply(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Input& input = source(state.range(0));
    for (auto _ : state) {
        // render works on pixels that are already in sRGB, so decoding and colour conversion both
        // run first with the clock stopped. Only the turning and the alpha work are left in the
        // figure.
        state.PauseTiming();
        PhotoAudit::Formats::Decoded image = PhotoAudit::Copies::decode(input);
        PhotoAudit::Copies::convertToSrgb(image);
        state.ResumeTiming();
        PhotoAudit::Rendition r = PhotoAudit::Copies::render(image, orientationOf(input));
        benchmark::DoNotOptimize(r.pixels.data());
        state.PauseTiming();
        PhotoAudit::Formats::Scratch::give(std::move(r.pixels));
        state.ResumeTiming();
    }
}

// Decode, colour, upright and digest together, as `inspect --pixels` and the copy run them.
void step5Raster(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Input& input = source(state.range(0));
    for (auto _ : state) {
        auto [r, pixelDigest] = PhotoAudit::raster(input);
        benchmark::DoNotOptimize(pixelDigest);
        PhotoAudit::Formats::Scratch::give(std::move(r.pixels));
    }
}

void step6Digest(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    // The same cached pixels that floorSha256 hashes, so the two figures can be set side by side
    // directly.
    const PhotoAudit::Rendition& r = rendition(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PhotoAudit::digest(r.pixels));
    }
}

// Encodes the cached rendition, with the core object made in both variants so that they differ
// only in the sharing. The size comes from the last iteration and is reported in units of a
// million bytes.
void encode(benchmark::State& state, bool secondCore) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Rendition& r = rendition(state.range(0));
    std::size_t size = 0;
    for (auto _ : state) {
        PhotoAudit::Threads::Cores cores(2);
        Bytes png = PhotoAudit::Copies::PngWriter().encode(r, {}, secondCore ? &cores : nullptr);
        size = png.size();
        PhotoAudit::Formats::Scratch::give(std::move(png));
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

// On one core, as each copy of a run with several workers encodes.
void step7Encode(benchmark::State& state) {
    encode(state, false);
}

// With the compression shared with a second core, as a copy made alone encodes.
void step7EncodeTwoCores(benchmark::State& state) {
    encode(state, true);
}

void step8ReadBack(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    // The copy is written once before the loop, and the loop only reads, decodes and digests it.
    // The name is shared by all photos, so each run of this benchmark overwrites the file of the
    // one before.
    const fs::path copy = workspace().dir / "readback.png";
    ImageMaker::writeFile(copy, copyBytes(state.range(0)));
    for (auto _ : state) {
        const PhotoAudit::Input input = PhotoAudit::read(copy);
        auto [r, pixelDigest] = PhotoAudit::raster(input);
        benchmark::DoNotOptimize(pixelDigest);
        PhotoAudit::Formats::Scratch::give(std::move(r.pixels));
    }
}

void step9SourceAgain(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const fs::path photo = workspace().path(state.range(0));
    // The folder is opened once, outside the timing, and the photo is then found by its bare name
    // relative to that descriptor. Only the raw descriptor is passed on, so this object has to
    // live until the loop ends.
    const PhotoAudit::Files::Descriptor folder =
        PhotoAudit::Files::openFolder(photo.parent_path(), "Cannot open the folder");
    for (auto _ : state) {
        // A new empty buffer each time, because the one filled in the last iteration was given to
        // Scratch.
        Bytes again;
        PhotoAudit::readBytes({folder.get(), photo.filename().string()}, again);
        benchmark::DoNotOptimize(PhotoAudit::digest(again));
        PhotoAudit::Formats::Scratch::give(std::move(again));
    }
}

// Times the whole call, from the photo on disk to a copy in the copies folder. The cores are
// obtained once before the loop, so finding them is not counted.
void verifiedCopy(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    std::size_t size = 0;
    const auto cores = PhotoAudit::machineCores();
    for (auto _ : state) {
        const auto [row, location] =
            PhotoAudit::clean(workspace().path(state.range(0)), workspace().copies, id,
                              {Field::gps}, PhotoAudit::CopyFormat::png, cores.get());
        // Each copy is measured and removed with the clock stopped, so every iteration starts
        // without the copy left by the previous one.
        state.PauseTiming();
        size = fs::file_size(location);
        fs::remove(location);
        state.ResumeTiming();
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

// ---- The libraries' floors, on the same pixels ----

void floorJpegDecode(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Input& input = source(state.range(0));
    // Kept across iterations: the first one allocates it, and after that resize finds the size
    // unchanged and does nothing.
    Bytes out;
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        // libjpeg's standard handler ends the process on a fatal error, so this benchmark may be
        // registered only for photos that are JPEGs.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, input.bytes.data(), static_cast<unsigned long>(input.bytes.size()));
        jpeg_read_header(&info, TRUE);
        // Has to stand between reading the header, which sets a default output colour space, and
        // starting the decompression, which fixes it. JCS_EXT_RGBA is libjpeg-turbo's extension
        // that writes four bytes per pixel with an opaque alpha.
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        // The output size is known only after jpeg_start_decompress. For a photo 4000 by 3000 the
        // stride is 16,000 bytes and the whole buffer 48,000,000.
        const std::size_t stride = std::size_t{info.output_width} * 4;
        out.resize(stride * info.output_height);
        while (info.output_scanline < info.output_height) {
            // jpeg_read_scanlines moves output_scanline on by the rows it delivered. The row
            // pointer is worked out from it anew each time, and the same counter ends the loop.
            JSAMPROW row = out.data() + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
}

void floorHeifDecode(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Input& input = source(state.range(0));
    for (auto _ : state) {
        heif_context* context = heif_context_alloc();
        // The context only refers to these bytes, so they have to outlive it; the cached input
        // does.
        heif_context_read_from_memory_without_copy(context, input.bytes.data(), input.bytes.size(),
                                                   nullptr);
        heif_image_handle* handle = nullptr;
        heif_context_get_primary_image_handle(context, &handle);
        heif_image* image = nullptr;
        // The pixel decoding happens in this call, as three interleaved bytes per pixel without
        // alpha.
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr);
        benchmark::DoNotOptimize(image);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
}

// Shared by the two libspng floors, which differ only in the PNG they pass. libspng reads from the
// caller's buffer, so png has to stay alive until the context is freed. The buffer is set before
// the size is asked for, because the size comes from the PNG's header. SPNG_DECODE_TRNS applies a
// tRNS chunk to the alpha channel if the file has one.
void spngDecode(benchmark::State& state, const Bytes& png) {
    Bytes out;
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png.data(), png.size());
        std::size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        out.resize(size);
        spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
}

void floorPngDecode(benchmark::State& state) {
    if (present(state)) {
        spngDecode(state, source(state.range(0)).bytes);
    }
}

// libspng alone on the copy's own PNG: the floor of the read-back's decoding.
void floorCopyDecode(benchmark::State& state) {
    if (present(state)) {
        spngDecode(state, copyBytes(state.range(0)));
    }
}

// The engine's PNG decoding of the copy's own PNG, which takes the truecolour path: beside
// floorCopyDecode, libspng alone on the same bytes.
void copyDecode(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const Bytes& png = copyBytes(state.range(0));
    bool own = false;
    for (auto _ : state) {
        PhotoAudit::Formats::Decoded image = PhotoAudit::Formats::decodePng(png);
        // Tells which decoder handled the copy. It is known only after a decode, so the label is
        // completed below the loop.
        own = image.ownTruecolour;
        benchmark::DoNotOptimize(image.pixels.data());
        PhotoAudit::Formats::Scratch::give(std::move(image.pixels));
    }
    state.SetLabel(std::string(kinds[static_cast<std::size_t>(state.range(0))].label) +
                   (own ? ", own truecolour unfiltering" : ", libspng"));
}

// lcms2 alone, with a transform made once: the decoded pixels through the source's profile into
// sRGB, 8-bit RGBA in and out, alpha copied.
void floorColour(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Input& input = source(state.range(0));
    PhotoAudit::Formats::Decoded image = PhotoAudit::Copies::decode(input);
    // Without an embedded profile there is no source space to build a transform from. The photos
    // registered for this floor are the two tagged JPEGs.
    if (image.colour.profile.empty()) {
        state.SkipWithError("untagged: no transform");
        return;
    }
    cmsHPROFILE from = cmsOpenProfileFromMem(
        image.colour.profile.data(), static_cast<cmsUInt32Number>(image.colour.profile.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    // Argument 1: 0 copies alpha into a second buffer, 1 transforms in place and leaves the
    // alpha byte alone (lcms's quickest form for RGBA), 2 transforms packed RGB in place (the
    // same pixels without their alpha bytes, made before the timing).
    const bool inPlace = state.range(1) >= 1;
    // Value 2 also satisfies the test for inPlace above, so the packed form always runs in place.
    const bool packed = state.range(1) == 2;
    // Keeps bytes 0 to 2 of each group of four and drops the alpha. A 12-megapixel picture shrinks
    // from 48,000,000 to 36,000,000 bytes.
    if (packed) {
        Bytes rgb;
        rgb.reserve(image.pixels.size() / 4 * 3);
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            rgb.insert(rgb.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                       image.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
        }
        image.pixels = std::move(rgb);
    }
    const cmsUInt32Number format = packed ? TYPE_RGB_8 : TYPE_RGBA_8;
    cmsHTRANSFORM transform = cmsCreateTransform(from, format, to, format, INTENT_PERCEPTUAL,
                                                 inPlace ? 0 : cmsFLAGS_COPY_ALPHA);
    Bytes out(inPlace ? 0 : image.pixels.size());
    for (auto _ : state) {
        // lcms counts pixels, not bytes: 48,000,000 / 4 and 36,000,000 / 3 both give 12,000,000.
        // In the in-place forms each iteration converts the result of the one before, so no decode
        // or copy is needed between them.
        cmsDoTransform(transform, image.pixels.data(), inPlace ? image.pixels.data() : out.data(),
                       static_cast<cmsUInt32Number>(image.pixels.size() / (packed ? 3 : 4)));
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(kinds[static_cast<std::size_t>(state.range(0))].label) +
                   (packed    ? ", packed RGB in place"
                    : inPlace ? ", in place"
                              : ", alpha copied"));
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
}

// libdeflate alone at the writer's level on the bytes the writer compresses (rows with the Up
// filter, RGB when opaque).
// The copy's scanlines filtered with Up, as the writer makes them.
Bytes filteredRows(const PhotoAudit::Rendition& r) {
    // Looks at every fourth byte, starting with the first alpha at index 3, and stops at the first
    // that isn't 255. One translucent pixel is enough to keep four channels for the whole picture.
    bool opaque = true;
    for (std::size_t i = 3; i < r.pixels.size() && opaque; i += 4) {
        opaque = r.pixels[i] == 255;
    }
    const std::size_t channels = opaque ? 3 : 4;
    const std::size_t w = static_cast<std::size_t>(r.width);
    const std::size_t rowBytes = w * channels;
    Bytes filtered;
    // Each row has one extra byte in front for its filter type. An opaque picture of 4000 by 3000
    // gives 3000 * (12,000 + 1) = 36,003,000 bytes.
    filtered.reserve(static_cast<std::size_t>(r.height) * (rowBytes + 1));
    // The PNG standard takes the row above the first one as all zeros, so the first row passes
    // through the subtraction unchanged.
    Bytes above(rowBytes, 0);
    Bytes row(rowBytes);
    for (std::size_t y = 0; y < static_cast<std::size_t>(r.height); ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                row[x * channels + c] = r.pixels[(y * w + x) * 4 + c];
            }
        }
        // Filter type 2 is Up in the PNG standard, and the type byte itself is not filtered.
        filtered.push_back(2);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The difference wraps modulo 256, as the standard asks: 3 below 5 is stored as 254,
            // and a decoder gets 254 + 5 = 259, which is 3 again.
            filtered.push_back(static_cast<std::uint8_t>(row[i] - above[i]));
        }
        // The unfiltered row becomes the row above for the next pass. The old buffer can be reused
        // without clearing, because the loop above overwrites all of it.
        std::swap(row, above);
    }
    return filtered;
}

void floorDeflate(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const Bytes filtered = filteredRows(rendition(state.range(0)));
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(2);
    // The bound is the largest size the stream can have for this input, so the compression always
    // fits. It is allocated once, outside the timing.
    Bytes out(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    std::size_t size = 0;
    for (auto _ : state) {
        size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), out.data(),
                                        out.size());
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_compressor(compressor);
    // The size here is the zlib stream alone, without the PNG's signature and chunks.
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

// The floor of the two-core encode: each half compressed by its own libdeflate call on its own
// thread, and not joined.
void floorDeflateTwoCores(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const Bytes filtered = filteredRows(rendition(state.range(0)));
    // An odd byte goes to the second half, whose length is taken as the total minus half. For
    // 36,003,000 bytes both halves are 18,001,500.
    const std::size_t half = filtered.size() / 2;
    // A libdeflate compressor holds working memory and may serve only one thread at a time, so
    // each half has its own.
    libdeflate_compressor* compressors[2] = {libdeflate_alloc_compressor(2),
                                             libdeflate_alloc_compressor(2)};
    Bytes out[2] = {
        Bytes(libdeflate_deflate_compress_bound(compressors[0], half)),
        Bytes(libdeflate_deflate_compress_bound(compressors[1], filtered.size() - half))};
    for (auto _ : state) {
        // The thread is started and joined in every iteration, so its creation is part of the
        // figure. It borrows the local buffers by reference, which is sound because the join below
        // comes before any of them goes away.
        std::thread second([&] {
            libdeflate_deflate_compress(compressors[1], filtered.data() + half,
                                        filtered.size() - half, out[1].data(), out[1].size());
        });
        libdeflate_deflate_compress(compressors[0], filtered.data(), half, out[0].data(),
                                    out[0].size());
        second.join();
        benchmark::DoNotOptimize(out[0].data());
        benchmark::DoNotOptimize(out[1].data());
    }
    libdeflate_free_compressor(compressors[0]);
    libdeflate_free_compressor(compressors[1]);
}

// The writer's own stream on the same bytes: libdeflate's pieces, joined by walking each piece's
// blocks to clear its final flag. Arguments: the photo and the threads.
void libdeflatePieces(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const Bytes filtered = filteredRows(rendition(state.range(0)));
    const PhotoAudit::Compression::ZlibCompressor compressor;
    PhotoAudit::Threads::Cores cores(static_cast<unsigned>(state.range(1)));
    // Held for the whole loop, so taking it is not timed. It is declared after the cores it refers
    // to and is therefore destroyed before them.
    const PhotoAudit::Threads::Cores::Seat seat(cores);
    Bytes out(compressor.bound(filtered.size()));
    std::size_t size = 0;
    for (auto _ : state) {
        size = compressor.compress(filtered, out.data(), out.size(), &cores);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

// zlib in the pieces that parallel gzip tools make, the other way to share one stream between
// cores: each piece of the writer's size a raw deflate stream of its own, ended with a sync
// flush (an empty stored block that brings it to a byte boundary) and the last one finished, the
// pieces laid end to end, their Adler-32s joined with adler32_combine. Arguments: the photo, the
// zlib level and the threads. Beside step7Encode and step7EncodeTwoCores, which join libdeflate's
// pieces by walking their blocks.
void zlibSyncFlushPieces(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const Bytes filtered = filteredRows(rendition(state.range(0)));
    const int level = static_cast<int>(state.range(1));
    const unsigned threads = static_cast<unsigned>(state.range(2));
    constexpr std::size_t piece = PhotoAudit::Compression::ZlibCompressor::pieceBytes;
    // Rounds up, so a shorter last piece still counts: with pieces of 10 bytes, 25 bytes give (25
    // + 9) / 10 = 3. The rows are never empty for these photos, so there is at least one piece and
    // adlers[0] below exists.
    const std::size_t count = (filtered.size() + piece - 1) / piece;
    // deflateBound covers a piece compressed in one finishing call. The extra 16 bytes leave room
    // for the empty stored block that a sync flush adds.
    const std::size_t slot = deflateBound(nullptr, piece) + 16;
    // Two bytes in front for the zlib header, one slot for each piece, and four bytes behind for
    // the Adler-32.
    Bytes out(2 + count * slot + 4);
    std::vector<std::size_t> lengths(count);
    std::vector<uLong> adlers(count);
    std::size_t size = 0;
    for (auto _ : state) {
        // Hands each piece number to exactly one worker. Slot i, lengths[i] and adlers[i] are
        // therefore written by a single thread and need no lock.
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            z_stream z{};
            // A negative window size of -15 asks zlib for raw deflate with a 32 KB window and no
            // header or checksum of its own, so that the pieces can be laid end to end.
            deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                const std::size_t begin = i * piece;
                const std::size_t length = std::min(piece, filtered.size() - begin);
                // Starts a new stream in the memory already allocated. No piece refers back to an
                // earlier one, which is why the workers may take them in any order.
                deflateReset(&z);
                z.next_in = const_cast<Bytef*>(filtered.data() + begin);
                z.avail_in = static_cast<uInt>(length);
                z.next_out = out.data() + 2 + i * slot;
                z.avail_out = static_cast<uInt>(slot);
                // Only the last piece may carry the final-block mark, since a decoder stops there.
                // The others end on a byte boundary with the stream still open, so the next piece
                // can follow directly.
                deflate(&z, i + 1 == count ? Z_FINISH : Z_SYNC_FLUSH);
                lengths[i] = slot - z.avail_out;
                // Taken over the uncompressed bytes, starting from 1, the initial value of
                // Adler-32.
                adlers[i] = adler32(1, filtered.data() + begin, static_cast<uInt>(length));
            }
            deflateEnd(&z);
        };
        std::vector<std::thread> helpers;
        // Counts from 1 because the calling thread works too: two threads mean one helper, and one
        // thread means none.
        for (unsigned t = 1; t < threads; ++t) {
            helpers.emplace_back(work);
        }
        work();
        // The lengths and checksums may be read only after every helper has finished.
        for (auto& helper : helpers) {
            helper.join();
        }
        std::size_t at = 2;
        uLong adler = adlers[0];
        for (std::size_t i = 0; i < count; ++i) {
            // Closes the gaps between the slots. With slots of 100 bytes and lengths 60 and 70,
            // the first piece stays at 2 and the second moves from 102 to 62. Its old and new
            // places overlap, hence memmove. Going in ascending order never overwrites a piece
            // that has yet to move, because a piece is no longer than its slot.
            std::memmove(out.data() + at, out.data() + 2 + i * slot, lengths[i]);
            at += lengths[i];
            if (i > 0) {
                // adler32_combine needs the uncompressed length of the piece being appended, which
                // is shorter than the others for the last one if the size doesn't divide evenly.
                const std::size_t length = std::min(piece, filtered.size() - i * piece);
                adler = adler32_combine(adler, adlers[i], static_cast<z_off_t>(length));
            }
        }
        benchmark::DoNotOptimize(adler);
        size = at + 4;
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

void floorSha256(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    const PhotoAudit::Rendition& r = rendition(state.range(0));
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(r.pixels.data(), r.pixels.size(), value, &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(value);
    }
}

// Peak resident memory of a fresh process that makes verified copies of the photo. The child
// reports its own high-water mark: a spawned child's rusage would include the parent's memory up
// to exec.
void verifiedCopyPeakMemory(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        std::string command = "'";
        // The link has to be resolved here. Inside the shell that popen starts, /proc/self/exe
        // would name the shell and not this program.
        command += fs::read_symlink("/proc/self/exe").string();
        command += "' --copy-once '";
        command += workspace().path(state.range(0)).string();
        command += "' '";
        command += workspace().copies.string();
        command += "'";
        FILE* child = ::popen(command.c_str(), "r");
        char line[64] = {};
        const bool read = child != nullptr && std::fgets(line, sizeof line, child) != nullptr;
        // The order of the tests matters: pclose is not called without a child, and it is called
        // even when no line was read, so a started child is always waited for.
        if (child == nullptr || ::pclose(child) != 0 || !read) {
            state.SkipWithError("copy failed");
            return;
        }
        // strtod skips the blanks before the number and stops at the unit after it. The kernel's
        // kB is 1024 bytes, so 200,000 kB become 204.8 MB.
        peak = std::strtod(line, nullptr) * 1024.0 / 1e6;
    }
    const Kind& k = kinds[static_cast<std::size_t>(state.range(0))];
    state.counters["peak_MB"] = peak;
    // Five times the size of the picture as 8-bit RGBA: 240 MB for 4000 by 3000 and about 442 MB
    // for 5760 by 3840. It is only shown beside the peak; nothing fails when the peak is higher.
    state.counters["limit_MB"] = 5.0 * k.width * k.height * 4 / 1e6;
}

// ImageMagick's own binary, not whatever `convert` comes first on the PATH.
void imageMagick(benchmark::State& state) {
    if (!present(state)) {
        return;
    }
    // Every photo uses this one name, so each conversion overwrites the last. The size read after
    // the loop is that of the photo just measured.
    const fs::path out = workspace().dir / "magick.png";
    const std::string command = "/usr/bin/convert -limit thread 1 '" +
                                workspace().path(state.range(0)).string() + "' -strip '" +
                                out.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed (is imagemagick installed?)");
            return;
        }
    }
    state.counters["png_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

// Registers one run per photo, with the enum value as the first argument. present, source and the
// other helpers use that argument as an index without checking its range.
void allPhotos(benchmark::internal::Benchmark* b) {
    for (int p = 0; p < photoCount; ++p) {
        b->Arg(p);
    }
}

BENCHMARK(step1Read)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(step2Decode)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(floorJpegDecode)
    ->Arg(jpegUntagged)
    ->Arg(jpegP3)
    ->Arg(jpegSrgb22)
    ->Arg(jpegNoisy)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(floorHeifDecode)
    ->Arg(heic12)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(floorPngDecode)->Arg(pngAlpha12)->Unit(benchmark::kMillisecond)->Iterations(5);
// The fixed count also bounds the untimed work. If the library chose the count, it would go by the
// timed part alone and could repeat the paused decode many times over.
BENCHMARK(step3Colour)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
// By default the CPU column covers only the calling thread, so work moved to a helper would look
// like time saved. Where other threads or processes share the work, the wall clock is the figure
// to compare.
BENCHMARK(step3ColourTwoCores)
    ->Arg(jpegP3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
// The second argument selects the transform's form, as described in floorColour.
BENCHMARK(floorColour)
    ->Args({jpegP3, 0})
    ->Args({jpegP3, 1})
    ->Args({jpegP3, 2})
    ->Args({jpegSrgb22, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(step4UprightPremultiply)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(step5Raster)
    ->Apply(allPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(step6Digest)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(floorSha256)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(step7Encode)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(step7EncodeTwoCores)
    ->Apply(allPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(floorDeflate)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(floorDeflateTwoCores)
    ->Apply(allPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(libdeflatePieces)
    ->ArgsProduct({{jpegUntagged, pngAlpha12, jpegNoisy}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
// Three photos, three zlib levels and two thread counts give 18 runs, each with arguments in the
// order that the function reads them.
BENCHMARK(zlibSyncFlushPieces)
    ->ArgsProduct({{jpegUntagged, pngAlpha12, jpegNoisy}, {1, 2, 6}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(step8ReadBack)
    ->Apply(allPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(copyDecode)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(floorCopyDecode)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(step9SourceAgain)->Apply(allPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(verifiedCopy)
    ->Apply(allPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(imageMagick)
    ->Apply(allPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
// One iteration is enough for a high-water mark, as the child already makes three copies. The time
// shown covers the whole child process, not one copy.
BENCHMARK(verifiedCopyPeakMemory)
    ->Apply(allPhotos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Both special modes are handled before the benchmark library sees the arguments. Asking for
    // the workspace makes whatever photos are missing, and its scratch folder is removed again on
    // exit.
    if (argc == 2 && std::string(argv[1]) == "--photos") {
        std::printf("%s\n", workspace().photos.c_str());
        return 0;
    }
    // The mode that verifiedCopyPeakMemory starts: the photo comes first and the folder for the
    // copies second. It answers with one line on standard output and exit status 0, and the parent
    // treats anything else as a failed copy.
    if (argc == 4 && std::string(argv[1]) == "--copy-once") {
        // Three copies in a row, as a run makes them, so that the buffers kept for reuse count
        // too; each copy is removed before the next.
        for (int i = 0; i < 3; ++i) {
            // The object returned by machineCores is a temporary that lives until the end of this
            // whole statement, so the pointer taken from it stays valid while the copy is made.
            const auto [row, location] =
                PhotoAudit::clean(argv[2], argv[3], id, {Field::gps}, PhotoAudit::CopyFormat::png,
                                  PhotoAudit::machineCores().get());
            fs::remove(location);
        }
        // VmHWM: the peak resident set of this process, in kB.
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                // Skips the six characters of the field name, so the line printed begins with
                // blanks and the number, as the parent's strtod expects.
                std::printf("%s\n", line.c_str() + 6);
            }
        }
        return 0;
    }
    // Takes the library's own flags out of argc and argv, and has to run before the benchmarks so
    // that a filter or output format takes effect.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
