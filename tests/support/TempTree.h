#pragma once

// A scratch folder per test, removed afterwards, with helpers to lay out a tree in it.

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

class TempTree {
public:
    TempTree() {
        auto pattern = (std::filesystem::temp_directory_path() / "corvale-tree-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        root_ = pattern;
    }
    ~TempTree() {
        std::error_code ec;
        // Give back any permission a test took away, so that removal succeeds.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::remove_all(root_, ec);
        if (ec) {
            removeByNames(AT_FDCWD, root_.c_str()); // deeper than a path can name
        }
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }

    // Writes `bytes` at `relative`, creating the folders on the way.
    std::filesystem::path file(std::string_view relative, std::string_view bytes = "x") const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder(std::string_view relative) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path);
        return path;
    }

    // Writes `bytes` at `relative`, creating the folders on the way one at a time by their
    // descriptors, so that the path may be longer than the system lets a path be.
    void fileByNames(std::string_view relative, std::string_view bytes) const {
        int at = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (auto slash = relative.find('/'); slash != std::string_view::npos;
             slash = relative.find('/')) {
            const std::string name(relative.substr(0, slash));
            relative.remove_prefix(slash + 1);
            ::mkdirat(at, name.c_str(), 0755);
            const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            if (next < 0) {
                throw std::system_error(errno, std::generic_category(), name);
            }
            at = next;
        }
        const int fd = ::openat(at, std::string(relative).c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::close(at);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::system_error(errno, std::generic_category(), "write");
        }
        ::close(fd);
    }

private:
    // Removes `name` below the folder `at` with everything in it, one descriptor at a time.
    static void removeByNames(int at, const char* name) {
        if (::unlinkat(at, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) {
            return;
        }
        const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        DIR* listing = ::fdopendir(fd);
        if (listing == nullptr) {
            ::close(fd);
            return;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view entryName = entry->d_name;
            if (entryName != "." && entryName != "..") {
                names.emplace_back(entryName);
            }
        }
        for (const auto& child : names) {
            removeByNames(::dirfd(listing), child.c_str());
        }
        ::closedir(listing);
        ::unlinkat(at, name, AT_REMOVEDIR);
    }

    std::filesystem::path root_;
};

// A test with a scratch folder of its own, for tests that put a few files in it and read them.
class ScratchFolderTest : public testing::Test {
protected:
    std::filesystem::path put(std::string_view name, std::string_view bytes) const {
        return tree.file(name, bytes);
    }

    TempTree tree;
    const std::filesystem::path& folder = tree.root();
};
