// The door to libheif: a file opened for a copy keeps its own bytes, and the audit's scan, which
// lets libheif skip the coded pictures, reads every file the way the full read does. The
// container's transforms, clean aperture and brands, as cameras and encoders write them.

#include "PhotoAudit.h"
#include "copies/Copies.h"
#include "heif/Libheif.h"
#include "imagemaker/ImageMaker.h"
#include "support/Corpus.h"
#include "support/HeifLayout.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Source, HeifFileOutlivesTheBytesItWasOpenedOn) {
    std::shared_ptr<const PhotoAudit::HeifImage> file;
    {
        const PhotoAudit::Input input = PhotoAudit::read(ImageMaker::heic({}));
        const PhotoAudit::Input copy = input; // NOLINT: the copy is the point
        file = copy.source.heif;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_GT(PhotoAudit::Heif::decodeHeif(*file).pixels.size(), 0u);
}

// What the intake makes of a file, for comparing two ways of reading it.
template <class Read>
std::string outcome(Read read) {
    try {
        return "accepted " + read();
    } catch (const std::exception& error) {
        return std::string("refused: ") + error.what();
    }
}

// Every HEIF file of the corpus, and a grid whose descriptor claims a canvas far past its ispe,
// whole and cut short at points inside its coded pictures: the scan, which has libheif read
// the pictures' extents as empty, accepts and refuses exactly what the full read does, with
// the same fields.
TEST(HeifScan, AcceptsAndRefusesWhatTheFullReadDoes) {
    std::vector<std::pair<std::string, std::string>> wholes;
    for (const fs::path& file : TestCorpus::filesUnder({TestCorpus::folder}, {".heic", ".heif"})) {
        std::ifstream in(file, std::ios::binary);
        wholes.emplace_back(file.string(), std::string((std::istreambuf_iterator<char>(in)), {}));
    }
    namespace layout = HeifLayout;
    PhotoAudit::Bytes grid =
        layout::file(3, {layout::tile(1, false), layout::tile(2, false), layout::grid(3)},
                     {{"dimg", 3, {1, 2}}});
    // The descriptor's 16-bit width and height, after version, flags, rows and columns.
    const std::size_t descriptor = TestBytes::offsetOf(grid, "idat") + 4;
    for (const std::size_t at : {descriptor + 4, descriptor + 6}) {
        grid[at] = static_cast<std::uint8_t>(30000 >> 8);
        grid[at + 1] = static_cast<std::uint8_t>(30000 & 0xFF);
    }
    wholes.emplace_back("sparse grid", std::string(grid.begin(), grid.end()));
    // Named for this process: another run of the suite may be cutting its own copy meanwhile.
    const fs::path cut =
        fs::path(testing::TempDir()) / ("heif-scan-cut-" + std::to_string(::getpid()) + ".heic");
    for (const auto& [file, whole] : wholes) {
        for (const std::size_t keep :
             {whole.size(), whole.size() - 1, whole.size() * 3 / 4, whole.size() / 2}) {
            std::ofstream(cut, std::ios::binary | std::ios::trunc)
                .write(whole.data(), static_cast<std::streamsize>(keep));
            const std::string full =
                outcome([&] { return TestCorpus::joined(PhotoAudit::read(cut).fields); });
            const std::string scanned = outcome([&] {
                const AuditRow row = PhotoAudit::scan(cut, "id");
                return TestCorpus::joined(FieldSet(row.before().begin(), row.before().end()));
            });
            EXPECT_EQ(scanned, full) << file << " cut to " << keep << " bytes";
        }
    }
    fs::remove(cut);
}

} // namespace

namespace {

namespace layout = HeifLayout;
using PhotoAudit::Bytes;
using TestBytes::operator+;

// The indexes of `more`, the properties after a layout's own.
std::vector<std::uint8_t> furtherProperties(std::vector<std::uint8_t> own, std::size_t more) {
    for (std::size_t i = 0; i < more; ++i) {
        own.push_back(static_cast<std::uint8_t>(layout::further + i));
    }
    return own;
}

// One 64 by 64 picture with `more` properties after its own.
Bytes still(const std::vector<Bytes>& more, std::string_view brand = "heic") {
    return layout::file(
        1,
        {{1, "hvc1", false, furtherProperties({layout::hevcConfig, layout::tileSize}, more.size()),
          layout::coded().data}},
        {}, more, brand);
}

// A phone's photo: a 128 by 64 grid of two hidden tiles with `more` properties after its own,
// and an Exif item that describes the grid.
Bytes phoneGrid(const std::vector<Bytes>& more, const Bytes& exif) {
    return layout::file(3,
                        {layout::tile(1, true),
                         layout::tile(2, true),
                         {3, "grid", false, furtherProperties({layout::gridSize}, more.size()),
                          layout::grid(3).data},
                         {4, "Exif", false, {}, layout::be32(0) + exif}},
                        {{"dimg", 3, {1, 2}}, {"cdsc", 4, {3}}}, more);
}

Bytes irot(std::uint8_t quarterTurnsLeft) {
    return layout::box("irot", {quarterTurnsLeft});
}

Bytes imir(std::uint8_t axis) {
    return layout::box("imir", {axis});
}

struct TransformCase {
    const char* name;
    std::vector<Bytes> properties;
    std::int64_t orientation;
    int uprightWidth;
    int uprightHeight;
};

class HeifTransforms : public testing::TestWithParam<TransformCase> {};

// The container's transforms, read from the file in their order of association, are the
// picture's orientation whatever the EXIF item says: phones write irot and leave EXIF
// Orientation at 1. The stored size is before the turn; the copy is upright.
TEST_P(HeifTransforms, GiveTheOrientationAndAnUprightCopy) {
    const TransformCase& c = GetParam();
    ImageMaker::ExifOptions options;
    options.gps = ImageMaker::Gps{};
    options.orientation = 1;
    const Bytes exif = ImageMaker::exifTiff(options);
    const PhotoAudit::Input input = PhotoAudit::read(phoneGrid(c.properties, exif));
    EXPECT_EQ(input.orientation, c.orientation);
    EXPECT_EQ(input.width, 128);
    EXPECT_EQ(input.height, 64);
    EXPECT_EQ(TestCorpus::joined(input.fields), "GPS");
    const auto [rendition, digest] = PhotoAudit::raster(input);
    EXPECT_EQ(rendition.width, c.uprightWidth);
    EXPECT_EQ(rendition.height, c.uprightHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HeifTransforms,
    testing::Values(TransformCase{"None", {}, 1, 128, 64},
                    TransformCase{"QuarterTurnRightAgainstExif", {irot(3)}, 6, 64, 128},
                    TransformCase{"QuarterTurnLeft", {irot(1)}, 8, 64, 128},
                    // Applied in the order of association: turned, then mirrored.
                    TransformCase{"TurnThenMirror", {irot(1), imir(0)}, 7, 64, 128},
                    TransformCase{"MirrorOnly", {imir(1)}, 4, 128, 64}),
    [](const testing::TestParamInfo<TransformCase>& p) { return std::string(p.param.name); });

// A clean aperture crops the coded picture to an odd size, as encoders store 451 by 461 in
// 452 by 462: the size read and the copy are the crop's.
TEST(HeifCrop, CleanApertureIsTheSizeReadAndCopied) {
    // Width and height 63/1 and 47/1, centred in 64 by 64: offsets of -1/2 and -17/2.
    const Bytes clap =
        layout::box("clap", layout::be32(63) + layout::be32(1) + layout::be32(47) +
                                layout::be32(1) + layout::be32(0xFFFFFFFF) + layout::be32(2) +
                                layout::be32(0xFFFFFFEF) + layout::be32(2));
    const PhotoAudit::Input input = PhotoAudit::read(still({clap}));
    EXPECT_EQ(input.width, 63);
    EXPECT_EQ(input.height, 47);
    const auto [rendition, digest] = PhotoAudit::raster(input);
    EXPECT_EQ(rendition.width, 63);
    EXPECT_EQ(rendition.height, 47);
}

// The brands say what a file is made to be, the coding which pictures it holds: a still under
// the general brand mif1 with HEVC pictures is a HEIC, and an AV1 still whose brands name only
// mif1 is an AVIF, never taken for HEIF.
TEST(HeifBrands, GeneralBrandIsJudgedByTheCoding) {
    EXPECT_EQ(PhotoAudit::read(still({}, "mif1")).source.type, PhotoAudit::ContentType::heic);
    ImageMaker::HeicOptions options;
    options.av1 = true;
    Bytes avif = ImageMaker::heic(options);
    const std::size_t ftypSize = (std::size_t{avif[2]} << 8) | avif[3];
    for (std::size_t at = 8; at + 4 <= ftypSize; at += 4) {
        if (at == 12) {
            continue; // the minor version
        }
        std::copy_n("mif1", 4, avif.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const PhotoAudit::Input input = PhotoAudit::read(avif);
    EXPECT_EQ(input.source.type, PhotoAudit::ContentType::avif);
    EXPECT_EQ(PhotoAudit::raster(input).first.width, 64);
}

} // namespace
