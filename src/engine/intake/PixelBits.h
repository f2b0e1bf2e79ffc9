#pragma once

// Generation data that image generators hide in the low bits of a PNG's pixels.

#include "PhotoAudit.h"

#include <cstdint>
#include <optional>

namespace PhotoAudit::detail {

// The payload (inflated where it was compressed) when the PNG's pixels carry one of the
// published low-bit signatures followed by a complete payload; none otherwise, also for a PNG
// that cannot be decoded. `height` is the picture's height from IHDR.
std::optional<Bytes> pixelPrompt(ByteView png, std::uint32_t height);

} // namespace PhotoAudit::detail
