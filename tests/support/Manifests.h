/*
 * Builds nested, length-prefixed boxes as binary strings, from the inside out: each helper returns
 * finished bytes, and its caller wraps them in the next box. A size is computed when its box is
 * made, so a child must be complete before it goes into its parent. Assertions, a claim and a
 * signature go into a manifest, and manifests go into a store. The strings carry zero bytes, so
 * they must be handled by length and never as C strings.
 */
#pragma once

// Provenance manifest stores made for tests, box by box as signing tools write them: a store
// superbox holding manifests, each with its assertion store, its claim (CBOR) and its signature
// (COSE_Sign1 with the signing certificate in header 33).

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace TestManifests {

// A box: its 4-byte big-endian size, its type, its body.
inline std::string box(std::string_view type, std::string_view body) {
    // The size counts its own 4 bytes and the 4 of the type: a 4-byte body gives 12, written 00 00
    // 00 0c. It holds 32 bits, so a body must stay under 4 GiB less those 8 bytes.
    const auto size = static_cast<std::uint32_t>(body.size() + 8);
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                       static_cast<char>(size >> 8), static_cast<char>(size)} +
           std::string(type) + std::string(body);
}

// A superbox whose description has the C2PA type `kind` ("c2pa", "c2ma", "c2as", "c2cl",
// "c2cs", "cbor", "json") and `label`.
inline std::string superbox(std::string_view kind, std::string_view label,
                            std::string_view content) {
    // The explicit length 12 is needed because the literal begins with a zero byte, at which a C
    // string would end. With a `kind` of four letters the type is 16 bytes long.
    const std::string type =
        std::string(kind) + std::string("\x00\x11\x00\x10\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    // The label ends with a zero byte inside the description box. For the label "c2pa" its body is
    // 16 + 1 + 4 + 1 = 22 bytes, and the box is 30. `content` follows as a sibling of the
    // description, so it must already be whole boxes.
    return box("jumb", box("jumd", type + "\x03" + std::string(label) + std::string(1, '\0')) +
                           std::string(content));
}

inline std::string cbor(const nlohmann::json& value) {
    const std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(value);
    return {bytes.begin(), bytes.end()};
}

// The kind of the superbox and the type of the box inside it name the same encoding, here and in
// the CBOR twin below; change them together.
inline std::string jsonAssertion(std::string_view label, const nlohmann::json& value) {
    return superbox("json", label, box("json", value.dump()));
}
inline std::string cborAssertion(std::string_view label, const nlohmann::json& value) {
    return superbox("cbor", label, box("cbor", cbor(value)));
}

// The signature entry refers to the box by the label that `signature` gives it, so the two texts
// must agree. The generator info is a list holding one object.
inline std::string claim(std::string_view name, std::string_view version) {
    return superbox(
        "c2cl", "c2pa.claim",
        box("cbor", cbor({{"claim_generator_info", {{{"name", name}, {"version", version}}}},
                          {"signature", "self#jumbf=c2pa.signature"},
                          {"alg", "sha256"}})));
}

// A self-signed certificate whose subject is O=Example Newsroom, CN=Example Camera Signer.
inline std::string certificate() {
    // Decoded on the first call only; later calls return copies of the same bytes.
    static const std::string der = [] {
        const std::string_view hex = "308201cb30820171a0030201020214602d7922b48e0083b4b4f639f687e07"
                                     "b9143c388300a06082a8648ce3d"
                                     "040302303b31193017060355040a0c104578616d706c65204e657773726f6"
                                     "f6d311e301c06035504030c1545"
                                     "78616d706c652043616d657261205369676e6572301e170d3237303130343"
                                     "131353733335a170d3337303130"
                                     "313131353733335a303b31193017060355040a0c104578616d706c65204e6"
                                     "57773726f6f6d311e301c060355"
                                     "04030c154578616d706c652043616d657261205369676e657230593013060"
                                     "72a8648ce3d020106082a8648ce"
                                     "3d03010703420004a1a27dcef9a9fed9b3652c154c7f3ce6d46636d6cb97f"
                                     "427b6e8f4728785c400db748a9a"
                                     "da210f3ec6f8fbc71f012bfc52cc94c6d0f475aa9bef38b32a3f75b6a3533"
                                     "051301d0603551d0e041604144d"
                                     "de30bc4f969bba21134aff527a7e01003c4a96301f0603551d23041830168"
                                     "0144dde30bc4f969bba21134aff"
                                     "527a7e01003c4a96300f0603551d130101ff040530030101ff300a06082a8"
                                     "648ce3d04030203480030450220"
                                     "1988c4bfd816c71b70220f64d71f965672f42b1fa11669982f2eb0c1410fd"
                                     "fa202210081bc230be66874cceb"
                                     "3ec0a7e5b531624a711a87ba60405d8966bb068d80c15c";
        std::string bytes;
        // Two hex digits make one byte, so "30" becomes 0x30. Testing i + 1 keeps each pair inside
        // the text.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes.push_back(
                static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        }
        return bytes;
    }();
    return der;
}

// COSE_Sign1, tag 18: [protected {1: -7 (ES256)}, unprotected {33: certificate}, nil, signature].
inline std::string signature(const std::string& der = certificate()) {
    std::string cose = "\xd2\x84\x43\xa1\x01\x26\xa1\x18\x21";
    // In CBOR, 0x59 announces a byte string whose length follows in two bytes, high byte first:
    // 300 bytes would be 01 2c. A certificate passed in must therefore be no longer than 65535
    // bytes.
    cose += '\x59';
    cose += static_cast<char>(der.size() >> 8);
    cose += static_cast<char>(der.size() & 0xff);
    cose += der;
    // 0xf6 is nil for the payload and 0x40 a byte string of length zero: the signature itself is
    // empty, and nothing here signs the claim.
    cose += "\xf6\x40";
    return superbox("c2cs", "c2pa.signature", box("cbor", cose));
}

// Each assertion must already be a whole superbox; their order is kept, and an empty list leaves
// an assertion store with only its description. A test can pass its own claim or signature box to
// replace the default one.
inline std::string manifest(std::string_view label, std::initializer_list<std::string> assertions,
                            const std::string& claimBox = claim("Example Camera", "2.1"),
                            const std::string& signatureBox = signature()) {
    std::string all;
    for (const std::string& a : assertions) {
        all += a;
    }
    return superbox("c2ma", label,
                    superbox("c2as", "c2pa.assertions", all) + claimBox + signatureBox);
}

// Manifests keep the order given, which matters because C2PA takes the last one in a store as the
// active manifest.
inline std::string store(std::initializer_list<std::string> manifests) {
    std::string all;
    for (const std::string& m : manifests) {
        all += m;
    }
    return superbox("c2pa", "c2pa", all);
}

} // namespace TestManifests
