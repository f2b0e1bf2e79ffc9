// Files made to exhaust a decoder: each must be refused with the product's message, by a bound
// that the decoder is given before the work adds up.

#include "CopyFixtures.h"
#include "support/Refusal.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace CopyFixtures;
namespace ContentType = PhotoAudit::ContentType;

const std::filesystem::path hostile{CORVALE_HOSTILE_DIR};

// A progressive JPEG followed by copies of its last scan until it holds `scans` scans. The
// copies repeat a refinement that is already done, which libjpeg takes with a warning; what
// they cost is one pass over the picture each.
Bytes jpegWithScans(int scans) {
    Bytes jpeg = ImageMaker::jpeg({.width = 32, .height = 32, .progressive = true});
    int count = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            ++count;
            last = i;
        }
    }
    const std::size_t end = jpeg.size() - 2; // EOI
    const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last),
                     jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (; count < scans; ++count) {
        out.insert(out.end(), scan.begin(), scan.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(Hostile, JpegScansAreBoundedAtTheDecoder) {
    const std::string refused = Fault::notStandardRendition;
    EXPECT_EQ(raster(inputOf(jpegWithScans(10), ContentType::jpeg)).first.width, 32);
    EXPECT_EQ(raster(inputOf(jpegWithScans(256), ContentType::jpeg)).first.width, 32);
    EXPECT_EQ(refusalOf([] { raster(inputOf(jpegWithScans(257), ContentType::jpeg)); }), refused);
}

TEST(Hostile, JpegScanBombIsRefusedAtTheCopy) {
    const auto file = hostile / "jpeg_scan_bomb.jpg";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "no hostile files beside the repository";
    }
    const PhotoAudit::Input input = PhotoAudit::read(file); // a valid 48 MP header
    EXPECT_EQ(refusalOf([&] { raster(input); }), Fault::notStandardRendition);
}

TEST(Hostile, HeifGridIsJudgedByItsCanvas) {
    const auto file = hostile / "heic_grid_sparse.heic";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "no hostile files beside the repository";
    }
    // ispe says 960 x 640, the grid descriptor 30000 x 30000.
    EXPECT_EQ(refusalOf([&] { PhotoAudit::read(file); }), Fault::notSingleImage);
}

// The corpus grid (2 x 2 tiles, a 960 x 640 canvas) with the canvas size in its grid
// descriptor replaced, its ispe left as it was.
Bytes gridWithCanvas(std::uint16_t width, std::uint16_t height) {
    Bytes bytes = ImageMaker::readFile(std::filesystem::path(CORVALE_CORPUS_DIR) / "heif" /
                                       "grid_960x640.heic");
    const std::string_view idat = "idat";
    const auto at = std::search(bytes.begin(), bytes.end(), idat.begin(), idat.end());
    const auto descriptor = static_cast<std::size_t>(at - bytes.begin()) + 4;
    // version, flags (16-bit sizes), rows - 1, columns - 1, width, height
    EXPECT_EQ(bytes.at(descriptor + 1), 0);
    bytes.at(descriptor + 4) = static_cast<std::uint8_t>(width >> 8);
    bytes.at(descriptor + 5) = static_cast<std::uint8_t>(width);
    bytes.at(descriptor + 6) = static_cast<std::uint8_t>(height >> 8);
    bytes.at(descriptor + 7) = static_cast<std::uint8_t>(height);
    return bytes;
}

TEST(Hostile, HeifGridCanvasMeetsTheIntakeLimits) {
    if (!std::filesystem::exists(std::filesystem::path(CORVALE_CORPUS_DIR) / "heif")) {
        GTEST_SKIP() << "no image corpus beside the repository";
    }
    const std::string refused = Fault::notSingleImage;
    EXPECT_EQ(PhotoAudit::inspect(gridWithCanvas(960, 640)).width, 960);
    EXPECT_EQ(refusalOf([] { PhotoAudit::inspect(gridWithCanvas(8000, 6251)); }), refused);
    EXPECT_EQ(refusalOf([] { PhotoAudit::inspect(gridWithCanvas(32001, 4)); }), refused);
    EXPECT_EQ(refusalOf([] { PhotoAudit::inspect(gridWithCanvas(0, 640)); }), refused);
}

} // namespace
