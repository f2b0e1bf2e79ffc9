#include "files/Stamp.h"

#include "files/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace PhotoAudit::Files {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<Stamp> stampOf(const struct stat& st) noexcept {
    if (!S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
                 nanoseconds(st.st_ctim)};
}

} // namespace

std::optional<Stamp> stampOf(int descriptor) noexcept {
    struct stat st {};
    if (::fstat(descriptor, &st) != 0) {
        return std::nullopt;
    }
    return stampOf(st);
}

std::optional<Stamp> stampAt(int folder, const char* name) noexcept {
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return stampOf(st);
}

std::optional<Stamp> stampBeneath(int folder, std::string_view relative) noexcept {
    // O_PATH opens nothing for reading: no FIFO waits, no access time moves, and a link at the
    // end is opened as the link itself, which is not a regular file.
    const Descriptor file = openBeneath(folder, relative, O_PATH);
    if (!file) {
        return std::nullopt;
    }
    return stampOf(file.get());
}

} // namespace PhotoAudit::Files
