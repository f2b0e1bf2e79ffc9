// The directory audit: find the candidates, audit each, sort the rows by item ID.

#include "crypto/Digest.h"
#include "files/Descriptor.h"
#include "files/Stamp.h"
#include "heif/Libheif.h"
#include "intake/SourceFile.h"
#include "runs/Enumeration.h"
#include "runs/Remembered.h"
#include "runs/Runs.h"
#include "runs/Workers.h"
#include "text/Sentence.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>

namespace PhotoAudit {
namespace {

// "Cannot read the folder “Photos”: permission denied."
std::string folderFault(const std::filesystem::path& root, int error) {
    return sentence("Cannot read the folder", root,
                    systemReason(std::error_code(error, std::generic_category())));
}

// The last name of a relative path, as a missing file's reason names it.
std::string_view lastName(std::string_view relative) {
    const auto slash = relative.rfind('/');
    return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

// The reasons that the audit's files were refused with, each kept once: a file holds only its
// reason's place. Workers add to it as their files fail.
class Reasons {
public:
    // The place of `reason`, given for the file `relative`, counted from 1 (0 is no reason).
    std::uint32_t add(std::string_view relative, std::string reason) {
        SharedReason said;
        const std::string_view name = lastName(relative);
        const std::string_view open = "\u201c";
        if (const auto at = reason.find(std::string(open) + std::string(name) + "\u201d");
            at != std::string::npos) {
            said.before = reason.substr(0, at + open.size());
            said.after = reason.substr(at + open.size() + name.size());
            said.named = true;
        } else {
            said.before = std::move(reason);
        }
        std::lock_guard lock(mutex_);
        auto key = std::make_tuple(said.before, said.after, said.named);
        if (const auto known = index_.find(key); known != index_.end()) {
            return known->second;
        }
        shared_.push_back(std::make_shared<const SharedReason>(std::move(said)));
        const auto place = static_cast<std::uint32_t>(shared_.size());
        // Reasons that differ file by file are not worth looking up again.
        if (index_.size() < lookedUp) {
            index_.emplace(std::move(key), place);
        }
        return place;
    }

    std::shared_ptr<const SharedReason> operator[](std::uint32_t place) const {
        return place == 0 ? nullptr : shared_[place - 1];
    }

private:
    static constexpr std::size_t lookedUp = 4096;
    std::mutex mutex_;
    std::vector<std::shared_ptr<const SharedReason>> shared_;
    std::map<std::tuple<std::string, std::string, bool>, std::uint32_t> index_;
};

using Runs::Remembered;
using Runs::RememberedStore;
using Runs::stillValid;

// What an audit that remembers works with: the store, what it held, and when the audit began.
struct Memory {
    RememberedStore store;
    std::optional<std::vector<Remembered>> known; // none: nothing usable was remembered
    std::int64_t now = 0; // nanoseconds since the epoch, before the first file is opened

    std::vector<bool> taken; // of `known`: the entries whose rows went into this audit's rows
};

// The store of `root` and what it holds, or none (and the reason in `result`) when there is no
// store to keep: the audit then reads every file, as one that remembers nothing does.
std::optional<Memory> openMemory(const Remembering& remembering, const std::filesystem::path& root,
                                 ByteView key, AuditResult& result) {
    if (remembering.folder.empty()) {
        result.notRemembered = RunText::noCacheFolder;
        return std::nullopt;
    }
    try {
        Memory memory{RememberedStore(remembering.folder, root, key),
                      std::nullopt,
                      std::chrono::duration_cast<std::chrono::nanoseconds>(
                          remembering.clock().time_since_epoch())
                          .count(),
                      {}};
        if (!remembering.afresh) {
            memory.known = memory.store.load();
            memory.taken.assign(memory.known ? memory.known->size() : 0, false);
        }
        return memory;
    } catch (const std::exception& error) {
        result.notRemembered = failure(RunText::notRemembered, remembering.folder, error);
        return std::nullopt;
    }
}

// Replaces the store with what this audit knows: an entry for every file it read or took from
// the store. A partial audit (a shard, a list, a stop) keeps the entries of the files it did not
// look at; a whole one drops those of files that are gone or no longer readable. An audit that
// read nothing new and lost nothing leaves the store as it is.
void remember(const Memory& memory, const std::vector<std::unique_ptr<AuditRow>>& slots,
              std::vector<bool> decided, const std::vector<bool>& remembered,
              const std::vector<std::optional<MetadataLimit>>& stopped,
              const std::vector<std::string_view>& types, const std::vector<Files::Stamp>& stamps,
              const std::vector<std::int64_t>& readFrom, bool partial, AuditResult& result) {
    // A file read only in part is read again next time: its row is not all that the file says.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (stopped[i]) {
            decided[i] = false;
        }
    }
    std::size_t fresh = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (decided[i] && slots[i]) {
            ++(remembered[i] ? kept : fresh);
        }
    }
    // Nothing read anew, and (for a whole audit) nothing gone: the store already says it all.
    if (memory.known && fresh == 0 && (partial || kept == memory.known->size())) {
        return;
    }
    std::vector<Remembered> entries;
    entries.reserve(fresh + kept);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (decided[i] && slots[i]) {
            entries.push_back({stamps[i], readFrom[i], *slots[i], types[i]});
        }
    }
    const auto byId = [](const Remembered& a, const Remembered& b) {
        return a.row.id() < b.row.id();
    };
    const auto sameId = [](const Remembered& a, const Remembered& b) {
        return a.row.id() == b.row.id();
    };
    std::stable_sort(entries.begin(), entries.end(), byId);
    entries.erase(std::unique(entries.begin(), entries.end(), sameId), entries.end());
    if (partial && memory.known) {
        // The entries this audit did not look at. Those it took are in `entries` already, and
        // their rows have moved out of `known`.
        std::vector<Remembered> untouched;
        for (std::size_t k = 0; k < memory.known->size(); ++k) {
            if (!memory.taken[k]) {
                untouched.push_back((*memory.known)[k]);
            }
        }
        std::vector<Remembered> others;
        std::set_difference(untouched.begin(), untouched.end(), entries.begin(), entries.end(),
                            std::back_inserter(others), byId);
        std::vector<Remembered> all;
        all.reserve(entries.size() + others.size());
        std::merge(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()),
                   std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()),
                   std::back_inserter(all), byId);
        entries = std::move(all);
    }
    try {
        memory.store.save(entries);
    } catch (const std::exception& error) {
        result.notRemembered =
            failure(RunText::notRemembered, memory.store.file().parent_path(), error);
    }
}

} // namespace

Unreadable::Unreadable(std::string relative, std::string why)
    : path(std::move(relative)),
      reason_(std::make_shared<const SharedReason>(SharedReason{std::move(why), {}, false})) {}

std::string Unreadable::reason() const {
    if (!reason_) {
        return {};
    }
    return reason_->named ? reason_->before + std::string(lastName(path)) + reason_->after
                          : reason_->before;
}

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
                           const RunControl& control, Selection selection) {
    // The root is resolved once; every later open goes below this descriptor without following
    // a link, so a folder swapped for a link while the audit runs leads nowhere.
    const Files::Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    AuditResult result;
    std::optional<Memory> memory;
    if (folder && control.remember) {
        memory = openMemory(*control.remember, root, key, result);
    }
    const bool recalling = memory && memory->known;
    Enumeration found;
    if (!folder) {
        found.rootError = errno;
    } else if (selection.listed) {
        found = listedImages(folder.get(), std::move(*selection.listed));
    } else {
        found = enumerateImages(folder.get(), recalling, control.cancel);
    }
    if (found.rootError != 0) {
        // An empty audit of a folder that was never read would pass for a clean one.
        throw PhotoFault(found.rootError, folderFault(root, found.rootError));
    }
    if (found.stopped) {
        AuditResult stopped;
        stopped.cancelled = true;
        return stopped;
    }
    // A shard needs every candidate's ID before it knows which are its own, and a remembered
    // audit to look its files up; they are kept so that none is made twice. The walk itself is
    // the same for every shard, and so are the errors it meets, which each shard reports as any
    // run over the folder would.
    std::vector<std::string> ids;
    Identifiers identify(key);
    if (selection.shard) {
        std::vector<Candidate> own;
        std::vector<std::optional<Files::Stamp>> ownStamps;
        for (std::size_t i = 0; i < found.candidates.size(); ++i) {
            auto id = identify(found.candidates[i].relative);
            if (inShard(id, *selection.shard)) {
                own.push_back(std::move(found.candidates[i]));
                if (!found.stamps.empty()) {
                    ownStamps.push_back(found.stamps[i]);
                }
                ids.push_back(std::move(id));
            }
        }
        found.candidates = std::move(own);
        found.stamps = std::move(ownStamps);
    } else if (recalling) {
        ids.reserve(found.candidates.size());
        for (const auto& candidate : found.candidates) {
            ids.push_back(identify(candidate.relative));
        }
    }
    auto& candidates = found.candidates;

    // One slot per candidate; an empty slot is a file that could not be audited. Rows are a few
    // hundred bytes, so the slots grow with the folder while image bytes never outlive a call; a
    // file that gives no row costs a pointer and its reason's place.
    std::vector<std::unique_ptr<AuditRow>> slots(candidates.size());
    Reasons said;
    std::vector<std::uint32_t> reasons(candidates.size(), 0);
    std::vector<std::string_view> types(candidates.size());
    std::vector<std::optional<MetadataLimit>> stopped(candidates.size());
    // What the audit knows of each file it remembers or reads: its stamp, and when it was read.
    std::vector<Files::Stamp> stamps(memory ? candidates.size() : 0);
    std::vector<std::int64_t> readFrom(memory ? candidates.size() : 0, memory ? memory->now : 0);

    // With the IDs made up front, the candidates in ID order (stably, so walk order among equal
    // IDs): the store, sorted the same way, is walked beside them in one pass, and the rows come
    // out in this order.
    std::vector<std::size_t> byId;
    if (!ids.empty()) {
        byId.resize(candidates.size());
        std::iota(byId.begin(), byId.end(), std::size_t{0});
        std::stable_sort(byId.begin(), byId.end(),
                         [&ids](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    }
    // The files that must be read: all of them, unless an earlier audit's entry still stands for
    // the file as it is now. The stamp is taken as the audit would open the file, below the
    // folder and through no link (by the walk, or for a listed file here), so a link or a folder
    // in a file's place is read, and refused.
    std::size_t unchanged = 0;
    std::vector<bool> remembered(candidates.size(), false);
    // Whether each device met keeps change times a stamp can be trusted with, asked once per
    // device: a folder may hold a camera card's mount.
    std::map<std::uint64_t, bool> trusted;
    const auto trustedDevice = [&](const Candidate& candidate, std::uint64_t device) {
        const auto [at, added] = trusted.try_emplace(device, false);
        if (added) {
            const Files::Descriptor file =
                Files::openBeneath(folder.get(), candidate.relative, O_PATH);
            at->second = file && Files::changeTimesTrusted(file.get());
        }
        return at->second;
    };
    if (recalling) {
        auto& known = *memory->known;
        std::size_t k = 0;
        for (const std::size_t i : byId) {
            while (k < known.size() && known[k].row.id() < ids[i]) {
                ++k;
            }
            if (k == known.size() || memory->taken[k] || known[k].row.id() != ids[i]) {
                continue;
            }
            const auto now = selection.listed
                                 ? Files::stampBeneath(folder.get(), candidates[i].relative)
                                 : found.stamps[i];
            if (now && stillValid(known[k], *now) && trustedDevice(candidates[i], now->device)) {
                slots[i] = std::make_unique<AuditRow>(std::move(known[k].row));
                types[i] = known[k].type;
                stamps[i] = known[k].stamp;
                readFrom[i] = known[k].readFrom;
                memory->taken[k] = true;
                remembered[i] = true;
                ++unchanged;
            }
        }
    }
    std::vector<std::size_t> toRead;
    toRead.reserve(candidates.size() - unchanged);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!remembered[i]) {
            toRead.push_back(i);
        }
    }

    const std::shared_ptr<Threads::Cores> cores = coresOf(control);
    const Threads::Cores::Seat seat(*cores);
    // Joined when the audit returns, by which time the workers have long used the library. With
    // no core free, the first HEIF file loads it.
    Threads::Cores::Helper warming;
    if (std::any_of(toRead.begin(), toRead.end(),
                    [&](std::size_t i) { return heifNamed(candidates[i].relative); })) {
        warming = cores->lend(Heif::warmUp);
    }
    // Pictures named with the reason they were not read, rather than counted as unreadable.
    std::vector<char> notRead(candidates.size(), 0);
    // One job with a core of the budget to spare: the next file is read while this one is
    // hashed, so two files are in memory rather than one. Several jobs already keep the cores
    // busy.
    std::optional<ReadAhead> ahead;
    if (control.jobs <= 1 && toRead.size() > 1) {
        ahead.emplace(*cores);
        if (!ahead->reading()) {
            ahead.reset();
        }
    }
    const auto handedOut = forEachItem(
        toRead.size(), control, *cores,
        [&](std::size_t k) { return root / candidates[toRead[k]].relative; },
        [&](std::size_t k) {
            const std::size_t i = toRead[k];
            const auto& candidate = candidates[i];
            Files::Stamp* stamp = memory ? &stamps[i] : nullptr;
            try {
                const SourceFile source{folder.get(), candidate.relative};
                const auto id = ids.empty() ? identifier(candidate.relative, key) : ids[i];
                const ScanOut out{.type = &types[i], .stamp = stamp, .notReadWhole = &stopped[i]};
                if (ahead) {
                    std::optional<SourceFile> next;
                    if (k + 1 < toRead.size()) {
                        next = SourceFile{folder.get(), candidates[toRead[k + 1]].relative};
                    }
                    slots[i] = std::make_unique<AuditRow>(
                        ahead->scan(source, id, next ? &*next : nullptr, out));
                } else {
                    slots[i] = std::make_unique<AuditRow>(scan(source, id, out));
                }
            } catch (const PhotoFault& fault) {
                // One bad file must not stop the audit of the others.
                reasons[i] = said.add(candidate.relative, imageReason(candidate.relative, fault));
                notRead[i] = fault.kind() == PhotoFault::Kind::notAudited;
            } catch (const std::exception& error) {
                reasons[i] = said.add(candidate.relative, imageReason(candidate.relative, error));
            }
        });

    // Which candidates have their answer: every remembered one, and those read before a stop.
    std::vector<bool> decided(candidates.size(), true);
    for (std::size_t k = handedOut; k < toRead.size(); ++k) {
        decided[toRead[k]] = false;
    }
    result.unreadable = found.errors;
    result.cancelled = handedOut < toRead.size();
    toRead = {};
    if (memory) {
        if (memory->known) {
            result.unchanged = unchanged;
        }
        remember(*memory, slots, decided, remembered, stopped, types, stamps, readFrom,
                 selection.shard || selection.listed || result.cancelled, result);
    }
    // The rows in ID order, stably, so that of two items with one ID the later one in the walk
    // gives the maps their entry; the maps are filled in their own order, each key at the end.
    // Counted first, so that no list grows past its end while every candidate is still held.
    std::size_t rowCount = 0;
    std::size_t notReadCount = 0;
    std::size_t failedCount = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (decided[i]) {
            ++(slots[i] ? rowCount : notRead[i] != 0 ? notReadCount : failedCount);
        }
    }
    std::vector<std::size_t> order;
    order.reserve(rowCount);
    result.notAudited.reserve(notReadCount + found.notAudited.size());
    result.unreadableFiles.reserve(failedCount + found.unreadableFolders.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!decided[i]) {
            continue;
        }
        if (slots[i]) {
            order.push_back(i);
        } else if (notRead[i] != 0) {
            result.notAudited.emplace_back(std::move(candidates[i].relative), said[reasons[i]]);
        } else {
            ++result.unreadable;
            result.unreadableFiles.emplace_back(std::move(candidates[i].relative),
                                                said[reasons[i]]);
        }
    }
    if (byId.empty()) {
        std::stable_sort(order.begin(), order.end(), [&slots](std::size_t a, std::size_t b) {
            return slots[a]->id() < slots[b]->id();
        });
    } else {
        order.clear();
        for (const std::size_t i : byId) {
            if (decided[i] && slots[i]) {
                order.push_back(i);
            }
        }
    }
    result.items.reserve(order.size());
    for (const std::size_t i : order) {
        if (stopped[i]) {
            result.notReadWhole.push_back(
                {candidates[i].relative, Fault::notReadWhole(types[i], *stopped[i])});
        }
        // The candidates are done with: their names move into the items rather than copied.
        result.items.push_back(
            {std::move(*slots[i]), std::move(candidates[i].relative), types[i], {}});
        slots[i].reset();
    }
    for (const auto& passed : found.unreadableFolders) {
        result.unreadableFiles.emplace_back(passed.relative, passed.reason);
    }
    for (const auto& passed : found.notAudited) {
        result.notAudited.emplace_back(passed.relative, passed.reason);
    }
    return result;
}

std::string auditStatus(const AuditResult& result) {
    std::string status = std::to_string(result.items.size()) + " images audited \u00b7 " +
                         std::to_string(result.unreadable) + " unreadable";
    if (!result.notAudited.empty()) {
        status += " \u00b7 " + std::to_string(result.notAudited.size()) + " not audited";
    }
    if (!result.notReadWhole.empty()) {
        status += " \u00b7 " + std::to_string(result.notReadWhole.size()) + " read in part";
    }
    if (result.unchanged) {
        status +=
            " \u00b7 " + std::to_string(*result.unchanged) + " unchanged since the last audit";
    }
    return status;
}

} // namespace PhotoAudit
