// The engine's one door to OpenSSL's libcrypto: SHA-256 and HMAC-SHA-256 through the EVP
// interfaces, which pick the CPU's SHA extensions where the processor has them, and the random
// generator.

#include "crypto/Digest.h"
#include "records/Bytes.h"
#include "text/Hex.h"

#include <cerrno>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <sys/random.h>

namespace PhotoAudit {

std::string digest(ByteView bytes) {
    std::uint8_t value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest only fails when the library cannot allocate its context.
    if (EVP_Digest(bytes.data(), bytes.size(), value, &size, EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
    return Text::hex({value, size});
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
    return Text::hex({value, idBytes});
}

bool randomBytes(std::span<std::uint8_t> into) noexcept {
    if (into.size() <= static_cast<std::size_t>(INT32_MAX) &&
        RAND_bytes(into.data(), static_cast<int>(into.size())) == 1) {
        return true;
    }
    // The kernel's generator: no allocation and no file to open, so it still answers when
    // OpenSSL cannot set itself up.
    std::size_t filled = 0;
    while (filled < into.size()) {
        const auto got = ::getrandom(into.data() + filled, into.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace PhotoAudit
