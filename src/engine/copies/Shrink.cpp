// The rendition made small for a glance at which photo it is.

#include "copies/Copies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace PhotoAudit {

// Each pixel is the mean of the pixels it covers: a preview is a glance, and averaging keeps fine
// detail from turning into noise. Premultiplied values average correctly as they are.
Rendition shrink(const Rendition& full, int maxWidth, int maxHeight) {
    if (full.width <= 0 || full.height <= 0) {
        return {};
    }
    // The smaller ratio makes both sides fit, and the 1.0 keeps a small picture from being
    // enlarged: 4000 x 3000 into 256 x 256 gives min(1, 0.064, 0.085) = 0.064, so 256 x 192.
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / full.width,
                                   static_cast<double>(maxHeight) / full.height});
    // A very thin picture could round to nothing: 10 pixels at scale 0.0256 give 0, which is
    // raised to 1 so that no side vanishes.
    const auto fit = [scale](int side) {
        return std::max(1, static_cast<int>(std::lround(side * scale)));
    };
    Rendition small{fit(full.width), fit(full.height), {}};
    const auto smallWidth = static_cast<std::size_t>(small.width);
    small.pixels.resize(smallWidth * static_cast<std::size_t>(small.height) * 4);
    // The source pixels under one target pixel, end excluded. Each end is the next index's start,
    // so nothing is skipped or counted twice: 10 onto 4 gives 0-2, 2-5, 5-7, 7-10.
    const auto span = [](int index, int from, int to) {
        const auto start = static_cast<std::int64_t>(index) * from / to;
        const auto end = static_cast<std::int64_t>(index + 1) * from / to;
        return std::pair{start, std::max(end, start + 1)};
    };
    const auto stride = static_cast<std::size_t>(full.width) * 4;
    for (int y = 0; y < small.height; ++y) {
        const auto [top, bottom] = span(y, full.height, small.height);
        for (int x = 0; x < small.width; ++x) {
            const auto [left, right] = span(x, full.width, small.width);
            // 64 bits, because 255 times some 17 million covered pixels would already overflow 32.
            std::array<std::uint64_t, 4> sum{};
            for (auto row = top; row < bottom; ++row) {
                const std::uint8_t* pixel = full.pixels.data() +
                                            static_cast<std::size_t>(row) * stride +
                                            static_cast<std::size_t>(left) * 4;
                for (auto column = left; column < right; ++column, pixel += 4) {
                    for (std::size_t c = 0; c < 4; ++c) {
                        sum[c] += pixel[c];
                    }
                }
            }
            const auto count = static_cast<std::uint64_t>((bottom - top) * (right - left));
            std::uint8_t* out =
                small.pixels.data() +
                (static_cast<std::size_t>(y) * smallWidth + static_cast<std::size_t>(x)) * 4;
            // Adding half the count rounds to nearest: sum 10 over 4 pixels gives 12 / 4 = 3.
            // Alpha is rounded like the colours, so a colour within its alpha stays so.
            for (std::size_t c = 0; c < 4; ++c) {
                out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return small;
}

} // namespace PhotoAudit
