/*
 * Turns audit results and the state of the workspace into the text a front end shows, always as
 * UTF-8 strings. An English source string is looked up through Words, filled with its numbers and
 * names as a QString, and converted to UTF-8 at the end. Status lines, summaries and links are
 * built by joining parts with one separator, and parts that do not apply are usually left out. The
 * functions keep no state and change nothing they are given, so they can be called in any order.
 * Those that take a workspace read its detail, prior rows, changes and problems, and use the full
 * item ID to tell which photo these belong to.
 */
#include "Presentation.h"

#include "Words.h"
#include "intake/FindingText.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>

namespace Presentation {

namespace {

using Words::count;
using Words::text;
using Words::translate;
using Words::utf8;

// Only marked for translation here; said() looks it up when it is needed. comparisonSummary and
// comparisonNote share it, so both give the same sentence.
constexpr const char* matchedNothing =
    QT_TRANSLATE_NOOP("Presentation", "No item matched: the manifest looks like one of another "
                                      "folder, or made with another key.");

// One of the window's words, as UTF-8.
std::string said(const char* source) {
    // The context must be the one used in the marking macros, or the lookup finds nothing and the
    // English text comes back. Because `source` is a variable here, the extraction tool cannot see
    // the words: callers must mark their literals with QT_TRANSLATE_NOOP.
    return utf8(translate("Presentation", source));
}

// Here `n` both replaces %n and picks the plural form, which some languages have more than two of.
// Callers mark their literal with QT_TRANSLATE_N_NOOP, so that translators are offered those
// forms.
std::string counted(const char* source, std::size_t n) {
    return utf8(translate("Presentation", source, nullptr, count(n)));
}

// " · ", the separator between the parts of a line, in every language.
constexpr const char* separator = " \u00b7 ";

} // namespace

// Counts rows, not findings: a row adds one however often its list names the field. The test is
// the same as in shownRows, so a tile's number equals the number of rows left when filtering by
// its field.
std::size_t tileCount(PhotoAudit::Rows rows, Field field) {
    std::size_t count = 0;
    for (const auto& row : rows) {
        const auto& before = row.before();
        if (std::find(before.begin(), before.end(), field) != before.end()) {
            ++count;
        }
    }
    return count;
}

std::string tileLabel(std::size_t count) {
    return counted(QT_TRANSLATE_N_NOOP("Presentation", "%n files"), count);
}

namespace {

// " · 3 kept as JPEG" or " · 3 kept their format" for a run asked to keep formats.
std::string keptNote(const PhotoAudit::CopyResult& result) {
    // The note brings its own leading separator, or is empty for a PNG run, so callers append it
    // without a test. A run asked to keep formats gets the note even when it kept none, as " · 0
    // kept as JPEG".
    switch (result.format) {
    case PhotoAudit::CopyFormat::keepJpeg:
        return separator +
               counted(QT_TRANSLATE_N_NOOP("Presentation", "%n kept as JPEG"), result.kept);
    case PhotoAudit::CopyFormat::keepFormat:
        return separator +
               counted(QT_TRANSLATE_N_NOOP("Presentation", "%n kept their format"), result.kept);
    case PhotoAudit::CopyFormat::png:
        break;
    }
    return {};
}

// The command line's sentence, word for word, so that the window's copy of it can be translated.
constexpr const char* onlyNotRebuilt = QT_TRANSLATE_NOOP(
    "Presentation",
    "these formats are audited only; Corvale cannot rebuild their pictures as copies");
// Compares the two texts at compile time. Rewording the sentence on one side alone stops the
// build, so the window and the command line cannot drift apart.
static_assert(std::string_view(onlyNotRebuilt) == PhotoAudit::RunText::onlyNotRebuilt);

} // namespace

// Audited and unreadable are stated even at zero; the other parts appear only when they have
// something to say. With 12 items, none unreadable and 2 not audited, the line is "12 images
// audited · 0 unreadable · 2 not audited".
std::string auditStatus(const PhotoAudit::AuditResult& result) {
    std::string status =
        counted(QT_TRANSLATE_N_NOOP("Presentation", "%n images audited"), result.items.size()) +
        separator +
        counted(QT_TRANSLATE_N_NOOP("Presentation", "%n unreadable"), result.unreadable);
    if (!result.notAudited.empty()) {
        status += separator + counted(QT_TRANSLATE_N_NOOP("Presentation", "%n not audited"),
                                      result.notAudited.size());
    }
    if (!result.notReadWhole.empty()) {
        status += separator + counted(QT_TRANSLATE_N_NOOP("Presentation", "%n read in part"),
                                      result.notReadWhole.size());
    }
    // This tests whether the number is present, not whether it is above zero: a value of 0 still
    // prints its part, and an unset one prints nothing.
    if (result.unchanged) {
        status += separator +
                  counted(QT_TRANSLATE_N_NOOP("Presentation", "%n unchanged since the last audit"),
                          *result.unchanged);
    }
    return status;
}

std::string copySummary(const PhotoAudit::CopyResult& result) {
    // Every item that was not skipped counts as a verified copy: 10 items with 3 skipped give 7.
    // The subtraction is unsigned, so `skipped` must not exceed the number of items.
    std::string summary =
        counted(QT_TRANSLATE_N_NOOP("Presentation", "%n verified copies"),
                result.items.size() - result.skipped) +
        separator + counted(QT_TRANSLATE_N_NOOP("Presentation", "%n skipped"), result.skipped) +
        separator + result.folder.filename().string() + keptNote(result);
    // A run that copied nothing must not read as a failure of the files when the only reason is
    // their format.
    if (result.notRebuilt > 0 && result.notRebuilt == result.skipped &&
        result.skipped == result.items.size()) {
        // All three counts must agree: 4 items, 4 skipped and 4 not rebuilt add the sentence. If
        // only 3 of the 4 were not rebuilt, another reason played a part and it is left out.
        summary += separator + said(onlyNotRebuilt);
    }
    return summary;
}

std::string interruptedSummary(const PhotoAudit::CopyResult& result) {
    // The subtraction takes result.skipped to cover every item without a copy, those the run never
    // reached included. That is why the number shown as skipped is counted afresh from the states
    // below. With 10 items, result.skipped at 6 and 2 items in the skipped state, the line says 4
    // of 10 copies and 2 skipped.
    const std::size_t copied = result.items.size() - result.skipped;
    // Only the images it reached and could not copy count as skipped.
    const auto skipped = static_cast<std::size_t>(
        std::count_if(result.items.begin(), result.items.end(), [](const auto& item) {
            return item.copy.state == PhotoAudit::CopyOutcome::State::skipped;
        }));
    // The plural form follows the total, which replaces %n during the lookup; the number copied
    // then fills %1.
    return utf8(translate("Presentation", "Interrupted \u00b7 %1 of %n verified copies", nullptr,
                          count(result.items.size()))
                    .arg(QString::number(copied))) +
           separator + counted(QT_TRANSLATE_N_NOOP("Presentation", "%n skipped"), skipped) +
           separator + result.folder.filename().string() + keptNote(result);
}

std::string copyingStatus(std::size_t done, std::size_t total) {
    // `done` counts finished photos, so the one in progress is the next: 0 done of 5 reads
    // "Copying 1 of 5". The minimum keeps the last call, with 5 done, from reading "6 of 5".
    return utf8(translate("Presentation", "Copying %1 of %2\u2026")
                    .arg(QString::number(std::min(done + 1, total)), QString::number(total)));
}

std::string comparedStatus(std::size_t lines) {
    return counted(QT_TRANSLATE_N_NOOP("Presentation", "%n differences compared by local item ID."),
                   lines);
}

// Null means either that nothing is selected or that the selected ID is not among these rows, so
// callers must test for it. Looking up by ID rather than by position keeps a selection on its
// photo when the order of the rows changes. The result points at the row itself and must not be
// kept once the rows change.
const AuditRow* selectedRow(PhotoAudit::Rows rows, const std::optional<std::string>& selection) {
    if (!selection) {
        return nullptr;
    }
    for (const auto& row : rows) {
        if (row.id() == *selection) {
            return &row;
        }
    }
    return nullptr;
}

// Item IDs are ASCII hexadecimal, so 12 bytes are 12 characters.
std::string itemCell(const AuditRow& row) {
    // Shortened for display only. Lookups in this code compare the full ID, since two IDs may
    // share their first 12 characters.
    return row.id().substr(0, 12);
}

std::string foundCell(const AuditRow& row) {
    return joinedRawValues(row.before(), " \u00b7 ");
}

std::string copyCell(const AuditRow& row) {
    // An absent comparison and a failed one both give the dash; only a confirmed pixel match may
    // say "Verified".
    return row.pixelsMatch().value_or(false) ? said(QT_TRANSLATE_NOOP("Presentation", "Verified"))
                                             : "\u2014";
}

std::vector<std::string> detailLines(const AuditRow& row) {
    std::vector<std::string> lines{
        utf8(translate("Presentation", "Source SHA-256  %1").arg(text(row.originalHash())))};
    if (row.copyHash()) {
        lines.push_back(
            utf8(translate("Presentation", "Copy SHA-256  %1").arg(text(*row.copyHash()))));
    }
    return lines;
}

// The order is fixed: file, format, copy, then the evidence and notes, then the change since the
// prior manifest, and the hashes last. Parts without data are left out, and the list ends early
// while the evidence is still being read.
std::vector<std::string> itemLines(const Corvale& workspace, const PhotoAudit::Item& item) {
    const AuditRow& row = item.row;
    std::vector<std::string> lines;
    if (!item.path.empty()) {
        lines.push_back(utf8(translate("Presentation", "File  %1").arg(text(item.path))));
    }
    if (item.auditOnly()) {
        lines.push_back(
            utf8(translate("Presentation", "Format  %1, audited for its metadata; no copy is made")
                     .arg(text(std::string(PhotoAudit::formatName(item.type))))));
    }
    // A copy's name is shown only when the row has a copy hash and the workspace has copies.
    // Otherwise the reason for a skip is given, if there was one.
    if (row.copyHash() && workspace.copies()) {
        // A copy that kept its source's format has that format's extension; the others are PNG.
        const bool kept = item.copy.state == PhotoAudit::CopyOutcome::State::verified &&
                          !item.copy.detail.empty();
        // What copy.detail holds depends on the state: for a verified copy it is the kept
        // extension, or empty for a PNG, and for a skipped one it is the reason. The state must
        // therefore be checked before the text is used as an extension.
        lines.push_back(utf8(
            translate("Presentation", "Copy  %1")
                .arg(text(PhotoAudit::copyFileName(row.id(), kept ? item.copy.detail : "png")))));
    } else if (item.copy.state == PhotoAudit::CopyOutcome::State::skipped) {
        lines.push_back(
            utf8(translate("Presentation", "Copy  skipped: %1").arg(text(item.copy.detail))));
    }
    const auto& detail = workspace.detail();
    // The detail may still belong to another photo, so the IDs are compared first; without this,
    // one photo's evidence could appear under another.
    if (detail && detail->id == row.id()) {
        // Returning here also holds back the comparison and hash lines below until the detail is
        // ready.
        if (!detail->ready) {
            lines.push_back(said(reading));
            return lines;
        }
        for (const auto& finding : detail->evidence) {
            lines.push_back(PhotoAudit::findingText(finding));
        }
        for (const auto& note : detail->notes) {
            lines.push_back(note);
        }
    }
    if (auto since = sinceLine(workspace, row)) {
        lines.push_back(std::move(*since));
    }
    for (auto& line : detailLines(row)) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// Latitude comes first, as the geo scheme requires. For example, 48.8584 and 2.2945 give
// "geo:48.858400,2.294500".
std::string geoUri(const PhotoAudit::Coordinates& place) {
    // to_chars, not printf: a locale that writes decimal commas must not make "geo:48,8,2,2".
    const auto number = [](double value) {
        // Ample for degrees: the longest, such as -179.123456, takes 11 characters. Values of a
        // much greater magnitude would not fit, so the arguments must be real coordinates.
        char digits[32];
        // Fixed notation avoids exponents for values near zero. Six decimals resolve about 11
        // centimetres of latitude. to_chars writes no terminating null, so the string is built
        // from the end pointer.
        const auto written =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
        return std::string(digits, written.ptr);
    };
    return "geo:" + number(place.latitude) + "," + number(place.longitude);
}

// Each pair is a label and its geo URI. The list stays empty until this row's own detail is ready,
// because the coordinates come from the evidence and not from the row.
std::vector<std::pair<std::string, std::string>> mapLinks(const Corvale& workspace,
                                                          const AuditRow& row) {
    std::vector<std::pair<std::string, std::string>> links;
    const auto& detail = workspace.detail();
    if (!detail || detail->id != row.id() || !detail->ready) {
        return links;
    }
    for (const auto& finding : detail->evidence) {
        // A GPS finding may come without coordinates and then gets no link; the test also guards
        // the dereference below. A photo with several located findings gets one link for each,
        // told apart by `where`.
        if (finding.field == Field::gps && finding.place) {
            links.emplace_back(std::string(rawValue(finding.field)) + separator + finding.where,
                               geoUri(*finding.place));
        }
    }
    return links;
}

// No value means that there is no comparison to speak of, and itemLines then leaves the line out.
// Otherwise the row is paired with its prior one by item ID, and the two lists of fields are
// compared.
std::optional<std::string> sinceLine(const Corvale& workspace, const AuditRow& row) {
    if (!workspace.changes()) {
        return std::nullopt;
    }
    const auto opening = [](const QString& what) {
        return utf8(translate("Presentation", "Since the prior manifest: %1").arg(what));
    };
    const auto found = workspace.prior().find(row.id());
    if (found == workspace.prior().end()) {
        return opening(translate("Presentation", "new, not in it"));
    }
    const AuditRow& prior = found->second;
    const auto has = [](const AuditRow& r, Field field) {
        return std::find(r.before().begin(), r.before().end(), field) != r.before().end();
    };
    QStringList parts;
    // Walking allFields rather than either row's own list gives the parts the same order for every
    // photo. Fields present in both rows, or in neither, add nothing.
    for (const Field field : allFields) {
        const QString name = text(std::string(rawValue(field)));
        if (has(prior, field) && !has(row, field)) {
            parts << translate("Presentation", "%1 removed").arg(name);
        } else if (!has(prior, field) && has(row, field)) {
            parts << translate("Presentation", "%1 added").arg(name);
        }
    }
    if (parts.empty()) {
        if (prior.originalHash() != row.originalHash()) {
            parts << translate("Presentation", "same fields, different bytes");
        } else if (changeKind(prior, row) == ChangeKind::copy) {
            parts << translate("Presentation", "same photo, new copy");
        } else {
            parts << translate("Presentation", "no change");
        }
    }
    // The list's comma: Arabic and Chinese write their own.
    return opening(parts.join(translate("Presentation", ", ")));
}

// Returns positions in `rows`, in ascending order, so a filtered list can still reach the original
// row. If only rows 1 and 3 of five hold the field, the result is 1, 3; without a filter it is
// every position.
std::vector<std::size_t> shownRows(PhotoAudit::Rows rows, const std::optional<Field>& filter) {
    std::vector<std::size_t> shown;
    shown.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& before = rows[i].before();
        if (!filter || std::find(before.begin(), before.end(), *filter) != before.end()) {
            shown.push_back(i);
        }
    }
    return shown;
}

// `shown` comes from the caller and should be the size of shownRows for the same filter; the total
// is read from the workspace.
std::string filterLine(const Corvale& workspace, std::size_t shown) {
    if (!workspace.filter()) {
        return {};
    }
    return utf8(translate("Presentation", "Showing %1 of %2 \u00b7 only %3")
                    .arg(QString::number(shown), QString::number(workspace.rows().size()),
                         text(std::string(rawValue(*workspace.filter())))));
}

std::string windowTitle(const Corvale& workspace) {
    const auto& folder = workspace.audited();
    if (!folder) {
        return said(QT_TRANSLATE_NOOP("Presentation", "Corvale"));
    }
    // A path that ends in a slash has no file name, so its parent is used: "/photos/trip/" becomes
    // "/photos/trip" and the title says "trip". The root folder has no name even then, and the
    // next line falls back to the whole path.
    const std::filesystem::path named = folder->has_filename() ? *folder : folder->parent_path();
    const std::string name = named.has_filename() ? named.filename().string() : named.string();
    return utf8(translate("Presentation", "%1 \u2014 Corvale").arg(text(name)));
}

// Unlike foundCell, an empty list gives words here, and the values are joined with the translated
// comma instead of the dot.
std::string spokenFound(const AuditRow& row) {
    return row.before().empty()
               ? said(QT_TRANSLATE_NOOP("Presentation", "nothing found"))
               : joinedRawValues(row.before(), utf8(translate("Presentation", ", ")));
}

// Says why there is no copy, where copyCell has only a dash. The pixel match is tested first, so a
// confirmed copy is reported as such whatever its state.
std::string spokenCopy(const PhotoAudit::Item& item) {
    using State = PhotoAudit::CopyOutcome::State;
    if (item.row.pixelsMatch().value_or(false)) {
        return said(QT_TRANSLATE_NOOP("Presentation", "verified copy"));
    }
    if (item.copy.state == State::notReached) {
        return said(QT_TRANSLATE_NOOP("Presentation",
                                      "no copy: the copy run was stopped before this photo"));
    }
    return item.copy.state == State::skipped
               ? utf8(translate("Presentation", "copy skipped: %1").arg(text(item.copy.detail)))
               : said(QT_TRANSLATE_NOOP("Presentation", "no copy"));
}

// A photo the run never reached gets an empty cell, which sets it apart from the dash of a photo
// that was handled without a verified copy.
std::string shownCopyCell(const PhotoAudit::Item& item) {
    return item.copy.state == PhotoAudit::CopyOutcome::State::notReached ? std::string()
                                                                         : copyCell(item.row);
}

std::string savedNote(const std::filesystem::path& target, bool json) {
    // Both values are filled in by one arg() call. With two chained calls, a "%1" or "%2" in the
    // inserted text could be taken for a placeholder.
    return utf8(
        translate("Presentation", "%1 written to \u201c%2\u201d.")
            .arg(json ? QStringLiteral("JSON") : QStringLiteral("CSV"), text(target.string())));
}

// Both conditions are needed. Equal hashes with different fields still count as a change of the
// photo, since what the audit reports about it differs although its bytes do not.
ChangeKind changeKind(const AuditRow& prior, const AuditRow& now) {
    // The same bytes with the same fields is the same photo: only its copy state differs.
    return prior.originalHash() == now.originalHash() && prior.before() == now.before()
               ? ChangeKind::copy
               : ChangeKind::photo;
}

// Counts only items present on both sides that changed; other kinds of difference are passed over.
// The result is empty without a comparison, and also when nothing changed but some items matched.
std::string comparisonSummary(const Corvale& workspace) {
    const auto& changes = workspace.changes();
    if (!changes) {
        return {};
    }
    std::size_t photos = 0;
    std::size_t copies = 0;
    for (const auto& difference : *changes) {
        if (difference.kind == PhotoAudit::Difference::Kind::changed) {
            // The conditional picks which counter to increment, so each changed item counts once:
            // 3 changed items, 1 of them with only a new copy, give 2 photos and 1 copy.
            ++(difference.newCopyOnly() ? copies : photos);
        }
    }
    std::string summary;
    // One nonzero count brings out both numbers, so 2 and 0 read "2 photos changed · 0 with a new
    // copy".
    if (photos + copies > 0) {
        summary = utf8(translate("Presentation", "%n photos changed", nullptr, count(photos))) +
                  separator +
                  utf8(translate("Presentation", "%n with a new copy", nullptr, count(copies)));
    }
    if (workspace.comparisonMatchedNothing()) {
        summary += (summary.empty() ? "" : separator) + said(matchedNothing);
    }
    return summary;
}

std::string comparisonNote(const Corvale& workspace) {
    if (!workspace.changes() || workspace.problemsShown()) {
        return {};
    }
    // A stale comparison is reported before an unmatched one: the user must first know that the
    // lines are from an earlier comparison, whatever that one matched.
    if (workspace.comparisonStale()) {
        return said(QT_TRANSLATE_NOOP(
            "Presentation", "The last comparison failed; these lines are from the one before it."));
    }
    if (workspace.comparisonMatchedNothing()) {
        return said(matchedNothing);
    }
    return {};
}

// Only a missing item gets a note, and it names the full ID rather than the short form of
// itemCell. Every other kind gives an empty string.
std::string changeNote(const PhotoAudit::Difference& difference) {
    if (difference.kind == PhotoAudit::Difference::Kind::missing) {
        return utf8(
            translate("Presentation", "%1 is no longer in the folder.").arg(text(difference.id)));
    }
    return {};
}

std::string problemsLink(const Corvale& workspace) {
    const auto& problems = workspace.problems();
    // Hides Words::count inside this function only; counted() still uses that one for its plural
    // number.
    const auto count = [&](Problem::Kind kind) {
        return static_cast<std::size_t>(std::count_if(
            problems.begin(), problems.end(), [kind](const Problem& p) { return p.kind == kind; }));
    };
    if (problems.empty()) {
        return {};
    }
    // Once there is any problem, unreadable is stated even at zero: two files not audited and no
    // copies give "0 unreadable · 2 not audited". Skipped is likewise stated at zero, but only
    // when the workspace has copies.
    std::string link = counted(QT_TRANSLATE_N_NOOP("Presentation", "%n unreadable"),
                               count(Problem::Kind::unreadable));
    if (const std::size_t notAudited = count(Problem::Kind::notAudited); notAudited > 0) {
        link +=
            separator + counted(QT_TRANSLATE_N_NOOP("Presentation", "%n not audited"), notAudited);
    }
    if (const std::size_t inPart = count(Problem::Kind::notReadWhole); inPart > 0) {
        link += separator + counted(QT_TRANSLATE_N_NOOP("Presentation", "%n read in part"), inPart);
    }
    if (workspace.copies()) {
        link += separator + counted(QT_TRANSLATE_N_NOOP("Presentation", "%n skipped"),
                                    count(Problem::Kind::skipped));
    }
    return link;
}

std::vector<std::string> problemLines(const std::vector<Problem>& problems) {
    std::vector<std::string> lines;
    for (const auto& problem : problems) {
        // The last branch takes every kind not named before it, so a new Problem::Kind would be
        // labelled "skipped" until it gets a branch of its own.
        const char* kind = problem.kind == Problem::Kind::unreadable
                               ? QT_TRANSLATE_NOOP("Presentation", "unreadable")
                           : problem.kind == Problem::Kind::notAudited
                               ? QT_TRANSLATE_NOOP("Presentation", "not audited")
                           : problem.kind == Problem::Kind::notReadWhole
                               ? QT_TRANSLATE_NOOP("Presentation", "read in part")
                               : QT_TRANSLATE_NOOP("Presentation", "skipped");
        const std::string label = said(kind);
        // After a label in a right-to-left language, the path and the engine's English reason
        // are each isolated in their own direction, so that a reason's full stop stays at its
        // end rather than moving to the line's far side. English lines gain no marks.
        const bool isolate = Words::text(label).isRightToLeft();
        // U+2068 opens an isolate that takes its direction from its own first strong character,
        // and U+2069 closes it. The two must stay paired, or the isolation would run on into the
        // text that follows.
        const auto isolated = [isolate](const std::string& part) {
            return isolate ? "\u2068" + part + "\u2069" : part;
        };
        std::string line = label + "  ";
        if (!problem.path.empty()) {
            line += isolated(problem.path) + ": ";
        }
        lines.push_back(line + isolated(problem.reason));
    }
    return lines;
}

// Newlines go between the lines and not after the last. The empty case must return first, because
// front() needs an element.
std::string changesText(const std::vector<std::string>& changes) {
    if (changes.empty()) {
        return said(QT_TRANSLATE_NOOP("Presentation", "No changes to matched items."));
    }
    std::string text = changes.front();
    for (std::size_t i = 1; i < changes.size(); ++i) {
        text += '\n';
        text += changes[i];
    }
    return text;
}

std::string heading(bool example) {
    return example ? said(QT_TRANSLATE_NOOP("Presentation", "Example audit"))
                   : said(QT_TRANSLATE_NOOP("Presentation", "Audit results"));
}

Enabling enabling(const Corvale& workspace) {
    const bool idle = !workspace.busy() && workspace.running() == Corvale::Run::none;
    // The three flags are matched to Enabling's members by position, and all are bools, so
    // reordering the members would swap their meanings without a compile error. The last also
    // needs audited rows and at least one field chosen for removal.
    return {idle, idle, idle && !workspace.rows().empty() && !workspace.remove().empty()};
}

} // namespace Presentation
