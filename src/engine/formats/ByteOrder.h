/*
 * Assembles big- and little-endian integers byte by byte, so the host's byte order and alignment
 * don't matter; the integer readers check no bounds, so the caller first makes sure the whole
 * integer lies inside the view.
 */
#pragma once

// Reading the fixed-width integers of a file format from its bytes, and its bytes as text.

#include "records/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace PhotoAudit::Formats {

inline std::uint16_t be16(ByteView b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint32_t be32(ByteView b, std::size_t at) {
    // Widened before shifting: a byte of 0x80 promoted to int would reach the sign bit at << 24.
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
inline std::uint64_t be64(ByteView b, std::size_t at) {
    return (std::uint64_t{be32(b, at)} << 32) | be32(b, at + 4);
}
inline std::uint32_t le32(ByteView b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}
// Borrows the bytes, zeros included, so the result must not outlive them.
inline std::string_view text(ByteView b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
inline bool startsWith(ByteView b, std::string_view prefix) {
    // Size is tested first, because first() may not ask for more bytes than there are.
    return b.size() >= prefix.size() && text(b.first(prefix.size())) == prefix;
}

} // namespace PhotoAudit::Formats
