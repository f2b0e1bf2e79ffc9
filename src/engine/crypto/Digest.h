#pragma once

// Digests, item IDs and random bytes: what the engine asks of OpenSSL (OpenSsl.cpp).

#include "records/Bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace PhotoAudit {

// SHA-256 as 64 lower-case hexadecimal digits.
std::string digest(ByteView bytes);
inline std::string digest(std::string_view text) {
    return digest(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The local item ID of a relative path: first 12 bytes of HMAC-SHA-256(key, path), as 24
// lower-case hexadecimal digits. The key may have any length, the empty one included.
std::string identifier(std::string_view relativePath, ByteView key);

// Fills `into` from OpenSSL's generator, or from the kernel's when that fails. False when
// neither has entropy to give. Allocates nothing and throws nothing.
bool randomBytes(std::span<std::uint8_t> into) noexcept;

} // namespace PhotoAudit
