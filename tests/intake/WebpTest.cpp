// WebP and AVIF at the intake: the RIFF walk and what it refuses, the signs it finds in WebP
// chunks and where it says it found them, and AVIF through the ISO-BMFF path.

#include "PhotoAudit.h"
#include "Signs.h"
#include "imagemaker/ImageMaker.h"
#include "support/Bytes.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/Manifests.h"
#include "support/Refusal.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
namespace im = ImageMaker;
using PhotoAudit::Bytes;
using namespace TestBytes;
using namespace intake_test;

Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// A RIFF file of the given chunks, its size field telling their length.
Bytes riff(const Bytes& chunks) {
    return bytesOf("RIFF") + le32(static_cast<std::uint32_t>(4 + chunks.size())) + bytesOf("WEBP") +
           chunks;
}

// A VP8X chunk with these flags and canvas.
Bytes vp8x(std::uint8_t flags, std::uint32_t width, std::uint32_t height) {
    Bytes data{flags, 0, 0, 0};
    for (std::uint32_t side : {width - 1, height - 1}) {
        data.push_back(static_cast<std::uint8_t>(side));
        data.push_back(static_cast<std::uint8_t>(side >> 8));
        data.push_back(static_cast<std::uint8_t>(side >> 16));
    }
    return im::riffChunk("VP8X", data);
}

// `bytes` with `with` written over it at `at`.
Bytes patched(Bytes bytes, std::size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// The bytes "c2pa" written into the data of the first chunk of this type, past the headers of
// the bitstream (and of a frame) so that the picture still reads.
Bytes wordInside(const Bytes& file, std::string_view chunk) {
    const std::size_t at = offsetOf(file, chunk);
    const std::size_t length = file[at + 4] | (file[at + 5] << 8);
    return patched(file, at + 8 + std::min<std::size_t>(40, length - 4), bytesOf("c2pa"));
}

Bytes promptExif() {
    im::ExifOptions options;
    options.userComment = "a lighthouse at dusk\nNegative prompt: blurry\nSteps: 30";
    return im::exifTiff(options);
}

Bytes stealthWebp() {
    const std::string settings = "a lighthouse at dusk, Negative prompt: fog, Steps: 20";
    const Bytes pixels = im::hideInLowBits(im::photoPixels(64, 64, 4), 64, 64, "stealth_pngcomp",
                                           im::gzip(im::view(settings)), true);
    return im::webp({.width = 64, .height = 64, .lossless = true, .alpha = true, .pixels = pixels});
}

const Bytes exifHeader = bytesOf(std::string_view("Exif\0\0", 6));

// ---------------------------------------------------------------- layouts and refusals

struct LayoutCase {
    const char* name;
    Bytes bytes;
    int width = 0; // 0: refused
    int height = 0;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class WebpLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(WebpLayouts, AreReadOrRefusedBeforeAnyPixelIsDecoded) {
    const LayoutCase& c = GetParam();
    if (c.width == 0) {
        EXPECT_EQ(refusalOf([&] { PhotoAudit::read(c.bytes); }), Fault::notSingleImage);
        return;
    }
    const PhotoAudit::Input input = PhotoAudit::read(c.bytes);
    // An animation of frames is read by the same walk and audited as an animation.
    EXPECT_EQ(input.source.type, std::string_view(c.name) == "AnimationOfTwoFrames"
                                     ? PhotoAudit::ContentType::animatedWebp
                                     : PhotoAudit::ContentType::webp);
    EXPECT_EQ(input.width, c.width);
    EXPECT_EQ(input.height, c.height);
    EXPECT_EQ(input.orientation, 1);
}

// The chunks of a file, after its RIFF header.
Bytes chunksOf(const Bytes& file) {
    return Bytes(file.begin() + 12, file.end());
}

// A lossless 1 x 1 picture in an animation of one frame, whose canvas says `width` x `height`.
Bytes frameOnCanvas(std::uint32_t width, std::uint32_t height) {
    const Bytes file = im::webp({.width = 1, .height = 1, .lossless = true, .frames = 1});
    return patched(file, offsetOf(file, "VP8X"), vp8x(0x02, width, height));
}

// A VP8L header that declares `width` x `height` and holds nothing after it.
Bytes losslessHeader(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t bits = (width - 1) | ((height - 1) << 14);
    return riff(im::riffChunk("VP8L", Bytes{0x2F} + le32(bits)));
}

// Our WebP with EXIF, cut `by` bytes short, its RIFF size left as it was.
Bytes cutShort(std::size_t by) {
    Bytes file = im::webp({.exif = gpsExif()});
    file.resize(file.size() - by);
    return file;
}

// The last chunk's length grown past the end while the RIFF size still fits the file.
Bytes lastChunkTooLong() {
    const Bytes file = im::webp({.exif = gpsExif()});
    const std::size_t exif = offsetOf(file, "EXIF");
    const std::uint32_t length = file[exif + 4] | (file[exif + 5] << 8);
    return patched(file, exif + 4, le32(length + 100));
}

INSTANTIATE_TEST_SUITE_P(
    Intake, WebpLayouts,
    testing::Values(
        LayoutCase{"Lossy", im::webp({}), 64, 48},
        LayoutCase{"Lossless", im::webp({.lossless = true}), 64, 48},
        LayoutCase{"LossyWithAlphaChunk", im::webp({.alpha = true}), 64, 48},
        LayoutCase{"ExtendedStill", im::webp({.extended = true}), 64, 48},
        LayoutCase{"AnimationOfOneFrame", im::webp({.frames = 1}), 64, 48},
        LayoutCase{"AnimationOfTwoFrames", im::webp({.frames = 2}), 64, 48},
        LayoutCase{"AnimationWithoutFrames",
                   riff(vp8x(0x02, 64, 48) + im::riffChunk("ANIM", Bytes(6, 0)))},
        // Bytes after the size the RIFF header declares are no part of the picture.
        LayoutCase{"BytesAfterTheRiffBody", im::webp({}) + bytesOf("trailing"), 64, 48},
        // Odd-length data is padded to an even length; a writer may leave out the last pad.
        LayoutCase{"LastPaddingByteMissing",
                   [] {
                       Bytes odd = im::riffChunk("abcd", bytesOf("odd"));
                       odd.pop_back();
                       return riff(chunksOf(im::webp({.extended = true})) + odd);
                   }(),
                   64, 48},
        LayoutCase{"CutShort", cutShort(7)},
        LayoutCase{"ChunkRunsPastTheEnd", lastChunkTooLong()},
        LayoutCase{"CanvasDisagreesWithBitstream",
                   [] {
                       const Bytes file = im::webp({.extended = true});
                       return patched(file, offsetOf(file, "VP8X"), vp8x(0, 65, 48));
                   }()},
        LayoutCase{"FrameOutsideItsCanvas",
                   [] {
                       const Bytes file = im::webp({.frames = 1});
                       return patched(file, offsetOf(file, "ANMF") + 8, Bytes{1}); // x = 2
                   }()},
        LayoutCase{"StillOverThePixelLimit", losslessHeader(16384, 16384)},
        LayoutCase{"CanvasOverTheSideLimit", frameOnCanvas(32001, 1)},
        LayoutCase{"CanvasWithinTheLimits", frameOnCanvas(32000, 1), 32000, 1},
        LayoutCase{"NoPicture", riff(vp8x(0x08, 64, 48) + im::riffChunk("EXIF", gpsExif()))},
        LayoutCase{"MetadataBeforeAPlainPicture",
                   riff(im::riffChunk("EXIF", gpsExif()) + chunksOf(im::webp({})))},
        LayoutCase{"DamagedStartCode",
                   [] {
                       const Bytes file = im::webp({});
                       return patched(file, offsetOf(file, "VP8 ") + 8 + 3, Bytes{0});
                   }()},
        LayoutCase{"RiffOfAnotherForm", bytesOf("RIFF\x04\0\0\0WAVE")}),
    CaseName{});

// ---------------------------------------------------------------- signs

class WebpSigns : public testing::TestWithParam<SignCase> {};

TEST_P(WebpSigns, AreFoundInTheirChunksAndNotInThePictureData) {
    const PhotoAudit::Input input = PhotoAudit::read(GetParam().bytes);
    EXPECT_EQ(fieldsOf(input), GetParam().fields);
    EXPECT_TRUE(input.promptChunks.empty()); // no chunk of a WebP can go into a PNG
    EXPECT_EQ(input.promptInPixels,
              GetParam().name == std::string_view("PromptInLosslessAlphaBits"));
}

INSTANTIATE_TEST_SUITE_P(
    Detection, WebpSigns,
    testing::Values(
        SignCase{"NoMetadata", im::webp({}), ""},
        SignCase{"ExifGpsGroup", im::webp({.exif = gpsExif()}), "GPS"},
        SignCase{"ExifAfterJpegsHeader", im::webp({.exif = exifHeader + gpsExif()}), "GPS"},
        SignCase{"ExifUserComment", im::webp({.exif = promptExif()}), "Prompt"},
        SignCase{"ExifMake",
                 [] {
                     im::ExifOptions exif;
                     exif.make = "ComfyUI";
                     return im::webp({.exif = im::exifTiff(exif)});
                 }(),
                 "Prompt"},
        SignCase{"XmpLocation", im::webp({.xmp = im::xmpPacket(R"(exif:GPSLatitude="48,51.5N")")}),
                 "GPS"},
        // After EXIF data of odd length the walk must step over the padding byte to find XMP.
        SignCase{"XmpAfterOddExif",
                 im::webp({.exif =
                               [] {
                                   Bytes exif = promptExif();
                                   if (exif.size() % 2 == 0) {
                                       exif.push_back(0);
                                   }
                                   return exif;
                               }(),
                           .xmp = im::xmpPacket(R"(exif:GPSLatitude="48,51.5N")")}),
                 "GPS,Prompt"},
        // The chunk type alone says C2PA, whatever the store holds.
        SignCase{"C2paChunk",
                 im::webp({.chunks = {im::riffChunk("C2PA", bytesOf(TestManifests::store({})))}}),
                 "C2PA"},
        SignCase{"WordInAnotherChunk",
                 im::webp({.chunks = {im::riffChunk("abcd", bytesOf("see c2pa"))}}), "C2PA"},
        // NovelAI hides its settings in the alpha's low bits of the lossless WebPs it saves.
        SignCase{"PromptInLosslessAlphaBits", stealthWebp(), "Prompt"},
        SignCase{"WordInLossyData", wordInside(im::webp({}), "VP8 "), ""},
        SignCase{"WordInLosslessData", wordInside(im::webp({.lossless = true}), "VP8L"), ""},
        SignCase{"WordInAlphaData", wordInside(im::webp({.alpha = true}), "ALPH"), ""},
        SignCase{"WordInAnimationFrame", wordInside(im::webp({.frames = 1}), "ANMF"), ""}),
    CaseName{});

// ---------------------------------------------------------------- AVIF

// Our AVIF with its file-type box replaced by one of the same size (three compatible brands), so
// that the offsets into the file stay right.
Bytes avifBranded(std::string_view major, std::vector<std::string_view> compatible) {
    const Bytes avif = im::heic({.av1 = true});
    const std::size_t size = (std::size_t{avif[2]} << 8) | avif[3];
    Bytes body = bytesOf(major) + Bytes(4, 0);
    for (std::string_view brand : compatible) {
        body = body + bytesOf(brand);
    }
    const auto boxSize = static_cast<std::uint32_t>(body.size() + 8);
    return Bytes{static_cast<std::uint8_t>(boxSize >> 24), static_cast<std::uint8_t>(boxSize >> 16),
                 static_cast<std::uint8_t>(boxSize >> 8), static_cast<std::uint8_t>(boxSize)} +
           bytesOf("ftyp") + body +
           Bytes(avif.begin() + static_cast<std::ptrdiff_t>(size), avif.end());
}

struct AvifCase {
    const char* name;
    Bytes bytes;
    bool accepted;
    friend void PrintTo(const AvifCase& c, std::ostream* os) { *os << c.name; }
};

class AvifTypes : public testing::TestWithParam<AvifCase> {};

TEST_P(AvifTypes, TakeTheHeifPath) {
    const AvifCase& c = GetParam();
    if (!c.accepted) {
        EXPECT_EQ(refusalOf([&] { PhotoAudit::read(c.bytes); }), Fault::notSingleImage);
        return;
    }
    const PhotoAudit::Input input = PhotoAudit::read(c.bytes);
    EXPECT_EQ(input.source.type, PhotoAudit::ContentType::avif);
    EXPECT_NE(input.source.heif, nullptr);
    EXPECT_EQ(input.width, 64);
    EXPECT_EQ(input.height, 48);
}

INSTANTIATE_TEST_SUITE_P(
    Intake, AvifTypes,
    testing::Values(AvifCase{"AvifBrand", im::heic({.av1 = true}), true},
                    // Only the general HEIF brand: the AV1-coded picture says what it is.
                    AvifCase{"Mif1WithAnAv1Picture", avifBranded("mif1", {"mif1", "miaf", "MA1B"}),
                             true}),
    CaseName{});

// ---------------------------------------------------------------- evidence

// An expected finding; `detail` is the start of the detail ("" for an empty one).
struct Expected {
    Field field;
    std::string where;
    std::string detail;
};

void expectFindings(const std::vector<PhotoAudit::Finding>& actual,
                    const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(actual[i].field), rawValue(expected[i].field)) << i;
        EXPECT_EQ(actual[i].where, expected[i].where) << i;
        EXPECT_EQ(actual[i].detail.substr(0, expected[i].detail.size()), expected[i].detail) << i;
    }
}

struct EvidenceCase {
    const char* name;
    Bytes bytes;
    std::vector<Expected> findings;
    friend void PrintTo(const EvidenceCase& c, std::ostream* os) { *os << c.name; }
};

class WebpEvidence : public testing::TestWithParam<EvidenceCase> {};

TEST_P(WebpEvidence, NamesTheChunk) {
    expectFindings(PhotoAudit::read(GetParam().bytes).evidence, GetParam().findings);
}

// A WebP with the provenance word in a chunk of a type we do not know, and where it stands.
std::pair<Bytes, std::size_t> wordInUnknownChunk() {
    const Bytes file = im::webp({.chunks = {im::riffChunk("abcd", bytesOf("see c2pa"))}});
    return {file, offsetOf(file, "c2pa")};
}

// An AVIF whose Exif item names the provenance word: the item lies in the media data, which the
// raw search leaves out, and is searched as decoded metadata. libheif stores the item as a
// 4-byte offset to the TIFF header, then the TIFF structure.
Bytes exifWithWord() {
    im::ExifOptions exif;
    exif.imageDescription = "c2pa";
    return im::exifTiff(exif);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebpEvidence,
    testing::Values(
        EvidenceCase{"ExifGpsGroup",
                     im::webp({.exif = gpsExif()}),
                     {{Field::gps, "WebP EXIF GPS group", "48.858400 N, 2.294500 E"}}},
        EvidenceCase{"ExifUserComment",
                     im::webp({.exif = promptExif()}),
                     {{Field::prompt, "WebP EXIF UserComment (ASCII)", "a lighthouse at dusk"}}},
        EvidenceCase{"XmpName",
                     im::webp({.xmp = im::xmpPacket(R"(exif:GPSLatitude="48,51.5N")")}),
                     {{Field::gps, "WebP XMP exif:GPSLatitude", "48,51.5N"}}},
        // A damaged store would leave the WebP read in part, and so refused.
        EvidenceCase{
            "C2paChunk",
            im::webp({.chunks = {im::riffChunk("C2PA", bytesOf(TestManifests::store({})))}}),
            {{Field::c2pa, "WebP C2PA chunk", ""}}},
        EvidenceCase{"WordInAnotherChunk",
                     wordInUnknownChunk().first,
                     {{Field::c2pa,
                       "bytes \"c2pa\" at offset " + std::to_string(wordInUnknownChunk().second) +
                           " in WebP abcd chunk",
                       ""}}},
        EvidenceCase{
            "AvifExifItem",
            im::heic({.exif = exifWithWord(), .av1 = true}),
            {{Field::c2pa,
              "bytes \"c2pa\" at offset " + std::to_string(4 + offsetOf(exifWithWord(), "c2pa")) +
                  " in AVIF Exif item",
              ""}}}),
    CaseName{});

struct CorpusCase {
    const char* name;
    const char* path; // below the formats corpus
    std::vector<Expected> findings;
    friend void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.path; }
};

class FormatsEvidence : public testing::TestWithParam<CorpusCase> {};

TEST_P(FormatsEvidence, NamesTheChunk) {
    const fs::path file = TestCorpus::formatsFolder / GetParam().path;
    expectFindings(PhotoAudit::read(file).evidence, GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(
    FormatsCorpus, FormatsEvidence,
    testing::Values(
        CorpusCase{"C2paChunk",
                   "webp/cards_trusted.webp",
                   {{Field::c2pa,
                     "WebP C2PA chunk, manifest urn:uuid:da914d3d-2ee3-4551-85ad-b650aa4401c4",
                     "claim generator Test Signer c2patool/0.7.0 c2pa-rs/0.28.4; signer O C2PA "
                     "Extension Validator, CN Test Signer (as its certificate states; not checked "
                     "against a trust list); 0 "
                     "ingredients"}}},
        CorpusCase{"UserCommentInIfd0",
                   "webp/comfyui-saveimage-plus.webp",
                   {{Field::prompt, "WebP EXIF UserComment", "{\"prompt\": {\"12\""}}},
        CorpusCase{"Utf16UserComment",
                   "webp/sd-webui.webp",
                   {{Field::prompt, "WebP EXIF UserComment (UNICODE)", "general, masterpiece"}}},
        CorpusCase{"PromptTwiceOverInNovelAis",
                   "webp/novelai-curated.webp",
                   {{Field::prompt, "WebP EXIF UserComment (ASCII)", "{\"Comment\":"},
                    {Field::prompt, "pixel bits (alpha)", "{\"Description\": \"1girl"}}},
        CorpusCase{"GpsGroupWithAltitudeOnly",
                   "webp/gimp.webp",
                   {{Field::gps, "WebP EXIF GPS group", "no position (GPSAltitude)"}}},
        // The word in capitals, which the raw search of the chunk does not see.
        CorpusCase{"XmpWord", "webp/test_xmp.webp", {{Field::c2pa, "WebP XMP dc:subject", "C2PA"}}},
        CorpusCase{
            "AvifUuidBox",
            "avif/cards_trusted.avif",
            {{Field::c2pa, "AVIF uuid box, manifest urn:uuid:0489846f-392d-4668-9ecb-3d14df1a3f5b",
              "claim generator Test Signer c2patool/0.7.0 c2pa-rs/0.28.4; "}}},
        // A TIFF keeps its store in tag 0xCD41 of its first IFD.
        CorpusCase{"TiffTag",
                   "tiff/100kb-signed.tiff",
                   {{Field::c2pa,
                     "TIFF tag 0xCD41, manifest urn:uuid:9949fec1-8a8b-473f-818c-4897cf98c48f",
                     "claim generator test 1.0; "}}}),
    CaseName{});

} // namespace
