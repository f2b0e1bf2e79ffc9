// The engine's one door to OpenSSL's libcrypto: SHA-256 and HMAC-SHA-256 through the EVP
// interfaces, which pick the CPU's SHA extensions where the processor has them, and the random
// generator, and the subject names of a certificate.

#include "crypto/Certificate.h"
#include "crypto/Digest.h"
#include "records/Bytes.h"
#include "text/Hex.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <stdexcept>
#include <sys/random.h>

namespace PhotoAudit {

// One-shot SHA-256: the whole input goes through a single EVP call, with no context for the caller
// to keep. The 32 bytes written to the front of the buffer become 64 hexadecimal digits.
// DigestStream below reaches the same text in steps, so both must keep the same algorithm and the
// same hex form.
std::string digest(ByteView bytes) {
    std::uint8_t value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest only fails when the library cannot allocate its context.
    if (EVP_Digest(bytes.data(), bytes.size(), value, &size, EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
    return Text::hex({value, size});
}

// The context is created and set to SHA-256 here, so update can follow at once. When either step
// fails the context is freed by hand, because a constructor that throws never gets its destructor
// run; freeing null does nothing.
DigestStream::DigestStream() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr ||
        EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
        throw std::bad_alloc();
    }
}

DigestStream::~DigestStream() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

// May be called any number of times before finish; how the bytes are cut into pieces does not
// change the digest.
void DigestStream::update(ByteView piece) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), piece.data(), piece.size()) != 1) {
        throw std::bad_alloc();
    }
}

// Ends the hash: the context is finalised and not started again, so call this once, after the last
// update. The destructor still frees the context.
std::string DigestStream::finish() {
    std::uint8_t value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), value, &size) != 1) {
        throw std::bad_alloc();
    }
    return Text::hex({value, size});
}

std::array<std::uint8_t, 32> hmac(ByteView key, ByteView message) {
    std::uint8_t value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // HMAC() accepts a null key pointer only with length 0; pass a valid address regardless.
    static const std::uint8_t emptyKey = 0;
    static const std::uint8_t emptyMessage = 0;
    const void* keyData = key.empty() ? &emptyKey : key.data();
    // The size test guards the copy below, which reads exactly 32 bytes from the buffer.
    if (HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()),
             message.empty() ? &emptyMessage : message.data(), message.size(), value,
             &size) == nullptr ||
        size != 32) {
        throw std::bad_alloc();
    }
    std::array<std::uint8_t, 32> result{};
    std::copy(value, value + result.size(), result.begin());
    return result;
}

// Cuts the 32-byte MAC to its first 12 bytes, which hex turns into 24 digits.
std::string identifier(std::string_view relativePath, ByteView key) {
    const auto value = hmac(
        key, {reinterpret_cast<const std::uint8_t*>(relativePath.data()), relativePath.size()});
    constexpr std::size_t idBytes = 12;
    return Text::hex({value.data(), idBytes});
}

// Owned by Identifiers through a raw pointer: both handles are released before the struct is
// deleted, in the destructor and on the constructor's failure path alike.
struct Identifiers::Mac {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* context = nullptr;
};

Identifiers::Identifiers(ByteView key) : mac_(new Mac) {
    // For EVP_MAC_init a null key means "keep the present one", so an empty key has to be given as
    // a real address with length 0.
    static const std::uint8_t emptyKey = 0;
    char digestName[] = "SHA256";
    // A length of 0 lets OpenSSL measure the digest name itself.
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end()};
    mac_->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    mac_->context = mac_->mac != nullptr ? EVP_MAC_CTX_new(mac_->mac) : nullptr;
    if (mac_->context == nullptr ||
        EVP_MAC_init(mac_->context, key.empty() ? &emptyKey : key.data(), key.size(), parameters) !=
            1) {
        EVP_MAC_CTX_free(mac_->context);
        EVP_MAC_free(mac_->mac);
        delete mac_;
        throw std::bad_alloc();
    }
}

Identifiers::~Identifiers() {
    EVP_MAC_CTX_free(mac_->context);
    EVP_MAC_free(mac_->mac);
    delete mac_;
}

// Each call restarts, feeds and finalises the one shared context, so calls must not overlap.
std::string Identifiers::operator()(std::string_view relativePath) {
    std::uint8_t value[EVP_MAX_MD_SIZE];
    std::size_t size = 0;
    // A null key starts again from the key already taken in, without hashing it anew.
    if (EVP_MAC_init(mac_->context, nullptr, 0, nullptr) != 1 ||
        EVP_MAC_update(mac_->context, reinterpret_cast<const unsigned char*>(relativePath.data()),
                       relativePath.size()) != 1 ||
        EVP_MAC_final(mac_->context, value, &size, sizeof value) != 1) {
        throw std::bad_alloc();
    }
    // Must stay equal to the length in identifier, or the same path and key would give two
    // different IDs.
    constexpr std::size_t idBytes = 12;
    return Text::hex({value, idBytes});
}

bool equalInConstantTime(ByteView a, ByteView b) noexcept {
    // Lengths are compared first and a mismatch answers at once; only the contents are compared in
    // constant time. Two empty views are equal without their pointers being read.
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

bool randomBytes(std::span<std::uint8_t> into) noexcept {
    // RAND_bytes takes its length as an int, so a larger request goes straight to the kernel.
    if (into.size() <= static_cast<std::size_t>(INT32_MAX) &&
        RAND_bytes(into.data(), static_cast<int>(into.size())) == 1) {
        return true;
    }
    // The kernel's generator: no allocation and no file to open, so it still answers when
    // OpenSSL cannot set itself up.
    std::size_t filled = 0;
    while (filled < into.size()) {
        // May give fewer bytes than asked: if 256 of 1000 arrive, the next turn asks for 744 at
        // offset 256. An interrupted call is repeated with nothing counted.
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

namespace {

struct FreeCertificate {
    void operator()(X509* x) const noexcept { X509_free(x); }
};

std::string subjectEntry(X509_NAME* name, int nid) {
    // Searching from -1 starts before the first entry, so a subject that repeats a name yields its
    // first one.
    const int at = X509_NAME_get_index_by_NID(name, nid, -1);
    if (at < 0) {
        return {};
    }
    unsigned char* utf8 = nullptr;
    // Converts whatever string type the certificate uses into a new UTF-8 buffer, which is copied
    // and then freed here. A negative length means the conversion failed, and the name counts as
    // absent.
    const int length =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    if (length < 0) {
        return {};
    }
    std::string value(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return value;
}

} // namespace

std::optional<CertificateSubject> certificateSubject(ByteView der) {
    if (der.empty() || der.size() > static_cast<std::size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    // d2i_X509 moves this pointer past what it parsed, which is how trailing bytes are noticed
    // below; `der` itself stays put.
    const unsigned char* next = der.data();
    const std::unique_ptr<X509, FreeCertificate> certificate(
        d2i_X509(nullptr, &next, static_cast<long>(der.size())));
    // Bytes after the certificate mean it was not one DER certificate but something else.
    if (!certificate || next != der.data() + der.size()) {
        return std::nullopt;
    }
    // Points into the certificate, so it is not freed separately and must not outlive it.
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    if (subject == nullptr) {
        return std::nullopt;
    }
    return CertificateSubject{subjectEntry(subject, NID_organizationName),
                              subjectEntry(subject, NID_commonName)};
}

} // namespace PhotoAudit
