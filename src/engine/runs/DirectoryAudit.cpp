// The directory audit: find the candidates, audit each, sort the rows by item ID.

#include "files/Descriptor.h"
#include "intake/SourceFile.h"
#include "runs/Enumeration.h"
#include "runs/Runs.h"
#include "runs/Workers.h"

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <system_error>

namespace PhotoAudit {
namespace {

// Why a file could not be audited, as a sentence: the intake's own refusals say it already; an
// error of the system says what the system said, without the path that its message repeats.
std::string reasonOf(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        std::string reason = system->code().message();
        return reason.empty() ? "It could not be read." : reason + ".";
    }
    if (dynamic_cast<const PhotoFault*>(&error) != nullptr) {
        return error.what();
    }
    return "It could not be read.";
}

} // namespace

AuditResult auditDirectory(const std::filesystem::path& root, ByteView key,
                           const RunControl& control) {
    // The root is resolved once; every later open goes below this descriptor without following
    // a link, so a folder swapped for a link while the audit runs leads nowhere.
    const Files::Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return {};
    }
    const auto found = enumerateImages(folder.get(), root);
    const auto& candidates = found.candidates;

    // One slot per candidate; an empty slot is a file that could not be audited. Rows are a few
    // hundred bytes, so the slots grow with the folder while image bytes never outlive a call.
    std::vector<std::optional<AuditRow>> slots(candidates.size());
    std::vector<std::string> reasons(candidates.size());
    const auto handedOut = forEachItem(
        candidates.size(), control, [&](std::size_t i) { return candidates[i].location; },
        [&](std::size_t i) {
            const auto& candidate = candidates[i];
            try {
                slots[i] = scan(SourceFile{folder.get(), candidate.relative},
                                identifier(candidate.relative, key));
            } catch (const std::exception& error) {
                // One bad file must not stop the audit of the others.
                reasons[i] = reasonOf(error);
            }
        });

    AuditResult result;
    result.unreadable = found.errors;
    result.cancelled = handedOut < candidates.size();
    for (std::size_t i = 0; i < handedOut; ++i) {
        if (slots[i]) {
            // In walk order, so that a later item with the same ID replaces an earlier one.
            result.files.insert_or_assign(slots[i]->id(), candidates[i].location);
            result.paths.insert_or_assign(slots[i]->id(), candidates[i].relative);
            result.rows.push_back(std::move(*slots[i]));
        } else {
            ++result.unreadable;
            result.unreadableFiles.push_back({candidates[i].relative, std::move(reasons[i])});
        }
    }
    std::stable_sort(result.rows.begin(), result.rows.end(),
                     [](const AuditRow& a, const AuditRow& b) { return a.id() < b.id(); });
    return result;
}

std::string auditStatus(const AuditResult& result) {
    return std::to_string(result.rows.size()) + " images audited \u00b7 " +
           std::to_string(result.unreadable) + " unreadable";
}

} // namespace PhotoAudit
