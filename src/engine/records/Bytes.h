#pragma once

// Bytes as the engine holds them: a file's content, a block cut from it, a buffer it fills.

#include <cstdint>
#include <span>
#include <vector>

namespace PhotoAudit {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

} // namespace PhotoAudit
