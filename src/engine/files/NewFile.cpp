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
