#pragma once

// Reading a whole file the one way the engine reads any file it is handed: one descriptor,
// judged by what it is (a regular file within a size limit) rather than by what its path said
// a moment earlier, and read from its start whatever its offset.

#include "files/Descriptor.h"
#include "records/PhotoFault.h"
#include "text/Sentence.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace PhotoAudit::Files {

// Opens for reading without following a symbolic link as the last name (ELOOP) and without
// waiting for a writer on a FIFO. On failure the descriptor is empty and errno says why.
Descriptor openToRead(const std::filesystem::path& path) noexcept;
// The same below the open folder `folder`, following no link on the way (see openBeneath).
Descriptor openToRead(int folder, std::string_view relative) noexcept;

// The size of the regular file `file` is now. Throws PhotoFault of kind notRegular when it is
// something else, with a reason that says what (Fault::isFolder, Fault::notRegularFile), of kind
// overLimit when it holds more than `limit` bytes, and std::system_error when the system fails.
std::size_t regularSize(const Descriptor& file, std::uint64_t limit);

// Faults in the pages of a buffer that is about to be filled, in one call rather than one trap
// per page, and with huge pages where they fit: on a virtual machine a fresh 12 MP photo's
// thousand page faults cost more than reading and hashing its bytes. Only a hint: a kernel
// that knows neither request leaves the buffer as it was.
void prefault(void* data, std::size_t bytes) noexcept;

// Reads all of `file` from its start into `into` (anything with data() and resize()), which
// ends up exactly as long as the file. A file that grows while it is read is read as it then
// is, within the same limit. Throws what regularSize throws.
template <class Buffer>
void readWhole(const Descriptor& file, std::uint64_t limit, Buffer& into) {
    const std::size_t expected = regularSize(file, limit);
    // One byte more than announced, so that growth shows without an extra call at the end.
    if constexpr (requires { into.reserve(expected); }) {
        if (into.capacity() < expected + 1) {
            into.reserve(expected + 1);
            prefault(into.data(), into.capacity());
        }
    }
    into.resize(expected + 1);
    std::size_t total = 0;
    for (;;) {
        if (total == static_cast<std::size_t>(into.size())) {
            if (total > limit) {
                throw PhotoFault(PhotoFault::Kind::overLimit, Fault::overFileLimit);
            }
            into.resize(static_cast<std::size_t>(std::min<std::uint64_t>(total * 2, limit + 1)));
        }
        // pread: a descriptor that was just written is read from its start all the same.
        const ssize_t got =
            ::pread(file.get(), reinterpret_cast<char*>(into.data()) + total,
                    static_cast<std::size_t>(into.size()) - total, static_cast<off_t>(total));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    into.resize(total);
}

} // namespace PhotoAudit::Files
