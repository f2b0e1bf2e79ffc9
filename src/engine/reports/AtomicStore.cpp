// Atomic replacement of a report file. The new bytes go to a fresh file in the target's own
// folder (rename is only atomic within one file system), are flushed, and then take the
// target's name in one rename, so a reader sees the old file or the whole new one, never a
// mixture, and a crash leaves at most a stray hidden temporary file.

#include "reports/AtomicStore.h"

#include "PhotoAudit.h"
#include "files/Descriptor.h"
#include "files/Names.h"
#include "files/NewFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace PhotoAudit {
namespace detail {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(int error, const fs::path& target) {
    throw std::system_error(error, std::generic_category(), "Could not save " + target.string());
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
    TemporaryFile(int folder, std::string name, fs::path location)
        : folder_(folder), name_(std::move(name)), location_(std::move(location)) {}
    TemporaryFile(TemporaryFile&& other) noexcept
        : folder_(other.folder_), name_(std::move(other.name_)),
          location_(std::move(other.location_)), armed_(std::exchange(other.armed_, false)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (armed_) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }
    const std::string& name() const noexcept { return name_; }
    const fs::path& location() const noexcept { return location_; }
    void keep() noexcept { armed_ = false; }

private:
    int folder_;
    std::string name_;
    fs::path location_;
    bool armed_ = true;
};

// O_EXCL makes the temporary file ours alone: a file or link someone placed under the same
// name is never followed or overwritten. A name collision just means trying another name.
std::pair<Files::Descriptor, TemporaryFile> createTemporary(int folder, const fs::path& target) {
    constexpr int attempts = 16;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A short hidden name, whatever the target's length, so a target name near the file
        // system's limit still leaves room for it.
        std::string candidate = Files::randomName(".corvale-", 8, ".tmp", Files::Letters::lower);
        // 0666 lets the umask decide, as for any other new file the user saves.
        Files::Descriptor fd = Files::createNew(folder, candidate.c_str(), 0666);
        if (fd) {
            fs::path location = target.parent_path() / candidate;
            return {std::move(fd),
                    TemporaryFile(folder, std::move(candidate), std::move(location))};
        }
        if (errno != EEXIST) {
            fail(errno, target);
        }
    }
    fail(EEXIST, target);
}

} // namespace

void storeAtomically(int folder, const std::string& name, const fs::path& target,
                     std::string_view bytes, const StoreProbe& probe) {
    storeAtomically(
        folder, name, target, [bytes](const ReportWriter& write) { write(bytes); }, probe);
}

void storeAtomically(int folder, const std::string& name, const fs::path& target,
                     const ReportProducer& produce, const StoreProbe& probe) {
    // A replaced file keeps its permissions, so exporting over a private report does not make
    // it readable by others. Special bits are dropped: they have no business on a report.
    std::optional<mode_t> keptMode;
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
        keptMode = existing.st_mode & 0777;
    }

    auto [fd, temporary] = createTemporary(folder, target);
    if (probe) {
        probe(StoreStep::opened, temporary.location());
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
    if (const int error = fd.close(); error != 0) {
        fail(error, target);
    }
    if (probe) {
        probe(StoreStep::synced, temporary.location());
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
                     const StoreProbe& probe) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const Files::Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        fail(errno, target);
    }
    storeAtomically(fd.get(), target.filename().string(), target, produce, probe);
}

void storeAtomically(const fs::path& target, std::string_view bytes, const StoreProbe& probe) {
    storeAtomically(
        target, [bytes](const ReportWriter& write) { write(bytes); }, probe);
}

} // namespace detail

void storeAtomically(const std::filesystem::path& target, std::string_view bytes) {
    detail::storeAtomically(target, bytes, {});
}

void storeAtomically(const std::filesystem::path& target, const ReportProducer& produce) {
    detail::storeAtomically(target, produce, {});
}

} // namespace PhotoAudit
