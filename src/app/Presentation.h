#pragma once

// What the window derives from the workspace's state on every render: the texts of cells,
// tiles, detail lines, the problems list and the changes area, and which controls are on.

#include "Corvale.h"

#include <optional>
#include <string>
#include <vector>

// Kept beside the state, so the window only lays out widgets and every rule of what is shown
// can be tested without them.
namespace Presentation {

// How many rows list `field` in `before`; copy results play no part.
std::size_t tileCount(const std::vector<AuditRow>& rows, Field field);
// "N files"
std::string tileLabel(std::size_t count);

// The first row whose id equals `selection`; none when nothing is selected or no row matches.
const AuditRow* selectedRow(const std::vector<AuditRow>& rows,
                            const std::optional<std::string>& selection);

std::string itemCell(const AuditRow& row);  // first 12 characters of the id
std::string foundCell(const AuditRow& row); // raw values of `before` joined by " · "
std::string copyCell(const AuditRow& row);  // "Verified" or an em dash

// "Source SHA-256  <hash>" and, for a copied row, "Copy SHA-256  <hash>".
std::vector<std::string> detailLines(const AuditRow& row);

// Every detail line of the selected row: "File  <path>", "Copy  <name>" once copied, the
// evidence lines once read, then the digest lines.
std::vector<std::string> itemLines(const Corvale& workspace, const AuditRow& row);

// "N unreadable", and " · M skipped" after a copy run; empty when nothing went wrong.
std::string problemsLink(const Corvale& workspace);
// "unreadable  <path>: <reason>" or "skipped  <path>: <reason>", one per problem.
std::vector<std::string> problemLines(const std::vector<Problem>& problems);

// The text of the changes area: the lines, or the sentence for an empty comparison.
std::string changesText(const std::vector<std::string>& changes);

std::string heading(bool example);

struct Enabling {
    bool choose = false;
    bool sidePanel = false; // toggles, export and compare buttons
    bool saveCopies = false;
};
Enabling enabling(const Corvale& workspace);

} // namespace Presentation
