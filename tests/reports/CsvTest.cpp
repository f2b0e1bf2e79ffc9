/*
 * Compares the complete CSV text of a list of rows, byte for byte, with a fixed header plus the
 * lines each case expects. The cases cover unset values, empty lists, both boolean values, and the
 * order of rows and of fields within a cell.
 */
#include "PhotoAudit.h"
#include "Rows.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace reports_test;

// Nine columns, so each row line carries eight commas even when its last cells are empty. The
// header ends in CR LF like the rows.
const std::string header = "item,original_sha256,copy_sha256,pixel_sha256,before,after,removed,"
                           "original_unchanged,matching_pixels\r\n";

struct CsvCase {
    const char* name;
    std::vector<AuditRow> rows;
    std::string lines; // everything after the header
    friend void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }
};

class Csv : public testing::TestWithParam<CsvCase> {};

// With no rows the expected output is the header alone, not an empty string.
TEST_P(Csv, WritesHeaderAndOneCrLfLinePerRow) {
    EXPECT_EQ(PhotoAudit::csv(GetParam().rows), header + GetParam().lines);
}

// Unset values and empty lists both become empty cells, so the after column looks the same in
// AuditOnly and EverythingRemoved; there, removed and the two booleans show the difference. Fields
// in a cell are joined with |, which leaves the comma to separate columns. Rows b, a stay in that
// order, so nothing is sorted by id.
INSTANTIATE_TEST_SUITE_P(
    Cases, Csv,
    testing::Values(
        CsvCase{"EmptyList", {}, ""},
        // removed is empty too: nothing was removed while no copy exists.
        CsvCase{"AuditOnly",
                rows({Row{.id = "i1", .originalHash = "o1", .before = {Field::c2pa, Field::gps}}}),
                "i1,o1,,,C2PA|GPS,,,,\r\n"},
        CsvCase{"EverythingRemoved",
                rows({Row{.id = "i1",
                          .originalHash = "o1",
                          .copyHash = "c1",
                          .pixelHash = "p1",
                          .before = {Field::c2pa, Field::gps, Field::prompt},
                          .after = Fields{},
                          .sourceUnchanged = true,
                          .pixelsMatch = true}}),
                "i1,o1,c1,p1,C2PA|GPS|Prompt,,C2PA|GPS|Prompt,true,true\r\n"},
        CsvCase{"FalseAndKeptField",
                rows({Row{.id = "i1",
                          .originalHash = "o1",
                          .copyHash = "c1",
                          .pixelHash = "p1",
                          .before = {Field::gps, Field::prompt},
                          .after = Fields{Field::gps},
                          .sourceUnchanged = false,
                          .pixelsMatch = false}}),
                "i1,o1,c1,p1,GPS|Prompt,GPS,Prompt,false,false\r\n"},
        CsvCase{"ListsKeepTheirOrder",
                rows({Row{.id = "i1",
                          .originalHash = "o1",
                          .before = {Field::prompt, Field::gps},
                          .after = Fields{}}}),
                "i1,o1,,,Prompt|GPS,,Prompt|GPS,,\r\n"},
        CsvCase{"RowsInGivenOrder",
                rows({Row{.id = "b", .originalHash = "o2"}, Row{.id = "a", .originalHash = "o1"}}),
                "b,o2,,,,,,,\r\na,o1,,,,,,,\r\n"}),
    CaseName());

} // namespace
