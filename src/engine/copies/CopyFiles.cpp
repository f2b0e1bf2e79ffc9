#include "copies/CopyFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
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

constexpr int readFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Errors of an O_TMPFILE open that mean "not here": the file system (or an old kernel, which
// takes the flag for O_DIRECTORY) cannot make unnamed files.
bool noUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

} // namespace

std::string randomUuid() {
    std::uint8_t b[16];
    std::size_t filled = 0;
    while (filled < sizeof b) {
        const ssize_t n = ::getrandom(b + filled, sizeof b - filled, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(n);
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40); // version 4: random
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80); // variant 1 (RFC 4122)
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < sizeof b; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[b[i] >> 4]);
        text.push_back(digits[b[i] & 0x0f]);
    }
    return text;
}

Directory::Directory(const std::filesystem::path& path)
    : path_(path), fd_(Files::openFolder(path, "Cannot open the target directory")) {}

Directory::Directory(Files::Descriptor folder, std::filesystem::path path)
    : path_(std::move(path)), fd_(std::move(folder)) {}

Draft Directory::writeNew(ByteView bytes, bool unnamed) const {
    Draft draft;
    // Without /proc an unnamed file can only be linked in with a privilege most users lack.
    static const bool canLinkUnnamed = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
    if (unnamed && canLinkUnnamed) {
        draft.file =
            Files::Descriptor(::openat(fd_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
        if (!draft.file && !noUnnamedFiles(errno)) {
            fail("Cannot create the copy", path_, errno);
        }
        if (draft.file) {
            draft.reachable = "/proc/self/fd/" + std::to_string(draft.file.get());
        }
    }
    if (!draft.file) {
        // O_EXCL with O_CREAT refuses an existing name, a symbolic link included, so the file
        // we write is always one we created.
        draft.name = randomUuid() + ".png";
        draft.reachable = path_ / draft.name;
        draft.file =
            Files::Descriptor(::openat(fd_.get(), draft.name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!draft.file) {
            fail("Cannot create the copy", draft.reachable, errno);
        }
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(draft.file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            discard(draft);
            fail("Cannot write the copy", path_, error);
        }
        done += static_cast<std::size_t>(n);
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
    draft.file = Files::Descriptor(::openat(fd_.get(), draft.name.c_str(), readFlags));
    if (!draft.file) {
        const int error = errno;
        discard(draft);
        fail("Cannot write the copy", path_, error);
    }
    return draft;
}

void Directory::publish(Draft& draft, const std::string& name) const {
    if (draft.name.empty()) {
        // linkat fails on an existing name, so nothing is ever replaced. The /proc form needs
        // no privilege; AT_EMPTY_PATH serves where /proc is not mounted.
        if (::linkat(AT_FDCWD, draft.reachable.c_str(), fd_.get(), name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return;
        }
        int error = errno;
        if (error != EEXIST) {
            if (::linkat(draft.file.get(), "", fd_.get(), name.c_str(), AT_EMPTY_PATH) == 0) {
                return;
            }
            error = errno == EEXIST ? EEXIST : error;
        }
        fail("Cannot give the copy its final name", path_ / name, error);
    }
    const char* from = draft.name.c_str();
    if (::renameat2(fd_.get(), from, fd_.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
        draft.name.clear();
        return;
    }
    int error = errno;
    // File systems without RENAME_NOREPLACE answer EINVAL (or ENOSYS on old kernels); a hard
    // link fails on an existing name just the same, and the temporary name is removed after.
    if (error == EINVAL || error == ENOSYS) {
        if (::linkat(fd_.get(), from, fd_.get(), name.c_str(), 0) == 0) {
            ::unlinkat(fd_.get(), from, 0);
            draft.name.clear();
            return;
        }
        error = errno;
    }
    fail("Cannot give the copy its final name", path_ / draft.name, path_ / name, error);
}

void Directory::discard(Draft& draft) const noexcept {
    draft.file.close();
    if (!draft.name.empty()) {
        ::unlinkat(fd_.get(), draft.name.c_str(), 0);
        draft.name.clear();
    }
}

} // namespace PhotoAudit::Copies
