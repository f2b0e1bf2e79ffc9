// The batch copy: the destination rule, the new folder, one verified copy per row, the manifest.

#include "copies/CleanProbe.h"
#include "files/Descriptor.h"
#include "files/Names.h"
#include "files/NewFile.h"
#include "intake/SourceFile.h"
#include "reports/AtomicStore.h"
#include "runs/Runs.h"
#include "runs/Workers.h"
#include "text/Sentence.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace PhotoAudit {
namespace {

// Shown for an item without a path below the audited folder; the audit never makes one, but a
// caller with items from elsewhere (an edited list) can.
constexpr const char* noSourceFile = "No audited file for this item.";

constexpr const char* folderPrefix = "Verified photos ";

// Leaves the note of an interrupted run in the copies folder. Created new and never through a
// link, so it cannot replace anything. Best effort: the front end says the same, and a run that
// wrote its copies and manifest must not turn into a failure for want of a note.
void leaveInterruptedNote(int folder) noexcept {
    const auto note = Files::createNew(folder, InterruptedNote::name, 0666);
    if (note) {
        Files::writeAll(note.get(), InterruptedNote::text);
    }
}

} // namespace

bool insideScanned(const fs::path& root, const fs::path& destination) {
    // weakly_canonical resolves every link of the part that exists, so a destination reached
    // through a link into the scanned folder is caught, and one that does not exist yet still
    // compares by its real parent.
    const auto scanned = fs::weakly_canonical(root).string();
    const auto chosen = fs::weakly_canonical(destination).string();
    if (chosen == scanned) {
        return true;
    }
    // The separator keeps a sibling such as /photos-out apart from /photos; a scanned root that
    // already ends in one (the file system root) contains everything.
    const auto prefix = !scanned.empty() && scanned.back() == '/' ? scanned : scanned + '/';
    return chosen.starts_with(prefix);
}

fs::path newCopyFolderName(const fs::path& destination) {
    // Eight hexadecimal digits keep names short; the name only needs to be new, and creating the
    // folder fails rather than reuse one that exists, so 32 bits of the system's entropy do.
    const std::string name = Files::randomName(folderPrefix, 4, "", Files::Letters::upper);
    return destination / name;
}

fs::path shardCopyFolderName(const fs::path& destination, Shard shard) {
    return destination /
           ("shard-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count));
}

namespace {

// The item's path when it stays below the audited folder, or nothing: a path from elsewhere (an
// edited list) that is empty, absolute or climbs out of the folder is never opened.
std::optional<std::string> pathBelowRoot(const std::string& path) {
    const fs::path relative = fs::path(path).lexically_normal();
    if (path.empty() || relative.empty() || relative.is_absolute() || relative == "." ||
        *relative.begin() == "..") {
        return std::nullopt;
    }
    return relative.string();
}

} // namespace

CopyResult copyAll(const std::vector<Item>& items, const fs::path& root, const FieldSet& remove,
                   const fs::path& folder, const RunControl& control, CopyFormat format) {
    // Sources are opened below the audited folder as it is now, without following a link on
    // the way, so a folder swapped for a link after the audit leads nowhere.
    const Files::Descriptor sources = Files::openFolder(root, "Cannot open the audited folder");

    // mkdir rather than create_directory: the latter reports an existing folder as success, and
    // copies must never land in a folder that holds someone else's files. No parents either: a
    // missing destination is the user's mistake to hear about, not to paper over. The new
    // folder is then held open: every copy and the manifest are made relative to it, so
    // swapping it for a link while the run goes on sends nothing elsewhere.
    const auto cannotCreate = [&folder](int error) {
        // The sentence names the new folder; the reason alone follows the name of the folder the
        // person chose, where the window says it.
        return PhotoFault(PhotoFault::Kind::system, copyFolderFailure(folder, error),
                          copyFolderReason(error));
    };
    const Files::Descriptor destination(
        ::open((folder.has_parent_path() ? folder.parent_path() : fs::path(".")).c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destination) {
        throw cannotCreate(errno);
    }
    const std::string name = folder.filename().string();
    if (::mkdirat(destination.get(), name.c_str(), 0777) != 0) {
        throw cannotCreate(errno);
    }
    Files::Descriptor made(
        ::openat(destination.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made) {
        throw cannotCreate(errno);
    }
    const Copies::Directory copies(std::move(made), folder);

    struct Outcome {
        std::optional<AuditRow> copied;
        std::string extension; // of a copy that kept its source's format
        std::string reason;
        bool notRebuilt = false;
        bool notWritten = false;
    };
    std::vector<Outcome> outcomes(items.size());

    const std::shared_ptr<Threads::Cores> cores = coresOf(control);
    const Threads::Cores::Seat seat(*cores);
    const auto handedOut = forEachItem(
        items.size(), control, *cores, [&](std::size_t i) { return root / items[i].path; },
        [&](std::size_t i) {
            const auto relative = pathBelowRoot(items[i].path);
            if (!relative) {
                outcomes[i].reason = noSourceFile;
                return;
            }
            try {
                auto [row, location] =
                    Copies::clean(SourceFile{sources.get(), *relative}, copies, items[i].row.id(),
                                  remove, {}, format, cores.get());
                outcomes[i].copied = std::move(row);
                // Every copy of a run that keeps formats keeps its own; with keepJpeg only the
                // JPEG ones do.
                const std::string extension = location.extension().string().substr(1);
                if (format == CopyFormat::keepFormat ||
                    (format == CopyFormat::keepJpeg && extension == "jpg")) {
                    outcomes[i].extension = extension;
                }
            } catch (const PhotoFault& fault) {
                outcomes[i].reason = copyFailure(*relative, fault);
                outcomes[i].notRebuilt = fault.kind() == PhotoFault::Kind::notRebuilt;
            } catch (const fs::filesystem_error& error) {
                // The copies folder's own errors: the source was read, its copy was not made.
                outcomes[i].reason = copyFailure(*relative, error);
                outcomes[i].notWritten = true;
            } catch (const std::exception& error) {
                outcomes[i].reason = copyFailure(*relative, error);
            }
        });

    CopyResult result;
    result.folder = folder;
    result.format = format;
    result.cancelled = handedOut < items.size();
    result.items.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Outcome& outcome = outcomes[i];
        if (outcome.copied) {
            result.items.push_back({std::move(*outcome.copied),
                                    items[i].path,
                                    items[i].type,
                                    {CopyOutcome::State::verified, std::move(outcome.extension)}});
            if (!result.items.back().copy.detail.empty()) {
                ++result.kept;
            }
            continue;
        }
        // A skipped item, or one a cancelled run never reached: no copy exists, the row stays.
        result.items.push_back(items[i]);
        result.items.back().copy =
            i < handedOut ? CopyOutcome{CopyOutcome::State::skipped, std::move(outcome.reason)}
                          : CopyOutcome{CopyOutcome::State::notReached, {}};
        ++result.skipped;
        if (outcome.notRebuilt) {
            ++result.notRebuilt;
        }
        if (outcome.notWritten) {
            ++result.notWritten;
        }
    }

    // Written after the copies, even after a cancellation, so that every copy in the folder is
    // accounted for. A failure here is the run's failure; the copies stay where they are.
    Reports::storeAtomically(copies.descriptor(), "audit.json", folder / "audit.json",
                             writeManifest(result.items));
    if (result.cancelled) {
        leaveInterruptedNote(copies.descriptor());
    }
    return result;
}

std::string copySummary(const CopyResult& result) {
    std::string summary = std::to_string(result.items.size() - result.skipped) +
                          " verified copies \u00b7 " + std::to_string(result.skipped) +
                          " skipped \u00b7 " + result.folder.filename().string() +
                          keptCopiesNote(result);
    // A run that copied nothing must not read as a failure of the files when the only reason is
    // their format.
    if (result.notRebuilt > 0 && result.notRebuilt == result.skipped &&
        result.skipped == result.items.size()) {
        summary += " \u00b7 " + std::string(RunText::onlyNotRebuilt);
    }
    return summary;
}

std::string keptCopiesNote(const CopyResult& result) {
    const std::string count = std::to_string(result.kept);
    switch (result.format) {
    case CopyFormat::keepJpeg:
        return " \u00b7 " + count + " kept as JPEG";
    case CopyFormat::keepFormat:
        return " \u00b7 " + count + " kept their format";
    case CopyFormat::png:
        break;
    }
    return {};
}

} // namespace PhotoAudit
