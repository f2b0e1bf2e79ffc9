#pragma once

// Unicode text: normalisation, so that two spellings of the same text compare as one, and
// code points and Latin-1 as UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PhotoAudit::Text {

// The canonical composition (NFC) of UTF-8 text; no value when the bytes are not valid UTF-8.
std::optional<std::string> nfc(std::string_view text);

// Appends the UTF-8 form of `code`; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void appendUtf8(std::uint32_t code, std::string& out);

// How many bytes at the start of `text` are well-formed UTF-8: text.size() when all are.
std::size_t utf8Prefix(std::string_view text);

// Latin-1 bytes (one code point each) as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

} // namespace PhotoAudit::Text
