#pragma once

// What tells a file apart from the file it was a moment ago without reading it: which file it
// is (device and inode) and the stamps the kernel moves whenever it changes. The change time
// (ctime) is the one that counts: any write, truncation, rename onto the name or change of
// permissions moves it, and unlike the modification time no program can set it back.

#include <cstdint>
#include <optional>
#include <string_view>

namespace PhotoAudit::Files {

struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    std::int64_t changed = 0;  // nanoseconds since the epoch: the status-change time
    bool operator==(const Stamp&) const = default;
};

// Whether the file system that holds the open `descriptor` moves a file's change time with
// every change, as POSIX file systems do, so that a stamp can stand for the content. FAT and
// exFAT (camera cards) keep a creation time in its place, HFS and HFS+ their own dates, and a
// FUSE file system whatever its program says (sshfs gives the modification time, which any
// program can set back): there a file changed and given its old times would look unchanged.
bool changeTimesTrusted(int descriptor) noexcept;

// The stamp of the open file `descriptor`, or none when it is not a regular file or cannot be
// examined.
std::optional<Stamp> stampOf(int descriptor) noexcept;

// The stamp of the entry `name` of the open folder `folder`, not following a link, or none when
// it is not a regular file.
std::optional<Stamp> stampAt(int folder, const char* name) noexcept;

// The stamp of `relative` below the open folder `folder`, reached as openBeneath reaches it
// (no link on the way or at the end), or none when that finds no regular file.
std::optional<Stamp> stampBeneath(int folder, std::string_view relative) noexcept;

} // namespace PhotoAudit::Files
