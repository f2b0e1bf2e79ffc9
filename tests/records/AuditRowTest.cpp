/*
 * Checks how an audit row derives its removed fields from its before and after lists. Each case is
 * built into a real AuditRow through rowWith, and the returned vector is compared element by
 * element, so order and repeats count as well as membership.
 */
#include "records/AuditRow.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<Field>;

AuditRow rowWith(Fields before, std::optional<Fields> after) {
    return AuditRow({.id = "id",
                     .originalHash = "hash",
                     .before = std::move(before),
                     .after = std::move(after)});
}

struct RemovedCase {
    const char* name;
    Fields before;
    // Without a value there is no copy yet and removed() is empty; an empty list is a copy with no
    // fields left, so everything in before counts as removed.
    std::optional<Fields> after;
    Fields removed;
    friend void PrintTo(const RemovedCase& c, std::ostream* os) { *os << c.name; }
};

class Removed : public testing::TestWithParam<RemovedCase> {};

TEST_P(Removed, FollowsBeforeMinusAfter) {
    const auto& c = GetParam();
    EXPECT_EQ(rowWith(c.before, c.after).removed(), c.removed);
}

const Fields all{Field::c2pa, Field::gps, Field::prompt};

INSTANTIATE_TEST_SUITE_P(
    Cases, Removed,
    testing::Values(
        RemovedCase{"NoCopyYet", all, std::nullopt, {}},
        RemovedCase{"EverythingRemoved", all, Fields{}, all},
        RemovedCase{"GpsKept", all, Fields{Field::gps}, {Field::c2pa, Field::prompt}},
        RemovedCase{"NothingBefore", {}, Fields{Field::gps}, {}},
        RemovedCase{
            "KeepsBeforeOrder", {Field::prompt, Field::gps}, Fields{}, {Field::prompt, Field::gps}},
        RemovedCase{
            "DuplicatesKept", {Field::gps, Field::gps}, Fields{}, {Field::gps, Field::gps}}),
    CaseName());

} // namespace
