#pragma once

// Hexadecimal text for digests, identifiers and fresh random names.

#include <cstdint>
#include <span>
#include <string>

namespace PhotoAudit::Text {

enum class Letters { lower, upper };

std::string hex(std::span<const std::uint8_t> bytes, Letters letters = Letters::lower);

} // namespace PhotoAudit::Text
