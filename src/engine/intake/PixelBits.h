#pragma once

// Generation data that image generators hide in the low bits of a PNG's pixels.

#include "PhotoAudit.h"

#include <cstdint>
#include <optional>

namespace PhotoAudit::detail {

struct PixelPayload {
    Bytes bytes;       // inflated where it was compressed
    bool alpha = true; // in the alpha channel's low bits, else in red, green and blue
};

// The payload when the PNG's pixels carry one of the published low-bit signatures followed by a
// complete payload; none otherwise, also for a PNG that cannot be decoded. `height` is the
// picture's height from IHDR.
std::optional<PixelPayload> pixelPrompt(ByteView png, std::uint32_t height);

} // namespace PhotoAudit::detail
