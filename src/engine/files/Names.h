#pragma once

// Fresh random names for files and folders.

#include "text/Hex.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace PhotoAudit::Files {

using Text::hex;
using Text::Letters;

// `prefix`, then `bytes` random bytes as hexadecimal, then `suffix`: a name that only needs to
// be new, since every file or folder made under it is created exclusively. Throws
// std::system_error when the system has no entropy to give.
std::string randomName(std::string_view prefix, std::size_t bytes, std::string_view suffix,
                       Letters letters);

} // namespace PhotoAudit::Files
