// The PNG decoder against libpng: plain truecolour, which takes a decoder of its own, must give
// libpng's pixels for every filter, with and without alpha, in one image data chunk or many.

#include "PhotoAudit.h"
#include "formats/Pixels.h"
#include "support/CaseName.h"

#include <algorithm>
#include <csetjmp>
#include <gtest/gtest.h>
#include <png.h>
#include <stdexcept>
#include <vector>

namespace {

using PhotoAudit::Bytes;
using PhotoAudit::ByteView;

// libpng's straight RGBA for `png`, through its simplified reader.
Bytes decodeWithLibpng(ByteView png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        throw std::runtime_error("libpng cannot read the test picture");
    }
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        throw std::runtime_error("libpng cannot decode the test picture");
    }
    return rgba;
}

} // namespace

namespace {

// An 8-bit truecolour PNG written by libpng with one filter type on every row (or its own
// choice per row) and the image data split into IDAT chunks of at most `idatSize` bytes.
Bytes filteredPng(int width, int height, const Bytes& rgba, bool alpha, int filters,
                  std::size_t idatSize) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test picture");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_buffer_size(png, idatSize);
    png_write_info(png, info);
    const std::size_t channels = alpha ? 4 : 3;
    Bytes row(static_cast<std::size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                row[x * channels + c] =
                    rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4 +
                         c];
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Smooth ramps with noise and a transparent band, so that every filter predicts something.
Bytes busyPicture(int width, int height) {
    Bytes rgba;
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            rgba.insert(
                rgba.end(),
                {static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) * 5u + (noise & 7u)),
                 static_cast<std::uint8_t>(y * 7 + x), static_cast<std::uint8_t>(noise >> 24),
                 static_cast<std::uint8_t>(y < 3 ? x * 9 : 255)});
        }
    }
    return rgba;
}

struct FilterCase {
    const char* name;
    int filters;
    bool alpha;
    std::size_t idatSize;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class PlainTruecolour : public testing::TestWithParam<FilterCase> {};

TEST_P(PlainTruecolour, DecodesAsLibpngDoes) {
    const FilterCase& c = GetParam();
    constexpr int width = 29;
    constexpr int height = 17;
    Bytes rgba = busyPicture(width, height);
    if (!c.alpha) {
        for (std::size_t i = 3; i < rgba.size(); i += 4) {
            rgba[i] = 255;
        }
    }
    const Bytes png = filteredPng(width, height, rgba, c.alpha, c.filters, c.idatSize);
    ASSERT_EQ(decodeWithLibpng(png), rgba);
    const PhotoAudit::Formats::Decoded ours = PhotoAudit::Formats::decodePng(png);
    EXPECT_EQ(ours.width, width);
    EXPECT_EQ(ours.height, height);
    EXPECT_EQ(ours.kind, PhotoAudit::Formats::PixelKind::rgba);
    EXPECT_EQ(ours.pixels, rgba);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, PlainTruecolour,
    testing::Values(FilterCase{"NoneRgb", PNG_FILTER_NONE, false, 8192},
                    FilterCase{"SubRgba", PNG_FILTER_SUB, true, 8192},
                    FilterCase{"UpRgb", PNG_FILTER_UP, false, 8192},
                    FilterCase{"AverageRgba", PNG_FILTER_AVG, true, 8192},
                    FilterCase{"AverageRgb", PNG_FILTER_AVG, false, 8192},
                    FilterCase{"PaethRgba", PNG_FILTER_PAETH, true, 8192},
                    FilterCase{"PaethRgb", PNG_FILTER_PAETH, false, 8192},
                    FilterCase{"AdaptiveRgbaInSmallChunks", PNG_ALL_FILTERS, true, 64},
                    FilterCase{"AdaptiveRgbInSmallChunks", PNG_ALL_FILTERS, false, 100}),
    CaseName());

// Image data whose checksum does not match is refused, whichever decoder looks at it first.
TEST(PngPixels, PlainTruecolourWithDamagedImageDataIsRefused) {
    Bytes png = filteredPng(8, 8, busyPicture(8, 8), true, PNG_FILTER_UP, 8192);
    const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, png.end());
    idat[6] ^= 0x01; // a byte inside the zlib stream
    EXPECT_THROW(PhotoAudit::Formats::decodePng(png), PhotoFault);
}

} // namespace
