/*
 * Writes bytes as hexadecimal text in the chosen letter case, two digits each.
 */
#include "text/Hex.h"

namespace PhotoAudit::Text {

std::string hex(std::span<const std::uint8_t> bytes, Letters letters) {
    const char* digits = letters == Letters::lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // High four bits first: 0x3a becomes "3a" in lower case.
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace PhotoAudit::Text
