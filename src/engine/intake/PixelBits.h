#pragma once

// Generation data that image generators hide in the low bits of a PNG's or a WebP's pixels.

#include "records/Bytes.h"
#include "records/ContentType.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace PhotoAudit::Intake {

struct PixelPayload {
    Bytes bytes;       // inflated where it was compressed
    bool alpha = true; // in the alpha channel's low bits, else in red, green and blue
};

// The payload when the picture's pixels carry one of the published low-bit signatures followed
// by a complete payload; none otherwise, also for a picture that cannot be decoded. `type` is
// ContentType::png or ContentType::webp, `height` the picture's height from its header.
std::optional<PixelPayload> pixelPrompt(ByteView bytes, std::string_view type,
                                        std::uint32_t height);

// How far the look for a signature decodes a picture: the rows from the top it took to know, and
// whether a signature starts its low bits (the payload after it is not read).
struct SignatureScan {
    std::uint32_t rows = 0;
    bool found = false;
};
SignatureScan signatureScan(ByteView bytes, std::string_view type);

} // namespace PhotoAudit::Intake
