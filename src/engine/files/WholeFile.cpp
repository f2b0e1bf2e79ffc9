#include "files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace PhotoAudit::Files {
namespace {

// O_NONBLOCK only matters for the open: a regular file reads the same either way, and what is
// not one is refused before a byte is read.
constexpr int readFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

} // namespace

Descriptor openToRead(const std::filesystem::path& path) noexcept {
    return Descriptor(::open(path.c_str(), readFlags));
}

Descriptor openToRead(int folder, std::string_view relative) noexcept {
    return openBeneath(folder, relative, readFlags);
}

std::size_t regularSize(const Descriptor& file, std::uint64_t limit) {
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        throw ReadFailure{ReadFailure::Kind::system, errno};
    }
    if (!S_ISREG(st.st_mode)) {
        throw ReadFailure{ReadFailure::Kind::notRegular, 0, st.st_mode};
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
        throw ReadFailure{ReadFailure::Kind::tooLarge, 0, st.st_mode};
    }
    return static_cast<std::size_t>(st.st_size);
}

} // namespace PhotoAudit::Files
