// The real-world corpus: every file's acceptance, refusal and fields against expected.tsv.

#include "PhotoAudit.h"
#include "support/CaseName.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Turns each line of a tab-separated table into one parameterized test that reads the listed photo
// and compares the outcome with the table. The rows are loaded first, and each test then takes one
// of two paths: a file refused at the read stage must throw the matching message, while any other
// must read and give the listed values. A file that reads is then scanned as well, and both
// results must agree. Files missing from disk are skipped.
struct Expectation {
    std::string name; // test name made from the path
    std::string path;
    bool accepted = false;
    std::string refusal;
    std::string stage;
    std::string fields;
    std::string orientation;
    std::string width;
    std::string height;
    friend void PrintTo(const Expectation& c, std::ostream* os) { *os << c.path; }
};

const fs::path corpus{CORVALE_CORPUS_DIR};

std::vector<Expectation> expectations() {
    std::vector<Expectation> rows;
    std::ifstream in(corpus / "expected.tsv");
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');) {
            cells.push_back(cell);
        }
        // Splitting yields no cell after a trailing tab, so a row can come out short: four cells
        // are padded with four empty strings, which keeps cells[7] valid.
        cells.resize(8);
        Expectation e;
        e.path = cells[0];
        e.accepted = cells[1] == "yes";
        e.refusal = cells[2];
        e.stage = cells[3];
        e.fields = cells[4];
        e.orientation = cells[5];
        e.width = cells[6];
        e.height = cells[7];
        // GoogleTest names take only letters, digits and underscores, so a/b-1.jpg becomes
        // a_b_1_jpg.
        for (char c : e.path) {
            e.name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        rows.push_back(e);
    }
    // A missing table also ends here, and the placeholder's empty path makes its test skip.
    if (rows.empty()) {
        Expectation absent;
        absent.name = "absent";
        rows.push_back(absent);
    }
    return rows;
}

// The table must list fields in sortedList order, separated by bare commas; an empty set matches
// an empty cell.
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
    // A file refused at a later stage still has to read, so it goes on to the field checks.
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
    // Numbers are compared as text, so a blank cell fails rather than counting as zero.
    EXPECT_EQ(std::to_string(input.orientation), e.orientation);
    EXPECT_EQ(std::to_string(input.width), e.width);
    EXPECT_EQ(std::to_string(input.height), e.height);
    // The audit's own path reads into reused scratch and must see the same fields.
    const AuditRow row = PhotoAudit::scan(file, "id");
    EXPECT_EQ(row.before(), sortedList(input.fields));
    EXPECT_EQ(row.originalHash(), PhotoAudit::digest(input.bytes));
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(expectations()), CaseName{});

} // namespace
