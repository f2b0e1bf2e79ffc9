#pragma once

// Byte strings for tests that build or break files by hand: joined, spelled as text, searched.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace TestBytes {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Offset of the first occurrence of `what` in `bytes` at or after `from`. A fixture without it
// is a fault of the test, not of the code under test.
inline std::size_t offsetOf(const Bytes& bytes, std::string_view what, std::size_t from = 0) {
    const auto at = std::search(
        bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), what.begin(), what.end(),
        [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
    if (at == bytes.end()) {
        throw std::logic_error("fixture lacks the bytes to patch");
    }
    return static_cast<std::size_t>(at - bytes.begin());
}

} // namespace TestBytes
