// Comparison of a prior audit with the current one, item by item.

#include "records/AuditRow.h"
#include "records/Bytes.h"
#include "records/PhotoFault.h"
#include "reports/DiffLine.h"
#include "reports/Reports.h"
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
    std::optional<std::string> normal = unicode::nfc(text);
    return normal ? std::move(*normal) : std::string(text);
}

bool sameText(const std::string& a, const std::string& b) {
    return a == b || comparable(a) == comparable(b);
}

using Index = std::map<std::string, const AuditRow*>;

Index index(const std::vector<AuditRow>& rows) {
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
bool changed(const AuditRow& prior, const AuditRow& current) {
    if (!sameText(prior.originalHash(), current.originalHash())) {
        return true;
    }
    // Lists compare position by position: a different order is a different result.
    if (prior.before() != current.before()) {
        return true;
    }
    // An absent `after` (no copy) differs from an empty one (a copy with nothing left).
    if (prior.after() != current.after()) {
        return true;
    }
    if (prior.copyHash().has_value() != current.copyHash().has_value()) {
        return true;
    }
    return prior.copyHash() && !sameText(*prior.copyHash(), *current.copyHash());
}

} // namespace

std::vector<std::string> diff(const std::vector<AuditRow>& prior,
                              const std::vector<AuditRow>& current) {
    // The prior list first: a repeat there is reported even when the current list has one too.
    const Index before = index(prior);
    const Index now = index(current);

    // Both indexes are sorted by the same key, so one merged walk visits the union of IDs in
    // ascending order. Each line carries the ID as that row spells it, not its normal form.
    std::vector<std::string> lines;
    auto p = before.begin();
    auto c = now.begin();
    while (p != before.end() || c != now.end()) {
        if (p == before.end() || (c != now.end() && c->first < p->first)) {
            lines.push_back(std::string(DiffLine::added) + c->second->id());
            ++c;
        } else if (c == now.end() || p->first < c->first) {
            lines.push_back(std::string(DiffLine::missing) + p->second->id());
            ++p;
        } else {
            if (changed(*p->second, *c->second)) {
                lines.push_back(std::string(DiffLine::changed) + c->second->id());
            }
            ++p;
            ++c;
        }
    }
    return lines;
}

} // namespace PhotoAudit
