#pragma once

#include "PhotoAudit.h"

#include <filesystem>
#include <string>

// The file operations of a verified copy, each in its safe form: new files are created
// exclusively and never through a symbolic link, the final name is never replaced, and the
// source is only ever opened for reading.
namespace PhotoAudit::Copies {

// A fresh random (version 4) UUID in its 36-character form, upper-case hexadecimal.
std::string randomUuid();

// An open directory; every name below is resolved against it, so the directory cannot be
// swapped for another between the write, the read-back and the move.
class Directory {
public:
    // Throws std::filesystem::filesystem_error when the directory cannot be opened.
    explicit Directory(const std::filesystem::path& path);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

    // Creates `name` (which must not exist), writes all of `bytes`, closes it. On any failure
    // the half-written file is deleted before the error is thrown.
    void writeNew(const std::string& name, ByteView bytes) const;

    // Renames `from` to `to` unless `to` exists; an existing `to` is left as it is and the
    // platform's error is thrown.
    void moveNoReplace(const std::string& from, const std::string& to) const;

    // Best effort: a file that cannot be removed stays, and nothing is reported.
    void remove(const std::string& name) const noexcept;

private:
    std::filesystem::path path_;
    int fd_;
};

// The whole content of a file, read without following a symbolic link.
Bytes readWhole(const std::filesystem::path& path);

} // namespace PhotoAudit::Copies
