/*
 * Checks SHA-256 digests, HMAC-SHA-256 and the item IDs made from it against fixed expected
 * values. Each HMAC case runs one key and message through three routes: the one-shot identifier,
 * the full MAC in hex, and an Identifiers object that holds the key and is called for two paths in
 * turn. The last test covers what fixed vectors do not: which differences between paths change an
 * ID.
 */
#include "crypto/Digest.h"

#include "PhotoAudit.h"
#include "support/Bytes.h"
#include "support/CaseName.h"
#include "text/Hex.h"

#include <gtest/gtest.h>

namespace {

using TestBytes::bytesOf;

PhotoAudit::Bytes repeated(std::uint8_t value, std::size_t count) {
    return PhotoAudit::Bytes(count, value);
}

// FIPS 180-2 appendix B examples.
TEST(Digest, MatchesPublishedSha256Vectors) {
    EXPECT_EQ(PhotoAudit::digest(std::string_view{}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(PhotoAudit::digest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room in a 64-byte block for the padding byte and the 8-byte length
    // (56 + 1 + 8 = 65), so the padding spills into a second block.
    EXPECT_EQ(PhotoAudit::digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes fill exactly 15,625 blocks, so the padding takes a block of its own.
    EXPECT_EQ(PhotoAudit::digest(repeated('a', 1'000'000)),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// RFC 4231 test cases 1, 2, 6 and 7 (keys shorter and longer than the block), truncated to
// the 12 bytes that make an item ID.
struct HmacCase {
    const char* name;
    PhotoAudit::Bytes key;
    std::string data;
    std::string fullHex;
    friend void PrintTo(const HmacCase& c, std::ostream* os) { *os << c.name; }
};

class Identifier : public testing::TestWithParam<HmacCase> {};

TEST_P(Identifier, IsTruncatedHmacSha256) {
    const auto& c = GetParam();
    const std::string id = PhotoAudit::identifier(c.data, c.key);
    EXPECT_EQ(id.size(), 24u);
    // Two hex digits stand for one byte, so 24 digits are the first 12 bytes: Case1 gives
    // b0344c61d8db38535ca8afce.
    EXPECT_EQ(id, c.fullHex.substr(0, 24));
    const auto data =
        PhotoAudit::ByteView(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size());
    EXPECT_EQ(PhotoAudit::Text::hex(PhotoAudit::hmac(c.key, data)), c.fullHex);
    // The prepared key gives the same IDs, each from a fresh start after another path.
    PhotoAudit::Identifiers ids(c.key);
    EXPECT_EQ(ids("another/path.jpg"), PhotoAudit::identifier("another/path.jpg", c.key));
    EXPECT_EQ(ids(c.data), id);
}

// HMAC pads a key of up to 64 bytes with zeros, as for the 20 and 4 bytes here; the 131-byte keys
// are first hashed to 32.
INSTANTIATE_TEST_SUITE_P(
    Rfc4231, Identifier,
    testing::Values(
        HmacCase{"Case1", repeated(0x0b, 20), "Hi There",
                 "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        HmacCase{"Case2", bytesOf("Jefe"), "what do ya want for nothing?",
                 "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        HmacCase{"Case6", repeated(0xaa, 131),
                 "Test Using Larger Than Block-Size Key - Hash Key First",
                 "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        HmacCase{"Case7", repeated(0xaa, 131),
                 "This is a test using a larger than block-size key and a larger than block-size "
                 "data. The key needs to be hashed before being used by the HMAC algorithm.",
                 "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"}),
    CaseName());

TEST(Identifier, PathIsTakenExactly) {
    const auto key = repeated(7, 32);
    // Both names display alike, but the accented letter is C3 A9 here and a plain e followed by CC
    // 81 below; normalising paths would merge their IDs.
    const auto precomposed = PhotoAudit::identifier("caf\xC3\xA9.jpg", key);
    const auto decomposed = PhotoAudit::identifier("cafe\xCC\x81.jpg", key);
    EXPECT_NE(precomposed, decomposed);
    EXPECT_NE(PhotoAudit::identifier("photo.jpg", key), PhotoAudit::identifier("Photo.jpg", key));
    EXPECT_EQ(PhotoAudit::identifier("a/b.png", key), PhotoAudit::identifier("a/b.png", key));
    // An empty key is a valid HMAC key and still gives a well-formed ID.
    EXPECT_EQ(PhotoAudit::identifier("a", {}).size(), 24u);
}

} // namespace
