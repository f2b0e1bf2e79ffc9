// Opening a prior manifest under the same rules as any file the program reads: one descriptor,
// judged by what it is rather than by what its path said a moment earlier.

#include "PhotoAudit.h"
#include "files/Descriptor.h"
#include "reports/Manifest.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace PhotoAudit {
namespace {

namespace fs = std::filesystem;

std::string opening(const fs::path& location) {
    return "Cannot read the manifest " + location.string();
}

[[noreturn]] void refuse(const fs::path& location, const char* reason) {
    throw PhotoFault(opening(location) + ": " + reason);
}

[[noreturn]] void tooLarge(const fs::path& location) {
    throw PhotoFault(opening(location) + ": it is larger than the " +
                     std::to_string(manifestFileBytes / 1'000'000) + " MB a manifest may have.");
}

[[noreturn]] void osError(int error, const fs::path& location) {
    throw std::system_error(error, std::generic_category(), opening(location));
}

const char* notReadable(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "it is a folder.";
    }
    if (S_ISLNK(mode)) {
        return "it is a symbolic link.";
    }
    return "it is not a regular file.";
}

// O_NOFOLLOW refuses a symbolic link as the last component; O_NONBLOCK keeps the open of a
// FIFO from waiting for a writer that may never come. What the descriptor is comes from fstat
// on it, so nothing can be swapped in between the check and the read.
// Returns the descriptor and the size the file has now.
std::pair<Files::Descriptor, std::size_t> openManifest(const fs::path& location) {
    Files::Descriptor file(
        ::open(location.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        // ELOOP is what a symbolic link gives and ENXIO what a socket gives; say which it is
        // when the path still shows it, and pass the system's words on otherwise.
        struct stat info {};
        if ((error == ELOOP || error == ENXIO) && ::lstat(location.c_str(), &info) == 0 &&
            !S_ISREG(info.st_mode)) {
            refuse(location, notReadable(info.st_mode));
        }
        osError(error, location);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        osError(errno, location);
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(location, notReadable(info.st_mode));
    }
    if (info.st_size < 0 || info.st_size > manifestFileBytes) {
        tooLarge(location);
    }
    return {std::move(file), static_cast<std::size_t>(info.st_size)};
}

} // namespace

std::vector<AuditRow> readManifestFile(const fs::path& location) {
    const auto [file, expected] = openManifest(location);
    // The size is not trusted to stay: a file that grows while it is read is read as it then
    // is, within the same limit. One byte more than announced shows growth without a further
    // call at the end.
    std::string bytes(expected + 1, '\0');
    std::size_t total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > static_cast<std::size_t>(manifestFileBytes)) {
                tooLarge(location);
            }
            bytes.resize(std::min<std::size_t>(total * 2, manifestFileBytes + 1));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + total, bytes.size() - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            osError(errno, location);
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    bytes.resize(total);
    return readManifest(bytes);
}

} // namespace PhotoAudit
