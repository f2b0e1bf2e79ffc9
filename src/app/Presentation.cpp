#include "Presentation.h"

#include <algorithm>

namespace Presentation {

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
    if (row.copyHash() && workspace.copies()) {
        lines.push_back("Copy  " + PhotoAudit::copyFileName(row.id()));
    }
    const auto& detail = workspace.detail();
    if (detail && detail->id == row.id()) {
        for (const auto& finding : detail->evidence) {
            lines.push_back(PhotoAudit::findingLine(finding));
        }
    }
    for (auto& line : detailLines(row)) {
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string problemsLink(const Corvale& workspace) {
    const auto& problems = workspace.problems();
    const auto skipped = static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(),
                      [](const Problem& p) { return p.kind == Problem::Kind::skipped; }));
    if (problems.empty()) {
        return {};
    }
    std::string text = std::to_string(problems.size() - skipped) + " unreadable";
    if (workspace.copies()) {
        text += " \u00b7 " + std::to_string(skipped) + " skipped";
    }
    return text;
}

std::vector<std::string> problemLines(const std::vector<Problem>& problems) {
    std::vector<std::string> lines;
    for (const auto& problem : problems) {
        std::string line = problem.kind == Problem::Kind::unreadable ? "unreadable  " : "skipped  ";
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
    const bool idle = !workspace.busy();
    return {idle, idle, idle && !workspace.rows().empty() && !workspace.remove().empty()};
}

} // namespace Presentation
