#pragma once

#include <array>
#include <cstdint>

// Premultiplied alpha at 8 bits, with exact rounding both ways. c·a/255 never lies exactly
// halfway between two integers (255 is odd), so adding 127 before the division rounds it to the
// nearest. The way back rounds p·255/a to the nearest too; that value, multiplied again, gives
// exactly p for every p <= a, which is what lets a copy store straight alpha and still
// reproduce the rendition's bytes.
namespace PhotoAudit::Copies {

constexpr std::uint8_t premultiply(unsigned colour, unsigned alpha) noexcept {
    return static_cast<std::uint8_t>((colour * alpha + 127u) / 255u);
}

// ceil(2^32 / a) for every alpha: n·m >> 32 is then exactly n / a for every n below 2^16, which
// covers p·255 + a/2. A division per channel cost the copy of a translucent 12 MP picture
// about 150 ms.
inline constexpr auto alphaReciprocals = [] {
    std::array<std::uint64_t, 256> r{};
    for (std::uint64_t a = 1; a < 256; ++a) {
        r[a] = ((std::uint64_t{1} << 32) + a - 1) / a;
    }
    return r;
}();

constexpr std::uint8_t unpremultiply(unsigned premultiplied, unsigned alpha) noexcept {
    if (alpha == 0) {
        return 0;
    }
    const std::uint64_t scaled = premultiplied * 255u + alpha / 2u;
    const auto colour = static_cast<unsigned>((scaled * alphaReciprocals[alpha]) >> 32);
    return static_cast<std::uint8_t>(colour > 255u ? 255u : colour);
}

} // namespace PhotoAudit::Copies
