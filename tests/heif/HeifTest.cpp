// The door to libheif: a file opened for a copy keeps its own bytes, and the audit's scan, which
// lets libheif skip the coded pictures, reads every file the way the full read does.

#include "PhotoAudit.h"
#include "heif/Libheif.h"
#include "imagemaker/ImageMaker.h"
#include "support/Corpus.h"
#include "support/HeifLayout.h"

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
        const PhotoAudit::Input input = PhotoAudit::inspect(ImageMaker::heic({}));
        const PhotoAudit::Input copy = input; // NOLINT: the copy is the point
        file = copy.source.heif;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_GT(PhotoAudit::Copies::decodeHeif(*file).pixels.size(), 0u);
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
