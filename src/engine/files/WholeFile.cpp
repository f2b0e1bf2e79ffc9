#include "files/WholeFile.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace PhotoAudit::Files {
namespace {

// O_NONBLOCK only matters for the open: a regular file reads the same either way, and what is
// not one is refused before a byte is read.
constexpr int readFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Below this a buffer takes a few faults at most, fewer than the calls that would save them.
constexpr std::size_t prefaultFrom = std::size_t{256} << 10;

} // namespace

Descriptor openToRead(const std::filesystem::path& path) noexcept {
    return Descriptor(::open(path.c_str(), readFlags));
}

Descriptor openToRead(int folder, std::string_view relative) noexcept {
    return openBeneath(folder, relative, readFlags);
}

void prefault(void* data, std::size_t bytes) noexcept {
    if (bytes < prefaultFrom) {
        return;
    }
    // Only whole pages inside the buffer: the pages at its ends may hold the allocator's or
    // someone else's bytes, and the hint is about this buffer alone.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end <= first) {
        return;
    }
    void* const interior = reinterpret_cast<void*>(first);
    ::madvise(interior, end - first, MADV_HUGEPAGE);
    ::madvise(interior, end - first, MADV_POPULATE_WRITE);
}

std::size_t regularSize(const Descriptor& file, std::uint64_t limit) {
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    if (!S_ISREG(st.st_mode)) {
        using Cause = PhotoFault::Cause;
        const Cause cause = S_ISDIR(st.st_mode)                          ? Cause::folder
                            : S_ISFIFO(st.st_mode)                       ? Cause::fifo
                            : S_ISSOCK(st.st_mode)                       ? Cause::socket
                            : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? Cause::device
                                                                         : Cause::special;
        throw PhotoFault::about(PhotoFault::Kind::notRegular,
                                S_ISDIR(st.st_mode) ? Fault::isFolder : Fault::notRegularFile,
                                cause);
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
        throw PhotoFault(PhotoFault::Kind::overLimit, Fault::overFileLimit);
    }
    return static_cast<std::size_t>(st.st_size);
}

} // namespace PhotoAudit::Files
