#pragma once

#include "files/Descriptor.h"
#include "records/Bytes.h"

#include <filesystem>
#include <string>
#include <string_view>

// The file operations of a verified copy, each in its safe form: new files are created
// exclusively and never through a symbolic link, the final name is never replaced, and the
// source is only ever opened for reading.
namespace PhotoAudit::Copies {

// A fresh random (version 4) UUID in its 36-character form, upper-case hexadecimal.
std::string randomUuid();

// A copy written into a Directory and not yet given its final name.
struct Draft {
    Files::Descriptor file; // open for reading from its start
    std::string name;       // empty while the file has no name at all
    // Where another process could open it: /proc/self/fd/N while unnamed.
    std::filesystem::path reachable;
};

// An open directory; every name below is resolved against it, so the directory cannot be
// swapped for another between the write, the read-back and the final name.
class Directory {
public:
    // Opens the directory at `path`. Throws std::filesystem::filesystem_error when it cannot.
    explicit Directory(const std::filesystem::path& path);
    // Takes a directory already open; `path` only names it in messages.
    Directory(Files::Descriptor folder, std::filesystem::path path);

    const std::filesystem::path& path() const noexcept { return path_; }
    int descriptor() const noexcept { return fd_.get(); }

    // Writes all of `bytes` to a new file in the directory. The file has no name (O_TMPFILE)
    // until `publish` gives it one, so a process killed before then leaves nothing behind.
    // Where the file system cannot make unnamed files, or `unnamed` is false, it is written
    // under a fresh random name with `extension` instead. On any failure nothing is left and
    // the error thrown.
    Draft writeNew(ByteView bytes, bool unnamed = true, std::string_view extension = ".png") const;

    // Gives the draft the name `name` unless that exists; an existing `name` is left as it is
    // and the platform's error is thrown. The draft is flushed to disk before it is named and
    // the folder after, so a name that survives a power cut holds the whole copy.
    void publish(Draft& draft, const std::string& name) const;

    // Best effort: a named draft that cannot be removed stays, and nothing is reported.
    void discard(Draft& draft) const noexcept;

private:
    std::filesystem::path path_;
    Files::Descriptor fd_;
};

} // namespace PhotoAudit::Copies
