#include "copies/CopyFiles.h"

#include "copies/Scratch.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }
    // Closes now and reports the result: on some file systems a write error shows only here.
    int close() noexcept {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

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
    : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        fail("Cannot open the target directory", path, errno);
    }
}

Directory::~Directory() {
    ::close(fd_);
}

void Directory::writeNew(const std::string& name, ByteView bytes) const {
    // O_EXCL with O_CREAT refuses an existing name, a symbolic link included, so the file we
    // write is always one we created; O_NOFOLLOW adds the same refusal for older kernels' paths.
    FileDescriptor file(
        ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        fail("Cannot create the copy", path_ / name, errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            file.close();
            remove(name);
            fail("Cannot write the copy", path_ / name, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (file.close() != 0) {
        const int error = errno;
        remove(name);
        fail("Cannot write the copy", path_ / name, error);
    }
}

void Directory::moveNoReplace(const std::string& from, const std::string& to) const {
    if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    int error = errno;
    // File systems without RENAME_NOREPLACE answer EINVAL (or ENOSYS on old kernels); a hard
    // link fails on an existing name just the same, and the temporary name is removed after.
    if (error == EINVAL || error == ENOSYS) {
        if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
            ::unlinkat(fd_, from.c_str(), 0);
            return;
        }
        error = errno;
    }
    fail("Cannot move the copy to its final name", path_ / from, path_ / to, error);
}

void Directory::remove(const std::string& name) const noexcept {
    ::unlinkat(fd_, name.c_str(), 0);
}

Bytes readWhole(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) {
        fail("Cannot read the source again", path, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        fail("Cannot read the source again", path, errno);
    }
    // The size is a hint only: the loop reads until the end, however long the file is now.
    Bytes bytes = Scratch::take(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            Scratch::give(std::move(bytes));
            fail("Cannot read the source again", path, error);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace PhotoAudit::Copies
