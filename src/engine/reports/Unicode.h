#pragma once

// Unicode normalisation, so that two spellings of the same text compare as one.

#include <optional>
#include <string>
#include <string_view>

namespace PhotoAudit::unicode {

// The canonical composition (NFC) of UTF-8 text; no value when the bytes are not valid UTF-8.
std::optional<std::string> nfc(std::string_view text);

} // namespace PhotoAudit::unicode
