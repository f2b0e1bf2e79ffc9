// The real-world corpus: every file's acceptance, refusal and fields against expected.tsv.

#include "support/Corpus.h"

#include "PhotoAudit.h"
#include "support/CaseName.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A corpus line with a test name made from its path.
struct Expectation : TestCorpus::Entry {
    std::string name;
    friend void PrintTo(const Expectation& c, std::ostream* os) { *os << c.path; }
};

const fs::path corpus = TestCorpus::folder;

std::vector<Expectation> expectations() {
    std::vector<Expectation> rows;
    for (const TestCorpus::Entry& entry : TestCorpus::entries()) {
        Expectation e{entry, {}};
        for (char c : e.path) {
            e.name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        rows.push_back(std::move(e));
    }
    if (rows.empty()) {
        Expectation absent;
        absent.name = "absent";
        rows.push_back(absent);
    }
    return rows;
}

std::string joined(const FieldSet& fields) {
    std::string text;
    for (Field f : sortedList(fields)) {
        text += (text.empty() ? "" : ",") + std::string(rawValue(f));
    }
    return text;
}

class Corpus : public testing::TestWithParam<Expectation> {};

TEST_P(Corpus, ReadsAsExpected) {
    const Expectation& e = GetParam();
    if (e.path.empty() || !fs::exists(corpus / e.path)) {
        GTEST_SKIP() << "corpus not available";
    }
    const fs::path file = corpus / e.path;
    if (!e.accepted && e.stage == "read") {
        const char* message =
            e.refusal == "truncated" ? Fault::truncatedChunk : Fault::notSingleImage;
        try {
            PhotoAudit::read(file);
            FAIL() << "accepted a file refused as " << e.refusal;
        } catch (const PhotoFault& fault) {
            EXPECT_STREQ(fault.what(), message);
        }
        return;
    }
    const PhotoAudit::Input input = PhotoAudit::read(file);
    EXPECT_EQ(joined(input.fields), e.fields);
    EXPECT_EQ(std::to_string(input.orientation), e.orientation);
    EXPECT_EQ(std::to_string(input.width), e.width);
    EXPECT_EQ(std::to_string(input.height), e.height);
    // The audit's own path reads into reused scratch and must see the same fields.
    const AuditRow row = PhotoAudit::scan(file, "id");
    EXPECT_EQ(row.before(), sortedList(input.fields));
    EXPECT_EQ(row.originalHash(), PhotoAudit::digest(input.bytes));
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(expectations()), CaseName{});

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
    if (!fs::exists(corpus / c.path)) {
        GTEST_SKIP() << "corpus not available";
    }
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

} // namespace
