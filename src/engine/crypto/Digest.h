#pragma once

// Digests, item IDs and random bytes: what the engine asks of OpenSSL (OpenSsl.cpp).

#include "records/Bytes.h"

#include <array>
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

// SHA-256 over bytes that arrive in pieces, for a file too large to hold whole: finish() gives
// the same text as digest() of all the pieces joined.
class DigestStream {
public:
    DigestStream();
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;
    void update(ByteView piece);
    std::string finish();

private:
    void* context_; // OpenSSL's EVP_MD_CTX, kept out of this header
};

// The local item ID of a relative path: first 12 bytes of HMAC-SHA-256(key, path), as 24
// lower-case hexadecimal digits. The key may have any length, the empty one included.
std::string identifier(std::string_view relativePath, ByteView key);

// `identifier` for many paths under one key: the key is taken into the MAC once, which makes
// each ID several times cheaper than a call of `identifier` alone. Not shared between threads.
class Identifiers {
public:
    explicit Identifiers(ByteView key);
    ~Identifiers();
    Identifiers(const Identifiers&) = delete;
    Identifiers& operator=(const Identifiers&) = delete;

    std::string operator()(std::string_view relativePath);

private:
    struct Mac;
    Mac* mac_;
};

// The whole HMAC-SHA-256 of `message` under `key`, as its 32 bytes.
std::array<std::uint8_t, 32> hmac(ByteView key, ByteView message);

// Whether two byte strings are equal, in a time that does not show where they first differ:
// for comparing a digest that authenticates something with the one it should be.
bool equalInConstantTime(ByteView a, ByteView b) noexcept;

// Fills `into` from OpenSSL's generator, or from the kernel's when that fails. False when
// neither has entropy to give. Allocates nothing and throws nothing.
bool randomBytes(std::span<std::uint8_t> into) noexcept;

} // namespace PhotoAudit
