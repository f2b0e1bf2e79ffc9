/*
 * Pins the manifest format from both sides: the exact JSON that PhotoAudit::writeManifest
 * produces, and which documents PhotoAudit::readManifest accepts or refuses, with the wording of
 * the reason. Round trips build rows, write them, read them back and compare both sides through
 * describe. Separate tables cover documents whose rows have the wrong shape and bytes that are not
 * JSON at all, where the reported line and column matter. The last test holds the block-wise
 * ManifestRows reader to the same rows and reasons as the reader that gets the whole document in
 * memory.
 */
#include "PhotoAudit.h"
#include "Rows.h"
#include "files/WholeFile.h"
#include "records/PhotoFault.h"
#include "reports/ManifestRows.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace reports_test;

// Parentheses pick the count-and-character constructor; with braces, 64 and 'a' would be read as a
// list of two characters.
const std::string hashA(64, 'a');
const std::string hashB(64, 'b');

// Rows that between them hold every shape a manifest must carry through unchanged.
std::vector<AuditRow> variedRows() {
    // The first row leaves its optionals absent, while the second has an after list that is
    // present but empty, which must not come back as absent. The last row puts a quote, a
    // backslash, a tab, a line break, a control character and a non-ASCII letter in its ID, and
    // has an empty hash.
    return rows({
        Row{.id = "000000000000000000000001", .originalHash = hashA},
        Row{.id = "00000000000000000000000f",
            .originalHash = hashB,
            .copyHash = hashA,
            .pixelHash = hashB,
            .before = {Field::c2pa, Field::gps, Field::prompt},
            .after = Fields{},
            .sourceUnchanged = true,
            .pixelsMatch = false},
        // Lists keep their own order and duplicates; the reader must not sort or dedupe.
        Row{.id = "b",
            .before = {Field::prompt, Field::gps, Field::prompt},
            .after = Fields{Field::gps, Field::gps},
            .sourceUnchanged = false},
        Row{.id = "caf\u00e9 \"quoted\" back\\slash\ttab\nline\x01",
            .originalHash = "",
            .pixelsMatch = true},
    });
}

TEST(Manifest, RoundTripKeepsEveryValue) {
    const std::vector<AuditRow> written = variedRows();
    // Writing and reading are checked against each other only, so a mistake made alike in both
    // would pass here; the byte table below fixes the written form on its own.
    EXPECT_EQ(describe(PhotoAudit::readManifest(PhotoAudit::writeManifest(written))),
              describe(written));
}

struct WriteCase {
    const char* name;
    std::vector<AuditRow> rows;
    // The complete expected output, compared byte for byte.
    std::string json;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class ManifestBytes : public testing::TestWithParam<WriteCase> {};

TEST_P(ManifestBytes, AreCompactInFixedMemberOrder) {
    // An exact string match pins the member order, the lack of white space and which members are
    // left out.
    EXPECT_EQ(PhotoAudit::writeManifest(GetParam().rows), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestBytes,
    testing::Values(
        WriteCase{"EmptyList", {}, "[]"},
        WriteCase{"AuditOnly", rows({Row{.id = "a1", .originalHash = "h1"}}),
                  R"([{"id":"a1","originalHash":"h1","before":[]}])"},
        WriteCase{
            "EveryMember",
            rows({Row{.id = "a1",
                      .originalHash = "h1",
                      .copyHash = "c1",
                      .pixelHash = "p1",
                      .pixelDepth = 10,
                      .before = {Field::gps, Field::c2pa},
                      .after = Fields{Field::gps},
                      .sourceUnchanged = true,
                      .pixelsMatch = false}}),
            R"([{"id":"a1","originalHash":"h1","copyHash":"c1","pixelHash":"p1",)"
            R"("pixelDepth":10,"before":["GPS","C2PA"],"after":["GPS"],"sourceUnchanged":true,)"
            R"("pixelsMatch":false}])"},
        WriteCase{"EmptyAfterIsWritten",
                  rows({Row{.id = "a", .before = {Field::prompt}, .after = Fields{}}}),
                  R"([{"id":"a","originalHash":"h","before":["Prompt"],"after":[]}])"},
        WriteCase{"TwoRowsInGivenOrder", rows({Row{.id = "z"}, Row{.id = "a"}}),
                  R"([{"id":"z","originalHash":"h","before":[]},)"
                  R"({"id":"a","originalHash":"h","before":[]}])"},
        WriteCase{"StringEscapes", rows({Row{.id = "q\"b\\n\nt\tc\x01 caf\u00e9"}}),
                  "[{\"id\":\"q\\\"b\\\\n\\nt\\tc\\u0001 caf\u00e9\",\"originalHash\":\"h\","
                  "\"before\":[]}]"},
        // Rows built in memory may hold any bytes; the export must still be valid JSON.
        WriteCase{"InvalidUtf8BecomesReplacementCharacter", rows({Row{.id = "a\xff"}}),
                  "[{\"id\":\"a\uFFFD\",\"originalHash\":\"h\",\"before\":[]}]"}),
    CaseName());

struct ReadCase {
    const char* name;
    std::string json;
    // True asks only that reading does not throw; the rows that come back are not compared in this
    // table.
    bool accepted;
    // For documents that parse but are refused: the exact reason said after the file's name.
    const char* message = nullptr;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ManifestReader : public testing::TestWithParam<ReadCase> {};

// A case ends in one of three ways: accepted without a fault, refused with the exact message, or,
// where no message is given, refused as text that is not JSON.
TEST_P(ManifestReader, AcceptsOrRefusesWholeDocument) {
    const ReadCase& c = GetParam();
    if (c.accepted) {
        EXPECT_NO_THROW(PhotoAudit::readManifest(c.json));
        // Accepted cases stop here, since the code below expects a fault.
        return;
    }
    try {
        const auto read = PhotoAudit::readManifest(c.json);
        // Reached only when a document that should be refused was read; the row count shows how
        // much of it was taken.
        ADD_FAILURE() << "accepted, " << read.size() << " rows";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::report) << fault.what();
        if (c.message != nullptr) {
            // The whole reason is compared, including the row number, which counts from 1.
            EXPECT_EQ(fault.reason(), c.message);
        } else {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // starts-with test. The bracketed detail that follows is left to the ManifestSyntax
            // cases.
            EXPECT_EQ(fault.reason().rfind("it is not a JSON document (", 0), 0u) << fault.reason();
        }
    }
}

// The smallest row the reader accepts: id, originalHash and before are required, and before may be
// empty.
constexpr const char* row = R"({"id":"a","originalHash":"h","before":[]})";

// The text passed in must start with a comma, because it follows the closed before list inside the
// still open object. For example, ,"after":0 gives
// [{"id":"a","originalHash":"h","before":[],"after":0}].
std::string withRow(const std::string& members) {
    return R"([{"id":"a","originalHash":"h","before":[])" + members + "}]";
}

// Puts a good row first, so a fault in the given object has to be reported as row 2.
std::string secondRow(const std::string& object) {
    return std::string("[") + row + "," + object + "]";
}

// Names are matched by exact case: "Before":7 passes as an unknown extra member, but "ID" cannot
// stand in for "id". An ID of 1024 bytes is read and one of 1025 is refused, so the limit is
// inclusive. In RowAfterNestedValues, the arrays and objects inside member x of the first row must
// not be counted as rows, or the fault would not be placed in row 2. A repeated name is refused
// even inside a member that is otherwise ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestReader,
    testing::Values(
        ReadCase{"EmptyArray", "[]", true},
        ReadCase{"MinimalRow", std::string("[") + row + "]", true},
        ReadCase{"EveryOptionalNull",
                 withRow(R"(,"copyHash":null,"pixelHash":null,"pixelDepth":null,"after":null,)"
                         R"("sourceUnchanged":null,"pixelsMatch":null)"),
                 true},
        ReadCase{"ExtraMembersOfAnyType",
                 withRow(R"(,"note":{"nested":[1,null]},"Before":7,"ID":false)"), true},
        ReadCase{"AnyTextAsIdAndHash", R"([{"id":"","originalHash":"NOT HEX","before":[]}])", true},
        ReadCase{"RepeatedFieldNames", withRow(R"(,"after":["GPS","GPS","Prompt"])"), true},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[]", true},
        ReadCase{"SurroundingWhitespace", " \n[ ]\r\n", true},

        ReadCase{"EmptyInput", "", false}, ReadCase{"NotJson", "id,originalHash\r\n", false},
        ReadCase{"TruncatedDocument", R"([{"id":"a")", false},
        ReadCase{"TrailingSecondDocument", "[][]", false},
        ReadCase{"Comment", "/* rows */ []", false},
        ReadCase{"InvalidUtf8InString", "[{\"id\":\"\xff\",\"originalHash\":\"h\",\"before\":[]}]",
                 false},
        ReadCase{"TopLevelObject", row, false, "it is not a JSON array of rows"},
        ReadCase{"TopLevelNull", "null", false, "it is not a JSON array of rows"},
        ReadCase{"ElementNotObject", secondRow("[]"), false, "row 2 is not a JSON object"},
        ReadCase{"ElementNull", "[null]", false, "row 1 is not a JSON object"},
        // Guards against recursion in parsing or freeing: this depth would overflow the stack.
        ReadCase{"DeeplyNestedElement", std::string(1'000'000, '[') + std::string(1'000'000, ']'),
                 false, "row 1 is not a JSON object"},
        // IDs of any short form are read as they are; one far beyond what Corvale writes is not.
        ReadCase{"LongestId",
                 R"([{"id":")" + std::string(1024, 'x') + R"(","originalHash":"h","before":[]}])",
                 true},
        ReadCase{"IdOverTheBound",
                 R"([{"id":")" + std::string(1025, 'x') + R"(","originalHash":"h","before":[]}])",
                 false,
                 "in row 1, member \"id\" is longer than 1024 bytes, far longer than an item ID "
                 "Corvale writes"},
        ReadCase{"RowOverTheBound",
                 secondRow(R"({"id":"b","originalHash":"h","before":[],"notes":")" +
                           std::string(1'000'000, 'n') + "\"}"),
                 false, "row 2 is longer than 1000000 bytes, which no row of a manifest is"},
        ReadCase{"MissingId", R"([{"originalHash":"h","before":[]}])", false,
                 "in row 1, member \"id\" must be a string"},
        ReadCase{"NullId", R"([{"id":null,"originalHash":"h","before":[]}])", false,
                 "in row 1, member \"id\" must be a string"},
        ReadCase{"NumericId", R"([{"id":12,"originalHash":"h","before":[]}])", false,
                 "in row 1, member \"id\" must be a string"},
        ReadCase{"IdNameInOtherCase", R"([{"ID":"a","originalHash":"h","before":[]}])", false,
                 "in row 1, member \"id\" must be a string"},
        ReadCase{"BooleanHash", R"([{"id":"a","originalHash":true,"before":[]}])", false,
                 "in row 1, member \"originalHash\" must be a string"},
        ReadCase{"MissingBefore", R"([{"id":"a","originalHash":"h"}])", false,
                 "in row 1, member \"before\" must be an array of field names"},
        ReadCase{"NullBefore", R"([{"id":"a","originalHash":"h","before":null}])", false,
                 "in row 1, member \"before\" must be an array of field names"},
        ReadCase{"BeforeAsText", R"([{"id":"a","originalHash":"h","before":"GPS"}])", false,
                 "in row 1, member \"before\" must be an array of field names"},
        ReadCase{"LowerCaseFieldName", R"([{"id":"a","originalHash":"h","before":["gps"]}])", false,
                 "in row 1, member \"before\" may hold only the field names \"GPS\", "
                 "\"Prompt\" and \"C2PA\""},
        ReadCase{"FieldNameWithSpace", withRow(R"(,"after":["GPS "])"), false,
                 "in row 1, member \"after\" may hold only the field names \"GPS\", "
                 "\"Prompt\" and \"C2PA\""},
        ReadCase{"NullFieldName", withRow(R"(,"after":[null])"), false,
                 "in row 1, member \"after\" may hold only the field names \"GPS\", "
                 "\"Prompt\" and \"C2PA\""},
        ReadCase{"AfterAsNumber", withRow(R"(,"after":0)"), false,
                 "in row 1, member \"after\" must be an array of field names or null"},
        ReadCase{"NumericCopyHash", withRow(R"(,"copyHash":5)"), false,
                 "in row 1, member \"copyHash\" must be a string or null"},
        ReadCase{"BooleanPixelHash", withRow(R"(,"pixelHash":false)"), false,
                 "in row 1, member \"pixelHash\" must be a string or null"},
        ReadCase{"FractionalPixelDepth", withRow(R"(,"pixelDepth":10.5)"), false,
                 "in row 1, member \"pixelDepth\" must be a whole number of bits from 1 to 32, "
                 "or null"},
        ReadCase{"PixelDepthAsText", withRow(R"(,"pixelDepth":"10")"), false,
                 "in row 1, member \"pixelDepth\" must be a whole number of bits from 1 to 32, "
                 "or null"},
        ReadCase{"NoPixelDepth", withRow(R"(,"pixelDepth":0)"), false,
                 "in row 1, member \"pixelDepth\" must be a whole number of bits from 1 to 32, "
                 "or null"},
        ReadCase{"NumberAsBoolean", withRow(R"(,"pixelsMatch":1)"), false,
                 "in row 1, member \"pixelsMatch\" must be true, false or null"},
        ReadCase{"TextAsBoolean", withRow(R"(,"sourceUnchanged":"true")"), false,
                 "in row 1, member \"sourceUnchanged\" must be true, false or null"},
        // One bad row refuses the rows before it as well.
        ReadCase{"FaultInLaterRow", secondRow(R"({"id":"b","originalHash":"h","before":[1]})"),
                 false,
                 "in row 2, member \"before\" may hold only the field names \"GPS\", "
                 "\"Prompt\" and \"C2PA\""},
        ReadCase{"RepeatedMemberName", R"([{"id":"a","originalHash":"h","before":[],"id":"b"}])",
                 false, "it names one member twice in the same object"},
        ReadCase{"RepeatedNameInIgnoredMember", withRow(R"(,"x":{"k":1,"k":2})"), false,
                 "it names one member twice in the same object"},
        ReadCase{"RepeatedNameInLaterRow",
                 secondRow(R"({"id":"b","originalHash":"h","before":[],"originalHash":"h"})"),
                 false, "it names one member twice in the same object"},
        ReadCase{"RepeatedNameInTopLevelObject", R"({"rows":[],"rows":[]})", false,
                 "it names one member twice in the same object"},
        // The whole input is parsed before any row's shape is judged: what is wrong with the
        // bytes is reported ahead of what is wrong with a row, wherever each one is.
        ReadCase{"RepeatedNameAfterFaultyRow",
                 R"([{"id":1,"originalHash":"h","before":[]},{"k":1,"k":2}])", false,
                 "it names one member twice in the same object"},
        ReadCase{"TruncatedAfterFaultyRow", R"([null,{"id":"a")", false},
        ReadCase{"TrailingTextAfterFaultyRow", R"([{"id":1,"originalHash":"h","before":[]}]x)",
                 false},
        ReadCase{"FirstOfTwoFaultyRows",
                 R"([{"id":"a","originalHash":"h","before":[]},7,{"id":2}])", false,
                 "row 2 is not a JSON object"},
        ReadCase{"RowAfterNestedValues",
                 R"([{"id":"a","originalHash":"h","before":[],"x":[{"y":[[]]},{}]},)"
                 R"({"id":"b","originalHash":"h","before":["C2PA"],"pixelsMatch":1}])",
                 false, "in row 2, member \"pixelsMatch\" must be true, false or null"}),
    CaseName());

struct SyntaxCase {
    const char* name;
    // A std::string and not a char pointer, so that a case can hold zero bytes.
    std::string bytes;
    // The full reason; this table has no case that is accepted.
    const char* reason;
    friend void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }
};

class ManifestSyntax : public testing::TestWithParam<SyntaxCase> {};

// Bytes that are not JSON are said with where the parser stopped, in lines and columns as an
// editor counts them, and with the cause a person can look for when there is one.
TEST_P(ManifestSyntax, SaysWhereTheBytesStopBeingJson) {
    try {
        PhotoAudit::readManifest(GetParam().bytes);
        // Without this line a document that was wrongly accepted would pass the test unnoticed.
        ADD_FAILURE() << "accepted";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::report);
        EXPECT_EQ(fault.reason(), GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestSyntax,
    testing::Values(
        SyntaxCase{"Empty", "", "it is not a JSON document (it is empty)"},
        SyntaxCase{"WhiteSpace", " \n\t", "it is not a JSON document (it holds only white space)"},
        SyntaxCase{"EndsEarlyOnALaterLine", "[\n  {\"id\": \"a\",\n",
                   "it is not a JSON document (it ends early at line 3, column 1)"},
        SyntaxCase{"TextAfterTheDocument", "[]\n]",
                   "it is not a JSON document (at line 2, column 1)"},
        SyntaxCase{"NotUtf8OnASecondLine", "[\n\"\xc3\x28\"]",
                   "it is not a JSON document (it is not UTF-8 text at line 2, column 2)"},
        SyntaxCase{"ZeroByteOutsideAString", std::string("[1,\0]", 5),
                   "it is not a JSON document (it holds a zero byte at line 1, column 4)"},
        // The parser alone would stop at the zero byte and read an empty manifest.
        SyntaxCase{"ZeroByteAfterTheDocument", std::string("[]\0[{", 5),
                   "it is not a JSON document (it holds a zero byte at line 1, column 3)"},
        SyntaxCase{"NumberOutOfRange", "[1e999]",
                   "it is not a JSON document (at line 1, column 6)"}),
    CaseName());

TEST(Manifest, NullOptionalsReadAsAbsentAndEmptyAfterAsPresent) {
    // Three states must stay apart: a null or left-out member reads as absent, an empty after list
    // as present, and a pixelsMatch of false as a value and not as absent.
    const auto read = PhotoAudit::readManifest(
        R"([{"id":"a","originalHash":"h","copyHash":null,"before":[],"after":null},)"
        R"({"id":"b","originalHash":"h","before":[],"after":[],"pixelsMatch":false}])");
    EXPECT_EQ(
        describe(read),
        describe(rows({Row{.id = "a"}, Row{.id = "b", .after = Fields{}, .pixelsMatch = false}})));
}

// Each row is read on its own as the parser reaches it; a long manifest must still come back
// whole and in order, and a repeat in its very last object must still be found.
TEST(Manifest, LongManifestReadsInOrderAndARepeatAtItsEndIsFound) {
    constexpr std::size_t count = 20'000;
    std::vector<AuditRow> written;
    written.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // IDs count down from 20000 to 1, so a reader that sorted them or returned them in another
        // order would be noticed.
        written.push_back(Row{.id = std::to_string(count - i),
                              .before = {allFields[i % allFields.size()]},
                              .after = i % 2 ? std::optional<Fields>{} : Fields{Field::gps}});
    }
    const std::string bytes = PhotoAudit::writeManifest(written);
    EXPECT_EQ(describe(PhotoAudit::readManifest(bytes)), describe(written));

    std::string repeated = bytes;
    // The compact text ends in }], so two bytes before the end is just inside the last object.
    // That object already has the ID "1", which makes this its second "id" member.
    repeated.insert(repeated.size() - 2, R"(,"id":"again")");
    // The inner handler checks the reason and throws the fault again, so that EXPECT_THROW still
    // sees it. If nothing were thrown, the inner check would be skipped and EXPECT_THROW would
    // fail.
    EXPECT_THROW(
        {
            try {
                PhotoAudit::readManifest(repeated);
            } catch (const PhotoFault& fault) {
                EXPECT_EQ(fault.reason(), "it names one member twice in the same object");
                throw;
            }
        },
        PhotoFault);
}

TEST(Manifest, PrettyPrintedAndReorderedReadsAsCompact) {
    // The members stand in another order than the writer uses, with white space around the colons
    // and a line break after the last bracket.
    const std::string pretty = R"([
  {
    "pixelsMatch" : true,
    "after" : [ "GPS" ],
    "before" : [ "Prompt", "GPS" ],
    "sourceUnchanged" : false,
    "pixelHash" : "p",
    "copyHash" : "c",
    "originalHash" : "h",
    "id" : "a"
  },
  { "before" : [], "id" : "b", "originalHash" : "h2" }
]
)";
    const auto expected = rows({Row{.id = "a",
                                    .originalHash = "h",
                                    .copyHash = "c",
                                    .pixelHash = "p",
                                    .before = {Field::prompt, Field::gps},
                                    .after = Fields{Field::gps},
                                    .sourceUnchanged = false,
                                    .pixelsMatch = true},
                                Row{.id = "b", .originalHash = "h2"}});
    EXPECT_EQ(describe(PhotoAudit::readManifest(pretty)), describe(expected));
    // Writing what was read gives the fixed member order again, so nothing of the layout of the
    // source text is kept.
    EXPECT_EQ(PhotoAudit::writeManifest(PhotoAudit::readManifest(pretty)),
              PhotoAudit::writeManifest(expected));
}

// A file is read in blocks, the rows one at a time: the same rows, and the same reason with the
// same line and column, as the whole document in memory, wherever the fault falls against the
// blocks.
TEST(ManifestRows, ReadFromAFileAsTheWholeDocumentReads) {
    std::vector<AuditRow> many;
    for (int i = 0; i < 3000; ++i) {
        // Adding 100000 gives each ID six digits, so the rows have equal length and the text grows
        // evenly.
        many.push_back(
            Row{.id = std::to_string(100000 + i), .originalHash = hashA, .before = {Field::gps}});
    }
    // The parse and dump go through nlohmann::json, which sorts members by name and here indents
    // by one space. The text therefore has many lines, which makes the reported line numbers worth
    // comparing.
    std::string pretty = nlohmann::json::parse(PhotoAudit::writeManifest(many)).dump(1);
    // Works on a fresh copy each time and replaces exactly one byte, however long the new text is.
    // Putting "gps" over the G of GPS therefore leaves "gpsPS", which is no field name, and makes
    // the document two bytes longer.
    const auto cut = [&](std::size_t at, std::string_view put) {
        std::string bytes = pretty;
        bytes.replace(at, 1, put);
        return bytes;
    };
    // The text ends with a quote, a line break, a space, a brace, a line break and a bracket.
    // Before those six bytes stand the 64 characters of the last hash, so this position falls
    // inside that string.
    const std::size_t late = pretty.size() - 40; // well past the first blocks of 64 KB
    // Only the first document is good. The offset 70'000 lies beyond the first 65,536 bytes, so
    // that fault is met in the second block, and the runs of 70,000 characters make a single
    // number or string cross a block boundary.
    const std::vector<std::string> documents{
        pretty,
        cut(late, "\x01"),
        cut(late, std::string("\0", 1)),
        cut(late, "\xc3("),
        pretty.substr(0, late),
        cut(70'000, "}"),
        // A fault of shape early, a zero byte late: the zero byte is what is said.
        cut(pretty.find("GPS"), "gps").replace(late, 1, std::string("\0", 1)),
        // Numbers where rows belong, read up to the byte after them: ended by the file, and one
        // longer than a block.
        "[02",
        "[1, -",
        "[1" + std::string(70'000, '1') + "]",
        "[\"" + std::string(70'000, 'x') + "\xc3(\"]",
    };
    TempTree tree;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        // Stays empty when the document is accepted, so the text doubles as the sign of success in
        // the checks below.
        std::string whole;
        // Declared outside the try block because the checks after it need the count; it stays 0
        // when reading fails.
        std::size_t wholeRows = 0;
        try {
            wholeRows = PhotoAudit::readManifest(documents[i]).size();
        } catch (const PhotoFault& fault) {
            whole = fault.reason();
        }
        const auto file = tree.file("doc" + std::to_string(i) + ".json", documents[i]);
        // The local name hides the rows() helper for the rest of the loop body.
        PhotoAudit::ManifestRows rows(PhotoAudit::Files::openToRead(file));
        std::string streamed;
        std::size_t streamedRows = 0;
        try {
            // Rows are handed out before the rest of the file has been read, so a late fault can
            // arrive after many rows were already counted.
            while (rows.next()) {
                ++streamedRows;
            }
        } catch (const PhotoFault& fault) {
            streamed = fault.reason();
        }
        // Two accepted readings compare as two empty strings; otherwise the reasons must agree
        // down to line and column.
        EXPECT_EQ(streamed, whole) << "document " << i;
        // After a fault the counts may differ, since the in-memory reader returns no rows while
        // the streaming one may have passed some on, so they are compared for accepted documents
        // only.
        if (whole.empty()) {
            EXPECT_EQ(streamedRows, wholeRows) << "document " << i;
        }
        // Keeps the comparison from passing for nothing. For document 0 the right side must be
        // false, meaning it was accepted with 3000 rows; for the others it must be true, meaning
        // they were refused or gave another number of rows.
        EXPECT_NE(i == 0, !whole.empty() || wholeRows != many.size()) << "document " << i;
    }
}

} // namespace
