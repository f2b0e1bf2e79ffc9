// The GIF walk on made files: frames, comments and drawn text as text tags, an XMP packet stored
// with its magic trailer, and the files it refuses as damaged rather than read in part.

#include "formats/GifWalk.h"

#include "PhotoAudit.h"
#include "support/Bytes.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using PhotoAudit::Bytes;
using namespace TestBytes;

// Header and logical screen of 3 × 2, with a global colour table of two entries.
Bytes screen() {
    return bytesOf("GIF89a") + Bytes{3, 0, 2, 0, 0x80, 0, 0} + Bytes(6, 0);
}

// `text` in sub-blocks of at most `piece` bytes, then the zero length that ends the chain.
Bytes subBlocks(std::string_view text, std::size_t piece = 255) {
    Bytes out;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string_view part = text.substr(at, piece);
        out.push_back(static_cast<std::uint8_t>(part.size()));
        out = out + bytesOf(part);
    }
    out.push_back(0);
    return out;
}

// One image covering the screen: no local colour table, LZW code size 2, three bytes of data.
Bytes image() {
    return Bytes{0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 2} + Bytes{3, 0x4C, 0x01, 0x05, 0};
}

Bytes comment(std::string_view text, std::size_t piece) {
    return Bytes{0x21, 0xFE} + subBlocks(text, piece);
}

// An XMP packet as writers store it: the packet's bytes whole, then the 257-byte magic trailer
// that ends any walk of sub-blocks which reads the packet's bytes as lengths.
Bytes xmpApplication(std::string_view packet) {
    Bytes out = Bytes{0x21, 0xFF, 11} + bytesOf("XMP DataXMP") + bytesOf(packet);
    out.push_back(1);
    for (int n = 0xFF; n >= 0; --n) {
        out.push_back(static_cast<std::uint8_t>(n));
    }
    out.push_back(0);
    return out;
}

constexpr std::string_view packet =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "</x:xmpmeta><?xpacket end=\"w\"?>";

TEST(GifWalk, CountsEveryImageAsAFrame) {
    const auto one = PhotoAudit::Formats::walkGif(screen() + image() + Bytes{0x3B});
    EXPECT_EQ(one.type, PhotoAudit::ContentType::gif);
    EXPECT_EQ(one.frames, 1);
    EXPECT_EQ(one.width, 3);
    EXPECT_EQ(one.height, 2);
    ASSERT_EQ(one.payload.size(), 1u);
    // The LZW data's sub-blocks, from the first length to after the zero that ends them.
    EXPECT_EQ(one.payload[0].end - one.payload[0].begin, 5u);

    const auto two = PhotoAudit::Formats::walkGif(screen() + image() + image() + Bytes{0x3B});
    EXPECT_EQ(two.type, PhotoAudit::ContentType::animatedGif);
    EXPECT_EQ(two.frames, 2);
    EXPECT_EQ(two.payload.size(), 2u);
}

TEST(GifWalk, JoinsACommentsSubBlocksIntoOneTag) {
    const std::string words = "parameters: a lighthouse at dusk, Steps: 30";
    const auto c =
        PhotoAudit::Formats::walkGif(screen() + comment(words, 7) + image() + Bytes{0x3B});
    const std::vector<std::pair<std::string, std::string>> expected{{"GIF comment", words}};
    EXPECT_EQ(c.textTags, expected);
}

TEST(GifWalk, ReadsAnXmpPacketWithoutItsMagicTrailer) {
    const Bytes file = screen() + xmpApplication(packet) + image() + Bytes{0x3B};
    const auto c = PhotoAudit::Formats::walkGif(file);
    ASSERT_EQ(c.xmp.size(), 1u);
    EXPECT_EQ(std::string(c.xmp[0].bytes.begin(), c.xmp[0].bytes.end()), packet);
    ASSERT_EQ(c.xmp[0].pieces.size(), 1u);
    EXPECT_EQ(c.xmp[0].pieces[0].begin, offsetOf(file, "<?xpacket begin"));
    EXPECT_TRUE(c.textTags.empty());
    EXPECT_EQ(c.frames, 1);
}

struct Damaged {
    const char* name;
    Bytes bytes;
    friend void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }
};

class GifDamage : public testing::TestWithParam<Damaged> {};

// Whatever followed the point of damage may have held metadata: the file is refused, never
// passed with what was read before it.
TEST_P(GifDamage, IsRefusedAsDamaged) {
    try {
        PhotoAudit::Formats::walkGif(GetParam().bytes);
        ADD_FAILURE() << "read";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::malformed);
    }
}

Bytes cut(Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, GifDamage,
    testing::Values(Damaged{"ShorterThanItsScreen", cut(screen(), 10)},
                    // The global colour table runs to the end of the file.
                    Damaged{"ColourTableToTheEnd", cut(screen(), 14)},
                    Damaged{"NoTrailer", screen() + image()},
                    Damaged{"ACommentCutShort", cut(screen() + comment("workflow", 3), 24)},
                    Damaged{"AByteThatStartsNoBlock", screen() + Bytes{0x55} + Bytes{0x3B}},
                    Damaged{"AnImageCutInItsDescriptor", screen() + Bytes{0x2C, 0, 0, 0}}),
    CaseName{});

} // namespace
