#include "copies/CopyFiles.h"

#include "crypto/Digest.h"
#include "files/Names.h"
#include "files/NewFile.h"
#include "files/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace PhotoAudit::Copies {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& a,
                       const std::filesystem::path& b, int error) {
    throw std::filesystem::filesystem_error(what, a, b,
                                            std::error_code(error, std::generic_category()));
}

} // namespace

std::string randomUuid() {
    std::uint8_t b[16];
    if (!randomBytes(b)) {
        throw std::system_error(ENOSYS, std::generic_category(), "No random source");
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40); // version 4: random
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80); // variant 1 (RFC 4122)
    const std::span<const std::uint8_t> all(b);
    const auto part = [&](std::size_t from, std::size_t count) {
        return Files::hex(all.subspan(from, count), Files::Letters::upper);
    };
    return part(0, 4) + '-' + part(4, 2) + '-' + part(6, 2) + '-' + part(8, 2) + '-' + part(10, 6);
}

Directory::Directory(const std::filesystem::path& path)
    : path_(path), fd_(Files::openFolder(path, "Cannot open the target directory")) {}

Directory::Directory(Files::Descriptor folder, std::filesystem::path path)
    : path_(std::move(path)), fd_(std::move(folder)) {}

Draft Directory::writeNew(ByteView bytes, bool unnamed, std::string_view extension) const {
    Draft draft;
    if (unnamed) {
        draft.file = Files::createUnnamed(fd_.get(), 0644);
        if (!draft.file && errno != EOPNOTSUPP) {
            fail("Cannot create the copy", path_, errno);
        }
        if (draft.file) {
            draft.reachable = "/proc/self/fd/" + std::to_string(draft.file.get());
        }
    }
    if (!draft.file) {
        draft.name = randomUuid() + std::string(extension);
        draft.reachable = path_ / draft.name;
        draft.file = Files::createNew(fd_.get(), draft.name.c_str(), 0644);
        if (!draft.file) {
            fail("Cannot create the copy", draft.reachable, errno);
        }
    }
    if (const int error = Files::writeAll(
            draft.file.get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        error != 0) {
        discard(draft);
        fail("Cannot write the copy", path_, error);
    }
    if (draft.name.empty()) {
        return draft; // closing would delete it; it is read back through this descriptor
    }
    // On some file systems a write error shows only when the file is closed. The read-back
    // then opens the name afresh, beside the folder's other entries.
    if (const int error = draft.file.close(); error != 0) {
        discard(draft);
        fail("Cannot write the copy", draft.reachable, error);
    }
    draft.file = Files::openToRead(fd_.get(), draft.name);
    if (!draft.file) {
        const int error = errno;
        discard(draft);
        fail("Cannot write the copy", path_, error);
    }
    return draft;
}

void Directory::publish(Draft& draft, const std::string& name) const {
    // The bytes reach the disk before the name does: after a power cut, a file under a copy's
    // name (and listed in audit.json) is the whole verified copy, never an empty or torn one.
    if (::fsync(draft.file.get()) != 0) {
        fail("Cannot write the copy", draft.name.empty() ? path_ : path_ / draft.name, errno);
    }
    if (draft.name.empty()) {
        // linkat fails on an existing name, so nothing is ever replaced.
        if (const int error = Files::linkUnnamed(draft.file.get(), fd_.get(), name.c_str());
            error != 0) {
            fail("Cannot give the copy its final name", path_ / name, error);
        }
    } else {
        if (const int error = Files::moveNoReplace(fd_.get(), draft.name.c_str(), name.c_str());
            error != 0) {
            fail("Cannot give the copy its final name", path_ / draft.name, path_ / name, error);
        }
        draft.name.clear();
    }
    // The name itself is durable only once the folder is; a copy whose name could be lost is
    // taken back, so that no row stands for it. EINVAL: the file system cannot sync folders,
    // and there is nothing more to do.
    if (::fsync(fd_.get()) != 0 && errno != EINVAL) {
        const int error = errno;
        ::unlinkat(fd_.get(), name.c_str(), 0);
        fail("Cannot give the copy its final name", path_ / name, error);
    }
}

void Directory::discard(Draft& draft) const noexcept {
    draft.file.close();
    if (!draft.name.empty()) {
        ::unlinkat(fd_.get(), draft.name.c_str(), 0);
        draft.name.clear();
    }
}

} // namespace PhotoAudit::Copies
