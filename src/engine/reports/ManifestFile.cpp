// Opening a prior manifest under the same rules as any file the program reads, with the
// reasons for a refusal in words a user can act on.

#include "Limits.h"
#include "files/WholeFile.h"
#include "records/AuditRow.h"
#include "records/PhotoFault.h"
#include "reports/Reports.h"
#include "text/Sentence.h"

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

[[noreturn]] void tooLarge() {
    throw PhotoFault::about(PhotoFault::Kind::overLimit,
                            "it is larger than the " +
                                std::to_string(Limits::manifestFileBytes / 1'000'000) +
                                " MB a manifest may have");
}

[[noreturn]] void osError(int error, const fs::path& location) {
    throw std::system_error(error, std::generic_category(),
                            "Cannot read the manifest " + location.string());
}

const char* notReadable(mode_t mode) {
    if (S_ISDIR(mode)) {
        return Fault::isFolder;
    }
    if (S_ISLNK(mode)) {
        return Fault::isLink;
    }
    return Fault::notRegularFile;
}

} // namespace

std::vector<AuditRow> readManifestFile(const fs::path& location) {
    const Files::Descriptor file = Files::openToRead(location);
    if (!file) {
        const int error = errno;
        // ELOOP is what a symbolic link gives and ENXIO what a socket gives; say which it is
        // when the path still shows it, and pass the system's words on otherwise.
        struct stat info {};
        if ((error == ELOOP || error == ENXIO) && ::lstat(location.c_str(), &info) == 0 &&
            !S_ISREG(info.st_mode)) {
            throw PhotoFault::about(PhotoFault::Kind::notRegular, notReadable(info.st_mode));
        }
        osError(error, location);
    }
    std::string bytes;
    try {
        Files::readWhole(file, static_cast<std::uint64_t>(Limits::manifestFileBytes), bytes);
    } catch (const PhotoFault& fault) {
        // Not a regular file: the file layer's reason says what it is, as this file would.
        if (fault.kind() == PhotoFault::Kind::overLimit) {
            tooLarge();
        }
        throw;
    } catch (const std::system_error& error) {
        osError(error.code().value(), location);
    }
    return readManifest(bytes);
}

} // namespace PhotoAudit
