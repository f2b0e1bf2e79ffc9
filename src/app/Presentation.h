#pragma once

// What the window derives from the workspace's state on every render: the texts of cells,
// tiles, detail lines, the problems list and the changes area, and which controls are on.

#include "Corvale.h"
#include "text/Sentence.h"

#include <optional>
#include <string>
#include <vector>

// Kept beside the state, so the window only lays out widgets and every rule of what is shown
// can be tested without them.
namespace Presentation {

// How many rows list `field` in `before`; copy results play no part.
std::size_t tileCount(PhotoAudit::Rows rows, Field field);
// "N files"
std::string tileLabel(std::size_t count);

// Failures in words: the engine's one wording of them (text/Sentence.h), which the command line
// uses too, so that a person reads the same sentence in the window and in a terminal.
using PhotoAudit::auditFailure;
using PhotoAudit::failure;
using PhotoAudit::failureReason;
using PhotoAudit::imageReason;
using PhotoAudit::manifestFailure;
using PhotoAudit::saveFailure;

// The status line after a run, in the user's language; in English the command line's own words
// (PhotoAudit::auditStatus, PhotoAudit::copySummary), "1 images audited" included.
std::string auditStatus(const PhotoAudit::AuditResult& result);
std::string copySummary(const PhotoAudit::CopyResult& result);
// "Interrupted · 12 of 105 verified copies · 1 skipped · Verified photos 3F2A9C01": how far a
// stopped copy run came. Only the images it reached and could not copy count as skipped.
std::string interruptedSummary(const PhotoAudit::CopyResult& result);
// "Copying 12 of 105…": the image under way, counted from 1.
std::string copyingStatus(std::size_t done, std::size_t total);
// "5 differences compared by local item ID."
std::string comparedStatus(std::size_t lines);

// The first row whose id equals `selection`; none when nothing is selected or no row matches.
const AuditRow* selectedRow(PhotoAudit::Rows rows, const std::optional<std::string>& selection);

std::string itemCell(const AuditRow& row);  // first 12 characters of the id
std::string foundCell(const AuditRow& row); // raw values of `before` joined by " · "
std::string copyCell(const AuditRow& row);  // "Verified" or an em dash

// "Source SHA-256  <hash>" and, for a copied row, "Copy SHA-256  <hash>".
std::vector<std::string> detailLines(const AuditRow& row);

// Every detail line of the selected row: "File  <path>", "Format  <name>, …" for a file audited
// for its metadata only, "Copy  <name>" once copied or why it was skipped, the evidence lines, what
// changed since the prior manifest on screen, then the digest lines. While the file is read again,
// the lines known so far and "Reading…", so that an incomplete block never passes for a complete
// one.
std::vector<std::string> itemLines(const Corvale& workspace, const PhotoAudit::Item& item);

// "geo:48.858400,2.294500": a position as the URI that desktops hand to a map application, in
// '.' decimals whatever the locale.
std::string geoUri(const PhotoAudit::Coordinates& place);
// The GPS findings of the selected row that state a position, once its file has been read again:
// each finding's place ("GPS · EXIF GPS group") with its geo: URI.
std::vector<std::pair<std::string, std::string>> mapLinks(const Corvale& workspace,
                                                          const AuditRow& row);

// "Since the prior manifest: GPS removed", or none when no comparison is on screen.
std::optional<std::string> sinceLine(const Corvale& workspace, const AuditRow& row);

// The indexes into `rows` of the lines the table shows: every row, or those whose `before`
// holds the filter's field, in list order.
std::vector<std::size_t> shownRows(PhotoAudit::Rows rows, const std::optional<Field>& filter);
// "Showing 3 of 3007 · only GPS"; empty without a filter.
std::string filterLine(const Corvale& workspace, std::size_t shown);

// "Photos — Corvale" for the audited folder, "Corvale" before any audit.
std::string windowTitle(const Corvale& workspace);

// What a screen reader says for a cell, where the cell's text is a symbol or nothing.
std::string spokenFound(const AuditRow& row);
std::string spokenCopy(const PhotoAudit::Item& item);

// Beside "Manifest saved.": which file was written, and as what.
std::string savedNote(const std::filesystem::path& target, bool json);

// Beside the comparison's count: how many of the changed items are photos whose fields or bytes
// changed, and how many are the same photo with a new copy (a manifest written after a copy run,
// compared with a fresh audit); then whether the manifest matched no item at all.
std::string comparisonSummary(const Corvale& workspace);

// What a change line's item is: a photo that changed, or the same photo with a new copy.
enum class ChangeKind { photo, copy };
ChangeKind changeKind(const AuditRow& prior, const AuditRow& now);

// The Copy cell as the table shows it: the fixed cell, but empty for a row that a stopped copy
// run never reached, which was not skipped either.
std::string shownCopyCell(const PhotoAudit::Item& item);

// The note beside the comparison's lines: that it matched nothing, or that a later one failed.
std::string comparisonNote(const Corvale& workspace);
// What selecting a comparison line says about its item when the table cannot show it.
std::string changeNote(const PhotoAudit::Difference& difference);

// "Reading…": the detail lines while the selected photo is read again.
inline constexpr const char* reading = QT_TRANSLATE_NOOP("Presentation", "Reading\u2026");

// "N unreadable", " · K not audited" when there are any, and " · M skipped" after a copy run;
// empty when nothing went wrong.
std::string problemsLink(const Corvale& workspace);
// "unreadable  <path>: <reason>", "not audited  <path>: <reason>" or
// "skipped  <path>: <reason>", one per problem.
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
