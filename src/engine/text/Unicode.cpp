// The one door to utf8proc.

#include "text/Unicode.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utf8proc.h>

namespace PhotoAudit::Text {
namespace {

struct FreeDeleter {
    void operator()(utf8proc_uint8_t* p) const noexcept { std::free(p); }
};

} // namespace

std::optional<std::string> nfc(std::string_view text) {
    // ASCII is its own normal form; this is every ID and digest the program writes itself, and
    // it spares the library's allocation for them.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(text);
    }
    utf8proc_uint8_t* raw = nullptr;
    // An explicit length (no UTF8PROC_NULLTERM) keeps embedded NUL characters as characters.
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &raw,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    const std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(raw);
    if (length == UTF8PROC_ERROR_NOMEM) {
        throw std::bad_alloc();
    }
    if (length < 0) {
        return std::nullopt; // invalid UTF-8 (or text too long for the library's counters)
    }
    return std::string(reinterpret_cast<const char*>(owned.get()),
                       static_cast<std::size_t>(length));
}

void appendUtf8(std::uint32_t code, std::string& out) {
    constexpr std::uint32_t replacement = 0xFFFD;
    const auto point = static_cast<utf8proc_int32_t>(code);
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t length =
        utf8proc_encode_char(utf8proc_codepoint_valid(point) && code <= 0x10FFFF
                                 ? point
                                 : static_cast<utf8proc_int32_t>(replacement),
                             bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::size_t utf8Prefix(std::string_view text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t point = 0;
        // At most four bytes are looked at, so the step costs the same whatever the length.
        const auto left = static_cast<utf8proc_ssize_t>(std::min<std::size_t>(text.size() - at, 4));
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, left, &point);
        if (length <= 0) {
            break;
        }
        at += static_cast<std::size_t>(length);
    }
    return at;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        appendUtf8(static_cast<unsigned char>(byte), out);
    }
    return out;
}

} // namespace PhotoAudit::Text
