#pragma once

// Hexadecimal text for digests, identifiers and fresh random names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace PhotoAudit::Files {

enum class Letters { lower, upper };

std::string hex(std::span<const std::uint8_t> bytes, Letters letters = Letters::lower);

// `prefix`, then `bytes` random bytes as hexadecimal, then `suffix`: a name that only needs to
// be new, since every file or folder made under it is created exclusively. Throws
// std::system_error when the system has no entropy to give.
std::string randomName(std::string_view prefix, std::size_t bytes, std::string_view suffix,
                       Letters letters);

} // namespace PhotoAudit::Files
