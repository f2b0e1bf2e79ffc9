// The directory audit: find the candidates, audit each, sort the rows by item ID.

#include "crypto/Digest.h"
#include "files/Descriptor.h"
#include "heif/Libheif.h"
#include "intake/SourceFile.h"
#include "runs/Enumeration.h"
#include "runs/Runs.h"
#include "runs/Workers.h"
#include "text/Sentence.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace PhotoAudit {
namespace {

// "Cannot read the folder “Photos”: permission denied."
std::string folderFault(const std::filesystem::path& root, int error) {
    return sentence("Cannot read the folder", root,
                    systemReason(std::error_code(error, std::generic_category())));
}

} // namespace

bool inShard(std::string_view id, Shard shard) {
    // The remainder of a number of any length, one hexadecimal digit at a time, so a 96-bit ID
    // needs no wide arithmetic. IDs that the audit makes are hexadecimal; any other character
    // counts as the digit 0, so that every text still falls in exactly one shard.
    std::uint64_t remainder = 0;
    for (const char c : id) {
        const int value = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : 0;
        const auto digit = static_cast<std::uint64_t>(value);
        remainder = (remainder * 16 + digit) % shard.count;
    }
    return remainder == shard.index;
}

AuditResult auditDirectory(const std::filesystem::path& root, ByteView key,
                           const RunControl& control, const Selection& selection) {
    // The root is resolved once; every later open goes below this descriptor without following
    // a link, so a folder swapped for a link while the audit runs leads nowhere.
    const Files::Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Enumeration found;
    if (!folder) {
        found.rootError = errno;
    } else if (selection.listed) {
        found = listedImages(*selection.listed, root);
    } else {
        found = enumerateImages(folder.get(), root);
    }
    if (found.rootError != 0) {
        // An empty audit of a folder that was never read would pass for a clean one.
        throw PhotoFault(found.rootError, folderFault(root, found.rootError));
    }
    // A shard needs every candidate's ID before it knows which are its own; they are kept so
    // that none is made twice. The walk itself is the same for every shard, and so are the
    // errors it meets, which each shard reports as any run over the folder would.
    std::vector<std::string> ids;
    if (selection.shard) {
        std::vector<Candidate> own;
        for (auto& candidate : found.candidates) {
            auto id = identifier(candidate.relative, key);
            if (inShard(id, *selection.shard)) {
                own.push_back(std::move(candidate));
                ids.push_back(std::move(id));
            }
        }
        found.candidates = std::move(own);
    }
    const auto& candidates = found.candidates;
    // Joined when the audit returns, by which time the workers have long used the library.
    std::jthread warming;
    if (std::any_of(candidates.begin(), candidates.end(),
                    [](const Candidate& c) { return heifNamed(c.relative); })) {
        warming = std::jthread(Heif::warmUp);
    }

    // One slot per candidate; an empty slot is a file that could not be audited. Rows are a few
    // hundred bytes, so the slots grow with the folder while image bytes never outlive a call.
    std::vector<std::optional<AuditRow>> slots(candidates.size());
    std::vector<std::string> reasons(candidates.size());
    std::vector<std::string_view> types(candidates.size());
    // One job on a machine with a core to spare: the next file is read while this one is
    // hashed, so two files are in memory rather than one. Several jobs already keep the cores
    // busy.
    std::optional<ReadAhead> ahead;
    if (control.jobs <= 1 && candidates.size() > 1 && std::thread::hardware_concurrency() > 1) {
        ahead.emplace();
    }
    const auto handedOut = forEachItem(
        candidates.size(), control, [&](std::size_t i) { return candidates[i].location; },
        [&](std::size_t i) {
            const auto& candidate = candidates[i];
            try {
                const SourceFile source{folder.get(), candidate.relative};
                const auto id = selection.shard ? ids[i] : identifier(candidate.relative, key);
                if (ahead) {
                    std::optional<SourceFile> next;
                    if (i + 1 < candidates.size()) {
                        next = SourceFile{folder.get(), candidates[i + 1].relative};
                    }
                    slots[i] = ahead->scan(source, id, types[i], next ? &*next : nullptr);
                } else {
                    slots[i] = scan(source, id, types[i]);
                }
            } catch (const std::exception& error) {
                // One bad file must not stop the audit of the others.
                reasons[i] = imageReason(candidate.relative, error);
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
            if (auditOnly(types[i])) {
                result.auditOnly.insert_or_assign(slots[i]->id(), types[i]);
            } else {
                result.auditOnly.erase(slots[i]->id());
            }
            result.rows.push_back(std::move(*slots[i]));
        } else {
            ++result.unreadable;
            result.unreadableFiles.push_back({candidates[i].relative, std::move(reasons[i])});
        }
    }
    for (const auto& passed : found.unreadableFolders) {
        result.unreadableFiles.push_back({passed.relative, passed.reason});
    }
    for (const auto& passed : found.notAudited) {
        result.notAudited.push_back({passed.relative, passed.reason});
    }
    std::stable_sort(result.rows.begin(), result.rows.end(),
                     [](const AuditRow& a, const AuditRow& b) { return a.id() < b.id(); });
    return result;
}

std::string auditStatus(const AuditResult& result) {
    std::string status = std::to_string(result.rows.size()) + " images audited \u00b7 " +
                         std::to_string(result.unreadable) + " unreadable";
    if (!result.notAudited.empty()) {
        status += " \u00b7 " + std::to_string(result.notAudited.size()) + " not audited";
    }
    return status;
}

} // namespace PhotoAudit
