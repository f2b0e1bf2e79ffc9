// The intake and the field detection, over small images that each test makes itself.

#include "Limits.h"
#include "PhotoAudit.h"
#include "Signs.h"
#include "copies/Raster.h"
#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "heif/HeifWalk.h"
#include "imagemaker/ImageMaker.h"
#include "support/Bytes.h"
#include "support/CaseName.h"
#include "support/HeifLayout.h"
#include "support/Refusal.h"

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <libheif/heif.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The HEVC encoder behind the HEIC fixtures keeps a few process-wide allocations that it never
// frees; under the leak sanitizer they would fail every test of this program.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its plain C name at run time, which is why it is extern
    // "C" and stands outside the unnamed namespace. In a build without the sanitizer nothing calls
    // it. Each line of the returned text is one pattern, matched against the frames of a leak's
    // stack.
    return "leak:libx265\n";
}

namespace {

namespace fs = std::filesystem;
namespace im = ImageMaker;
using PhotoAudit::Bytes;
using namespace TestBytes;
using namespace intake_test;
using testing::ElementsAre;
using testing::IsEmpty;
using namespace std::string_view_literals;

// ---------------------------------------------------------------- fixtures made here

Bytes be32(std::uint32_t v) {
    // Most significant byte first, the order of PNG chunk fields and of HEIF box sizes. Each cast
    // keeps the low eight bits of the shifted value, so 0x00000140 becomes 00 00 01 40.
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

const Bytes pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The thirteen bytes of an IHDR: width, height, bit depth, colour type, then compression, filter
// and interlace methods, all zero. The defaults, 8 and 6, mean eight bits per channel with alpha.
// Nothing is checked here, so a test can ask for a header that PNG forbids, such as a depth of 3.
Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8,
           std::uint8_t colorType = 6) {
    return im::pngChunk("IHDR", be32(width) + be32(height) + Bytes{depth, colorType, 0, 0, 0});
}

const Bytes iend = im::pngChunk("IEND", {});

// A PNG header with the given chunks after IHDR: the intake decodes no pixels, so IDAT is
// only needed where a test is about it.
Bytes pngOf(const std::vector<Bytes>& chunks, std::uint32_t width = 16, std::uint32_t height = 12) {
    // Only the signature and IHDR are added. IEND has to be among the given chunks, which lets a
    // test leave it out or put further chunks behind it. The indexes in ChunkCase::promptChunks
    // count from the first given chunk for the same reason.
    Bytes out = pngSignature + ihdr(width, height);
    for (const Bytes& chunk : chunks) {
        out = out + chunk;
    }
    return out;
}

Bytes zlib(const Bytes& data) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(9), libdeflate_free_compressor);
    // The bound is the largest size that this input can compress to, so the call below cannot run
    // out of room. That call is evaluated as the argument of resize, while the buffer still has
    // its full size; resize then trims it to the bytes really written.
    Bytes out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(),
                                        out.size()));
    return out;
}

// ImageMagick's hex form of a profile, as it writes "Raw profile type …" chunks.
Bytes rawProfile(std::string_view name, const Bytes& profile) {
    static constexpr char digits[] = "0123456789abcdef";
    // The number is the count of profile bytes, not of the hex digits that follow, which are twice
    // as many.
    std::string text = "\n" + std::string(name) + "\n" + std::string(8, ' ') +
                       std::to_string(profile.size()) + "\n";
    for (std::size_t i = 0; i < profile.size(); ++i) {
        text += digits[profile[i] >> 4];
        text += digits[profile[i] & 15];
        // A line holds 36 bytes, which is 72 digits: the break comes after index 35, 71 and so on.
        // A reader has to skip these breaks between digits.
        if (i % 36 == 35) {
            text += '\n';
        }
    }
    return bytesOf(text + "\n");
}

Bytes zTXt(std::string_view keyword, const Bytes& text) {
    // The first zero ends the keyword and the second is the compression method, where zero means
    // deflate. Only the text behind them is compressed, so the keyword can be read without
    // inflating anything.
    return im::pngChunk("zTXt", bytesOf(keyword) + Bytes{0, 0} + zlib(text));
}

// Each segment is the second byte of its marker and the payload behind the length field. The tests
// use 0xE1 for APP1, 0xEB for APP11 and 0xFE for a comment.
Bytes jpegWith(const std::vector<std::pair<std::uint8_t, Bytes>>& segments, Bytes exif = {},
               std::string xmp = {}) {
    im::JpegOptions options;
    options.segments = segments;
    options.exif = std::move(exif);
    options.xmp = std::move(xmp);
    return im::jpeg(options);
}

// EXIF whose UserComment holds `raw` exactly (charset header included): ImageMaker writes
// ASCII comments only, and generators write UTF-16 of either byte order.
Bytes userCommentExif(const Bytes& raw) {
    Exiv2::ExifData data;
    // The value has the type "undefined", so Exiv2 stores the bytes as they are and does not
    // interpret the character code in front. The byte order passed to read has no effect on single
    // bytes; the one passed to encode decides the header and the integers of the block.
    Exiv2::DataValue value(Exiv2::undefined);
    value.read(raw.data(), static_cast<long>(raw.size()), Exiv2::littleEndian);
    data.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    // The encoded blob is a bare TIFF block that starts with its own byte-order header, without
    // the "Exif" prefix that a JPEG segment puts before it.
    return {blob.begin(), blob.end()};
}

// Holds for ASCII only, where the high byte of each unit is zero: 'W' becomes 00 57 in big-endian
// order and 57 00 in little-endian order. No byte-order mark is written, so the reader has to find
// the order by other means.
Bytes utf16(std::string_view ascii, bool bigEndian) {
    Bytes out;
    for (char c : ascii) {
        out.push_back(bigEndian ? 0 : static_cast<std::uint8_t>(c));
        out.push_back(bigEndian ? static_cast<std::uint8_t>(c) : 0);
    }
    return out;
}

void overwrite(Bytes& bytes, std::size_t at, std::string_view with) {
    // Replaces bytes in place, so lengths and offsets stored elsewhere in the file stay true,
    // while a checksum over the changed bytes is left as it was. The caller must make sure that
    // the text fits between `at` and the end.
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The fields are the fields of the findings: no field without the place that shows it.
void expectFieldsOfFindings(const PhotoAudit::Input& input) {
    // The comparison is for equality, so a finding whose field is not listed fails as well.
    // Several findings of one field collapse in the set. It needs a read at full depth, because
    // the shallower depths leave the evidence empty.
    FieldSet fields;
    for (const PhotoAudit::Finding& finding : input.evidence) {
        fields.insert(finding.field);
    }
    EXPECT_EQ(sortedList(input.fields), sortedList(fields));
}

void expectFault(const Bytes& bytes, const char* message) {
    // Compares only the message. Where two refusals share one sentence, FileLayer::expectRefused
    // tells them apart by their kind.
    EXPECT_EQ(refusalOf([&] { PhotoAudit::read(bytes); }), message);
}

// ---------------------------------------------------------------- content type and frames

struct TypeCase {
    // PrintTo shows this name when a case fails; without that function GoogleTest would print the
    // raw bytes of the whole struct.
    const char* name;
    Bytes bytes;
    std::string_view type; // empty: refused
    friend void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }
};

// A file-type box with the given brands and nothing after it but a minimal meta.
Bytes ftyp(std::string_view major, std::vector<std::string_view> compatible) {
    // The body is the major brand, a minor version of zero and the compatible brands, four
    // characters each. The size in front counts its own eight-byte header too: one major and one
    // compatible brand make a body of 12 and a box of 20.
    Bytes body = bytesOf(major) + be32(0);
    for (std::string_view brand : compatible) {
        body = body + bytesOf(brand);
    }
    return be32(static_cast<std::uint32_t>(body.size() + 8)) + bytesOf("ftyp") + body;
}

// Our HEIC with its file-type box replaced; the rest of the file stays a valid HEIF.
Bytes rebrand(std::string_view major, std::vector<std::string_view> compatible) {
    const Bytes heic = im::heic({});
    // The box size is a big-endian 32-bit number, and a file-type box is short enough for the two
    // low bytes to hold it. That many bytes are dropped from the front and the new box takes their
    // place, whatever its own length.
    const std::size_t size = (std::size_t{heic[2]} << 8) | heic[3];
    return ftyp(major, std::move(compatible)) +
           Bytes(heic.begin() + static_cast<std::ptrdiff_t>(size), heic.end());
}

class ContentTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypes, RecognisedFromTheBytes) {
    const TypeCase& c = GetParam();
    // Each unrecognised input of this suite gets the same refusal, whether it is empty, damaged or
    // simply of another kind. The cases therefore show that a file is refused, not which check
    // refused it.
    if (c.type.empty()) {
        expectFault(c.bytes, Fault::notSingleImage);
    } else {
        EXPECT_EQ(PhotoAudit::read(c.bytes).source.type, c.type);
    }
}

// The major brand comes first: "hevc" makes a sequence although heic and mif1 are listed, and "M4A
// " is refused although mp42 is listed, while "M4V " listing "M4A " is a movie. Under the general
// brand mif1 the compatible brands decide, with avif or heic naming the coding. The sv suffix
// keeps literals with zero bytes whole; without it a string would end at its first zero.
INSTANTIATE_TEST_SUITE_P(
    Intake, ContentTypes,
    testing::Values(
        TypeCase{"Jpeg", im::jpeg({}), PhotoAudit::ContentType::jpeg},
        TypeCase{"Png", im::png({}), PhotoAudit::ContentType::png},
        TypeCase{"Heic", im::heic({}), PhotoAudit::ContentType::heic},
        TypeCase{"HeifMif1WithoutHevcBrand", rebrand("mif1", {"mif1", "miaf", "MiHE"}),
                 PhotoAudit::ContentType::heif},
        TypeCase{"HevcBrandAmongCompatible", rebrand("mif1", {"mif1", "heic", "miaf"}),
                 PhotoAudit::ContentType::heic},
        // The brands decide, whatever codes the picture.
        TypeCase{"AvifListingMif1", rebrand("mif1", {"mif1", "avif", "miaf"}),
                 PhotoAudit::ContentType::avif},
        TypeCase{"AvifMajor", rebrand("avif", {"mif1", "miaf", "MA1B"}),
                 PhotoAudit::ContentType::avif},
        // Sequences and movies by their major brand; audio alone is no picture.
        TypeCase{"ImageSequence", rebrand("msf1", {"msf1", "heic", "mif1"}),
                 PhotoAudit::ContentType::heifSequence},
        TypeCase{"HevcMovieBrand", rebrand("hevc", {"heic", "mif1", "miaf"}),
                 PhotoAudit::ContentType::heifSequence},
        TypeCase{"AvifSequence", rebrand("avis", {"avis", "avif", "msf1"}),
                 PhotoAudit::ContentType::avifSequence},
        TypeCase{"QuickTime", ftyp("qt  ", {"qt  "}), PhotoAudit::ContentType::quickTime},
        TypeCase{"QuickTimeWithoutFileType", bytesOf("\0\0\0\x08wide\0\0\0\x08mdat"sv),
                 PhotoAudit::ContentType::quickTime},
        TypeCase{"Mp4", ftyp("isom", {"isom", "iso2", "avc1", "mp41"}),
                 PhotoAudit::ContentType::mpeg4},
        TypeCase{"M4v", ftyp("M4V ", {"M4V ", "M4A ", "mp42", "isom"}),
                 PhotoAudit::ContentType::mpeg4},
        TypeCase{"ThreeGp", ftyp("3gp4", {"isom", "3gp4"}), PhotoAudit::ContentType::threeGpp},
        TypeCase{"AudioOnlyM4a", ftyp("M4A ", {"M4A ", "mp42", "isom"}), {}},
        TypeCase{"Gif", bytesOf("GIF89a\1\0\1\0\0\0\0;"sv), PhotoAudit::ContentType::gif},
        TypeCase{"XmpPacket",
                 bytesOf("\xEF\xBB\xBF <?xpacket begin=\"\"?><x:xmpmeta "
                         "xmlns:x=\"adobe:ns:meta/\"/>"sv),
                 PhotoAudit::ContentType::xmpSidecar},
        TypeCase{"PlainXml", bytesOf("<?xml version=\"1.0\"?><note/>"sv), {}},
        TypeCase{"Tiff", im::tiff({}), PhotoAudit::ContentType::tiff},
        TypeCase{"TiffNamingItsDngVersion",
                 [] {
                     im::TiffOptions dng;
                     dng.dngVersion = true;
                     return im::tiff(dng);
                 }(),
                 PhotoAudit::ContentType::dng},
        TypeCase{"WebP", im::webp({}), PhotoAudit::ContentType::webp},
        TypeCase{"WebPCutShort", bytesOf("RIFF\x1a\0\0\0WEBPVP8 "), {}},
        TypeCase{"Empty", Bytes{}, {}},
        TypeCase{"DamagedPngSignature",
                 [] {
                     Bytes b = im::png({});
                     // Byte 1 is the P of PNG. The rest of the file is untouched, so the refusal
                     // rests on the signature alone.
                     b[1] = 'Q';
                     return b;
                 }(),
                 {}},
        TypeCase{"PngHeaderCrcWrong",
                 [] {
                     Bytes b = im::png({});
                     // The IHDR checksum starts at byte 29: 8 of signature, 4 of length, 4 of type
                     // and 13 of data lie before it. Flipping one bit there leaves the header's
                     // values sensible, so only a check of the checksum can refuse the file.
                     b[29] ^= 1;
                     return b;
                 }(),
                 {}},
        TypeCase{"PngBitDepth3", pngSignature + ihdr(4, 4, 3, 2) + iend, {}},
        TypeCase{"JpegWithoutFrameHeader", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, {}}),
    CaseName{});

struct FrameCase {
    const char* name;
    Bytes bytes;
    bool accepted;
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

Bytes actl(std::uint32_t frames) {
    // The frame count, then the number of plays, where zero means to loop without end.
    return im::pngChunk("acTL", be32(frames) + be32(0));
}

Bytes apng(std::uint32_t frames, bool beforeImage) {
    // Only the control chunk is added, with no frame control or frame data chunks behind it. What
    // the tests vary is the declared count and whether the chunk stands before or after the image
    // data.
    im::PngOptions options;
    (beforeImage ? options.beforeImage : options.afterImage).push_back(actl(frames));
    return im::png(options);
}

// Two HEVC images, both top-level and neither derived from the other: a collection.
Bytes heicCollection() {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // The encoder belongs to the caller and serves both images, so it is released once after the
    // loop. Each encode call adds a further top-level image to the context, and nothing here links
    // the two, which is what makes the file a collection.
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    for (int i = 0; i < 2; ++i) {
        heif_image* image = nullptr;
        heif_image_create(32, 32, heif_colorspace_monochrome, heif_chroma_monochrome, &image);
        heif_image_add_plane(image, heif_channel_Y, 32, 32, 8);
        heif_context_encode_image(context, image, encoder, nullptr, nullptr);
        // The context holds the coded result by now, so the source image can go before the file is
        // written.
        heif_image_release(image);
    }
    heif_encoder_release(encoder);
    Bytes out;
    // libheif takes a C function pointer here, so the lambda captures nothing and gets the
    // destination through the last argument, which is the `&out` given to heif_context_write. The
    // leading 1 is the version of the writer interface. Data is appended, so the result is the
    // same if it arrives in several pieces.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* sink) {
                           auto* bytes = static_cast<Bytes*>(sink);
                           const auto* p = static_cast<const std::uint8_t*>(data);
                           bytes->insert(bytes->end(), p, p + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context, &writer, &out);
    heif_context_free(context);
    return out;
}

class Frames : public testing::TestWithParam<FrameCase> {};

TEST_P(Frames, OnlyOnePictureIsAccepted) {
    // An accepted case only has to be read without an exception. Which type it was taken for is
    // checked in ContentTypes.
    if (GetParam().accepted) {
        EXPECT_NO_THROW(PhotoAudit::read(GetParam().bytes));
    } else {
        expectFault(GetParam().bytes, Fault::notSingleImage);
    }
}

// The declared count decides for a PNG whose control chunk stands before the image: two frames are
// an animation, one is a plain picture, and zero is refused because it leaves no picture to show.
// The same chunk behind the image data changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Intake, Frames,
    // Two frames make an animation, audited for its metadata (ContentTypes).
    testing::Values(FrameCase{"AnimatedPngOfTwo", apng(2, true), true},
                    FrameCase{"AnimatedPngOfNone", apng(0, true), false},
                    FrameCase{"AnimatedPngOfOne", apng(1, true), true},
                    // acTL after the image data is not an animation control chunk.
                    FrameCase{"AnimationControlAfterImage", apng(2, false), true},
                    // Secondary images and gain maps appended after EOI are not frames.
                    FrameCase{"JpegWithAppendedJpeg", im::jpeg({}) + im::jpeg({}), true},
                    FrameCase{"HeifCollection", heicCollection(), false}),
    CaseName{});

// ---------------------------------------------------------------- HEIF layouts

namespace layout = HeifLayout;

// The first argument of a layout is the primary item. A reference reads as type, from, to:
// {"dimg", 3, {1, 2}} says that item 3 is built from 1 and 2, while "thmb" and "auxl" name the
// image that a thumbnail or an auxiliary image belongs to. An unhidden item counts as a further
// picture only if no such link ties it to the primary. TwoPictures has the same two tiles as the
// overlay but no references, and is refused.
INSTANTIATE_TEST_SUITE_P(
    HeifLayouts, Frames,
    testing::Values(
        // Tiles left unhidden, as many writers leave them, are parts of the grid.
        FrameCase{"GridPrimaryWithThumbnail",
                  layout::file(3,
                               {layout::tile(1, false), layout::tile(2, false), layout::grid(3),
                                layout::tile(4, false)},
                               {{"dimg", 3, {1, 2}}, {"thmb", 4, {3}}}),
                  true},
        // A phone's HDR photo: a tone map derived from the primary grid and from a hidden
        // gain-map grid that is an auxiliary image of the primary.
        FrameCase{
            "GainMapToneMapOnThePrimary",
            layout::file(
                3,
                {layout::tile(1, true),
                 layout::tile(2, true),
                 layout::grid(3),
                 layout::tile(4, false),
                 layout::tile(5, true),
                 layout::tile(6, true),
                 {7, "grid", true, {layout::gridSize, layout::gainMapType}, layout::grid(7).data},
                 {8, "tmap", false, {layout::gridSize}, Bytes(8, 0)}},
                {{"dimg", 3, {1, 2}},
                 {"thmb", 4, {3}},
                 {"dimg", 7, {5, 6}},
                 {"auxl", 7, {3}},
                 {"dimg", 8, {3, 7}}}),
            true},
        FrameCase{"AuxiliaryGainMap",
                  layout::file(1,
                               {layout::tile(1, false),
                                {2,
                                 "hvc1",
                                 false,
                                 {layout::hevcConfig, layout::tileSize, layout::gainMapType},
                                 layout::coded().data}},
                               {{"auxl", 2, {1}}}),
                  true},
        FrameCase{"OverlayOfTwoLayers",
                  layout::file(3,
                               {layout::tile(1, false), layout::tile(2, false), layout::overlay(3)},
                               {{"dimg", 3, {1, 2}}}),
                  true},
        FrameCase{"TwoPictures",
                  layout::file(1, {layout::tile(1, false), layout::tile(2, false)}, {}), false}),
    CaseName{});

// ---------------------------------------------------------------- size limits

struct SizeCase {
    const char* name;
    // Unsigned, so that a case can fill all four bytes of the header field: 0x80000000 does not
    // fit in an int and would turn negative if it were converted before the check.
    std::uint32_t width;
    std::uint32_t height;
    bool accepted;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class Sizes : public testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, PixelLimitsApplyBeforeDecoding) {
    const SizeCase& c = GetParam();
    // The file has a header and an end but no image data. A case of fifty megapixels therefore
    // costs a few dozen bytes, and the verdict can only come from the header.
    const Bytes png = pngSignature + ihdr(c.width, c.height) + iend;
    if (c.accepted) {
        const PhotoAudit::Input input = PhotoAudit::read(png);
        EXPECT_EQ(input.width, static_cast<int>(c.width));
        EXPECT_EQ(input.height, static_cast<int>(c.height));
    } else {
        expectFault(png, Fault::notSingleImage);
    }
}

// Both limits are inclusive. 10000 x 5000 is exactly 50,000,000 pixels and passes; 7072 x 7072 is
// 50,013,184 and fails although each side is short. 32000 x 1562 is 49,984,000 pixels with a side
// just at its limit, while 32001 x 1 has few pixels and fails on the side alone, in either
// direction.
INSTANTIATE_TEST_SUITE_P(Intake, Sizes,
                         testing::Values(SizeCase{"ExactlyFiftyMegapixels", 10000, 5000, true},
                                         SizeCase{"WidestSideWithinPixels", 32000, 1562, true},
                                         SizeCase{"SideOverLimit", 32001, 1, false},
                                         SizeCase{"TallSideOverLimit", 1, 32001, false},
                                         SizeCase{"SquareOverPixels", 7072, 7072, false},
                                         SizeCase{"ZeroWidth", 0, 32, false},
                                         SizeCase{"WidthBeyondInt", 0x80000000u, 1, false},
                                         SizeCase{"OnePixel", 1, 1, true}),
                         CaseName{});

// ---------------------------------------------------------------- the file layer

class FileLayer : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs and tests apart. The directory is
        // emptied first, since process ids are used again and a run that broke off may have left
        // files under the same name.
        dir_ = fs::temp_directory_path() /
               ("intake-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Removing a file needs rights on its directory, not on the file, so this also clears the
    // photo that a test has made unreadable. Symbolic links are removed, not followed.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const Bytes& bytes) {
        const fs::path path = dir_ / name;
        im::writeFile(path, bytes);
        return path;
    }

    // A PNG padded after IEND to `size` bytes: sparse, so the test stays cheap.
    fs::path paddedPng(const std::string& name, std::uintmax_t size) {
        const fs::path path = write(name, im::png({}));
        // The added bytes read as zeros. They come after IEND, where bytes that form no chunk end
        // the walk quietly, so the padded file is still a readable PNG and its size is the only
        // thing under test.
        fs::resize_file(path, size);
        return path;
    }

    static void expectRefused(const fs::path& path, const char* message, PhotoFault::Kind kind) {
        // Only PhotoFault is caught. A std::system_error or other exception leaves the function
        // and fails the test, so an error of the platform cannot pass for a refusal.
        try {
            PhotoAudit::read(path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const PhotoFault& fault) {
            EXPECT_STREQ(fault.what(), message);
            EXPECT_EQ(fault.kind(), kind) << path;
        }
    }

    fs::path dir_;
};

TEST_F(FileLayer, SizeLimitCountsBytes) {
    // The limit is decimal: 80,000,000 bytes, not 80 MiB, which would be 83,886,080. The file at
    // the limit is kept whole, padding included, and one byte more is refused.
    EXPECT_EQ(PhotoAudit::read(paddedPng("edge.png", 80'000'000)).bytes.size(), 80'000'000u);
    expectRefused(paddedPng("over.png", 80'000'001), Fault::tooLarge, PhotoFault::Kind::overLimit);
}

TEST_F(FileLayer, OnlyRegularFilesAreOpened) {
    const fs::path photo = write("photo.jpg", im::jpeg({}));
    // The target is a good JPEG, so the refusal shows that the link itself is judged and not
    // followed.
    fs::create_symlink(photo, dir_ / "link.jpg");
    // The same sentence as for a file over the limit, but told apart by its kind.
    constexpr auto notRegular = PhotoFault::Kind::notRegular;
    expectRefused(dir_ / "link.jpg", Fault::tooLarge, notRegular);
    fs::create_directory(dir_ / "folder.jpg");
    expectRefused(dir_ / "folder.jpg", Fault::tooLarge, notRegular);
    // Nothing ever writes to this pipe. A plain blocking open for reading would wait for a writer
    // and hang the test, so the kind of file has to be settled without such an open.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.jpg").c_str(), 0600), 0);
    expectRefused(dir_ / "pipe.jpg", Fault::tooLarge, notRegular);
    expectRefused("/dev/null", Fault::tooLarge, notRegular);
}

TEST_F(FileLayer, MissingFileIsThePlatformsError) {
    try {
        PhotoAudit::read(dir_ / "missing.jpg");
        // FAIL records the failure and returns from the test; the handlers below are for
        // exceptions out of read.
        FAIL() << "read a missing file";
    } catch (const PhotoFault&) {
        FAIL() << "a missing file is not a refusal";
    } catch (const std::system_error& error) {
        // Comparing with std::errc matches the platform's own code to the portable condition, so
        // the test does not depend on a raw error number.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

TEST_F(FileLayer, UnreadableFileIsThePlatformsError) {
    // Root may open a file whatever its permission bits say, so the read would succeed and the
    // expectation could not hold.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    const fs::path photo = write("locked.jpg", im::jpeg({}));
    fs::permissions(photo, fs::perms::none);
    EXPECT_THROW(PhotoAudit::read(photo), std::system_error);
}

TEST_F(FileLayer, NameDoesNotDecideTheType) {
    EXPECT_EQ(PhotoAudit::read(write("really.jpg", im::png({}))).source.type,
              PhotoAudit::ContentType::png);
    // A GIF named as a PNG is a GIF, and one cut short is refused as a damaged GIF.
    EXPECT_EQ(
        PhotoAudit::read(write("animation.png", bytesOf("GIF89a\1\0\1\0\0\0\0;"sv))).source.type,
        PhotoAudit::ContentType::gif);
    // A whole GIF of this kind has 14 bytes; these 10 stop after the width and height. The
    // signature has already settled the type, so the message names the GIF and the kind is
    // malformed, unlike the inputs of ContentTypes that match no format. The temporary string
    // behind c_str() lives until the call has returned.
    expectRefused(write("cut.png", bytesOf("GIF89a\1\0\1\0"sv)), Fault::damaged("GIF").c_str(),
                  PhotoFault::Kind::malformed);
}

TEST_F(FileLayer, ScanGivesTheSortedFieldsAndTheFileDigest) {
    im::JpegOptions options;
    // One sign of each sort: a location in the EXIF block and a manifest in an APP11 segment.
    options.exif = gpsExif();
    options.segments = {{0xEB, bytesOf("JP\0\x01jumbc2pa manifest"sv)}};
    const Bytes bytes = im::jpeg(options);
    const fs::path photo = write("both.jpg", bytes);

    // The id is carried into the row as given; this one shows that its form is not checked on the
    // way.
    const AuditRow row = PhotoAudit::scan(photo, "not an item id");
    EXPECT_EQ(row.id(), "not an item id");
    EXPECT_EQ(row.originalHash(), PhotoAudit::digest(bytes));
    EXPECT_THAT(row.before(), ElementsAre(Field::c2pa, Field::gps));
    // A scan only looks at the original, so each value that describes a copy or compares one with
    // the original stays unset.
    EXPECT_FALSE(row.copyHash() || row.pixelHash() || row.after() || row.sourceUnchanged() ||
                 row.pixelsMatch());

    const AuditRow plain = PhotoAudit::scan(write("plain.png", im::png({})), "x");
    EXPECT_THAT(plain.before(), IsEmpty());
    EXPECT_FALSE(plain.after().has_value());

    // A large file and then a small one through the same thread's scratch buffer.
    EXPECT_THROW(PhotoAudit::scan(paddedPng("over.png", 80'000'001), "x"), PhotoFault);
    // The first photo again, after a refusal: its fields must come out as before, with nothing
    // lost or left over from the file between.
    EXPECT_THAT(PhotoAudit::scan(photo, "again").before(), ElementsAre(Field::c2pa, Field::gps));
}

// ---------------------------------------------------------------- the PNG chunk walk

struct ChunkCase {
    const char* name;
    std::vector<Bytes> chunks; // after IHDR
    // The joined names in sorted order, not in the order of the file: ChunksAfterEnd has its
    // workflow chunk before its manifest chunk and still gives "C2PA,Prompt".
    std::string fields;
    std::vector<std::size_t> promptChunks; // indexes into `chunks`
    // Null for a file that can be read. Where it is set, the test stops after the refusal and
    // neither `fields` nor `promptChunks` is compared.
    const char* fault = nullptr;
    friend void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }
};

class ChunkWalk : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkWalk, FindsSignsInChunkHeadersKeywordsAndTexts) {
    const ChunkCase& c = GetParam();
    const Bytes png = pngOf(c.chunks);
    if (c.fault != nullptr) {
        expectFault(png, c.fault);
        return;
    }
    const PhotoAudit::Input input = PhotoAudit::read(png);
    EXPECT_EQ(fieldsOf(input), c.fields);
    expectFieldsOfFindings(input);
    // Whole chunks are compared, with length, type and checksum, and in file order. A compressed
    // chunk must therefore be handed on as it was stored, not inflated.
    std::vector<Bytes> expected;
    for (std::size_t i : c.promptChunks) {
        expected.push_back(c.chunks[i]);
    }
    EXPECT_EQ(input.promptChunks, expected);
}

// The capital letter matters: this chunk shows that keywords are matched without regard to case.
const Bytes parameters = im::textChunk("Parameters", "a castle, Steps: 20");
const Bytes workflow = im::textChunk("workflow", "{\"nodes\": []}");

// An empty chunk is 12 bytes long: length, type and checksum. A walk that stepped by less would
// miss the workflow chunk behind it. A length past the end is a fault before IEND, even if a
// prompt was already found, while the same length of 100 after IEND just ends the walk. For
// 0xFFFFFFFF the end must not be computed in 32 bits: adding 12 would wrap to 11 and look
// harmless. Five loose bytes are too few for a chunk header, so they end the walk without a fault.
INSTANTIATE_TEST_SUITE_P(
    Detection, ChunkWalk,
    testing::Values(
        ChunkCase{"KeywordInAnyCase", {parameters, iend}, "Prompt", {0}},
        ChunkCase{"KeywordBySubstring",
                  {im::textChunk("negative_prompt", "blurry"), iend},
                  "Prompt",
                  {0}},
        ChunkCase{"BothInFileOrder",
                  {parameters, im::textChunk("Author", "me"), workflow, iend},
                  "Prompt",
                  {0, 2}},
        ChunkCase{"CompressedTextKeptWhole", {zTXt("prompt", bytesOf("{}")), iend}, "Prompt", {0}},
        ChunkCase{"KeywordWithoutZeroByte",
                  {im::pngChunk("tEXt", bytesOf("comfyui")), iend},
                  "Prompt",
                  {0}},
        ChunkCase{
            "EmptyChunkAdvancesTwelve", {im::pngChunk("abCD", {}), workflow, iend}, "Prompt", {1}},
        ChunkCase{"ManifestChunk", {im::pngChunk("caBX", bytesOf("jumb")), iend}, "C2PA", {}},
        // What follows IEND is still in the published file: its chunks are read alike, and
        // what is no chunk ends the walk quietly.
        ChunkCase{"ChunksAfterEnd",
                  {iend, workflow, im::pngChunk("caBX", {}), be32(100) + bytesOf("tEXt")},
                  "C2PA,Prompt",
                  {1}},
        ChunkCase{"EndsShortOfAChunkWithoutEnd", {workflow, Bytes(5, 0)}, "Prompt", {0}},
        ChunkCase{"LengthPastTheEnd",
                  {parameters, be32(100) + bytesOf("tEXt") + Bytes(50, 'a')},
                  "",
                  {},
                  Fault::truncatedChunk},
        ChunkCase{"HugeLength",
                  {be32(0xFFFFFFFFu) + bytesOf("IDAT") + Bytes(4, 0)},
                  "",
                  {},
                  Fault::truncatedChunk}),
    CaseName{});

// Generators that keep their prompt under keywords without a prompt word, and text chunks whose
// text names one.
Bytes iTXt(std::string_view keyword, std::string_view text, bool compressed = false) {
    // After the keyword's zero come the compression flag and the method, then the language and the
    // translated keyword, each closed by a zero. These parts stay plain in either form; the flag
    // applies only to the text that follows.
    const Bytes header = bytesOf(keyword) +
                         Bytes{0, compressed ? std::uint8_t{1} : std::uint8_t{0}, 0} +
                         bytesOf("en") + Bytes{0} + bytesOf("Text") + Bytes{0};
    return im::pngChunk("iTXt", header + (compressed ? zlib(bytesOf(text)) : bytesOf(text)));
}

// These three belong together. Neither the description nor the settings hold a prompt word, so
// they count only when some Software chunk says exactly "NovelAI"; with a longer name such as
// "NovelAI Diffusion Viewer 2" nothing is found. The Software chunk may come after the others, so
// a description cannot be dismissed when it is first met.
const Bytes novelAiSoftware = im::textChunk("Software", "NovelAI");
const Bytes novelAiPrompt = im::textChunk("Description", "a castle on a hill, dusk");
const Bytes novelAiSettings = im::textChunk("Comment", R"({"steps": 28, "uc": "blurry"})");

// Two ways of matching keywords meet here. A prompt word counts anywhere inside a keyword, as in
// "negative_prompt", but a generator's keyword must match whole, so "DREAM" is a sign and
// "Dreamscape" is not. XMP that names a workflow gives the field without a prompt chunk. The last
// case puts the word behind 17 MiB of spaces that compress to very little: the text is not
// inflated to its end, so nothing is found, yet the file is still read without a fault.
INSTANTIATE_TEST_SUITE_P(
    GeneratorChunks, ChunkWalk,
    testing::Values(
        ChunkCase{
            "InvokeAiDream", {im::textChunk("Dream", "\"a castle\" -s 50"), iend}, "Prompt", {0}},
        ChunkCase{"InvokeAiSdMetadata",
                  {im::textChunk("sd-metadata", R"({"model": "stable diffusion"})"), iend},
                  "Prompt",
                  {0}},
        ChunkCase{"InvokeAiMetadata",
                  {im::textChunk("invokeai_metadata", R"({"seed": 7})"), iend},
                  "Prompt",
                  {0}},
        ChunkCase{"InvokeAiGraph",
                  {zTXt("invokeai_graph", bytesOf(R"({"nodes": {}})")), iend},
                  "Prompt",
                  {0}},
        ChunkCase{"SwarmUi", {im::textChunk("sui_image_params", "{}"), iend}, "Prompt", {0}},
        ChunkCase{"TensorArt", {iTXt("generation_data", "{}"), iend}, "Prompt", {0}},
        // Generator keywords are compared whole, in any letter case.
        ChunkCase{"GeneratorKeywordWholeInAnyCase",
                  {im::textChunk("Dreamscape", "x"), im::textChunk("DREAM", "x"), iend},
                  "Prompt",
                  {1}},
        ChunkCase{"MidjourneyJob",
                  {im::textChunk("Author", "someone"),
                   im::textChunk("Description",
                                 "a lighthouse at dusk --v 4 Job ID: 0b5d3a8e-1f2c-4d6e-9a7b"),
                   iend},
                  "Prompt",
                  {1}},
        ChunkCase{"MidjourneyParameters",
                  {iTXt("description", "a lighthouse at dusk --ar 16:9 --stylize 250"), iend},
                  "Prompt",
                  {0}},
        // The marks count in Description only, and only with their spaces.
        ChunkCase{"MidjourneyMarksElsewhere",
                  {im::textChunk("Comment", "a lighthouse --v 4 Job ID: 1"),
                   im::textChunk("Description", "command--v--ar flags"), iend},
                  "",
                  {}},
        ChunkCase{"PlainTextNamesPrompt",
                  {im::textChunk("Description", "prompt: a castle"), iend},
                  "Prompt",
                  {0}},
        ChunkCase{
            "CompressedTextNamesWorkflow",
            {im::textChunk("Author", "me"), zTXt("Comment", bytesOf(R"({"Workflow": {}})")), iend},
            "Prompt",
            {1}},
        ChunkCase{"InternationalTextNamesPrompt",
                  {iTXt("Description", "the prompt was a castle"), iend},
                  "Prompt",
                  {0}},
        ChunkCase{"CompressedInternationalTextNamesComfyUi",
                  {iTXt("Title", "made with ComfyUI", true), iend},
                  "Prompt",
                  {0}},
        ChunkCase{"TextWithoutAWord",
                  {im::textChunk("Description", "a castle"), im::textChunk("Comment", "{}"), iend},
                  "",
                  {}},
        ChunkCase{"NovelAi",
                  {im::textChunk("Title", "AI generated image"), novelAiPrompt, novelAiSoftware,
                   im::textChunk("Source", "Stable Diffusion"), novelAiSettings, iend},
                  "Prompt",
                  {1, 2, 4}},
        ChunkCase{"NovelAiSoftwareFirst",
                  {novelAiSoftware, novelAiSettings, novelAiPrompt, iend},
                  "Prompt",
                  {0, 1, 2}},
        ChunkCase{"DescriptionAndCommentOfOtherSoftware",
                  {novelAiPrompt, im::textChunk("Software", "NovelAI Diffusion Viewer 2"),
                   novelAiSettings, iend},
                  "",
                  {}},
        // The XMP packet is searched as metadata; kept whole, it would carry everything else.
        ChunkCase{
            "XmpNamingAWorkflow",
            {iTXt("XML:com.adobe.xmp", im::xmpPacket(R"(xmp:CreatorTool="a workflow")")), iend},
            "Prompt",
            {}},
        // Text is inflated within the file's bound like every other chunk.
        ChunkCase{"CompressedTextPastTheBound",
                  {zTXt("Comment", Bytes(17u << 20, ' ') + bytesOf("prompt")), iend},
                  "",
                  {}}),
    CaseName{});

// ---------------------------------------------------------------- signs in metadata

class Signs : public testing::TestWithParam<SignCase> {};

TEST_P(Signs, AreFoundWhereRealFilesKeepThem) {
    const PhotoAudit::Input input = PhotoAudit::read(GetParam().bytes);
    // The properties are printed on failure, which shows whether a sign was missed in the search
    // or its tag was not read at all.
    EXPECT_EQ(fieldsOf(input), GetParam().fields) << PhotoAudit::describe(input.properties);
    expectFieldsOfFindings(input);
}

// A shallower read keeps less of what it met, never finds less.
TEST_P(Signs, EveryDepthFindsTheSameFields) {
    const PhotoAudit::Input deep = PhotoAudit::read(GetParam().bytes);
    // The full read is the measure for both shallower depths. `notReadWhole` has to agree too, so
    // a shallow read cannot hide that some part was left unread. Evidence and notes must be empty,
    // which is why expectFieldsOfFindings is not used here.
    for (const PhotoAudit::Depth depth : {PhotoAudit::Depth::row, PhotoAudit::Depth::fields}) {
        const PhotoAudit::Input shallow = PhotoAudit::read(GetParam().bytes, depth);
        EXPECT_EQ(shallow.fields, deep.fields);
        EXPECT_EQ(shallow.promptChunks, deep.promptChunks);
        EXPECT_EQ(shallow.notReadWhole, deep.notReadWhole);
        EXPECT_TRUE(shallow.evidence.empty());
        EXPECT_TRUE(shallow.notes.empty());
    }
}

Bytes jpegWithScanBytes(std::string_view text) {
    Bytes jpeg = im::jpeg({});
    const std::size_t scan = offsetOf(jpeg, "\xFF\xDA");
    // The length field after the scan marker is big-endian and counts its own two bytes, so marker
    // + 2 + length is the first byte of coded data. With a length of 12, as for three components,
    // the data starts 14 bytes after the marker's first byte and the text lands 16 bytes further
    // on, at 30.
    overwrite(jpeg, scan + 2 + ((std::size_t{jpeg[scan + 2]} << 8) | jpeg[scan + 3]) + 16, text);
    return jpeg;
}

Bytes pngWithImageDataBytes(std::string_view text) {
    Bytes png = im::png({});
    // The offset found is that of the chunk type. Four bytes of type and eight of data are
    // skipped, so the text lies inside the compressed stream, past its header. The chunk's
    // checksum is not renewed, and the read has to succeed all the same.
    overwrite(png, offsetOf(png, "IDAT") + 12, text);
    return png;
}

Bytes heicWithCodedBytes(std::string_view text) {
    Bytes heic = im::heic({});
    // Counted from the box type: 4 bytes of type and 36 of content come before the text. The
    // picture is made without EXIF or XMP.
    overwrite(heic, offsetOf(heic, "mdat") + 40, text);
    return heic;
}

Bytes heicWith(Bytes exif, std::string xmp) {
    im::HeicOptions options;
    options.exif = std::move(exif);
    options.xmp = std::move(xmp);
    return im::heic(options);
}

Bytes pngWithExifChunk(const Bytes& tiff) {
    // This chunk holds the bare TIFF block. The raw-profile form of the same data starts with
    // "Exif" and two zero bytes, so the two cases cover both ways of storing it.
    return pngOf({im::pngChunk("eXIf", tiff), iend});
}

// Extended XMP: the packet's tail split at `cut` into two parts that carry their offset, stored
// here out of order.
Bytes jpegWithExtendedXmp(const std::string& tail, std::size_t cut, std::string xmp = {}) {
    const std::string guid(32, 'A');
    // A part is the namespace with its closing zero, a 32-character id, the length of the whole
    // tail, this part's offset and its text. With a cut at 20 the first stored segment carries
    // offset 20 and the second offset 0, while both give the same full length. A reader has to
    // order the parts by offset, not by their place in the file.
    const auto part = [&](std::size_t offset, std::string_view piece) {
        return bytesOf("http://ns.adobe.com/xmp/extension/\0"sv) + bytesOf(guid) +
               be32(static_cast<std::uint32_t>(tail.size())) +
               be32(static_cast<std::uint32_t>(offset)) + bytesOf(piece);
    };
    return jpegWith({{0xE1, part(cut, std::string_view(tail).substr(cut))},
                     {0xE1, part(0, std::string_view(tail).substr(0, cut))}},
                    {}, std::move(xmp));
}

// Cut in the middle of the word that gives the location away.
Bytes jpegWithExtendedXmp() {
    const std::string tail = "<rdf:Description exif:GPSLatitude=\"48,51.5N\"/>";
    // One part ends in "GPSLa" and the other begins with "titude", so neither holds the tag's name
    // by itself and only the joined text shows the location.
    return jpegWithExtendedXmp(tail, tail.find("Lati") + 2);
}

// `size` characters of base64 as an encoder writes it, seeded noise with `inside` in the middle:
// binary data that holds the provenance word by chance.
std::string base64Noise(std::size_t size, std::string_view inside = "c2pa") {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t state = 20240611;
    for (std::size_t i = 0; i < size; ++i) {
        // A linear congruential generator; the unsigned state wraps at 32 bits by definition.
        // Shifting by 26 leaves the top six bits, an index from 0 to 63 into the alphabet, and
        // these bits are far less regular than the low ones. The fixed seed gives the same text in
        // each run.
        state = state * 1664525u + 1013904223u;
        out += alphabet[state >> 26];
    }
    // As many characters are replaced as are put in, so the length stays `size`: for 600 the word
    // "c2pa" sits at 300 to 303. A word with other characters, such as the spaces and dot of "see
    // c2pa.org", breaks the run of base64 there.
    return out.replace(size / 2, inside.size(), inside);
}

// Base64 broken into lines, the breaks written as `lineBreak`.
std::string wrapped(const std::string& base64, std::string_view lineBreak) {
    std::string out;
    // Lines of 76 characters, the last one shorter if need be, and a break after that one too:
    // 1100 characters give fourteen full lines and one of 36.
    for (std::size_t at = 0; at < base64.size(); at += 76) {
        out += base64.substr(at, 76);
        out += lineBreak;
    }
    return out;
}

// A portrait photo's XMP: the depth map as base64 in GDepth:Data, with `more` beside it.
std::string depthMapDescription(std::string_view more = {}, std::string_view inside = "c2pa") {
    // The payload has 600 characters, fewer than the thousand at which base64 is passed over in
    // any property. It is therefore the property's name that keeps it out of the search, not its
    // length. `more` comes after the payload, so the first "c2pa" in the text is the one inside
    // the payload.
    return R"(<rdf:Description xmlns:GDepth="http://ns.google.com/photos/1.0/depthmap/")"
           R"( GDepth:Format="RangeInverse" GDepth:Mime="image/jpeg" GDepth:Data=")" +
           base64Noise(600, inside) + "\" " + std::string(more) + "/>";
}

// Attributes of a description, holding the provenance word in plain text. Placed beside a payload,
// they check that skipping the payload does not skip the rest of the packet.
const std::string provenanceUrl =
    R"(xmlns:dcterms="http://purl.org/dc/terms/")"
    R"( dcterms:provenance="self#jumbf=/c2pa/urn:uuid:d2d3bd2a-2a46-4e2c-9cbb-2d5cb4b4a6d1")";

std::string xmpWithElement(std::string_view name, const std::string& value) {
    return im::xmpPacket("",
                         "<" + std::string(name) + ">" + value + "</" + std::string(name) + ">");
}

const std::string depthXmp = im::xmpPacket("", depthMapDescription());

const std::string workflowXmp = im::xmpPacket(R"(xmp:CreatorTool="my workflow v2")");
const std::string locationXmp = im::xmpPacket(R"(exif:GPSLatitude="48,51.5N")");

// In raw segment bytes the provenance word counts in lower case only, so "C2PA.ORG" in a comment
// is no sign, while an XMP property counts in any case. In an unknown property, 900 characters of
// base64 are still searched and 1100 are not, and line breaks do not end such a run, plain or
// escaped. Spaces and a full stop amid 1500 characters make prose of it, and the word counts
// again. An EXIF block whose directory is damaged counts as absent; it does not refuse the photo.
INSTANTIATE_TEST_SUITE_P(
    Detection, Signs,
    testing::Values(
        SignCase{"JpegGpsGroup", jpegWith({}, gpsExif()), "GPS"},
        SignCase{"JpegXmpLocation", jpegWith({}, {}, locationXmp), "GPS"},
        SignCase{"JpegExtendedXmpLocation", jpegWithExtendedXmp(), "GPS"},
        SignCase{"JpegXmpWorkflow", jpegWith({}, {}, workflowXmp), "Prompt"},
        SignCase{"JpegAsciiUserComment",
                 jpegWith({}, userCommentExif(bytesOf(std::string_view("ASCII\0\0\0castle, "
                                                                       "Negative prompt: fog",
                                                                       35)))),
                 "Prompt"},
        SignCase{"UserCommentUtf16BigEndian",
                 jpegWith({}, userCommentExif(bytesOf(std::string_view("UNICODE\0", 8)) +
                                              utf16("Negative Prompt: fog", true))),
                 "Prompt"},
        SignCase{"UserCommentUtf16LittleEndian",
                 jpegWith({}, userCommentExif(bytesOf(std::string_view("UNICODE\0", 8)) +
                                              utf16("Workflow", false))),
                 "Prompt"},
        // Without a character code in front, the first eight bytes are the comment's own text.
        SignCase{"UserCommentWithoutCode",
                 jpegWith({}, userCommentExif(bytesOf("Workflow {\"3\": {}}"))), "Prompt"},
        SignCase{"ImageDescription",
                 jpegWith({},
                          [] {
                              im::ExifOptions o;
                              o.imageDescription = "ComfyUI output";
                              return im::exifTiff(o);
                          }()),
                 "Prompt"},
        // Only the two characters whose lower case is ASCII can complete a word.
        SignCase{"DottedCapitalI",
                 jpegWith({}, {}, im::xmpPacket("", "<dc:s>COMFYU\xC4\xB0</dc:s>")), "Prompt"},
        SignCase{"ManifestSegment", jpegWith({{0xEB, bytesOf("JP\0\x01jumbc2pa"sv)}}), "C2PA"},
        SignCase{"ProvenanceInComment", jpegWith({{0xFE, bytesOf("see c2pa.org")}}), "C2PA"},
        SignCase{"UpperCaseProvenance", jpegWith({{0xFE, bytesOf("see C2PA.ORG")}}), ""},
        SignCase{"XmpProvenanceInAnyCase",
                 jpegWith({}, {}, im::xmpPacket(R"(dc:source="C2PA manifest")")), "C2PA"},
        // Compressed pixels are never searched: chance hits there are not claims.
        SignCase{"ProvenanceBytesInJpegScan", jpegWithScanBytes("c2pa"), ""},
        SignCase{"ProvenanceBytesInPngImageData", pngWithImageDataBytes("c2pa"), ""},
        SignCase{"ProvenanceBytesInHeifCodedData", heicWithCodedBytes("c2pa"), ""},
        SignCase{"ProvenanceAfterTheImage", im::jpeg({}) + bytesOf("c2pa"), "C2PA"},
        SignCase{"HeicGps", heicWith(gpsExif(), {}), "GPS"},
        SignCase{"HeicXmpWorkflow", heicWith({}, workflowXmp), "Prompt"},
        SignCase{"PngExifChunk", pngWithExifChunk(gpsExif()), "GPS"},
        SignCase{
            "PngRawProfileExif",
            pngOf({zTXt("Raw profile type exif",
                        rawProfile("exif", bytesOf(std::string_view("Exif\0\0", 6)) + gpsExif())),
                   iend}),
            "GPS"},
        SignCase{
            "PngRawProfileXmp",
            pngOf({zTXt("Raw profile type xmp", rawProfile("xmp", bytesOf(locationXmp))), iend}),
            "GPS"},
        SignCase{
            "PngRawProfileApp11",
            pngOf({zTXt("Raw profile type app11", rawProfile("app11", bytesOf("jumbc2pa"))), iend}),
            "C2PA"},
        SignCase{"PngMagickGpsText",
                 pngOf({im::textChunk("exif:GPSLatitude", "48/1, 51/1, 3030/100"),
                        im::textChunk("exif:GPSLatitudeRef", "N"), iend}),
                 "GPS"},
        // A profile that would inflate past the bound is ignored, not inflated.
        SignCase{"PngInflationBomb",
                 pngOf({zTXt("Raw profile type exif", Bytes(20u << 20, '0')), iend}), ""},
        // The bound holds for the file, not per chunk: a second chunk cannot restart it.
        SignCase{
            "InflationBoundCoversTheWholeFile",
            pngOf({zTXt("Raw profile type exif", Bytes(12u << 20, '0')),
                   zTXt("Raw profile type xmp", rawProfile("xmp", bytesOf(locationXmp))), iend}),
            ""},
        // Base64 payloads hold the provenance word by chance, once in 16 million characters:
        // no claim, whether the packet is searched as text or as the file's bytes.
        SignCase{"JpegDepthMap", jpegWith({}, {}, depthXmp), ""},
        SignCase{"JpegDepthMapBesideProvenanceUrl",
                 jpegWith({}, {}, im::xmpPacket("", depthMapDescription(provenanceUrl))), "C2PA"},
        SignCase{"JpegDepthMapInExtendedXmp",
                 [] {
                     const std::string tail = depthMapDescription();
                     // The payload runs over both parts; the word lies in the one stored first.
                     return jpegWithExtendedXmp(tail, tail.find("c2pa") - 100,
                                                im::xmpPacket(R"(xmpNote:HasExtendedXMP="A")"));
                 }(),
                 ""},
        // A word split over the parts of an extended XMP packet is one word of the packet.
        SignCase{"JpegProvenanceSplitInExtendedXmp",
                 [] {
                     const std::string tail =
                         "<rdf:Description " + provenanceUrl + "/>";
                     // The cut falls between "c2" and "pa", so a search of each segment's own
                     // bytes finds nothing.
                     return jpegWithExtendedXmp(tail, tail.find("c2pa") + 2);
                 }(),
                 "C2PA"},
        SignCase{"JpegProvenanceUrlInExtendedXmp",
                 [] {
                     const std::string tail = depthMapDescription(provenanceUrl);
                     // find stops at the word inside the payload, so the cut is the same as for
                     // the depth map alone. The claim has to come from the URL behind the payload.
                     return jpegWithExtendedXmp(tail, tail.find("c2pa") - 100);
                 }(),
                 "C2PA"},
        SignCase{"JpegConfidenceMap",
                 jpegWith({}, {}, im::xmpPacket("GDepth:Confidence=\"" + base64Noise(300) + "\"")),
                 ""},
        SignCase{"JpegEmbeddedOriginal",
                 jpegWith({}, {}, xmpWithElement("GImage:Data", base64Noise(300))), ""},
        SignCase{"JpegThumbnailWithEscapedLineBreaks",
                 jpegWith({}, {},
                          xmpWithElement("xmp:Thumbnails",
                                         "<rdf:Alt><rdf:li rdf:parseType=\"Resource\">"
                                         "<xmpGImg:format>JPEG</xmpGImg:format><xmpGImg:image>" +
                                             wrapped(base64Noise(3000), "&#xA;") +
                                             "</xmpGImg:image></rdf:li></rdf:Alt>")),
                 ""},
        SignCase{"JpegLongBase64InAnyProperty",
                 jpegWith({}, {}, xmpWithElement("my:Blob", wrapped(base64Noise(1100), "\n"))),
                 ""},
        // Short runs and prose stay searched: a thousand characters is where encoding begins.
        SignCase{"JpegShortBase64InAnyProperty",
                 jpegWith({}, {}, xmpWithElement("my:Blob", base64Noise(900))), "C2PA"},
        SignCase{"JpegLongProse",
                 jpegWith({}, {},
                          xmpWithElement("dc:description",
                                         wrapped(base64Noise(1500, "see c2pa.org"), " "))),
                 "C2PA"},
        // Nor are other words in a payload signs of anything.
        SignCase{"JpegWordsInAPayload",
                 jpegWith({}, {},
                          im::xmpPacket("", depthMapDescription({}, "GPSLatitudePromptc2pa"))),
                 ""},
        SignCase{"PngXmpDepthMap", pngOf({iTXt("XML:com.adobe.xmp", depthXmp), iend}), ""},
        SignCase{"PngXmpProvenanceUrl",
                 pngOf({iTXt("XML:com.adobe.xmp",
                             im::xmpPacket("", depthMapDescription(provenanceUrl))),
                        iend}),
                 "C2PA"},
        SignCase{"PngRawProfileXmpDepthMap",
                 pngOf({zTXt("Raw profile type xmp", rawProfile("xmp", bytesOf(depthXmp))), iend}),
                 ""},
        SignCase{"HeicXmpDepthMap", heicWith({}, depthXmp), ""},
        SignCase{"DamagedExifIsAbsent",
                 jpegWith({}, bytesOf(std::string_view("MM\0*\0\0\0\x08\xFF\xFF", 10))), ""}),
    CaseName{});

// ---------------------------------------------------------------- properties and orientation

TEST(Properties, HoldEveryTagOfTheMetadataGroups) {
    im::ExifOptions options;
    options.gps = im::Gps{};
    options.make = "Examplecam";
    options.userComment = "hello there";
    options.orientation = 6;
    const PhotoAudit::Input input = PhotoAudit::read(jpegWith({}, im::exifTiff(options)));

    EXPECT_EQ(input.orientation, 6);
    // Orientation 6 means a quarter turn for display, yet width and height stay 64 and 48 as
    // stored; a caller that wants the upright size has to swap them itself.
    EXPECT_EQ(input.width, 64); // stored, not turned
    EXPECT_EQ(input.height, 48);
    EXPECT_EQ(*PhotoAudit::find(input.properties, PhotoAudit::Key::pixelWidth)->integer(), 64);
    const PhotoAudit::PropertyMap* gps =
        PhotoAudit::find(input.properties, PhotoAudit::Key::gps)->map();
    ASSERT_NE(gps, nullptr);
    EXPECT_NE(PhotoAudit::find(*gps, "GPSLatitude"), nullptr);
    EXPECT_EQ(*PhotoAudit::find(*gps, "GPSLatitudeRef")->text(), "N");
    const PhotoAudit::PropertyMap* tiff =
        PhotoAudit::find(input.properties, PhotoAudit::Key::tiff)->map();
    EXPECT_EQ(*PhotoAudit::find(*tiff, "Make")->text(), "Examplecam");
    const PhotoAudit::PropertyMap* exif =
        PhotoAudit::find(input.properties, PhotoAudit::Key::exif)->map();
    EXPECT_EQ(*PhotoAudit::find(*exif, "UserComment")->text(), "hello there");
    const std::string text = PhotoAudit::describe(input.properties);
    for (const char* part : {"PixelWidth", "64", "GPSLatitude", "Examplecam", "hello there"}) {
        EXPECT_THAT(text, testing::HasSubstr(part));
    }
    // The copy re-encodes the GPS tags from the block that supplied them.
    ASSERT_GE(input.gpsExif.size(), 8u);
    // A little-endian TIFF header: "II", then 42 (the asterisk) in two bytes. The full header has
    // eight bytes, and the size is asserted first so that the comparison cannot run past the end.
    EXPECT_TRUE(std::equal(input.gpsExif.begin(), input.gpsExif.begin() + 4, "II*\0"));
}

TEST(Properties, GpsGroupOnlyWithGpsTags) {
    im::ExifOptions options;
    options.make = "Examplecam";
    const PhotoAudit::Input input = PhotoAudit::read(jpegWith({}, im::exifTiff(options)));
    // A missing group is a null pointer, not an empty map, so callers must test it before use. The
    // block for the copy is empty as well, and the orientation falls back to 1, upright.
    EXPECT_EQ(PhotoAudit::find(input.properties, PhotoAudit::Key::gps), nullptr);
    EXPECT_THAT(input.gpsExif, IsEmpty());
    EXPECT_EQ(input.orientation, 1);
}

TEST(Properties, MagickGpsTextBecomesATiffBlock) {
    const PhotoAudit::Input input =
        PhotoAudit::read(pngOf({im::textChunk("exif:GPSLongitude", "2/1, 17/1, 4020/100"),
                                im::textChunk("exif:GPSLongitudeRef", "E"), iend}));
    const PhotoAudit::PropertyMap* gps =
        PhotoAudit::find(input.properties, PhotoAudit::Key::gps)->map();
    ASSERT_NE(gps, nullptr);
    // Just the longitude and its reference: the conversion from text adds no tags of its own. The
    // value stands for 2 degrees, 17 minutes and 4020/100, that is 40.2, seconds.
    EXPECT_EQ(gps->size(), 2u);
    EXPECT_FALSE(input.gpsExif.empty());
}

TEST(Orientation, StoredValueStandsEvenOutsideTheRange) {
    im::ExifOptions options;
    // EXIF defines 1 to 8. The values just outside on either side are handed on unchanged, so code
    // that uses the orientation has to be ready for them.
    options.orientation = 0;
    EXPECT_EQ(PhotoAudit::read(jpegWith({}, im::exifTiff(options))).orientation, 0);
    options.orientation = 9;
    EXPECT_EQ(PhotoAudit::read(jpegWith({}, im::exifTiff(options))).orientation, 9);
}

TEST(Orientation, NonIntegerValueCountsAsUpright) {
    Exiv2::ExifData data;
    // The tag normally holds a short integer; here it is text that happens to look like one. It is
    // not parsed into a number: the orientation stays 1 and the top-level key is missing, while
    // the TIFF group still lists the tag as found.
    Exiv2::AsciiValue text("6");
    data.add(Exiv2::ExifKey("Exif.Image.Orientation"), &text);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, data);
    const PhotoAudit::Input input = PhotoAudit::read(jpegWith({}, Bytes(blob.begin(), blob.end())));
    EXPECT_EQ(input.orientation, 1);
    EXPECT_EQ(PhotoAudit::find(input.properties, PhotoAudit::Key::orientation), nullptr);
    const PhotoAudit::PropertyValue* tiff =
        PhotoAudit::find(input.properties, PhotoAudit::Key::tiff);
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(*PhotoAudit::find(*tiff->map(), "Orientation")->text(), "6"); // the tag is there
}

TEST(Orientation, HeifIgnoresExifOrientation) {
    im::ExifOptions options;
    // The same value turns the orientation of a JPEG to 6. A HEIF reports the turns and mirrors of
    // its own item properties instead, and this one has none, so it stays at 1.
    options.orientation = 6;
    const PhotoAudit::Input input = PhotoAudit::read(heicWith(im::exifTiff(options), {}));
    EXPECT_EQ(input.orientation, 1);
    EXPECT_EQ(input.width, 64);
    EXPECT_EQ(input.height, 48);
    EXPECT_NE(input.source.heif, nullptr);
}

struct TurnCase {
    const char* name;
    std::vector<PhotoAudit::Heif::Transform> transforms; // in association order
    std::int64_t code;
    friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
};

class HeifTurns : public testing::TestWithParam<TurnCase> {};

TEST_P(HeifTurns, ReportAsTheEquivalentExifCode) {
    // The transforms apply one after the other, and the result is one of the eight EXIF codes. The
    // order matters: a turn and then a mirror gives 7, the same two the other way round give 5.
    EXPECT_EQ(PhotoAudit::Heif::orientationCode(GetParam().transforms), GetParam().code);
}

// The flag tells a mirror from a turn, and the number then means quarter turns anticlockwise or
// the mirror's axis. Axis 0 swaps left and right, axis 1 top and bottom.
constexpr PhotoAudit::Heif::Transform turn(int quarters) {
    return {false, quarters};
}
constexpr PhotoAudit::Heif::Transform mirror(int axis) {
    return {true, axis};
}

// The combined cases check each other. A half turn followed by a left-right mirror equals a
// top-bottom mirror, code 4. Three quarter turns and then a mirror give 5, like a mirror followed
// by one quarter turn, because swapping the two steps reverses the sense of the turn. Two half
// turns add up to four quarters, which is none, so the code is 1 again.
INSTANTIATE_TEST_SUITE_P(Orientation, HeifTurns,
                         testing::Values(TurnCase{"None", {}, 1},
                                         TurnCase{"QuarterAnticlockwise", {turn(1)}, 8},
                                         TurnCase{"HalfTurn", {turn(2)}, 3},
                                         TurnCase{"ThreeQuartersAnticlockwise", {turn(3)}, 6},
                                         TurnCase{"MirrorLeftRight", {mirror(0)}, 2},
                                         TurnCase{"MirrorTopBottom", {mirror(1)}, 4},
                                         TurnCase{"TurnThenMirror", {turn(1), mirror(0)}, 7},
                                         TurnCase{"MirrorThenTurn", {mirror(0), turn(1)}, 5},
                                         TurnCase{"ClockwiseThenMirror", {turn(3), mirror(0)}, 5},
                                         TurnCase{"HalfTurnThenMirror", {turn(2), mirror(0)}, 4},
                                         TurnCase{"FullCircle", {turn(2), turn(2)}, 1}),
                         CaseName{});

// ---------------------------------------------------------------- audit-only formats

im::TiffOptions tiffWith(void (*set)(im::TiffOptions&)) {
    // Starts from the default options and lets the caller change a few of them in place, so a case
    // can be written as one expression. The parameter is a plain function pointer: a lambda passed
    // here must not capture anything.
    im::TiffOptions options;
    set(options);
    return options;
}

struct AuditOnlyCase {
    const char* name;
    im::TiffOptions options;
    std::string fields;
    std::int64_t orientation = 1;
    friend void PrintTo(const AuditOnlyCase& c, std::ostream* os) { *os << c.name; }
};

class AuditOnlyFiles : public testing::TestWithParam<AuditOnlyCase> {};

TEST_P(AuditOnlyFiles, ShowTheirFieldsByTheSameRules) {
    const AuditOnlyCase& c = GetParam();
    const PhotoAudit::Input input = PhotoAudit::read(im::tiff(c.options));
    EXPECT_EQ(input.source.type, PhotoAudit::ContentType::tiff);
    EXPECT_EQ(fieldsOf(input), c.fields) << PhotoAudit::describe(input.properties);
    EXPECT_EQ(input.width, 16);
    EXPECT_EQ(input.height, 12);
    EXPECT_EQ(input.orientation, c.orientation);
    // Goes one way only: each reported field needs at least one finding that shows it. The
    // equality of expectFieldsOfFindings would also fail on a finding without a field.
    for (const Field field : input.fields) {
        EXPECT_TRUE(std::any_of(input.evidence.begin(), input.evidence.end(),
                                [&](const PhotoAudit::Finding& f) { return f.field == field; }))
            << rawValue(field) << " has no evidence";
    }
}

// The big-endian case joins several things: the GPS directory, the orientation and the place of
// the strip must all be read in the file's own byte order. If the strip were misplaced, the word
// inside it would be searched and "C2PA" would turn up beside "GPS". Width and height stay 16 and
// 12 even at orientation 6.
INSTANTIATE_TEST_SUITE_P(
    Tiff, AuditOnlyFiles,
    testing::Values(AuditOnlyCase{"GpsIfd", tiffWith([](auto& o) { o.gps = im::Gps{}; }), "GPS"},
                    AuditOnlyCase{"XmpWithAPromptWord", tiffWith([](auto& o) {
                                      o.xmp = im::xmpPacket(R"(xmp:CreatorTool="my workflow v2")");
                                  }),
                                  "Prompt"},
                    // Pixel data is never searched: any four bytes turn up in it by chance.
                    AuditOnlyCase{"ProvenanceWordOnlyInsideTheStrip",
                                  tiffWith([](auto& o) { o.stripText = "c2pa"; }), ""},
                    AuditOnlyCase{"ProvenanceWordOutsideTheStrips", tiffWith([](auto& o) {
                                      o.extra = {'c', '2', 'p', 'a'};
                                  }),
                                  "C2PA"},
                    AuditOnlyCase{"BigEndian", tiffWith([](auto& o) {
                                      o.bigEndian = true;
                                      o.gps = im::Gps{};
                                      o.orientation = 6;
                                      o.stripText = "c2pa";
                                  }),
                                  "GPS", 6}),
    CaseName{});

TEST(AuditOnly, DamagedStructureIsUnreadableWithAClearReason) {
    // A TIFF is all structure, so damage refuses the file, whereas a damaged EXIF block inside a
    // JPEG is only passed over. The cut keeps 46 bytes: 8 of header, 2 of entry count and three
    // entries of 12, fewer than the count promises.
    const Bytes whole = im::tiff({});
    const std::string damaged = Fault::damaged("TIFF");
    // Cut inside IFD0's entries; then a header that points past the end of the file.
    expectFault(Bytes(whole.begin(), whole.begin() + 8 + 2 + 12 * 3), damaged.c_str());
    Bytes pointsAway = whole;
    // Bytes 4 to 7 hold the offset of the first directory, low byte first. The two changed bytes
    // make it at least 0xFFF0, or 65520, far beyond the end of this small file.
    pointsAway[4] = 0xF0;
    pointsAway[5] = 0xFF;
    expectFault(pointsAway, damaged.c_str());
}

TEST(AuditOnly, PictureIsNotDecodedAndSaysWhy) {
    // The read itself succeeds: such a file can be audited, and only the attempt to get its pixels
    // is refused, with a message that names the format.
    const PhotoAudit::Input input = PhotoAudit::read(im::tiff({}));
    try {
        (void)PhotoAudit::renditionWithoutDigest(input);
        FAIL() << "decoded an audit-only picture";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.what(), Fault::notDecoded("TIFF"));
    }
}

TEST(AuditOnly, NoMoreThanTheFileLimitReachesExiv2) {
    Bytes over = im::tiff({});
    // One zero byte too many behind an otherwise good TIFF, so its size is the only ground for
    // refusal. The bytes are given directly, which shows that the limit also holds for input that
    // did not come through the file layer.
    over.resize(static_cast<std::size_t>(PhotoAudit::Limits::fileBytes) + 1);
    expectFault(over, Fault::tooLarge);
}

} // namespace
