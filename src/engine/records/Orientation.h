#pragma once

// The eight EXIF orientations as the display transform each stands for, written once: the HEIF
// intake composes them from the container's turns and mirrors, and the rendition turns its
// pixels by them.

#include <array>
#include <cstdint>

namespace Orientation {

// A 2×2 integer matrix acting on (x, y) with y pointing down: the displayed position of a
// stored pixel, up to the shift that brings it back into the picture.
using Matrix = std::array<int, 4>;

inline constexpr Matrix upright{1, 0, 0, 1};

// Index 0 for code 1.
inline constexpr std::array<Matrix, 8> matrices{{
    {1, 0, 0, 1},   // 1 upright
    {-1, 0, 0, 1},  // 2 mirrored left to right
    {-1, 0, 0, -1}, // 3 half turn
    {1, 0, 0, -1},  // 4 mirrored top to bottom
    {0, 1, 1, 0},   // 5 mirrored along the main diagonal
    {0, -1, 1, 0},  // 6 quarter turn clockwise
    {0, -1, -1, 0}, // 7 mirrored along the other diagonal
    {0, 1, -1, 0},  // 8 quarter turn anticlockwise
}};

// The transform of `code`. Any value but 1 to 8, 0 included, is upright: the tag is then
// meaningless and the picture is shown as stored.
constexpr const Matrix& of(std::int64_t code) noexcept {
    return code >= 1 && code <= 8 ? matrices[static_cast<std::size_t>(code - 1)] : upright;
}

// True for the codes whose picture is shown with its sides swapped.
constexpr bool swapsSides(std::int64_t code) noexcept {
    return of(code)[0] == 0;
}

} // namespace Orientation
