/*
 * Pins how two lists of audit rows are compared, first as finished text lines from
 * PhotoAudit::diff and then as records from PhotoAudit::differences. Tables of named cases feed
 * the parameterised tests, and one plain test covers the spelling carried by added and missing
 * records. Many cases start from the shared row called copied and pass it through with(), so prior
 * and current differ only in the members the case is about. The last table checks that an ID
 * repeated inside either list ends in a PhotoFault rather than in lines.
 */
#include "PhotoAudit.h"
#include "Rows.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace reports_test;
using Lines = std::vector<std::string>;

// GoogleTest finds the friend PrintTo by argument-dependent lookup, so a failing case is shown by
// its name and not by a dump of its rows.
struct DiffCase {
    const char* name;
    std::vector<AuditRow> prior;
    std::vector<AuditRow> current;
    Lines lines;
    friend void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }
};

class Diff : public testing::TestWithParam<DiffCase> {};

TEST_P(Diff, ListsItemsInAscendingIdOrder) {
    // Comparing whole vectors means that an extra line, a lost line or two lines in swapped order
    // fails the case.
    EXPECT_EQ(PhotoAudit::diff(GetParam().prior, GetParam().current), GetParam().lines);
}

// The order c, a, b gives the expected a, b, c neither when kept nor when reversed, so only a real
// sort by ID passes.
const std::vector<AuditRow> threeUnsorted = rows({Row{.id = "c"}, Row{.id = "a"}, Row{.id = "b"}});

// The optionals that cases clear or alter hold a value here, so a reset in a case is a true step
// from present to absent.
const Row copied{.id = "a",
                 .originalHash = "o",
                 .copyHash = "c",
                 .pixelHash = "p",
                 .before = {Field::gps, Field::prompt},
                 .after = Fields{Field::gps},
                 .sourceUnchanged = true,
                 .pixelsMatch = true};

// Takes the row by value, so the shared constant passed in stays as it is for the other cases. The
// plain function pointer accepts lambdas without captures only.
Row with(Row row, void (*change)(Row&)) {
    change(row);
    return row;
}

// One code point for the accented letter: five bytes in UTF-8.
const std::string cafeComposed = "caf\u00e9";
// Plain e followed by a combining accent: six bytes in UTF-8, yet canonically equivalent to the
// string above.
const std::string cafeDecomposed = "cafe\u0301";

// In KindsInterleavedById, a is only in current (Added), b is equal in both and gives no line, c
// is only in prior (Missing) and d has hash 1 against 2 (Changed), so kinds mix in ID order.
// CodePointOrder puts U+FF41 before U+1F600; comparing UTF-16 units would reverse them, because
// the latter starts with the surrogate D83D. In the invalid UTF-8 case "x\xc3" is a prefix of the
// longer ID, so its Missing line comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, Diff,
    testing::Values(
        DiffCase{"BothEmpty", {}, {}, {}},
        DiffCase{"EqualLists", rows({copied, Row{.id = "b"}}), rows({Row{.id = "b"}, copied}), {}},
        DiffCase{
            "AllAdded", {}, threeUnsorted, {"Added \u00b7 a", "Added \u00b7 b", "Added \u00b7 c"}},
        DiffCase{"AllMissing",
                 threeUnsorted,
                 {},
                 {"Missing \u00b7 a", "Missing \u00b7 b", "Missing \u00b7 c"}},
        DiffCase{"KindsInterleavedById",
                 rows({Row{.id = "d", .originalHash = "1"}, Row{.id = "c"}, Row{.id = "b"}}),
                 rows({Row{.id = "b"}, Row{.id = "d", .originalHash = "2"}, Row{.id = "a"}}),
                 {"Added \u00b7 a", "Missing \u00b7 c", "Changed \u00b7 d"}},
        // Code point order: digits, then upper case, then lower case, then non-ASCII.
        DiffCase{"CodePointOrder",
                 {},
                 rows({Row{.id = "\u00e9"}, Row{.id = "a"}, Row{.id = "B"}, Row{.id = "9"},
                       Row{.id = "\U0001F600"}, Row{.id = "\uFF41"}}),
                 {"Added \u00b7 9", "Added \u00b7 B", "Added \u00b7 a", "Added \u00b7 \u00e9",
                  "Added \u00b7 \uFF41", "Added \u00b7 \U0001F600"}},
        DiffCase{"IgnoresCopyCheckFields",
                 rows({copied}),
                 rows({with(copied,
                            [](Row& r) {
                                // The three changes are made together and the case expects no
                                // line, so none of these members may count as a change.
                                r.pixelHash = std::nullopt;
                                r.sourceUnchanged = false;
                                r.pixelsMatch = std::nullopt;
                            })}),
                 {}},
        DiffCase{"OriginalHash",
                 rows({copied}),
                 rows({with(copied, [](Row& r) { r.originalHash = "O"; })}),
                 {"Changed \u00b7 a"}},
        DiffCase{"BeforeOrder",
                 rows({copied}),
                 rows({with(copied,
                            [](Row& r) {
                                // The same two fields in the other order must count as a change,
                                // so the lists are compared as sequences and not as sets.
                                r.before = {Field::prompt, Field::gps};
                            })}),
                 {"Changed \u00b7 a"}},
        DiffCase{"AfterAbsentVersusEmpty",
                 rows({Row{.id = "a"}}),
                 rows({Row{.id = "a", .after = Fields{}}}),
                 {"Changed \u00b7 a"}},
        DiffCase{"AfterContent",
                 rows({copied}),
                 rows({with(copied, [](Row& r) { r.after = Fields{Field::prompt}; })}),
                 {"Changed \u00b7 a"}},
        DiffCase{"CopyHashAbsentVersusPresent",
                 rows({with(copied, [](Row& r) { r.copyHash = std::nullopt; })}),
                 rows({copied}),
                 {"Changed \u00b7 a"}},
        DiffCase{"CopyHashText",
                 rows({copied}),
                 rows({with(copied, [](Row& r) { r.copyHash = "d"; })}),
                 {"Changed \u00b7 a"}},
        // Canonically equivalent spellings are one item; the line keeps the current spelling.
        DiffCase{"NormalisedIdsMatch",
                 rows({Row{.id = cafeDecomposed}}),
                 rows({Row{.id = cafeComposed}}),
                 {}},
        DiffCase{"ChangedLineKeepsCurrentSpelling",
                 rows({Row{.id = cafeDecomposed, .originalHash = "1"}}),
                 rows({Row{.id = cafeComposed, .originalHash = "2"}}),
                 {"Changed \u00b7 " + cafeComposed}},
        DiffCase{"NormalisedHashesMatch",
                 rows({Row{.id = "a", .originalHash = cafeComposed, .copyHash = cafeDecomposed}}),
                 rows({Row{.id = "a", .originalHash = cafeDecomposed, .copyHash = cafeComposed}}),
                 {}},
        // Bytes that are not UTF-8 are compared as they are instead of failing.
        DiffCase{"InvalidUtf8IdsComparedAsBytes",
                 rows({Row{.id = "\xff"}, Row{.id = "x\xc3"}}),
                 rows({Row{.id = "\xff"}, Row{.id = "x\xc3\x28"}}),
                 {"Missing \u00b7 x\xc3", "Added \u00b7 x\xc3\x28"}}),
    CaseName());

// What a changed record says differs, which the window counts "same photo, new copy" by: every
// difference is named, not only the first one the line needs.
struct WhatCase {
    const char* name;
    // Applied to a copy of the shared row to make the current side; the prior side is the
    // unaltered row.
    void (*change)(Row&);
    // Expected to be set when originalHash differs.
    bool bytes;
    // Expected to be set when the before list differs; a change in after does not belong here.
    bool fields;
    // Expected to be set when copyHash or after differs, one of them being enough.
    bool copy;
    friend void PrintTo(const WhatCase& c, std::ostream* os) { *os << c.name; }
};

class DiffWhat : public testing::TestWithParam<WhatCase> {};

TEST_P(DiffWhat, NamesEveryDifferenceOfAChangedItem) {
    const auto found =
        PhotoAudit::differences(rows({copied}), rows({with(copied, GetParam().change)}));
    // Must be an ASSERT: it leaves the test when the count is wrong, and front() on an empty
    // vector is undefined.
    ASSERT_EQ(found.size(), 1u);
    const PhotoAudit::Difference& d = found.front();
    EXPECT_EQ(d.kind, PhotoAudit::Difference::Kind::changed);
    EXPECT_EQ(d.id, "a");
    EXPECT_EQ(d.bytes, GetParam().bytes);
    EXPECT_EQ(d.fields, GetParam().fields);
    EXPECT_EQ(d.copy, GetParam().copy);
    // A changed copy alone is not enough. FieldsAndCopy sets both fields and copy, so the expected
    // result is false there, while NoCopyNow and OtherCopy expect true.
    EXPECT_EQ(d.newCopyOnly(), !GetParam().bytes && !GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiffWhat,
    testing::Values(WhatCase{"NoCopyNow",
                             [](Row& r) {
                                 // Losing the copy clears its hash and its field list together,
                                 // and both count as the one copy difference.
                                 r.copyHash = std::nullopt;
                                 r.after = std::nullopt;
                             },
                             false, false, true},
                    WhatCase{"OtherCopy", [](Row& r) { r.copyHash = "d"; }, false, false, true},
                    WhatCase{"OtherBytes", [](Row& r) { r.originalHash = "O"; }, true, false,
                             false},
                    WhatCase{"FieldsAndCopy",
                             [](Row& r) {
                                 r.before = {Field::gps};
                                 // The list goes from GPS to present but empty while copyHash
                                 // stays the same, so after alone has to set the copy flag.
                                 r.after = Fields{};
                             },
                             false, true, true},
                    WhatCase{"Everything",
                             [](Row& r) {
                                 r.originalHash = "O";
                                 r.before = {};
                                 r.copyHash = std::nullopt;
                             },
                             true, true, true}),
    CaseName());

// Added and missing items carry the ID as their own row spells it, and nothing else.
TEST(DiffRecords, AddedAndMissingCarryTheirOwnSpelling) {
    const auto found =
        PhotoAudit::differences(rows({Row{.id = "gone one"}}), rows({Row{.id = cafeDecomposed}}));
    // The added record comes first because "caf" sorts before "gone one", not because of its kind.
    const std::vector<PhotoAudit::Difference> expected{
        {PhotoAudit::Difference::Kind::added, cafeDecomposed},
        {PhotoAudit::Difference::Kind::missing, "gone one"}};
    EXPECT_EQ(found, expected);
}

struct DuplicateCase {
    const char* name;
    std::vector<AuditRow> prior;
    std::vector<AuditRow> current;
    friend void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.name; }
};

class DiffDuplicate : public testing::TestWithParam<DuplicateCase> {};

TEST_P(DiffDuplicate, FailsWithoutLines) {
    try {
        const Lines lines = PhotoAudit::diff(GetParam().prior, GetParam().current);
        // Reached only if diff returns normally; the number of lines then helps to see what it
        // made of the repeated ID.
        ADD_FAILURE() << lines.size() << " lines";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), "Duplicate item in manifest.");
    }
}

// A repeat counts even when the other list is empty, when the two rows are not neighbours (b, a,
// b), when their hashes differ, and when the two spellings are only canonically equivalent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffDuplicate,
    testing::Values(
        DuplicateCase{"InPriorWithEmptyCurrent", rows({Row{.id = "a"}, Row{.id = "a"}}), {}},
        DuplicateCase{"InCurrent", rows({Row{.id = "a"}}),
                      rows({Row{.id = "b"}, Row{.id = "a"}, Row{.id = "b"}})},
        DuplicateCase{
            "SameIdDifferentRows",
            rows({Row{.id = "a", .originalHash = "1"}, Row{.id = "a", .originalHash = "2"}}),
            rows({Row{.id = "a"}})},
        DuplicateCase{"CanonicallyEquivalentIds",
                      {},
                      rows({Row{.id = cafeComposed}, Row{.id = cafeDecomposed}})}),
    CaseName());

} // namespace
