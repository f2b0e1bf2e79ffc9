// The real-world corpus: every file's acceptance, refusal and fields against expected.tsv.

#include "support/Corpus.h"

#include "PhotoAudit.h"
#include "heif/HeifWalk.h"
#include "heif/Libheif.h"
#include "imagemaker/ImageMaker.h"
#include "support/CaseName.h"
#include "support/HeifLayout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A corpus line with a test name made from its path.
struct Expectation : TestCorpus::Entry {
    std::string name;
    fs::path corpus;
    friend void PrintTo(const Expectation& c, std::ostream* os) { *os << c.path; }
};

const fs::path corpus = TestCorpus::folder;

std::vector<Expectation> expectations(const fs::path& folder) {
    std::vector<Expectation> rows;
    for (const TestCorpus::Entry& entry : TestCorpus::entries(folder)) {
        Expectation e{entry, {}, folder};
        for (char c : e.path) {
            e.name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        rows.push_back(std::move(e));
    }
    return rows;
}

class Corpus : public testing::TestWithParam<Expectation> {};

TEST_P(Corpus, ReadsAsExpected) {
    const Expectation& e = GetParam();
    const fs::path file = e.corpus / e.path;
    if (!e.accepted && e.stage == "read") {
        const char* message =
            e.refusal == "truncated" ? Fault::truncatedChunk : Fault::notSingleImage;
        // The rules each refusal of expected.tsv may be by: its cause is said after the shared
        // sentence, so a file refused by another rule than its own reads wrong.
        using Cause = PhotoFault::Cause;
        const std::set<Cause> causes =
            e.refusal == "truncated" ? std::set<Cause>{Cause::cutShort}
            : e.refusal == "frames"  ? std::set<Cause>{Cause::frames}
            : e.refusal == "size"
                ? std::set<Cause>{Cause::side, Cause::pixels, Cause::canvas, Cause::noSize}
                : std::set<Cause>{Cause::empty,     Cause::notPicture, Cause::badHeader,
                                  Cause::noPicture, Cause::damaged,    Cause::unsupported};
        try {
            PhotoAudit::read(file);
            FAIL() << "accepted a file refused as " << e.refusal;
        } catch (const PhotoFault& fault) {
            EXPECT_STREQ(fault.what(), message);
            EXPECT_TRUE(causes.contains(fault.cause())) << PhotoAudit::refusal(fault);
            EXPECT_NE(PhotoAudit::causeSentence(fault), "");
        }
        // The audit's scan lets libheif skip the coded pictures of a HEIF file, and must
        // refuse what the full read refuses all the same.
        try {
            PhotoAudit::scan(file, "id");
            FAIL() << "the scan accepted a file refused as " << e.refusal;
        } catch (const PhotoFault& fault) {
            EXPECT_STREQ(fault.what(), message);
        }
        return;
    }
    const PhotoAudit::Input input = PhotoAudit::read(file);
    EXPECT_EQ(PhotoAudit::auditOnly(input.source.type), e.refusal == "audit-only");
    EXPECT_EQ(TestCorpus::joined(input.fields), e.fields);
    EXPECT_EQ(std::to_string(input.orientation), e.orientation);
    EXPECT_EQ(std::to_string(input.width), e.width);
    EXPECT_EQ(std::to_string(input.height), e.height);
    // The audit's own path reads into reused scratch and must see the same fields.
    const AuditRow row = PhotoAudit::scan(file, "id");
    EXPECT_EQ(row.before(), sortedList(input.fields));
    EXPECT_EQ(row.originalHash(), PhotoAudit::digest(input.bytes));
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(expectations(TestCorpus::folder)),
                         CaseName{});
// The WebP, AVIF, TIFF, DNG and phone HEIC files of the formats corpus, by the same rules.
INSTANTIATE_TEST_SUITE_P(Formats, Corpus,
                         testing::ValuesIn(expectations(TestCorpus::formatsFolder)), CaseName{});

// The prompt chunks of real generator files, by keyword in file order: what a copy that keeps
// the prompt carries, and nothing else (Fooocus's scheme name and NovelAI's title stay out).
struct PromptChunks {
    const char* name;
    const char* path;
    std::vector<std::string> keywords;
    friend void PrintTo(const PromptChunks& c, std::ostream* os) { *os << c.path; }
};

class GeneratorFiles : public testing::TestWithParam<PromptChunks> {};

TEST_P(GeneratorFiles, KeepTheirPromptChunks) {
    const PromptChunks& c = GetParam();
    std::vector<std::string> keywords;
    for (const PhotoAudit::Bytes& chunk : PhotoAudit::read(corpus / c.path).promptChunks) {
        const auto data = chunk.begin() + 8;
        keywords.emplace_back(data, std::find(data, chunk.end() - 4, std::uint8_t{0}));
    }
    EXPECT_EQ(keywords, c.keywords);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, GeneratorFiles,
    testing::Values(
        PromptChunks{"Automatic1111", "prompts/automatic1111_cropped.png", {"parameters"}},
        PromptChunks{"Fooocus", "prompts/fooocus1_cropped.png", {"parameters"}},
        PromptChunks{"InvokeAi1", "prompts/invokeai_dream1.png", {"Dream"}},
        PromptChunks{"InvokeAi2", "prompts/invokeai_sdmeta1.png", {"Dream", "sd-metadata"}},
        PromptChunks{"InvokeAi3", "prompts/invokeai_imeta1.png", {"invokeai_metadata"}},
        PromptChunks{
            "NovelAi", "prompts/novelai1_cropped.png", {"Description", "Software", "Comment"}},
        PromptChunks{"ImageMagickConverted", "prompts/text_after_idat.png", {"parameters"}}),
    CaseName{});

// ---------------------------------------------------------------- HEIF frames

// Every ISO-BMFF still (HEIC, HEIF, AVIF) of both corpora.
std::vector<fs::path> heifFiles() {
    return TestCorpus::filesUnder({corpus, TestCorpus::formatsFolder}, {".heic", ".heif", ".avif"});
}

// Our count of pictures and libheif's count of top-level images for one file's bytes.
std::pair<std::int64_t, std::int64_t> pictureCounts(const PhotoAudit::Bytes& bytes) {
    PhotoAudit::Heif::Primary primary;
    if (!PhotoAudit::Heif::open(bytes, false, primary)) {
        return {-1, -1}; // libheif cannot read it: refused as a type, counted by nobody
    }
    return {PhotoAudit::Heif::walkHeif(bytes, PhotoAudit::ContentType::heif, false).frames,
            static_cast<std::int64_t>(primary.topLevelImages.size())};
}

// Our count of pictures against libheif's count of top-level images, file by file. They differ
// only where libheif lists the unhidden inputs of a derived image as pictures of their own, as
// in the grids and overlays that writers leave their tiles and layers unhidden in.
TEST(HeifFrames, AgreeWithLibheifExceptForUnhiddenTiles) {
    for (const fs::path& file : heifFiles()) {
        const auto [ours, libheif] = pictureCounts(ImageMaker::readFile(file));
        EXPECT_EQ(ours, libheif) << file;
    }
    namespace layout = HeifLayout;
    const auto unhiddenParts = {
        layout::file(3, {layout::tile(1, false), layout::tile(2, false), layout::grid(3)},
                     {{"dimg", 3, {1, 2}}}),
        layout::file(3, {layout::tile(1, false), layout::tile(2, false), layout::overlay(3)},
                     {{"dimg", 3, {1, 2}}}),
    };
    for (const PhotoAudit::Bytes& bytes : unhiddenParts) {
        EXPECT_EQ(pictureCounts(bytes), std::make_pair(std::int64_t{1}, std::int64_t{3}));
    }
}

// A phone photo whose primary image is a grid with a thumbnail and an ISO gain map: a tone map
// derived from the primary and from a hidden gain-map grid. One picture, with its location.
TEST(HeifFrames, PhoneHeicWithAGainMapIsOnePictureWithItsLocation) {
    const fs::path file = TestCorpus::formatsFolder / "heic/galaxy-gainmap.heic";
    const PhotoAudit::Input input = PhotoAudit::read(file);
    EXPECT_EQ(TestCorpus::joined(input.fields), "GPS");
    EXPECT_EQ(input.width, 4000);
    EXPECT_EQ(input.height, 1848);
    EXPECT_EQ(input.orientation, 1);
    EXPECT_THAT(PhotoAudit::scan(file, "id").before(), testing::ElementsAre(Field::gps));
}

} // namespace
