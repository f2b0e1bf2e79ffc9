#pragma once

// The two long jobs, headless: the directory audit and the batch copy. Front ends (the window,
// the command line) call them on a worker thread with copies of what they need.

#include "copies/Copies.h"
#include "records/AuditRow.h"
#include "records/Bytes.h"
#include "records/ContentType.h"
#include "records/FieldSet.h"
#include "records/Item.h"
#include "records/PhotoFault.h"
#include "records/Rows.h"
#include "threads/Cores.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PhotoAudit {

// What an audit may take from the audits of the same folder before it: the row of every file
// whose identity and stamps (files/Stamp.h) are those it had when it was last read, kept in a
// private store per folder and key (runs/Remembered.h). A file changed in any way, and one
// changed so shortly before it was read that its stamps could not show a second change, is
// read again. The rows, and with them every report, are those a fresh audit gives.
struct Remembering {
    std::filesystem::path folder; // where the stores are kept: rememberedFolder()
    bool afresh = false;          // read every file, and remember what it gave anew
    // The moment the audit begins to read, with which every file it reads is remembered.
    std::function<std::chrono::system_clock::time_point()> clock = std::chrono::system_clock::now;
};

// $XDG_CACHE_HOME/corvale, or ~/.cache/corvale when that variable is unset or not an absolute
// path; none when there is no home folder either.
std::optional<std::filesystem::path> rememberedFolder();

// Progress and cancellation, both optional. `progress` gets the number of files done, the total
// when it is known, and the file being worked on; `cancel` is checked between files.
struct RunControl {
    std::function<void(std::size_t done, std::optional<std::size_t> total,
                       const std::filesystem::path& current)>
        progress{};
    const std::atomic<bool>* cancel = nullptr;
    unsigned jobs = 1; // workers; results are identical for any number
    // The cores the run may use, shared with whatever else its front end runs at the same time
    // (a preview, a look at one file): every thread of the run comes from it. None gives the run
    // a budget of its own of `jobs` cores.
    std::shared_ptr<Threads::Cores> cores{};
    // For an audit, the store it may take rows from and keeps up to date; none reads every
    // file and remembers nothing. A copy reads every file whatever this says.
    std::optional<Remembering> remember{};
};

// What a run does with each file, which decides the memory a job may hold (Limits.h).
enum class RunKind { audit, copy };

// The jobs a run of `kind` takes when no number is asked for: one per core the process may use
// (its CPU affinity and control-group quota), as many as the memory it may take holds at the
// peak of one job each. At least one.
unsigned defaultJobs(RunKind kind);

// The budget of cores of one front end: the cores the process may use, or `jobs` when more were
// asked for explicitly.
std::shared_ptr<Threads::Cores> machineCores(unsigned jobs = 1);

// Why a file was not audited, shared by every file that it was given for: the reason of a
// missing file names the file, so the name is left out and put back when the reason is asked
// for. A list of millions of missing names then holds a handful of reasons, not one each.
struct SharedReason {
    std::string before;
    std::string after;
    bool named = false; // the file's last name goes between `before` and `after`
};

// A file that the audit could not read, for the person at the screen: never in a report.
class Unreadable {
public:
    Unreadable(std::string relative, std::string why);
    Unreadable(std::string relative, std::shared_ptr<const SharedReason> why)
        : path(std::move(relative)), reason_(std::move(why)) {}

    std::string path; // relative to the audited folder, components joined by "/"
    // A sentence; it may name the file, never the folders above it.
    std::string reason() const;

private:
    std::shared_ptr<const SharedReason> reason_;
};

struct AuditResult {
    // One per audited file, sorted by item ID (stable): its row, its path below the root and its
    // content type.
    std::vector<Item> items;
    // The items' rows, as reports take them.
    Rows rows() const noexcept { return items; }
    std::size_t unreadable = 0; // the files below and the folders the walk could not read
    std::vector<Unreadable> unreadableFiles; // in walk order, the folders after the files
    // Files that look like pictures in formats that are not read, in walk order.
    std::vector<Unreadable> notAudited;
    // Audited files whose rows stand on part of their metadata, since a limit stopped its
    // reading (the reason names the limit), in the order of the rows. Their items are in `items`;
    // like the unreadable files, they were not audited whole.
    std::vector<Unreadable> notReadWhole;
    bool cancelled = false;
    // The rows taken from an earlier audit's store instead of read; none when there was no
    // earlier audit to take them from (none remembered, or asked to audit afresh).
    std::optional<std::size_t> unchanged;
    // Why what this audit read could not be remembered, a sentence; the audit itself stands.
    std::optional<std::string> notRemembered;
};

// Part `index` of `count` of a folder's images: those whose item ID, read as a hexadecimal
// number, leaves `index` when divided by `count`. The ID depends only on the relative path and
// the key, so workers that share the key agree on every file's part without talking to each
// other, and the parts are about equal since the IDs are uniform.
struct Shard {
    std::uint32_t index = 0;
    std::uint32_t count = 1;
};

// True when the item ID `id` falls in `shard`, whose count must be at least 1.
bool inShard(std::string_view id, Shard shard);

// Which images below the root a run takes: every one the walk finds, or only the listed ones
// (relative paths in listedPath's form, runs/Enumeration.h), and of those only one shard's.
// Either way an image gets the row that a run over the whole folder gives it.
struct Selection {
    std::optional<Shard> shard;
    std::optional<std::vector<std::string>> listed;
};

// Audits every image below `root` whose extension is one of `formats` or `auditOnlyFormats`,
// or the selected ones. When `root` itself cannot be opened or listed the run has no result,
// which is not the same as a folder without pictures: it throws PhotoFault of kind system whose
// what() names the folder, for example "Cannot read the folder “Photos”: permission denied."
// The selection is taken by value so that a long list's names can move into the audit.
AuditResult auditDirectory(const std::filesystem::path& root, ByteView key,
                           const RunControl& control = {}, Selection selection = {});

// "N images audited · M unreadable", then " · K not audited" and " · L read in part" when there
// are any, then " · U unchanged since the last audit" when rows were taken from an earlier
// audit's store.
std::string auditStatus(const AuditResult& result);

// True when `destination` is the scanned directory or lies below it, after resolving symbolic
// links on both sides.
bool insideScanned(const std::filesystem::path& root, const std::filesystem::path& destination);

// destination / "Verified photos XXXXXXXX", with 8 fresh upper-case hexadecimal digits.
std::filesystem::path newCopyFolderName(const std::filesystem::path& destination);

// destination / "shard-K-of-N": the folder of one shard's copies, named alike by every worker
// so that the shards of one run sit side by side and none writes into another's.
std::filesystem::path shardCopyFolderName(const std::filesystem::path& destination, Shard shard);

struct CopyResult {
    // One per input item, in order: with the copy's row and CopyOutcome::State::verified, or with
    // its row unchanged and skipped (why in its outcome) or, after a stop, notReached.
    std::vector<Item> items;
    Rows rows() const noexcept { return items; }
    std::size_t skipped = 0;    // skipped and not reached
    std::size_t notRebuilt = 0; // of `skipped`: pictures in formats audited but never copied
    // Of `skipped`: copies that the copies folder did not take (a full disk, no permission, an
    // I/O error); the others were skipped by the fields chosen or because of the sources.
    std::size_t notWritten = 0;
    std::size_t kept = 0; // of the verified copies: those that kept their source's format
    std::filesystem::path folder;
    bool cancelled = false;
    CopyFormat format = CopyFormat::png;
};

// The note that a copy run stopped part way leaves in its folder, beside audit.json, so that the
// folder is never taken for a finished run, whichever front end stopped it.
namespace InterruptedNote {
inline constexpr const char* name = "INTERRUPTED.txt";
inline constexpr const char* text =
    "This copy run was stopped before it reached every image.\n"
    "audit.json lists every audited image; only the rows with a copy digest have a verified copy "
    "in this folder.\n";
} // namespace InterruptedNote

// Creates `folder` (no parents; fails if it exists), writes one verified copy per item and
// stores "audit.json" in it. Each item's file is opened at its path below `root`, the audited
// folder, without following a link; an item without a path counts as missing. A run cancelled
// before it reached every item also leaves InterruptedNote beside the manifest. Throws when the
// folder or the manifest cannot be written.
CopyResult copyAll(const std::vector<Item>& items, const std::filesystem::path& root,
                   const FieldSet& remove, const std::filesystem::path& folder,
                   const RunControl& control = {}, CopyFormat format = CopyFormat::png);

// "N verified copies · M skipped · Verified photos XXXXXXXX", " · K kept as JPEG" or " · K kept
// their format" after it when the run was asked to keep formats, and a word on why when every image
// the run reached was in a format that is audited but never copied.
std::string copySummary(const CopyResult& result);

// " · K kept as JPEG" for a run that was asked to keep JPEG photos as JPEG, " · K kept their
// format" for one asked to keep every format, else empty.
std::string keptCopiesNote(const CopyResult& result);

// The runs' fixed texts, the same in the window's status line and on the command line.
namespace RunText {
inline constexpr const char* insideScanned = "Choose a destination outside the scanned directory.";
// Closes a copy summary when every image was in a format that is audited but never copied.
inline constexpr const char* onlyNotRebuilt =
    "these formats are audited only; Corvale cannot rebuild their pictures as copies";
// After the number of comparison lines.
inline constexpr const char* compared = " differences compared by local item ID.";
// Before the cache folder's name when what an audit read could not be remembered there.
inline constexpr const char* notRemembered = "Could not remember this audit in";
inline constexpr const char* noCacheFolder =
    "Could not remember this audit: there is no cache folder (set XDG_CACHE_HOME or HOME).";
// A copy run that could not write some of its copies.
inline std::string notWritten(std::size_t count) {
    return std::to_string(count) +
           " copies could not be written; the others are verified and audit.json lists "
           "them all.";
}
} // namespace RunText

} // namespace PhotoAudit
