#include "files/NewFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace PhotoAudit::Files {

Descriptor createNew(int folder, const char* name, mode_t mode) noexcept {
    return Descriptor(
        ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

Descriptor createUnnamed(int folder, mode_t mode) noexcept {
    // Without /proc an unnamed file can only be linked in with a privilege most users lack.
    static const bool canLink = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
    if (!canLink) {
        errno = EOPNOTSUPP;
        return {};
    }
    Descriptor file(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    // What "not here" looks like: the file system (or an old kernel, which takes the flag for
    // O_DIRECTORY) cannot make unnamed files.
    if (!file && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        errno = EOPNOTSUPP;
    }
    return file;
}

int linkUnnamed(int file, int folder, const char* name) noexcept {
    // The /proc form needs no privilege; AT_EMPTY_PATH serves where /proc is not mounted.
    char reachable[32];
    std::snprintf(reachable, sizeof reachable, "/proc/self/fd/%d", file);
    if (::linkat(AT_FDCWD, reachable, folder, name, AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    return ::linkat(file, "", folder, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int writeAll(int fd, std::string_view bytes) noexcept {
    // Bounded chunks: Linux writes at most about 2 GiB per call anyway.
    constexpr std::size_t chunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), chunk));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int moveNoReplace(int folder, const char* from, const char* to) noexcept {
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // File systems without RENAME_NOREPLACE answer EINVAL (or ENOSYS on old kernels); a hard
    // link fails on an existing name just the same, and the old name is removed after.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (::linkat(folder, from, folder, to, 0) != 0) {
        return errno;
    }
    ::unlinkat(folder, from, 0);
    return 0;
}

} // namespace PhotoAudit::Files
