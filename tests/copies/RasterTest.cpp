// The standard display rendition: orientation, depth refusal, alpha, colour and the digest.

#include "copies/Raster.h"

#include "CopyFixtures.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <lcms2.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace CopyFixtures;
using PhotoAudit::raster;
namespace ContentType = PhotoAudit::ContentType;

// A 3 x 2 picture whose pixel k (0..5, row by row) has red 40 k + 10, so every position of the
// rendition tells where it came from.
Bytes sixPixels() {
    Bytes rgba;
    for (int k = 0; k < 6; ++k) {
        // Red runs from 10 to 210 and so fits a byte. Alpha 255 matters: the rendition is
        // premultiplied, and an opaque pixel keeps its red unchanged, so the position can be read
        // back from it.
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(40 * k + 10), 7, 200, 255});
    }
    return pngOfPixels(3, 2, rgba);
}

// Undoes the red formula of sixPixels and writes the positions as text, with blanks between pixels
// and " / " between rows. A red of 130 gives (130 - 10) / 40 = 3. The result means something only
// for opaque pixels whose colour was not converted.
std::string layout(const PhotoAudit::Rendition& r) {
    std::ostringstream text;
    for (int y = 0; y < r.height; ++y) {
        if (y > 0) {
            text << " / ";
        }
        for (int x = 0; x < r.width; ++x) {
            // Pixels lie row by row without padding, four bytes each, so red is the first byte at
            // (y * width + x) * 4. In a picture 2 wide, x = 1, y = 2 starts at byte 20.
            const std::size_t at = (static_cast<std::size_t>(y * r.width + x)) * 4;
            text << (x > 0 ? " " : "") << (r.pixels[at] - 10) / 40;
        }
    }
    return text.str();
}

struct OrientationCase {
    const char* name;
    std::int64_t orientation;
    const char* expected; // stored picture "0 1 2 / 3 4 5" as displayed
    // googletest finds PrintTo by argument lookup and prints the case name in failures; without it
    // the parameter would appear as raw bytes.
    friend void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }
};

class Orientation : public testing::TestWithParam<OrientationCase> {};

// Renders the six numbered pixels under one orientation and compares the whole displayed layout,
// which also pins the width and height: orientations 5 to 8 have to come out 2 wide and 3 high.
TEST_P(Orientation, TurnsAndMirrorsExactly) {
    const auto [rendition, pixelDigest] =
        raster(inputOf(sixPixels(), ContentType::png, GetParam().orientation));
    EXPECT_EQ(layout(rendition), GetParam().expected);
    // The layout reads just the red bytes that width and height lead to, so surplus bytes at the
    // end of the buffer would go unnoticed without this check.
    EXPECT_EQ(rendition.pixels.size(),
              static_cast<std::size_t>(rendition.width * rendition.height * 4));
    // The digest covers the pixels as displayed, after the turn, and not the stored ones.
    EXPECT_EQ(pixelDigest, PhotoAudit::digest(rendition.pixels));
}

// Reading a row: for value 6 the displayed top left pixel is the stored bottom left one, number 3,
// and the stored top row 0 1 2 becomes the right column, which gives "3 0 / 4 1 / 5 2".
INSTANTIATE_TEST_SUITE_P(
    Values, Orientation,
    testing::Values(OrientationCase{"Upright", 1, "0 1 2 / 3 4 5"},
                    OrientationCase{"MirroredLeftRight", 2, "2 1 0 / 5 4 3"},
                    OrientationCase{"HalfTurn", 3, "5 4 3 / 2 1 0"},
                    OrientationCase{"MirroredTopBottom", 4, "3 4 5 / 0 1 2"},
                    OrientationCase{"Transposed", 5, "0 3 / 1 4 / 2 5"},
                    OrientationCase{"QuarterClockwise", 6, "3 0 / 4 1 / 5 2"},
                    OrientationCase{"Transversed", 7, "5 2 / 4 1 / 3 0"},
                    OrientationCase{"QuarterAnticlockwise", 8, "2 5 / 1 4 / 0 3"},
                    // Values outside 1..8 carry no transform; the picture shows as stored.
                    OrientationCase{"Zero", 0, "0 1 2 / 3 4 5"},
                    OrientationCase{"Nine", 9, "0 1 2 / 3 4 5"}),
    CaseName());

// Repeats orientation 6 through the JPEG decoder on a picture far larger than six pixels. The
// upright rendition of the same bytes is the reference, so JPEG's lossy coding does not disturb an
// exact comparison.
TEST(Raster, JpegWithOrientationSixIsTheUprightPictureTurnedClockwise) {
    const Bytes jpeg = ImageMaker::jpeg({.width = 400, .height = 300});
    const auto [stored, storedDigest] = raster(inputOf(jpeg, ContentType::jpeg, 1));
    const auto [turned, turnedDigest] = raster(inputOf(jpeg, ContentType::jpeg, 6));
    // The four size checks are fatal because the loop below computes its indexes from the
    // constants 300, 400 and 299; with other dimensions it could read outside the buffers.
    ASSERT_EQ(stored.width, 400);
    ASSERT_EQ(stored.height, 300);
    ASSERT_EQ(turned.width, 300);
    ASSERT_EQ(turned.height, 400);
    // Displayed (x, y) shows stored (y, H - 1 - x).
    bool same = true;
    for (int y = 0; y < turned.height && same; ++y) {
        for (int x = 0; x < turned.width && same; ++x) {
            const auto* a = &turned.pixels[static_cast<std::size_t>(y * 300 + x) * 4];
            // The stored row is 299 - x and the stored column is y. Displayed (0, 0) therefore
            // reads stored row 299, column 0, the bottom left corner.
            const auto* b = &stored.pixels[static_cast<std::size_t>((299 - x) * 400 + y) * 4];
            same = std::equal(a, a + 4, b);
        }
    }
    EXPECT_TRUE(same);
    // The same pixels in another order must hash differently, so a digest taken before the turn
    // would fail here.
    EXPECT_NE(turnedDigest, storedDigest);
}

struct RefusedCase {
    const char* name;
    Bytes bytes;
    // This is a view and owns nothing, so the text behind it has to outlive the registered test
    // parameters. The cases pass string literals and the ContentType constants.
    std::string_view type;
    std::int64_t orientation;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheRenditionMessage) {
    const RefusedCase& c = GetParam();
    // The input is filled in by hand from bytes, type and orientation, so nothing else is set up
    // for the decoder. The HEIF case depends on that.
    PhotoAudit::Input input;
    input.bytes = c.bytes;
    input.source.type = c.type; // a HEIF type without the intake's decoder context included
    input.orientation = c.orientation;
    try {
        raster(input);
        // Reached when raster returns normally, which fails the test. A thrown type other than
        // PhotoFault is not caught here, and googletest reports it as a failure too.
        FAIL() << "no refusal";
    } catch (const PhotoFault& fault) {
        // Compares the text and not the pointers. The cases share this one message whatever the
        // cause, be it bit depth, damage or a type that does not fit the bytes.
        EXPECT_STREQ(fault.what(), Fault::notStandardRendition);
    }
}

Bytes damagedIdat() {
    Bytes png = ImageMaker::png({.colorType = 2});
    // The IDAT data starts 8 bytes after its type; breaking its first bytes breaks the zlib
    // header, whose own check catches it (the chunk CRC is then wrong as well).
    const std::string_view idat = "IDAT";
    const auto at = std::search(png.begin(), png.end(), idat.begin(), idat.end());
    // The search result points at the first letter of the type, so indexes 0 to 3 are "IDAT" and 4
    // and 5 are the first two data bytes. A zlib header read as a 16-bit number must be divisible
    // by 31; 0xffff is 65535 = 31 * 2114 + 1, so it is rejected.
    at[4] = 0xff;
    at[5] = 0xff;
    return png;
}

// Gives the offset of the chunk's length field, four bytes before the type letters. The PNG must
// contain an IDAT chunk: if the search found nothing, the result would point four bytes before the
// end of the file.
std::size_t idatAt(const Bytes& png) {
    const std::string_view idat = "IDAT";
    return static_cast<std::size_t>(std::search(png.begin(), png.end(), idat.begin(), idat.end()) -
                                    png.begin()) -
           4;
}

Bytes idatCrcWrong() {
    Bytes png = ImageMaker::png({.colorType = 2});
    const std::size_t at = idatAt(png);
    // Takes the low two bytes of the four-byte big-endian length, which is enough while the chunk
    // holds less than 65536 bytes. Bytes 0x01 and 0x2c give 256 + 44 = 300.
    const std::size_t length = (std::size_t{png[at + 2]} << 8) | png[at + 3];
    // From the chunk's start come 4 length bytes, 4 type bytes and the data, so the CRC begins at
    // 8 + length. Flipping one bit is enough to make it disagree with the data.
    png[at + 8 + length] ^= 0x01; // the CRC's first byte; the data itself is intact
    return png;
}

Bytes withoutIdat() {
    Bytes png = ImageMaker::png({.colorType = 2});
    const std::size_t at = idatAt(png);
    const std::size_t length = (std::size_t{png[at + 2]} << 8) | png[at + 3];
    // Removes the chunk whole: the data plus 12 bytes for length, type and CRC. The neighbouring
    // chunks then join cleanly, and the missing image data is the sole defect.
    png.erase(png.begin() + static_cast<std::ptrdiff_t>(at),
              png.begin() + static_cast<std::ptrdiff_t>(at + length + 12));
    return png;
}

Bytes cutInsideRows() {
    Bytes png = ImageMaker::png({.width = 64, .height = 64, .colorType = 2});
    // Keeps the 8 bytes of length and type and 192 bytes of data. The chunk has to be longer than
    // that, because resize would otherwise pad the file with zeros instead of cutting it; hence a
    // picture larger than the default.
    png.resize(idatAt(png) + 200);
    return png;
}

Bytes cutJpeg() {
    Bytes jpeg = ImageMaker::jpeg({});
    // A single quantisation table takes 64 bytes of values, so 20 bytes cannot hold what is needed
    // to decode one block.
    jpeg.resize(20);
    return jpeg;
}

// The 16-bit cases differ in both colour type and orientation, so a path that turns or mirrors
// cannot let the depth through. Several others are intact PNGs given under a wrong or unknown
// type, where the refusal comes from the type alone.
INSTANTIATE_TEST_SUITE_P(
    Values, Refused,
    testing::Values(
        // One rule for every orientation: more than 8 bits per component is never verified.
        RefusedCase{"Png16BitRgba", ImageMaker::png({.colorType = 6, .bitDepth = 16}),
                    ContentType::png, 1},
        RefusedCase{"Png16BitGreyTurned", ImageMaker::png({.colorType = 0, .bitDepth = 16}),
                    ContentType::png, 6},
        RefusedCase{"Png16BitRgbMirrored", ImageMaker::png({.colorType = 2, .bitDepth = 16}),
                    ContentType::png, 2},
        RefusedCase{"PngDamagedIdat", damagedIdat(), ContentType::png, 1},
        RefusedCase{"JpegCutInsideItsHeader", cutJpeg(), ContentType::jpeg, 1},
        RefusedCase{"PngIdatCrcWrong", idatCrcWrong(), ContentType::png, 1},
        RefusedCase{"PngWithoutIdat", withoutIdat(), ContentType::png, 1},
        RefusedCase{"PngCutInsideItsRows", cutInsideRows(), ContentType::png, 1},
        RefusedCase{"PngBytesCalledJpeg", ImageMaker::png({}), ContentType::jpeg, 1},
        RefusedCase{"HeifWithoutDecoder", ImageMaker::png({}), ContentType::heic, 1},
        RefusedCase{"UnknownType", ImageMaker::png({}), "public.svg-image", 1}),
    CaseName());

TEST(Raster, OneOpaqueWhitePixelDigestsToFourFfBytes) {
    const auto [rendition, pixelDigest] =
        raster(inputOf(pngOfPixels(1, 1, {255, 255, 255, 255}), ContentType::png));
    EXPECT_EQ(rendition.pixels, (Bytes{255, 255, 255, 255}));
    // A literal pins both the hash and its text form. The orientation test compares against
    // PhotoAudit::digest itself and would not notice a change in that function; this line would.
    EXPECT_EQ(pixelDigest, "ad95131bc0b799c0b1af477fb14fcf26a6a9f76079e48bf090acb7e8367bfd0e");
}

// The preview's shrink: proportions kept, each pixel the rounded mean of those it covers, never
// enlarged, never a side of zero.
struct ShrinkCase {
    const char* name;
    PhotoAudit::Rendition full;
    // The two bounds form a box, and the tighter one sets the scale for both sides, so the result
    // may be smaller than the box in one direction.
    int maxWidth;
    int maxHeight;
    PhotoAudit::Rendition small;
    friend void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }
};

class Shrink : public testing::TestWithParam<ShrinkCase> {};

// The sizes are compared as well as the pixels, since the same bytes could belong to another
// shape: eight bytes are a picture of 2 x 1 or of 1 x 2.
TEST_P(Shrink, Gives) {
    const auto& c = GetParam();
    const auto small = PhotoAudit::shrink(c.full, c.maxWidth, c.maxHeight);
    EXPECT_EQ(small.width, c.small.width);
    EXPECT_EQ(small.height, c.small.height);
    EXPECT_EQ(small.pixels, c.small.pixels);
}

// In the first case the width allows 2/4 and the height 2/2, so the scale is 1/2 and 4 x 2 becomes
// 2 x 1. Green averages (10 + 10 + 10 + 11) / 4 = 10.25, which gives 10. In the thin line the
// scale is 2/8, and the height of 0.25 is held at one pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shrink,
    testing::Values(
        // Two by two blocks, each averaged: (0+2+4+7)/4 rounds to 3; 255 stays 255.
        ShrinkCase{"HalvedByTheNarrowerBound",
                   {4, 2, Bytes{0, 10, 255, 255, 2, 10, 255, 255, 9, 9, 9, 255, 9, 9, 9, 255,
                                4, 10, 255, 255, 7, 11, 255, 255, 9, 9, 9, 255, 9, 9, 9, 255}},
                   2,
                   2,
                   {2, 1, Bytes{3, 10, 255, 255, 9, 9, 9, 255}}},
        ShrinkCase{"NeverEnlarged", {1, 1, Bytes{1, 2, 3, 4}}, 240, 160, {1, 1, Bytes{1, 2, 3, 4}}},
        ShrinkCase{"AThinLineKeepsOnePixel", {8, 1, Bytes(32, 200)}, 2, 2, {2, 1, Bytes(8, 200)}},
        ShrinkCase{"NothingGivesNothing", {0, 0, {}}, 240, 160, {0, 0, {}}}),
    CaseName());

// Every (colour, alpha) pair: the rendition holds round(c * a / 255), a transparent pixel is
// all zeros, no colour exceeds its alpha.
TEST(Raster, PremultipliesEveryColourAndAlphaPairWithExactRounding) {
    // The picture is 256 x 256 with alpha as the row and colour as the column. Red rises while
    // green falls and blue runs at half speed, so a mix-up between channels shows too.
    Bytes rgba;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c) {
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                         static_cast<std::uint8_t>(c / 2), static_cast<std::uint8_t>(a)});
        }
    }
    const auto [rendition, pixelDigest] =
        raster(inputOf(pngOfPixels(256, 256, rgba), ContentType::png));
    ASSERT_EQ(rendition.pixels.size(), rgba.size());
    // The fixture's premultiply is the expected value. For colour 200 and alpha 128 the product is
    // 25600, and 25600 / 255 = 100.39 rounds to 100.
    EXPECT_EQ(rendition.pixels, premultiply(rgba));
    // The first 256 pixels are the row with alpha 0. Or-ing the four bytes gives 0 just when each
    // of them is 0, although the stored colours there were not.
    for (std::size_t c = 0; c < 256; ++c) {
        EXPECT_EQ(rendition.pixels[c * 4] | rendition.pixels[c * 4 + 1] |
                      rendition.pixels[c * 4 + 2] | rendition.pixels[c * 4 + 3],
                  0);
    }
}

struct LayoutCase {
    const char* name;
    Bytes bytes;
    std::string_view type;
    int width;
    int height;
    // Set when the source has no colour, in which case red, green and blue of a rendition pixel
    // must be equal.
    bool grey;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class Layouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, GiveFourPremultipliedBytesPerPixel) {
    const LayoutCase& c = GetParam();
    const auto [r, pixelDigest] = raster(inputOf(c.bytes, c.type));
    ASSERT_EQ(r.width, c.width);
    ASSERT_EQ(r.height, c.height);
    // The size is checked fatally before the loop, which reads four bytes at every step and relies
    // on a whole number of pixels.
    ASSERT_EQ(r.pixels.size(), static_cast<std::size_t>(c.width * c.height * 4));
    for (std::size_t i = 0; i < r.pixels.size(); i += 4) {
        // A premultiplied colour cannot exceed its alpha. A decoder that handed through straight
        // alpha would break this wherever a bright pixel is partly transparent.
        const std::uint8_t alpha = r.pixels[i + 3];
        ASSERT_LE(r.pixels[i], alpha) << "pixel " << i / 4;
        ASSERT_LE(r.pixels[i + 1], alpha) << "pixel " << i / 4;
        ASSERT_LE(r.pixels[i + 2], alpha) << "pixel " << i / 4;
        if (c.grey) {
            ASSERT_TRUE(r.pixels[i] == r.pixels[i + 1] && r.pixels[i] == r.pixels[i + 2]);
        }
    }
}

// No case sets a width or height, so 16 x 12 and 64 x 48 are the defaults of ImageMaker; changing
// those defaults means changing these numbers.
INSTANTIATE_TEST_SUITE_P(
    Values, Layouts,
    testing::Values(
        LayoutCase{"PngGrey", ImageMaker::png({.colorType = 0}), ContentType::png, 16, 12, true},
        LayoutCase{"PngGreyAlpha", ImageMaker::png({.colorType = 4}), ContentType::png, 16, 12,
                   true},
        LayoutCase{"PngPalette", ImageMaker::png({.colorType = 3}), ContentType::png, 16, 12,
                   false},
        LayoutCase{"PngRgb", ImageMaker::png({.colorType = 2}), ContentType::png, 16, 12, false},
        LayoutCase{"PngRgba", ImageMaker::png({.colorType = 6}), ContentType::png, 16, 12, false},
        LayoutCase{"JpegGrey", ImageMaker::jpeg({.components = 1}), ContentType::jpeg, 64, 48,
                   true},
        LayoutCase{"JpegColour", ImageMaker::jpeg({}), ContentType::jpeg, 64, 48, false},
        LayoutCase{"Heic", ImageMaker::heic({}), ContentType::heic, 64, 48, false},
        LayoutCase{"HeicWithAlpha", ImageMaker::heic({.alpha = true}), ContentType::heic, 64, 48,
                   false}),
    CaseName());

TEST(Raster, TransparentPixelsAreAllZero) {
    // The fixture's left column is fully transparent.
    const auto [r, pixelDigest] =
        raster(inputOf(ImageMaker::png({.colorType = 6}), ContentType::png));
    for (int y = 0; y < r.height; ++y) {
        // Points at the first pixel of row y, which is the left column.
        const auto* p = &r.pixels[static_cast<std::size_t>(y * r.width) * 4];
        EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << "row " << y;
    }
}

TEST(Raster, MetadataOtherThanColourLeavesTheDigestAlone) {
    using ImageMaker::textChunk;
    // Takes the bytes by value so that they can be moved into the input, and returns the digest
    // half of the pair that raster gives.
    const auto digestOf = [](Bytes bytes, std::string_view type) {
        return raster(inputOf(std::move(bytes), type)).second;
    };
    // Text is placed both before and after the image data, as a decoder passes through those
    // places at different stages.
    EXPECT_EQ(digestOf(ImageMaker::png({}), ContentType::png),
              digestOf(ImageMaker::png({.beforeImage = {textChunk("parameters", "a cat")},
                                        .afterImage = {textChunk("Comment", "c2pa")}}),
                       ContentType::png));
    // The EXIF block carries a position and a camera make, and the JPEG below gets it together
    // with an XMP packet. Neither describes colour, so the digest must equal that of the bare
    // file.
    const Bytes gps = ImageMaker::exifTiff({.gps = ImageMaker::Gps{}, .make = "Camera"});
    EXPECT_EQ(digestOf(ImageMaker::jpeg({}), ContentType::jpeg),
              digestOf(ImageMaker::jpeg(
                           {.exif = gps, .xmp = ImageMaker::xmpPacket(R"(exif:GPSLatitude="1")")}),
                       ContentType::jpeg));
}

// Damage that lies outside the picture: the file's pixels are intact and decode as those of
// the same file without the damage.
struct DamageCase {
    const char* name;
    Bytes bytes;
    Bytes intact;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class DamageOutsideThePicture : public testing::TestWithParam<DamageCase> {};

TEST_P(DamageOutsideThePicture, LeavesThePixelsToBeRead) {
    const DamageCase& c = GetParam();
    // Digests are compared, so the damaged file must decode and also give the exact pixels of its
    // intact twin. If raster refuses it, the exception fails the test.
    EXPECT_EQ(raster(inputOf(c.bytes, ContentType::png)).second,
              raster(inputOf(c.intact, ContentType::png)).second);
}

using ImageMaker::pngChunk;

// Builds an RGB PNG with the given chunks before and after the image data. Passing end as false
// leaves out the closing chunk.
Bytes rgbWith(std::vector<Bytes> before, std::vector<Bytes> after = {}, bool end = true) {
    return ImageMaker::png({.colorType = 2,
                            .beforeImage = std::move(before),
                            .afterImage = std::move(after),
                            .end = end});
}

Bytes cutAfterItsRows() {
    Bytes png = rgbWith({}, {ImageMaker::textChunk("Comment", "a long comment")}, false);
    // Six bytes are the chunk's 4-byte CRC and the last 2 bytes of its text. This works because
    // the file is made without an end chunk, so the comment comes last.
    png.resize(png.size() - 6); // a download cut inside the chunk after the image data
    return png;
}

// The damage is a breach of the PNG rules in a chunk the RGB pixels do not need: a keyword of 80
// bytes where 79 is the limit, a gAMA of 2 bytes instead of 4, an sBIT of 2 instead of 3, a
// palette of 0 or 257 entries. The sPLT text needs its explicit length of 3, as it contains a zero
// byte at which a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Values, DamageOutsideThePicture,
    testing::Values(
        DamageCase{"NoEnd", rgbWith({}, {}, false), rgbWith({})},
        DamageCase{"CutAfterTheRows", cutAfterItsRows(), rgbWith({})},
        DamageCase{"TextKeywordOver79Bytes",
                   rgbWith({ImageMaker::textChunk(std::string(80, 'k'), "text")}), rgbWith({})},
        DamageCase{"GammaOfWrongLength", rgbWith({pngChunk("gAMA", Bytes{0, 1})}), rgbWith({})},
        DamageCase{"SignificantBitsOfWrongLength", rgbWith({pngChunk("sBIT", Bytes{8, 8})}),
                   rgbWith({})},
        DamageCase{"EmptySuggestedPalette", rgbWith({pngChunk("PLTE", Bytes{})}), rgbWith({})},
        DamageCase{"SuggestedPaletteOf257", rgbWith({pngChunk("PLTE", Bytes(257 * 3, 9))}),
                   rgbWith({})},
        DamageCase{
            "SuggestedPaletteAfterTheRows",
            rgbWith({}, {pngChunk("sPLT", ImageMaker::view(std::string_view("p\0\x08", 3)))}),
            rgbWith({})},
        // A malformed colour chunk is no description; the well-formed one beside it still is.
        DamageCase{"MalformedChromaticitiesBesideGamma",
                   rgbWith({pngChunk("cHRM", Bytes{1, 2, 3}), gamaChunk(1.0)}),
                   rgbWith({gamaChunk(1.0)})}),
    CaseName());

struct ColourCase {
    const char* name;
    Bytes bytes;
    Bytes sameAs; // the untagged picture, when the description must not change it
    bool expectSame;
    std::string_view type;
    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

class Colour : public testing::TestWithParam<ColourCase> {};

TEST_P(Colour, ReachesSrgbOnlyWhenTheSourceIsNotSrgbAlready) {
    const ColourCase& c = GetParam();
    // Both files are rendered under the same type, so a difference in digest can come just from
    // the colour description.
    const auto [tagged, taggedDigest] = raster(inputOf(c.bytes, c.type));
    const auto [plain, plainDigest] = raster(inputOf(c.sameAs, c.type));
    if (c.expectSame) {
        EXPECT_EQ(taggedDigest, plainDigest);
    } else {
        EXPECT_NE(taggedDigest, plainDigest);
    }
    // The same stored image always gives the same bytes.
    EXPECT_EQ(raster(inputOf(c.bytes, c.type)).second, taggedDigest);
}

Bytes pngWith(std::vector<Bytes> chunks) {
    return ImageMaker::png({.colorType = 2, .beforeImage = std::move(chunks)});
}

Bytes jpegWith(const Bytes& profile) {
    // 0xE2 is the marker byte of APP2, the segment in which JPEG files carry ICC profiles.
    return ImageMaker::jpeg({.segments = {{0xE2, iccSegment(profile)}}});
}

// The cases come in two kinds. A description that says sRGB, or that cannot be read, must leave
// the digest as untagged; a wide gamut profile or a linear gamma must change it, which shows that
// the description is really used.
INSTANTIATE_TEST_SUITE_P(
    Values, Colour,
    testing::Values(
        ColourCase{"PngSrgbChunk", pngWith({srgbChunk()}), pngWith({}), true, ContentType::png},
        // An sRGB chunk wins over the other colour chunks, as the PNG format orders it.
        ColourCase{"PngSrgbChunkBesideGamma", pngWith({srgbChunk(), gamaChunk(1.0)}), pngWith({}),
                   true, ContentType::png},
        ColourCase{"PngSrgbProfile", pngWith({iccpChunk(srgbProfile())}), pngWith({}), true,
                   ContentType::png},
        ColourCase{"PngWideGamutProfile", pngWith({iccpChunk(wideGamutProfile())}), pngWith({}),
                   false, ContentType::png},
        ColourCase{"PngLinearGamma", pngWith({gamaChunk(1.0)}), pngWith({}), false,
                   ContentType::png},
        ColourCase{"JpegSrgbProfile", jpegWith(srgbProfile()), ImageMaker::jpeg({}), true,
                   ContentType::jpeg},
        ColourCase{"JpegWideGamutProfile", jpegWith(wideGamutProfile()), ImageMaker::jpeg({}),
                   false, ContentType::jpeg},
        // A profile that cannot be parsed is no description: the pixels are taken as sRGB.
        ColourCase{"JpegBrokenProfile", jpegWith(Bytes(200, 0x41)), ImageMaker::jpeg({}), true,
                   ContentType::jpeg}),
    CaseName());

TEST(Raster, ColourConversionKeepsAlphaAsStored) {
    const Bytes plain = ImageMaker::png({.colorType = 6});
    const Bytes tagged =
        ImageMaker::png({.colorType = 6, .beforeImage = {iccpChunk(wideGamutProfile())}});
    const auto [a, aDigest] = raster(inputOf(plain, ContentType::png));
    const auto [b, bDigest] = raster(inputOf(tagged, ContentType::png));
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    // Makes sure a conversion took place; otherwise equal alpha values would prove nothing.
    EXPECT_NE(aDigest, bDigest);
    // Starts at the first alpha byte and steps from alpha to alpha, so i - 1 is the blue of the
    // same pixel. Its bound shows that the converted colours are still premultiplied.
    for (std::size_t i = 3; i < a.pixels.size(); i += 4) {
        ASSERT_EQ(a.pixels[i], b.pixels[i]) << "pixel " << i / 4;
        ASSERT_LE(b.pixels[i - 1], b.pixels[i]) << "pixel " << i / 4;
    }
}

// Every colour of the RGB cube in steps of 5, saturated ones included, as one PNG.
Bytes colourCube(const Bytes& profile) {
    Bytes rgba;
    // 0 to 255 in steps of 5 is 52 values, so the cube has 52 * 52 * 52 = 140608 pixels. The PNG
    // is 2704 wide and 52 high, with one red value to a row.
    for (int r = 0; r <= 255; r += 5) {
        for (int g = 0; g <= 255; g += 5) {
            for (int b = 0; b <= 255; b += 5) {
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                         static_cast<std::uint8_t>(b), 255});
            }
        }
    }
    // libpng marks what it writes as sRGB; the cube leaves its colour to the profile alone.
    const Bytes written = pngOfPixels(52 * 52, 52, rgba);
    // Copies the 8-byte PNG signature; the loop then carries over the chunks that are to stay.
    Bytes png(written.begin(), written.begin() + 8);
    // 12 bytes are the smallest chunk, one with no data, so the condition keeps the reads of
    // length and type inside the file.
    for (std::size_t at = 8; at + 12 <= written.size();) {
        const std::size_t length = (std::size_t{written[at]} << 24) |
                                   (std::size_t{written[at + 1]} << 16) |
                                   (std::size_t{written[at + 2]} << 8) | written[at + 3];
        const std::string_view type(reinterpret_cast<const char*>(&written[at + 4]), 4);
        // The three chunks that describe colour are dropped whole. An sRGB chunk left in place
        // would win over the profile added below, and the comparison between profiles would test
        // nothing.
        if (type != "sRGB" && type != "gAMA" && type != "cHRM") {
            png.insert(png.end(), written.begin() + static_cast<std::ptrdiff_t>(at),
                       written.begin() + static_cast<std::ptrdiff_t>(at + length + 12));
        }
        at += length + 12;
    }
    if (!profile.empty()) {
        const Bytes chunk = iccpChunk(profile);
        // 33 is the 8-byte signature plus the IHDR chunk of 4 + 4 + 13 + 4 bytes. PNG wants iCCP
        // before the palette and the image data, and this position meets that.
        png.insert(png.begin() + 33, chunk.begin(), chunk.end()); // right after IHDR
    }
    return png;
}

// sRGB's primaries and white under sRGB's name, with a plain 2.2 curve as some cameras write.
Bytes namedSrgbWithOtherCurve() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    // The three channels share one curve. lcms stores its own copies in the profile, so the curve
    // is freed once, at the end, and not three times.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* name = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(name, "en", "US", "sRGB IEC61966-2.1");
    // Replaces the description that lcms wrote itself. The profile now carries sRGB's name while
    // its curve is a plain power of 2.2.
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, name);
    cmsUInt32Number size = 0;
    // With a null buffer lcms just reports the size needed; the second call writes into a buffer
    // of that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsMLUfree(name);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

TEST(Raster, TheStandardSrgbProfileLeavesEveryColourAsUntagged) {
    const auto photo = std::filesystem::path(CORVALE_CORPUS_DIR) / "c2pa" / "no_manifest.jpg";
    // The "sRGB IEC61966-2.1" profile that Photoshop and most editors embed (3144 bytes).
    const Bytes standard = ImageMaker::jpegProfile(ImageMaker::readFile(photo));
    // The checks below rest on this particular profile, so a corpus file that carries another one
    // stops the test here.
    ASSERT_EQ(standard.size(), 3144u);
    // The cube without a profile is the reference for the three comparisons that follow.
    const std::string untagged = raster(inputOf(colourCube({}), ContentType::png)).second;
    EXPECT_EQ(raster(inputOf(colourCube(standard), ContentType::png)).second, untagged);
    EXPECT_EQ(raster(inputOf(colourCube(srgbProfile()), ContentType::png)).second, untagged);
    // The counterpart: a profile with sRGB's name and primaries but another curve must still be
    // converted, so the name alone may not decide.
    EXPECT_NE(raster(inputOf(colourCube(namedSrgbWithOtherCurve()), ContentType::png)).second,
              untagged);
}

// A profile of the given primaries (Adobe RGB's when none) and one curve for all three
// channels, as lcms saves it.
Bytes profileWith(cmsToneCurve* curve, const cmsCIExyYTRIPLE& primaries = {{0.64, 0.33, 1.0},
                                                                           {0.21, 0.71, 1.0},
                                                                           {0.15, 0.06, 1.0}}) {
    // Takes over the curve and frees it below, so the caller must pass a fresh one and not use it
    // afterwards.
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // Can be freed at this point because the profile holds copies of the curve.
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A curve kept as a table, bent away from any formula.
cmsToneCurve* tabulatedCurve() {
    // 1024 entries of 16 bits cover x from 0 to 1. The bending factor 1 - 0.1 * x * (1 - x) is 1
    // at both ends and falls to 0.975 in the middle, so the curve still runs from 0 to 65535 and
    // keeps rising but is no pure power.
    std::vector<cmsUInt16Number> table(1024);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double x = static_cast<double>(i) / 1023.0;
        table[i] =
            static_cast<cmsUInt16Number>(65535.0 * std::pow(x, 1.8) * (1.0 - 0.1 * x * (1 - x)));
    }
    return cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()),
                                        table.data());
}

struct ProfileCase {
    const char* name;
    // A function and not the bytes, so that lcms builds the profile when the test runs and not
    // while the cases are registered.
    Bytes (*profile)();
    friend void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }
};

// The tables serve only where the build found the lcms2.h whose arithmetic they follow and that
// same lcms is the one loaded; with any other, lcms's transforms convert (and the differential
// test below then holds trivially).
TEST(Raster, TheMatrixShaperTablesServeOnlyTheLcmsTheyFollow) {
    const PhotoAudit::ColourTables tables = PhotoAudit::colourTables();
    EXPECT_EQ(tables.built, LCMS_VERSION);
    EXPECT_EQ(tables.running, cmsGetEncodedCMMversion());
    // Built with the header of 2140 but running on another lcms, follows is 2140 and used must be
    // false. Built with a different header, follows is 0 and used must be false even if the
    // running version matches that header.
    EXPECT_EQ(tables.follows, LCMS_VERSION == 2140 ? 2140 : 0);
    EXPECT_EQ(tables.used, tables.follows != 0 && tables.running == tables.follows);
}

class MatrixShaper : public testing::TestWithParam<ProfileCase> {};

// The conversion works out lcms's own 8-bit matrix-shaper arithmetic beside it; every colour
// must come out as lcms makes it, alpha untouched, on one core or two.
TEST_P(MatrixShaper, ConvertsEveryColourAsLcmsDoes) {
    const Bytes profile = GetParam().profile();
    Bytes rgba;
    // Alpha is derived from red and blue, so it varies over the picture and a conversion that
    // touched it would show up in the comparison.
    const auto add = [&](int r, int g, int b) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(r ^ b)});
    };
    // Full ramps of grey, of each primary and of one mixed line, 1280 pixels, because a grid in
    // steps of 3 would skip most values of a curve.
    for (int v = 0; v < 256; ++v) {
        add(v, v, v);
        add(v, 0, 0);
        add(0, v, 0);
        add(0, 0, v);
        add(255, v, 255 - v);
    }
    // The three loops start at 0, 1 and 2, so the channels go through different values. They add
    // 86 * 85 * 85 = 621350 pixels.
    for (int r = 0; r < 256; r += 3) {
        for (int g = 1; g < 256; g += 3) {
            for (int b = 2; b < 256; b += 3) {
                add(r, g, b);
            }
        }
    }
    // The pixels go straight to the conversion as a picture one row high, without a file or
    // decoder, and straight alpha is compared before any premultiplication.
    PhotoAudit::Formats::Decoded one;
    one.width = static_cast<int>(rgba.size() / 4);
    one.height = 1;
    one.pixels = rgba;
    one.colour.profile = profile;
    // Copied before the first call, since convertToSrgb changes the pixels in place.
    PhotoAudit::Formats::Decoded two = one;
    PhotoAudit::Copies::convertToSrgb(one);
    PhotoAudit::Threads::Cores cores(2);
    PhotoAudit::Copies::convertToSrgb(two, &cores);

    // From here lcms works out the expected result itself, with the same source profile, its
    // built-in sRGB profile and the perceptual intent.
    cmsHPROFILE from =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM lcms =
        cmsCreateTransform(from, TYPE_RGBA_8, to, TYPE_RGBA_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(lcms, nullptr);
    // Starts as a copy of the input and is converted in place. Without its copy-alpha flag lcms
    // leaves the fourth byte of the output alone, so the original alpha stays.
    Bytes expected = rgba;
    cmsDoTransform(lcms, expected.data(), expected.data(),
                   static_cast<cmsUInt32Number>(expected.size() / 4));
    cmsDeleteTransform(lcms);
    cmsCloseProfile(to);
    cmsCloseProfile(from);

    // If the profile changed nothing, a conversion that does nothing would pass as well.
    ASSERT_NE(expected, rgba) << "the profile must change some colours";
    // Names the first differing pixel instead of printing two buffers of about 2.5 MB. A mismatch
    // at byte 10 is reported as pixel 2.
    const auto firstDifference = [&](const Bytes& got) {
        const auto at = std::mismatch(got.begin(), got.end(), expected.begin());
        return at.first == got.end() ? std::string("none")
                                     : "pixel " + std::to_string((at.first - got.begin()) / 4);
    };
    EXPECT_EQ(firstDifference(one.pixels), "none");
    EXPECT_EQ(firstDifference(two.pixels), "none");
}

// The profiles vary the two parts of a matrix-shaper apart from each other: the primaries, which
// set the matrix, and the curves, given as a formula or as a table. The plain lambdas turn into
// the function pointer that the case holds.
INSTANTIATE_TEST_SUITE_P(
    Profiles, MatrixShaper,
    testing::Values(ProfileCase{"WideGamutSrgbCurve",
                                [] {
                                    return wideGamutProfile();
                                }},
                    ProfileCase{"SrgbPrimariesPowerCurve",
                                [] {
                                    return namedSrgbWithOtherCurve();
                                }},
                    ProfileCase{"AdobePrimariesPowerCurve",
                                [] {
                                    return profileWith(cmsBuildGamma(nullptr, 2.2));
                                }},
                    ProfileCase{"AdobePrimariesLinear",
                                [] {
                                    return profileWith(cmsBuildGamma(nullptr, 1.0));
                                }},
                    ProfileCase{"AdobePrimariesTabulatedCurve",
                                [] {
                                    return profileWith(tabulatedCurve());
                                }},
                    // Primaries far outside sRGB, whose colours clip on the way in.
                    ProfileCase{"ImaginaryPrimaries",
                                [] {
                                    return profileWith(cmsBuildGamma(nullptr, 2.4),
                                                       {{0.7347, 0.2653, 1.0},
                                                        {0.0, 1.0, 1.0},
                                                        {0.0001, -0.077, 1.0}});
                                }}),
    CaseName());

} // namespace

namespace {

// A grey ICC profile with a plain power curve, made with lcms.
Bytes greyProfile(double gamma) {
    // The curve belongs to this function and is released after saving; the profile was built from
    // it but keeps its own copy.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// What a profile asks of the pixels is kept from one image to the next; a grey profile still
// applies to grey pixels only and is ignored beside RGB ones, whichever kind came first.
TEST(Raster, AGreyProfileAppliesToGreyPixelsOnlyWhicheverKindCameFirst) {
    // Renders a PNG of the given colour type, 2 for RGB and 0 for grey, with the profile embedded
    // unless it is empty, and returns the digest.
    const auto digestOf = [](int colorType, const Bytes& profile) {
        ImageMaker::PngOptions options;
        options.colorType = colorType;
        if (!profile.empty()) {
            options.beforeImage = {iccpChunk(profile)};
        }
        return raster(inputOf(ImageMaker::png(options), ContentType::png)).second;
    };
    const std::string plainRgb = digestOf(2, {});
    const std::string plainGrey = digestOf(0, {});
    for (const bool rgbFirst : {true, false}) {
        // Each order gets a profile with a different gamma. With one shared profile, whatever was
        // kept from the first order would still be there in the second, and that order would not
        // begin fresh.
        const Bytes profile = greyProfile(rgbFirst ? 1.0 : 1.8);
        for (int round = 0; round < 2; ++round) {
            // True in round 0 when RGB goes first and in round 1 when grey goes first, so both
            // kinds meet the same profile in either order.
            const bool rgb = rgbFirst == (round == 0);
            if (rgb) {
                EXPECT_EQ(digestOf(2, profile), plainRgb) << "RGB first: " << rgbFirst;
            } else {
                EXPECT_NE(digestOf(0, profile), plainGrey) << "RGB first: " << rgbFirst;
            }
        }
    }
}

// A JPEG's digest made band by band as it is decoded is the whole rendition's, for every kind
// of JPEG the corpus holds (grey, CMYK and Adobe's inverted CMYK, embedded profiles of every
// sort, a file cut short) and for made ones whose height is no multiple of a band; a JPEG that
// the rendition refuses is refused the same way.
TEST(Raster, AJpegDigestedBandByBandGivesTheRenditionsDigest) {
    std::vector<std::pair<std::string, Bytes>> jpegs;
    for (const std::filesystem::path& path :
         TestCorpus::filesUnder({TestCorpus::folder}, {".jpg", ".jpeg"})) {
        std::ifstream in(path, std::ios::binary);
        jpegs.emplace_back(path.string(), Bytes(std::istreambuf_iterator<char>(in), {}));
    }
    for (const int components : {1, 3}) {
        ImageMaker::JpegOptions options;
        // 75 and 97 are multiples of neither 8 nor 16, so the last column and the last row of JPEG
        // blocks are only partly filled; 97 is 6 * 16 + 1.
        options.width = 75;
        options.height = 97;
        options.components = components;
        // The one-component picture gets this RGB profile too, so the two ways of rendering must
        // also agree on a profile that does not fit the pixels.
        options.segments = {{0xE2, iccSegment(wideGamutProfile())}};
        jpegs.emplace_back("made, components " + std::to_string(components),
                           ImageMaker::jpeg(options));
        options.segments.clear();
        jpegs.emplace_back("made without a profile, components " + std::to_string(components),
                           ImageMaker::jpeg(options));
    }
    // The loop above adds four pictures, so this demands at least 17 from the corpus. An empty or
    // misplaced corpus folder would otherwise let the test pass on almost nothing.
    ASSERT_GT(jpegs.size(), 20u);
    PhotoAudit::Threads::Cores cores(2);
    for (const auto& [name, bytes] : jpegs) {
        const PhotoAudit::Input input = inputOf(bytes, ContentType::jpeg);
        // Stays empty when the whole rendition succeeds; otherwise it holds the kind of refusal
        // that the streamed digest has to repeat.
        std::optional<::PhotoFault::Kind> refused;
        std::pair<PhotoAudit::Rendition, std::string> whole;
        try {
            whole = raster(input);
        } catch (const ::PhotoFault& fault) {
            refused = fault.kind();
        }
        // Hashed where the bands are decoded, and a few bands behind on a helper.
        for (PhotoAudit::Threads::Cores* budget :
             {static_cast<PhotoAudit::Threads::Cores*>(nullptr), &cores}) {
            try {
                // Runs once without a budget and once with two cores, and both runs are held to
                // the same whole rendition.
                const std::optional<PhotoAudit::Copies::RasterDigest> streamed =
                    PhotoAudit::Copies::streamedRasterDigest(input, budget);
                ASSERT_TRUE(streamed.has_value()) << name;
                // Catches a streamed digest for a file that the whole rendition refused.
                EXPECT_FALSE(refused.has_value()) << name;
                EXPECT_EQ(streamed->width, whole.first.width) << name;
                EXPECT_EQ(streamed->height, whole.first.height) << name;
                EXPECT_EQ(streamed->pixelDigest, whole.second) << name;
            } catch (const ::PhotoFault& fault) {
                // If the whole rendition succeeded, refused is empty and differs from the kind
                // caught here, so a refusal by the streamed path alone fails as well.
                EXPECT_EQ(std::optional(fault.kind()), refused) << name;
            }
        }
    }
    EXPECT_GE(cores.mostAtWork(), 1u);
    // A turned picture is rendered whole, as only the whole picture can be turned.
    EXPECT_FALSE(PhotoAudit::Copies::streamedRasterDigest(
                     inputOf(ImageMaker::jpeg({}), ContentType::jpeg, 6))
                     .has_value());
}

} // namespace
