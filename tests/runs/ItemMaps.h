#pragma once

// An audit's or a copy run's items seen by item ID, for tests that look a photo up by its ID.

#include "runs/Runs.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runs_test {

// Item ID -> the photo's file below `root`.
inline std::map<std::string, std::filesystem::path> files(const PhotoAudit::AuditResult& result,
                                                          const std::filesystem::path& root) {
    std::map<std::string, std::filesystem::path> byId;
    for (const auto& item : result.items) {
        byId.insert_or_assign(item.row.id(), root / item.path);
    }
    return byId;
}

// Item ID -> path below the audited folder.
inline std::map<std::string, std::string> paths(const PhotoAudit::AuditResult& result) {
    std::map<std::string, std::string> byId;
    for (const auto& item : result.items) {
        byId.insert_or_assign(item.row.id(), item.path);
    }
    return byId;
}

// Item ID -> content type, for the items audited for their metadata only.
inline std::map<std::string, std::string_view> auditOnly(const PhotoAudit::AuditResult& result) {
    std::map<std::string, std::string_view> byId;
    for (const auto& item : result.items) {
        if (item.auditOnly()) {
            byId.insert_or_assign(item.row.id(), item.type);
        }
    }
    return byId;
}

// Item ID and why, for each item the run reached and did not copy, in the order of the items.
inline std::vector<std::pair<std::string, std::string>>
skippedReasons(const PhotoAudit::CopyResult& result) {
    std::vector<std::pair<std::string, std::string>> skipped;
    for (const auto& item : result.items) {
        if (item.copy.state == PhotoAudit::CopyOutcome::State::skipped) {
            skipped.emplace_back(item.row.id(), item.copy.detail);
        }
    }
    return skipped;
}

// Item ID -> extension, for each copy that kept its source's format.
inline std::map<std::string, std::string> keptCopies(const PhotoAudit::CopyResult& result) {
    std::map<std::string, std::string> kept;
    for (const auto& item : result.items) {
        if (item.copy.state == PhotoAudit::CopyOutcome::State::verified &&
            !item.copy.detail.empty()) {
            kept.emplace(item.row.id(), item.copy.detail);
        }
    }
    return kept;
}

} // namespace runs_test
