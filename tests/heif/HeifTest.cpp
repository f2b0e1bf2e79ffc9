// The door to libheif: a file opened for a copy keeps its own bytes, and the audit's scan, which
// lets libheif skip the coded pictures, reads every file the way the full read does.

#include "PhotoAudit.h"
#include "heif/Libheif.h"
#include "imagemaker/ImageMaker.h"
#include "support/Corpus.h"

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

// Every HEIF file of the corpus, whole and cut short at points inside its coded pictures: the
// scan, which has libheif read the pictures' extents as empty, accepts and refuses exactly what
// the full read does, with the same fields.
TEST(HeifScan, AcceptsAndRefusesWhatTheFullReadDoes) {
    const std::vector<fs::path> files = TestCorpus::filesUnder(
        {TestCorpus::folder, fs::path(CORVALE_HOSTILE_DIR)}, {".heic", ".heif"});
    if (files.empty()) {
        GTEST_SKIP() << "corpus not available";
    }
    // Named for this process: another run of the suite may be cutting its own copy meanwhile.
    const fs::path cut =
        fs::path(testing::TempDir()) / ("heif-scan-cut-" + std::to_string(::getpid()) + ".heic");
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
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
