/*
 * Builds audit rows from a few named members and turns finished rows back into text that tests can
 * compare. A Row converts itself to an AuditRow, the list helper applies that conversion to a
 * whole list, and the describing functions read the result back through AuditRow's accessors.
 */
#pragma once

#include "records/AuditRow.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace reports_test {

using Fields = std::vector<Field>;

// A row with designated members and everything else absent: `Row{.id = "a"}`.
struct Row {
    std::string id{};
    // Not empty by default, so a row that names only its ID still carries an original hash.
    std::string originalHash = "h";
    std::optional<std::string> copyHash{};
    std::optional<std::string> pixelHash{};
    std::optional<int> pixelDepth{};
    Fields before{};
    std::optional<Fields> after{};
    std::optional<bool> sourceUnchanged{};
    std::optional<bool> pixelsMatch{};

    // Left implicit so that a Row can stand wherever an AuditRow is expected, as in a push_back to
    // a list of AuditRow.
    operator AuditRow() const {
        return AuditRow({.id = id,
                         .originalHash = originalHash,
                         .copyHash = copyHash,
                         .pixelHash = pixelHash,
                         .pixelDepth = pixelDepth,
                         .before = before,
                         .after = after,
                         .sourceUnchanged = sourceUnchanged,
                         .pixelsMatch = pixelsMatch});
    }
};

inline std::vector<AuditRow> rows(std::initializer_list<Row> list) {
    // Converts each element in turn and keeps the given order and repeats, so a test can build an
    // unsorted list on purpose.
    return {list.begin(), list.end()};
}

// Rows have no equality of their own (they are identified by id alone), so tests compare this
// full description instead; it tells absent from empty and false from absent.
inline std::string describe(const AuditRow& row) {
    // The quotes keep an empty string, '', apart from an absent one, -.
    const auto text = [](const std::optional<std::string>& v) {
        return v ? "'" + *v + "'" : "-";
    };
    const auto truth = [](const std::optional<bool>& v) {
        return v ? std::string(*v ? "true" : "false") : std::string("-");
    };
    const auto list = [](const Fields& fields) {
        std::string out = "[";
        // An empty list gives [] and two fields give [x;y;], so the order of the fields shows as
        // well.
        for (Field f : fields) {
            out += std::string(rawValue(f)) + ";";
        }
        return out + "]";
    };
    return "'" + row.id() + "' '" + row.originalHash() + "' " + text(row.copyHash()) + " " +
           text(row.pixelHash()) + " " +
           (row.pixelDepth() ? std::to_string(*row.pixelDepth()) : std::string("-")) + " " +
           list(row.before()) + " " + (row.after() ? list(*row.after()) : "-") + " " +
           truth(row.sourceUnchanged()) + " " + truth(row.pixelsMatch());
}

inline std::vector<std::string> describe(const std::vector<AuditRow>& list) {
    std::vector<std::string> out;
    for (const AuditRow& row : list) {
        out.push_back(describe(row));
    }
    return out;
}

} // namespace reports_test
