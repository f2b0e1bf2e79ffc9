#include "files/Stamp.h"

#include "files/Descriptor.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace PhotoAudit::Files {
namespace {

std::int64_t nanoseconds(const statx_timestamp& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Every stamp comes from here, so that a file's device reads the same whichever way it was
// reached. AT_STATX_FORCE_SYNC: a network file system answers from the server, not from
// attributes it cached a minute ago, which could show a file another machine just changed as it
// was before; a local one answers as always.
std::optional<Stamp> stampOf(int at, const char* name, int flags) noexcept {
    struct statx st {};
    constexpr unsigned wanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    if (::statx(at, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, wanted, &st) != 0 ||
        (st.stx_mask & wanted) != wanted || !S_ISREG(st.stx_mode)) {
        return std::nullopt;
    }
    return Stamp{static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)),
                 st.stx_ino, static_cast<std::int64_t>(st.stx_size), nanoseconds(st.stx_mtime),
                 nanoseconds(st.stx_ctime)};
}

} // namespace

bool changeTimesTrusted(int descriptor) noexcept {
    struct statfs fs {};
    if (::fstatfs(descriptor, &fs) != 0) {
        return false;
    }
    constexpr long hfs = 0x4244;
    constexpr long hfsPlus = 0x482b;
    switch (static_cast<long>(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
    case hfs:
    case hfsPlus:
        return false;
    default:
        return true;
    }
}

std::optional<Stamp> stampOf(int descriptor) noexcept {
    return stampOf(descriptor, "", AT_EMPTY_PATH);
}

std::optional<Stamp> stampAt(int folder, const char* name) noexcept {
    return stampOf(folder, name, 0);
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
