#include "files/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace PhotoAudit::Files {

int Descriptor::close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

Descriptor openFolder(const std::filesystem::path& path, const char* what) {
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        throw std::filesystem::filesystem_error(what, path,
                                                std::error_code(errno, std::generic_category()));
    }
    return folder;
}

namespace detail {

Descriptor openByNames(int folder, std::string_view relative, int flags) noexcept {
    if (!relative.empty() && relative.front() == '/') {
        errno = EXDEV;
        return {};
    }
    // Every folder on the way is opened with O_NOFOLLOW, so a link anywhere ends the walk with
    // ELOOP, as the kernel's own resolution does.
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Descriptor current;
    int at = folder;
    std::string name;
    while (true) {
        const auto slash = relative.find('/');
        const bool last = slash == std::string_view::npos;
        name.assign(relative.substr(0, slash));
        relative = last ? std::string_view{} : relative.substr(slash + 1);
        if (name == "..") {
            errno = EXDEV;
            return {};
        }
        if (name.empty()) {
            name = "."; // the folder itself, or a doubled separator
        }
        Descriptor next(
            ::openat(at, name.c_str(), (last ? flags : folderFlags) | O_NOFOLLOW | O_CLOEXEC));
        if (!next && !last && errno == ENOTDIR) {
            // O_DIRECTORY answers a link with ENOTDIR before O_NOFOLLOW can answer ELOOP.
            struct stat st {};
            if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                errno = ELOOP;
            } else {
                errno = ENOTDIR;
            }
        }
        if (!next || last) {
            return next;
        }
        current = std::move(next);
        at = current.get();
    }
}

} // namespace detail

Descriptor openBeneath(int folder, std::string_view relative, int flags) noexcept {
    if (!relative.empty() && relative.front() == '/') {
        errno = EXDEV;
        return {};
    }
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    open_how how{};
    how.flags =
        static_cast<decltype(how.flags)>(static_cast<unsigned>(flags | O_NOFOLLOW | O_CLOEXEC));
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
    if (fd >= 0) {
        return Descriptor(static_cast<int>(fd));
    }
    // Kernels before 5.6 have no openat2; and the kernel takes at most PATH_MAX bytes in one
    // call, while a walk of folder descriptors reaches any depth.
    if (errno == ENOSYS || errno == ENAMETOOLONG) {
        return detail::openByNames(folder, relative, flags);
    }
    return {};
}

} // namespace PhotoAudit::Files
