// Atomic replacement of a report file. The new bytes go to a fresh file in the target's own
// folder (rename is only atomic within one file system), are flushed, and then take the
// target's name in one rename, so a reader sees the old file or the whole new one, never a
// mixture.
//
// The fresh file has no name while it is written (O_TMPFILE), so a process killed then leaves
// nothing. A name is needed only for the rename: the file is linked under a temporary name and
// renamed onto the target at once, so only a kill between those two calls leaves it behind.
// Where the file system cannot make unnamed files, the file is written under the temporary
// name from the start. Either way such a leftover carries a name of ours that no one else uses,
// and the next store in that folder removes the ones older than its own run.

#include "reports/AtomicStore.h"

#include "files/Descriptor.h"
#include "files/Names.h"
#include "files/NewFile.h"
#include "reports/Reports.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace PhotoAudit {
namespace Reports {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// The start of this run, as near as a store can know it: the moment the program started. A
// temporary file older than that cannot belong to a store of this run.
const Clock::time_point runStart = Clock::now();

constexpr std::string_view temporaryPrefix = ".corvale-";
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t temporaryRandomBytes = 8;

[[noreturn]] void fail(int error, const fs::path& target) {
    throw std::system_error(error, std::generic_category(), "Could not save " + target.string());
}

// A short hidden name, whatever the target's length, so a target name near the file system's
// limit still leaves room for it.
std::string temporaryName() {
    return Files::randomName(temporaryPrefix, temporaryRandomBytes, temporarySuffix,
                             Files::Letters::lower);
}

// Removes the temporary name unless it has been renamed into place.
class TemporaryName {
public:
    explicit TemporaryName(int folder) : folder_(folder) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (!name_.empty()) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }
    void hold(std::string name) { name_ = std::move(name); }
    const std::string& name() const noexcept { return name_; }
    void keep() noexcept { name_.clear(); }

private:
    int folder_;
    std::string name_;
};

// Tries fresh names until `attempt` (given one) succeeds; a collision (EEXIST) just means
// another name. Returns 0 or errno.
template <class Attempt>
int underFreshName(TemporaryName& temporary, Attempt attempt) {
    constexpr int attempts = 16;
    for (int i = 0; i < attempts; ++i) {
        std::string candidate = temporaryName();
        const int error = attempt(candidate);
        if (error == 0) {
            temporary.hold(std::move(candidate));
            return 0;
        }
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

// Best effort: a leftover that cannot be removed stays, and the store goes on. Only regular
// files are touched, and only by our own names, so nothing of the user's is ever removed.
void removeLeftovers(int folder, Clock::time_point before) noexcept {
    const int listed = ::dup(folder);
    if (listed < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listed), &::closedir);
    if (!entries) {
        ::close(listed);
        return;
    }
    ::rewinddir(entries.get());
    const auto cutoff =
        std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count();
    while (const dirent* entry = ::readdir(entries.get())) {
        if (!isTemporaryName(entry->d_name)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        const auto modified =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        if (modified < cutoff) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
}

} // namespace

bool isTemporaryName(std::string_view name) {
    constexpr std::size_t digits = 2 * temporaryRandomBytes;
    if (name.size() != temporaryPrefix.size() + digits + temporarySuffix.size() ||
        !name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const auto random = name.substr(temporaryPrefix.size(), digits);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void storeAtomically(int folder, const std::string& name, const fs::path& target,
                     std::string_view bytes, const StoreOptions& options) {
    storeAtomically(
        folder, name, target, [bytes](const ReportWriter& write) { write(bytes); }, options);
}

void storeAtomically(int folder, const std::string& name, const fs::path& target,
                     const ReportProducer& produce, const StoreOptions& options) {
    // A replaced file keeps its permissions, so exporting over a private report does not make
    // it readable by others. Special bits are dropped: they have no business on a report.
    std::optional<mode_t> keptMode = options.mode;
    struct stat existing {};
    if (!keptMode && ::fstatat(folder, name.c_str(), &existing, 0) == 0 &&
        S_ISREG(existing.st_mode)) {
        keptMode = existing.st_mode & 0777;
    }
    removeLeftovers(folder, options.leftoversBefore.value_or(runStart));

    // 0666 lets the umask decide, as for any other new file the user saves. A mode asked for
    // holds from the start, so the bytes are never readable more widely than it says.
    const mode_t mode = options.mode.value_or(0666);
    TemporaryName temporary(folder);
    Files::Descriptor fd;
    if (options.unnamed) {
        fd = Files::createUnnamed(folder, mode);
        if (!fd && errno != EOPNOTSUPP) {
            fail(errno, target);
        }
    }
    if (!fd) {
        // O_EXCL makes the file ours alone: a file or link someone placed under the same name
        // is never followed or overwritten.
        if (const int error = underFreshName(temporary,
                                             [&](const std::string& candidate) {
                                                 fd = Files::createNew(folder, candidate.c_str(),
                                                                       mode);
                                                 return fd ? 0 : errno;
                                             });
            error != 0) {
            fail(error, target);
        }
    }
    const fs::path location = temporary.name().empty()
                                  ? fs::path("/proc/self/fd") / std::to_string(fd.get())
                                  : target.parent_path() / temporary.name();
    if (options.probe) {
        options.probe(StoreStep::opened, location);
    }
    produce([&fd, &target](std::string_view piece) {
        if (const int error = Files::writeAll(fd.get(), piece); error != 0) {
            fail(error, target);
        }
    });
    if (keptMode && ::fchmod(fd.get(), *keptMode) != 0) {
        fail(errno, target);
    }
    if (::fsync(fd.get()) != 0) {
        fail(errno, target);
    }
    if (options.probe) {
        options.probe(StoreStep::synced, location);
    }
    if (temporary.name().empty()) {
        // linkat cannot replace the target, so the file gets a name of ours and the rename
        // below replaces the target with it.
        if (const int error = underFreshName(temporary,
                                             [&](const std::string& candidate) {
                                                 return Files::linkUnnamed(fd.get(), folder,
                                                                           candidate.c_str());
                                             });
            error != 0) {
            fail(error, target);
        }
    }
    // Closed before the rename: on some file systems a write error shows only now, and the
    // target must not be replaced by a file that failed.
    if (const int error = fd.close(); error != 0) {
        fail(error, target);
    }
    if (::renameat(folder, temporary.name().c_str(), folder, name.c_str()) != 0) {
        fail(errno, target);
    }
    temporary.keep();
    // The rename is only durable once the folder's entry is on disk too. EINVAL: the file
    // system cannot sync folders; there is nothing more to do.
    if (::fsync(folder) != 0 && errno != EINVAL) {
        fail(errno, target);
    }
}

void storeAtomically(const fs::path& target, const ReportProducer& produce,
                     const StoreOptions& options) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const Files::Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        fail(errno, target);
    }
    storeAtomically(fd.get(), target.filename().string(), target, produce, options);
}

void storeAtomically(const fs::path& target, std::string_view bytes, const StoreOptions& options) {
    storeAtomically(
        target, [bytes](const ReportWriter& write) { write(bytes); }, options);
}

} // namespace Reports

void storeAtomically(const std::filesystem::path& target, std::string_view bytes) {
    Reports::storeAtomically(target, bytes, Reports::StoreOptions{});
}

void storeAtomically(const std::filesystem::path& target, const ReportProducer& produce) {
    Reports::storeAtomically(target, produce, Reports::StoreOptions{});
}

} // namespace PhotoAudit
