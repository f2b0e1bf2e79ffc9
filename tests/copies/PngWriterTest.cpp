// The copy's PNG, checked by a second, independent decoder (libpng) and by our own reading.

#include "copies/PngWriter.h"

#include "CopyFixtures.h"
#include "copies/Alpha.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace CopyFixtures;

// The chunk types of a PNG in file order, walked by hand.
std::vector<std::string> chunkTypes(const Bytes& png) {
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = (std::uint32_t{png[at]} << 24) |
                                     (std::uint32_t{png[at + 1]} << 16) |
                                     (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return types;
}

PhotoAudit::Rendition renditionOf(const Bytes& png) {
    return PhotoAudit::raster(inputOf(png, PhotoAudit::ContentType::png)).first;
}

struct WriterCase {
    const char* name;
    Bytes (*source)(); // makes a PNG whose rendition is written again; only when its case runs
    bool withExif;
    std::vector<std::string> chunks;
    std::uint8_t colourType;
    friend void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }
};

class Writer : public testing::TestWithParam<WriterCase> {};

TEST_P(Writer, WritesWhatLibpngDecodesToTheSameRendition) {
    const WriterCase& c = GetParam();
    const PhotoAudit::Rendition rendition = renditionOf(c.source());
    const Bytes exif = c.withExif ? ImageMaker::exifTiff({.gps = ImageMaker::Gps{}}) : Bytes{};
    const Bytes png = PhotoAudit::Copies::PngWriter().encode(rendition, exif);

    EXPECT_EQ(chunkTypes(png), c.chunks);
    EXPECT_EQ(png[8 + 8 + 9], c.colourType); // IHDR data: width, height, depth, colour type
    if (c.withExif) {
        EXPECT_TRUE(contains(png, exif));
    }
    const Picture picture = decodeWithLibpng(png);
    EXPECT_EQ(picture.width, rendition.width);
    EXPECT_EQ(picture.height, rendition.height);
    EXPECT_EQ(premultiply(picture.rgba), rendition.pixels);
    EXPECT_EQ(renditionOf(png).pixels, rendition.pixels);
    // A copy made alone shares the compression with a second thread; the file must not change.
    PhotoAudit::Threads::Cores cores(2);
    EXPECT_EQ(PhotoAudit::Copies::PngWriter().encode(rendition, exif, &cores), png);
}

Bytes everyAlphaPair() {
    Bytes rgba;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c) {
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c ^ 0x55),
                         static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(a)});
        }
    }
    return pngOfPixels(256, 256, rgba);
}

// Larger than two of the compressor's pieces, each band compressing its own way: noise into
// stored blocks, a flat band into long matches, a gradient into dynamic codes.
Bytes severalPieces() {
    const int width = 2100;
    const int height = 1200;
    Bytes rgba;
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const auto noise = static_cast<std::uint8_t>(state >> 24);
            if (y < height / 3) {
                rgba.insert(rgba.end(), {noise, static_cast<std::uint8_t>(noise ^ 0x3c),
                                         static_cast<std::uint8_t>(x), 255});
            } else if (y < 2 * height / 3) {
                rgba.insert(rgba.end(), {40, 90, 200, 255});
            } else {
                rgba.insert(rgba.end(),
                            {static_cast<std::uint8_t>(x / 9), static_cast<std::uint8_t>(y / 5),
                             static_cast<std::uint8_t>((x + y) / 13 + (noise & 3)),
                             static_cast<std::uint8_t>(128 + (x & 127))});
            }
        }
    }
    return pngOfPixels(width, height, rgba);
}

const std::vector<std::string> plain{"IHDR", "sRGB", "IDAT", "IEND"};
const std::vector<std::string> withExif{"IHDR", "sRGB", "eXIf", "IDAT", "IEND"};

INSTANTIATE_TEST_SUITE_P(
    Values, Writer,
    testing::Values(
        WriterCase{"OpaqueAsRgb", [] { return ImageMaker::png({.colorType = 2}); }, false, plain,
                   2},
        WriterCase{"TranslucentAsRgba", [] { return ImageMaker::png({.colorType = 6}); }, false,
                   plain, 6},
        // Straight alpha stored, premultiplied again on reading: every pair must come back.
        WriterCase{"EveryColourAlphaPair", everyAlphaPair, false, plain, 6},
        WriterCase{"OnePixel",
                   [] {
                       return pngOfPixels(1, 1, {1, 2, 3, 4});
                   },
                   false, plain, 6},
        WriterCase{"WithGpsExif", [] { return ImageMaker::png({.colorType = 2}); }, true, withExif,
                   2},
        WriterCase{"SeveralCompressionPieces", severalPieces, false, plain, 6}),
    CaseName());

// The copy stores straight alpha; reading it back premultiplies again. For every alpha and every
// premultiplied value that alpha allows, the stored colour must bring back exactly that value.
TEST(Alpha, EveryPremultipliedValueSurvivesTheWayThroughStraightAlpha) {
    int failures = 0;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c) {
            const std::uint8_t p = PhotoAudit::Copies::premultiply(c, a);
            failures += p != premultiplied(c, a);
        }
        for (unsigned p = 0; p <= a; ++p) {
            const std::uint8_t c = PhotoAudit::Copies::unpremultiply(p, a);
            failures += PhotoAudit::Copies::premultiply(c, a) != p;
        }
    }
    EXPECT_EQ(failures, 0);
}

// The way back divides without a division; it must agree with one for every byte pair.
TEST(Alpha, UnpremultiplyIsTheRoundedQuotientForEveryPair) {
    int failures = 0;
    for (unsigned a = 1; a < 256; ++a) {
        for (unsigned p = 0; p < 256; ++p) {
            const unsigned quotient = (p * 255 + a / 2) / a;
            failures += PhotoAudit::Copies::unpremultiply(p, a) != std::min(quotient, 255u);
        }
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
