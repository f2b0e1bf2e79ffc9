// The one door to OpenSSL's libcrypto: SHA-256 and HMAC-SHA-256 through the EVP interfaces,
// which pick the CPU's SHA extensions where the processor has them.

#include "PhotoAudit.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdexcept>

namespace PhotoAudit {
namespace {

std::string hex(const std::uint8_t* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return text;
}

} // namespace

std::string digest(ByteView bytes) {
    std::uint8_t value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest only fails when the library cannot allocate its context.
    if (EVP_Digest(bytes.data(), bytes.size(), value, &size, EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
    return hex(value, size);
}

std::string identifier(std::string_view relativePath, ByteView key) {
    std::uint8_t value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // HMAC() accepts a null key pointer only with length 0; pass a valid address regardless.
    static const std::uint8_t emptyKey = 0;
    const void* keyData = key.empty() ? &emptyKey : key.data();
    if (HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(relativePath.data()), relativePath.size(),
             value, &size) == nullptr) {
        throw std::bad_alloc();
    }
    constexpr std::size_t idBytes = 12;
    return hex(value, idBytes);
}

} // namespace PhotoAudit
