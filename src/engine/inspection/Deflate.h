#pragma once

// The one door to libdeflate: CRC-32 for PNG headers and bounded zlib inflation for the few
// text chunks whose content the intake reads.

#include "PhotoAudit.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace PhotoAudit::detail {

std::uint32_t crc32(ByteView bytes) noexcept;

// The inflated zlib stream, or none when it is malformed or would exceed `limit` bytes.
// `work` grows by the output space that the attempt used, which bounds the time it took.
std::optional<Bytes> inflate(ByteView zlib, std::size_t limit, std::size_t& work);

} // namespace PhotoAudit::detail
