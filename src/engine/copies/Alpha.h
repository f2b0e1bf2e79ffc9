#pragma once

#include <cstdint>

// Premultiplied alpha at 8 bits, with exact rounding both ways. c·a/255 never lies exactly
// halfway between two integers (255 is odd), so adding 127 before the division rounds it to the
// nearest. The way back rounds p·255/a to the nearest too; that value, multiplied again, gives
// exactly p for every p <= a, which is what lets a copy store straight alpha and still
// reproduce the rendition's bytes.
namespace PhotoAudit::Alpha {

constexpr std::uint8_t premultiply(unsigned colour, unsigned alpha) noexcept {
    return static_cast<std::uint8_t>((colour * alpha + 127u) / 255u);
}

constexpr std::uint8_t unpremultiply(unsigned premultiplied, unsigned alpha) noexcept {
    if (alpha == 0) {
        return 0;
    }
    const unsigned colour = (premultiplied * 255u + alpha / 2u) / alpha;
    return static_cast<std::uint8_t>(colour > 255u ? 255u : colour);
}

} // namespace PhotoAudit::Alpha
