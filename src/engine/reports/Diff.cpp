// Comparison of a prior audit with the current one, item by item.

#include "records/AuditRow.h"
#include "records/Bytes.h"
#include "records/PhotoFault.h"
#include "reports/Reports.h"
#include "text/Sentence.h"
#include "text/Unicode.h"

#include <map>

namespace PhotoAudit {
namespace {

// Text is compared in NFC, so an ID or digest that went through a tool which decomposes
// accented letters still matches. For NFC UTF-8, byte order is code point order, so the map's
// ordinary string order is the order the lines come out in. Bytes that are not UTF-8 have no
// normal form and are compared as they are; they can never equal a normalised text, which is
// always valid UTF-8, so the two kinds do not mix up.
std::string comparable(std::string_view text) {
    std::optional<std::string> normal = Text::nfc(text);
    return normal ? std::move(*normal) : std::string(text);
}

bool sameText(const std::string& a, const std::string& b) {
    return a == b || comparable(a) == comparable(b);
}

using Index = std::map<std::string, const AuditRow*>;

Index index(Rows rows) {
    Index byId;
    for (const AuditRow& row : rows) {
        if (!byId.emplace(comparable(row.id()), &row).second) {
            throw PhotoFault(PhotoFault::Kind::report, Fault::duplicateItem);
        }
    }
    return byId;
}

// pixelHash, sourceUnchanged and pixelsMatch are left out on purpose: they describe the check
// of a copy, not the item, and a re-run that verifies the same copy again is not a change.
// Lists compare position by position: a different order is a different result. An absent `after`
// (no copy) differs from an empty one (a copy with nothing left).
Difference compared(const AuditRow& prior, const AuditRow& current) {
    Difference difference{Difference::Kind::changed, current.id()};
    difference.bytes = !sameText(prior.originalHash(), current.originalHash());
    difference.fields = prior.before() != current.before();
    difference.copy = prior.after() != current.after() ||
                      prior.copyHash().has_value() != current.copyHash().has_value() ||
                      (prior.copyHash() && !sameText(*prior.copyHash(), *current.copyHash()));
    return difference;
}

// How each line opens; the item ID follows.
constexpr std::string_view addedLine = "Added \u00b7 ";
constexpr std::string_view missingLine = "Missing \u00b7 ";
constexpr std::string_view changedLine = "Changed \u00b7 ";

} // namespace

std::vector<Difference> differences(Rows prior, Rows current) {
    // The prior list first: a repeat there is reported even when the current list has one too.
    const Index before = index(prior);
    const Index now = index(current);

    // Both indexes are sorted by the same key, so one merged walk visits the union of IDs in
    // ascending order. Each record carries the ID as that row spells it, not its normal form.
    std::vector<Difference> found;
    auto p = before.begin();
    auto c = now.begin();
    while (p != before.end() || c != now.end()) {
        if (p == before.end() || (c != now.end() && c->first < p->first)) {
            found.push_back({Difference::Kind::added, c->second->id()});
            ++c;
        } else if (c == now.end() || p->first < c->first) {
            found.push_back({Difference::Kind::missing, p->second->id()});
            ++p;
        } else {
            Difference difference = compared(*p->second, *c->second);
            if (difference.bytes || difference.fields || difference.copy) {
                found.push_back(std::move(difference));
            }
            ++p;
            ++c;
        }
    }
    return found;
}

std::string differenceLine(const Difference& difference) {
    const std::string_view opening = difference.kind == Difference::Kind::added     ? addedLine
                                     : difference.kind == Difference::Kind::missing ? missingLine
                                                                                    : changedLine;
    return std::string(opening) + difference.id;
}

std::vector<std::string> diff(Rows prior, Rows current) {
    std::vector<std::string> lines;
    for (const Difference& difference : differences(prior, current)) {
        lines.push_back(differenceLine(difference));
    }
    return lines;
}

} // namespace PhotoAudit
