// Files made to exhaust a decoder: each must be refused with the product's message, by a bound
// that the decoder is given before the work adds up.

#include "CopyFixtures.h"
#include "support/HeifLayout.h"
#include "support/Refusal.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace CopyFixtures;
namespace ContentType = PhotoAudit::ContentType;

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

// The limit on scans is said as the cause, so a decoder that failed for another reason fails
// the case.
const std::string tooManyScans = "undecodable: " + std::string(Fault::notStandardRendition) +
                                 " This JPEG has more than 256 progressive scans, more than "
                                 "Corvale decodes.";

TEST(Hostile, JpegScansAreBoundedAtTheDecoder) {
    EXPECT_EQ(raster(inputOf(jpegWithScans(10), ContentType::jpeg)).first.width, 32);
    EXPECT_EQ(raster(inputOf(jpegWithScans(256), ContentType::jpeg)).first.width, 32);
    EXPECT_EQ(refusalWithCause([] { raster(inputOf(jpegWithScans(257), ContentType::jpeg)); }),
              tooManyScans);
}

// A progressive 8000 x 6000 picture of one DC scan and then 20,000 AC scans that hold no data
// at all, ten bytes each: a small file that is valid to its header, and every scan a pass over
// 750,000 blocks.
Bytes jpegScanBomb() {
    const Bytes jpeg = ImageMaker::jpeg(
        {.width = 8000, .height = 6000, .components = 1, .quality = 10, .progressive = true});
    std::size_t second = 0;
    for (std::size_t i = 0, scans = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && ++scans == 2) {
            second = i;
            break;
        }
    }
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(second));
    // SOS: length 8, one component (1) with tables 0/0, spectral 1..63, no approximation.
    const Bytes emptyScan{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00};
    for (int i = 0; i < 20'000; ++i) {
        out.insert(out.end(), emptyScan.begin(), emptyScan.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(Hostile, JpegScanBombIsRefusedAtTheCopy) {
    const PhotoAudit::Input input = PhotoAudit::read(jpegScanBomb()); // a valid 48 MP header
    EXPECT_EQ(input.width, 8000);
    EXPECT_EQ(refusalWithCause([&] { raster(input); }), tooManyScans);
}

// A grid of two tiles, a 128 x 64 canvas as its ispe says, with the canvas size in its grid
// descriptor replaced and its ispe left as it was.
Bytes gridWithCanvas(std::uint16_t width, std::uint16_t height) {
    namespace layout = HeifLayout;
    Bytes bytes = layout::file(3, {layout::tile(1, false), layout::tile(2, false), layout::grid(3)},
                               {{"dimg", 3, {1, 2}}});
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

std::string canvasRefused(const std::string& size) {
    return "over a limit: " + std::string(Fault::notSingleImage) +
           " This HEIC picture is drawn on a canvas of " + size +
           " pixels; Corvale reads pictures up to 32,000 pixels on a side and 50 MP in all.";
}

// A reader that trusts ispe takes a 30000 x 30000 grid for 6 kP; decoding it would allocate a
// 900 MP canvas.
TEST(Hostile, HeifGridIsJudgedByItsCanvas) {
    EXPECT_EQ(refusalWithCause([] { PhotoAudit::read(gridWithCanvas(30000, 30000)); }),
              canvasRefused("30,000 \u00d7 30,000"));
}

TEST(Hostile, HeifGridCanvasMeetsTheIntakeLimits) {
    EXPECT_EQ(PhotoAudit::read(gridWithCanvas(128, 64)).width, 128);
    EXPECT_EQ(refusalWithCause([] { PhotoAudit::read(gridWithCanvas(8000, 6251)); }),
              canvasRefused("8,000 \u00d7 6,251"));
    EXPECT_EQ(refusalWithCause([] { PhotoAudit::read(gridWithCanvas(32001, 4)); }),
              canvasRefused("32,001 \u00d7 4"));
    EXPECT_EQ(refusalWithCause([] { PhotoAudit::read(gridWithCanvas(0, 640)); }),
              "malformed: " + std::string(Fault::notSingleImage) +
                  " This HEIC file is damaged: it states a picture of 0 \u00d7 640 pixels.");
}

} // namespace
