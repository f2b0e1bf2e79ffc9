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

// Writes all of `bytes` to `fd`. Returns 0, or errno (EIO when the system makes no progress
// and names no error, which retrying would only repeat).
int writeAll(int fd, std::string_view bytes) noexcept;

// Renames `from` to `to` within `folder` unless `to` exists. Returns 0, or errno (EEXIST when
// `to` exists, which is then left as it is).
int moveNoReplace(int folder, const char* from, const char* to) noexcept;

} // namespace PhotoAudit::Files
