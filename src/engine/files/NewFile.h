#pragma once

// Making files without ever replacing or following what is already there: exclusive creation,
// complete writes, and a move that refuses an existing name. Each returns errno rather than
// throwing, so a caller can say in its own words what failed, or go on when that is harmless.

#include "files/Descriptor.h"

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace PhotoAudit::Files {

// Creates `name` in the open folder `folder` for writing. O_EXCL refuses an existing name, a
// symbolic link included, so the file written is always one this call made. errno on failure.
Descriptor createNew(int folder, const char* name, mode_t mode) noexcept;

// Creates a file without a name (O_TMPFILE) in `folder`, open for reading and writing: a
// process killed before linkUnnamed gives it a name leaves nothing behind. Where the file
// system cannot make one, or an unprivileged process could not link it (no /proc), the
// descriptor is empty and errno is EOPNOTSUPP; other errors are the system's own.
Descriptor createUnnamed(int folder, mode_t mode) noexcept;

// Gives the unnamed file `file` the name `name` in `folder`. Fails on an existing name
// (EEXIST), which is left as it is. Returns 0, or errno.
int linkUnnamed(int file, int folder, const char* name) noexcept;

// Writes all of `bytes` to `fd`. Returns 0, or errno (EIO when the system makes no progress
// and names no error, which retrying would only repeat).
int writeAll(int fd, std::string_view bytes) noexcept;

// Renames `from` to `to` within `folder` unless `to` exists. Returns 0, or errno (EEXIST when
// `to` exists, which is then left as it is).
int moveNoReplace(int folder, const char* from, const char* to) noexcept;

} // namespace PhotoAudit::Files
