#include "Presentation.h"

#include "intake/FindingText.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace Presentation {

namespace {
constexpr const char* matchedNothing = "No item matched: the manifest looks like one of another "
                                       "folder, or made with another key.";
} // namespace

std::size_t tileCount(const std::vector<AuditRow>& rows, Field field) {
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
    return std::to_string(count) + " files";
}

const AuditRow* selectedRow(const std::vector<AuditRow>& rows,
                            const std::optional<std::string>& selection) {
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
    return row.id().substr(0, 12);
}

std::string foundCell(const AuditRow& row) {
    return joinedRawValues(row.before(), " \u00b7 ");
}

std::string copyCell(const AuditRow& row) {
    return row.pixelsMatch().value_or(false) ? "Verified" : "\u2014";
}

std::vector<std::string> detailLines(const AuditRow& row) {
    std::vector<std::string> lines{"Source SHA-256  " + row.originalHash()};
    if (row.copyHash()) {
        lines.push_back("Copy SHA-256  " + *row.copyHash());
    }
    return lines;
}

std::vector<std::string> itemLines(const Corvale& workspace, const AuditRow& row) {
    std::vector<std::string> lines;
    const auto path = workspace.paths().find(row.id());
    if (path != workspace.paths().end()) {
        lines.push_back("File  " + path->second);
    }
    if (const auto type = workspace.auditOnly().find(row.id());
        type != workspace.auditOnly().end()) {
        lines.push_back("Format  " + std::string(PhotoAudit::formatName(type->second)) +
                        ", audited for its metadata; no copy is made");
    }
    if (row.copyHash() && workspace.copies()) {
        const auto kept = workspace.keptCopies().find(row.id());
        lines.push_back("Copy  " +
                        PhotoAudit::copyFileName(
                            row.id(), kept != workspace.keptCopies().end() ? kept->second : "png"));
    } else if (const auto skipped = workspace.skipped().find(row.id());
               skipped != workspace.skipped().end()) {
        lines.push_back("Copy  skipped: " + skipped->second);
    }
    const auto& detail = workspace.detail();
    if (detail && detail->id == row.id()) {
        if (!detail->ready) {
            lines.emplace_back(reading);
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

std::optional<std::string> sinceLine(const Corvale& workspace, const AuditRow& row) {
    if (!workspace.changes()) {
        return std::nullopt;
    }
    const std::string opening = "Since the prior manifest: ";
    const auto found = workspace.prior().find(row.id());
    if (found == workspace.prior().end()) {
        return opening + "new, not in it";
    }
    const AuditRow& prior = found->second;
    const auto has = [](const AuditRow& r, Field field) {
        return std::find(r.before().begin(), r.before().end(), field) != r.before().end();
    };
    std::vector<std::string> parts;
    for (const Field field : allFields) {
        if (has(prior, field) && !has(row, field)) {
            parts.push_back(std::string(rawValue(field)) + " removed");
        } else if (!has(prior, field) && has(row, field)) {
            parts.push_back(std::string(rawValue(field)) + " added");
        }
    }
    if (parts.empty()) {
        if (prior.originalHash() != row.originalHash()) {
            parts.emplace_back("same fields, different bytes");
        } else if (changeKind(prior, row) == ChangeKind::copy) {
            parts.emplace_back("same photo, new copy");
        } else {
            parts.emplace_back("no change");
        }
    }
    std::string text = opening + parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += ", " + parts[i];
    }
    return text;
}

std::vector<std::size_t> shownRows(const std::vector<AuditRow>& rows,
                                   const std::optional<Field>& filter) {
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

std::string filterLine(const Corvale& workspace, std::size_t shown) {
    if (!workspace.filter()) {
        return {};
    }
    return "Showing " + std::to_string(shown) + " of " + std::to_string(workspace.rows().size()) +
           " \u00b7 only " + std::string(rawValue(*workspace.filter()));
}

std::string windowTitle(const Corvale& workspace) {
    const auto& folder = workspace.audited();
    if (!folder) {
        return "Corvale";
    }
    const std::filesystem::path named = folder->has_filename() ? *folder : folder->parent_path();
    const std::string name = named.has_filename() ? named.filename().string() : named.string();
    return name + " \u2014 Corvale";
}

std::string spokenFound(const AuditRow& row) {
    return row.before().empty() ? "nothing found" : joinedRawValues(row.before(), ", ");
}

std::string spokenCopy(const Corvale& workspace, const AuditRow& row) {
    if (row.pixelsMatch().value_or(false)) {
        return "verified copy";
    }
    if (workspace.notReached().contains(row.id())) {
        return "no copy: the copy run was stopped before this photo";
    }
    const auto skipped = workspace.skipped().find(row.id());
    return skipped != workspace.skipped().end() ? "copy skipped: " + skipped->second : "no copy";
}

std::string shownCopyCell(const Corvale& workspace, const AuditRow& row) {
    return workspace.notReached().contains(row.id()) ? std::string() : copyCell(row);
}

std::string savedNote(const std::filesystem::path& target, bool json) {
    return std::string(json ? "JSON" : "CSV") + " written to \u201c" + target.string() + "\u201d.";
}

ChangeKind changeKind(const AuditRow& prior, const AuditRow& now) {
    // The same bytes with the same fields is the same photo: only its copy state differs.
    return prior.originalHash() == now.originalHash() && prior.before() == now.before()
               ? ChangeKind::copy
               : ChangeKind::photo;
}

std::string comparisonSummary(const Corvale& workspace) {
    const auto& changes = workspace.changes();
    if (!changes) {
        return {};
    }
    std::size_t photos = 0;
    std::size_t copies = 0;
    for (const auto& difference : *changes) {
        if (difference.kind == PhotoAudit::Difference::Kind::changed) {
            ++(difference.newCopyOnly() ? copies : photos);
        }
    }
    std::string text;
    if (photos + copies > 0) {
        text = std::to_string(photos) + " photos changed \u00b7 " + std::to_string(copies) +
               " with a new copy";
    }
    if (workspace.comparisonMatchedNothing()) {
        text += (text.empty() ? "" : " \u00b7 ") + std::string(matchedNothing);
    }
    return text;
}

std::string comparisonNote(const Corvale& workspace) {
    if (!workspace.changes() || workspace.problemsShown()) {
        return {};
    }
    if (workspace.comparisonStale()) {
        return "The last comparison failed; these lines are from the one before it.";
    }
    if (workspace.comparisonMatchedNothing()) {
        return matchedNothing;
    }
    return {};
}

std::string changeNote(const PhotoAudit::Difference& difference) {
    if (difference.kind == PhotoAudit::Difference::Kind::missing) {
        return difference.id + " is no longer in the folder.";
    }
    return {};
}

std::string problemsLink(const Corvale& workspace) {
    const auto& problems = workspace.problems();
    const auto count = [&](Problem::Kind kind) {
        return static_cast<std::size_t>(std::count_if(
            problems.begin(), problems.end(), [kind](const Problem& p) { return p.kind == kind; }));
    };
    if (problems.empty()) {
        return {};
    }
    std::string text = std::to_string(count(Problem::Kind::unreadable)) + " unreadable";
    if (const std::size_t notAudited = count(Problem::Kind::notAudited); notAudited > 0) {
        text += " \u00b7 " + std::to_string(notAudited) + " not audited";
    }
    if (const std::size_t inPart = count(Problem::Kind::notReadWhole); inPart > 0) {
        text += " \u00b7 " + std::to_string(inPart) + " read in part";
    }
    if (workspace.copies()) {
        text += " \u00b7 " + std::to_string(count(Problem::Kind::skipped)) + " skipped";
    }
    return text;
}

std::vector<std::string> problemLines(const std::vector<Problem>& problems) {
    std::vector<std::string> lines;
    for (const auto& problem : problems) {
        std::string line = problem.kind == Problem::Kind::unreadable     ? "unreadable  "
                           : problem.kind == Problem::Kind::notAudited   ? "not audited  "
                           : problem.kind == Problem::Kind::notReadWhole ? "read in part  "
                                                                         : "skipped  ";
        if (!problem.path.empty()) {
            line += problem.path + ": ";
        }
        lines.push_back(line + problem.reason);
    }
    return lines;
}

std::string changesText(const std::vector<std::string>& changes) {
    if (changes.empty()) {
        return "No changes to matched items.";
    }
    std::string text = changes.front();
    for (std::size_t i = 1; i < changes.size(); ++i) {
        text += '\n';
        text += changes[i];
    }
    return text;
}

std::string heading(bool example) {
    return example ? "Example audit" : "Audit results";
}

Enabling enabling(const Corvale& workspace) {
    const bool idle = !workspace.busy() && workspace.running() == Corvale::Run::none;
    return {idle, idle, idle && !workspace.rows().empty() && !workspace.remove().empty()};
}

} // namespace Presentation
