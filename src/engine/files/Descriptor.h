#pragma once

// Open files and folders as descriptors, and the one way the engine reaches a file below a
// folder it was given: relative to that folder's descriptor, never through a symbolic link and
// never out of it. A path is only ever resolved once, when the folder is opened; everything
// after works on what that open found, so a folder swapped for a link later changes nothing.

#include <filesystem>
#include <string_view>
#include <utility>

namespace PhotoAudit::Files {

// Owns one descriptor and closes it when it goes, unless it was closed on purpose first.
class Descriptor {
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Returns errno of a failed close, 0 on success. A failed close can mean lost data (NFS,
    // quota), so a writer treats it as a failed write; the descriptor is gone either way.
    int close() noexcept;

private:
    int fd_ = -1;
};

// Opens a folder the user named. Links in `path` are followed: the choice is the user's, and
// it is resolved here once. Throws std::filesystem::filesystem_error with `what`.
Descriptor openFolder(const std::filesystem::path& path, const char* what);

// Opens `relative` (names joined by "/"; empty for `folder` itself) below the open folder
// `folder` with open(2)'s `flags`, following no symbolic link on the way, the last name
// included, and never leaving `folder` by ".." or an absolute path. On failure the
// descriptor is empty and errno says why: ELOOP for a link on the way, EXDEV for a way out.
Descriptor openBeneath(int folder, std::string_view relative, int flags) noexcept;

namespace detail {
// The same walk one name at a time, as openBeneath does where the kernel cannot resolve the
// whole path itself (no openat2, or a path longer than the kernel takes in one call).
Descriptor openByNames(int folder, std::string_view relative, int flags) noexcept;
} // namespace detail

} // namespace PhotoAudit::Files
