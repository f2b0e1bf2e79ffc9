// Prompts that generators hide in the low bits of a PNG's pixels.

#include "intake/PixelBits.h"

#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using ImageMaker::Bytes;

// At 64 characters this takes 512 bits, which decides which of the small pictures below can hold
// it.
const std::string settings = "a circle, Negative prompt: a square, Steps: 20, Sampler: Euler a";

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// One row of the table: the picture to make, what to hide in it and whether it must read as a
// prompt. The colour type is PNG's own number, 6 with an alpha channel and 2 without.
struct HiddenCase {
    const char* name;
    int width;
    int height;
    int colorType;
    std::string_view signature;
    // Hidden as given, so a row with a compressed signature has to gzip its own text.
    Bytes payload;
    bool alpha;
    bool prompt;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping
    // the payload.
    friend void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }
};

class Hidden : public testing::TestWithParam<HiddenCase> {};

TEST_P(Hidden, InLowBitsIsAPromptOnlyWithAWholeSignatureAndPayload) {
    const HiddenCase& c = GetParam();
    const Bytes scene = ImageMaker::photoPixels(c.width, c.height, 4);
    const Bytes pixels =
        ImageMaker::hideInLowBits(scene, c.width, c.height, c.signature, c.payload, c.alpha);
    const PhotoAudit::Input input = PhotoAudit::read(ImageMaker::png(
        {.width = c.width, .height = c.height, .colorType = c.colorType, .pixels = pixels}));
    EXPECT_EQ(input.fields.contains(Field::prompt), c.prompt);
    EXPECT_EQ(input.promptInPixels, c.prompt);
    EXPECT_TRUE(input.promptChunks.empty());
}

// Shortens only: a size beyond the end would append zeros. Cutting gzip data to 20 bytes keeps its
// 10-byte header but loses the end of the stream.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// In PayloadCutOff, 16 x 16 gives 256 alpha bits. The 15-byte signature takes 120, and the 136
// left for length and payload cannot hold the 512 bits of text.
INSTANTIATE_TEST_SUITE_P(
    PixelBits, Hidden,
    testing::Values(
        HiddenCase{"AlphaPlain", 64, 64, 6, "stealth_pnginfo", text(settings), true, true},
        HiddenCase{"AlphaCompressed", 64, 64, 6, "stealth_pngcomp",
                   ImageMaker::gzip(text(settings)), true, true},
        HiddenCase{"RgbPlain", 40, 30, 6, "stealth_rgbinfo", text(settings), false, true},
        HiddenCase{"RgbCompressedWithoutAlpha", 40, 30, 2, "stealth_rgbcomp",
                   ImageMaker::gzip(text(settings)), false, true},
        // Taller than the signature: it sits in the first column, read from the top rows only.
        HiddenCase{"AlphaInATallPicture", 20, 400, 6, "stealth_pnginfo", text(settings), true,
                   true},
        // The signature names the channel: alpha bits under an RGB name are no payload.
        HiddenCase{"AlphaBitsUnderTheRgbName", 64, 64, 6, "stealth_rgbinfo", text(settings), true,
                   false},
        HiddenCase{"SignatureBreaksOff", 64, 64, 6, "stealth_pngin", {}, true, false},
        HiddenCase{"OtherSignature", 64, 64, 6, "stealth_pnginf0", text(settings), true, false},
        // 120 pixels hold the signature, not the length after it.
        HiddenCase{"LengthCutOff", 10, 13, 6, "stealth_pnginfo", text(settings), true, false},
        HiddenCase{"PayloadCutOff", 16, 16, 6, "stealth_pnginfo", text(settings), true, false},
        HiddenCase{"CompressedPayloadDamaged", 64, 64, 6, "stealth_pngcomp",
                   cut(ImageMaker::gzip(text(settings)), 20), true, false}),
    CaseName());

TEST(PixelBits, RandomLowBitsAreNoPrompt) {
    std::mt19937 random(7);
    for (int picture = 0; picture < 20; ++picture) {
        Bytes pixels(64 * 64 * 4);
        for (std::uint8_t& v : pixels) {
            v = static_cast<std::uint8_t>(random());
        }
        const PhotoAudit::Input input = PhotoAudit::read(
            ImageMaker::png({.width = 64, .height = 64, .colorType = 6, .pixels = pixels}));
        EXPECT_FALSE(input.fields.contains(Field::prompt)) << "picture " << picture;
    }
}

// The signature's bits in the order they are read, each byte's high bit first.
std::vector<bool> bitsOf(std::string_view signature) {
    std::vector<bool> bits;
    for (const char c : signature) {
        for (int bit = 7; bit >= 0; --bit) {
            bits.push_back(((static_cast<unsigned char>(c) >> bit) & 1) != 0);
        }
    }
    return bits;
}

// `bits` in the alpha low bits of the first column from row `from` on, the rows above holding
// the opposite of the signature's first bit, in an opaque-looking picture of random colours.
Bytes alphaColumn(int width, int height, const std::vector<bool>& bits, int from) {
    Bytes pixels = ImageMaker::photoPixels(width, height, 4);
    for (int y = 0; y < height; ++y) {
        const auto at = static_cast<std::size_t>(y * width * 4 + 3);
        const bool bit = y < from ? !bits.front()
                         : y - from < static_cast<int>(bits.size())
                             ? bits[static_cast<std::size_t>(y - from)]
                             : false;
        pixels[at] = static_cast<std::uint8_t>((pixels[at] & 0xfe) | (bit ? 1 : 0));
    }
    return pixels;
}

struct BoundCase {
    const char* name;
    Bytes file;
    std::string_view type;
    bool found;
    std::uint32_t rows; // decoded from the top to know
    friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
};

class SignatureBound : public testing::TestWithParam<BoundCase> {};

TEST_P(SignatureBound, IsReadRowByRowAndNoFurtherThanItsLastBit) {
    const BoundCase& c = GetParam();
    const PhotoAudit::Intake::SignatureScan scan =
        PhotoAudit::Intake::signatureScan(c.file, c.type);
    EXPECT_EQ(scan.found, c.found);
    EXPECT_EQ(scan.rows, c.rows);
}

Bytes tallPng(const Bytes& pixels, int colorType = 6) {
    return ImageMaker::png({.width = 8, .height = 300, .colorType = colorType, .pixels = pixels});
}

std::vector<bool> lastBitWrong() {
    std::vector<bool> bits = bitsOf("stealth_pnginfo");
    bits.back() = !bits.back();
    return bits;
}

INSTANTIATE_TEST_SUITE_P(
    PixelBits, SignatureBound,
    testing::Values(
        // The alpha signature's last bit is in row 119 of the first column: the 120 rows are read,
        // and not one more.
        BoundCase{"EndingOnTheLastBitRead",
                  tallPng(alphaColumn(8, 300, bitsOf("stealth_pnginfo"), 0)),
                  PhotoAudit::ContentType::png, true, 120},
        BoundCase{"AllButTheLastBit", tallPng(alphaColumn(8, 300, lastBitWrong(), 0)),
                  PhotoAudit::ContentType::png, false, 120},
        // One bit later it would end in row 120, which is never looked at: the first row's wrong
        // bit settles it.
        BoundCase{"OneBitLater", tallPng(alphaColumn(8, 300, bitsOf("stealth_pnginfo"), 1)),
                  PhotoAudit::ContentType::png, false, 1},
        // Three bits a pixel: the RGB signature ends in row 39. Without alpha nothing else is
        // looked for.
        BoundCase{"RgbWithoutAlpha",
                  tallPng(ImageMaker::hideInLowBits(ImageMaker::photoPixels(8, 300, 4), 8, 300,
                                                    "stealth_rgbinfo", {}, false),
                          2),
                  PhotoAudit::ContentType::png, true, 40},
        // Lower than the signature is long: it runs on into the next columns, known only once
        // every row is decoded.
        BoundCase{"LowerThanTheSignature",
                  ImageMaker::png(
                      {.width = 8,
                       .height = 50,
                       .pixels = ImageMaker::hideInLowBits(ImageMaker::photoPixels(8, 50, 4), 8, 50,
                                                           "stealth_pnginfo", {}, true)}),
                  PhotoAudit::ContentType::png, true, 50},
        // Grey without transparency: the alpha bits are all 1 and red, green and blue agree, so
        // no signature can be there and nothing is decoded.
        BoundCase{"GreyWithoutAlpha", tallPng(ImageMaker::photoPixels(8, 300, 4), 0),
                  PhotoAudit::ContentType::png, false, 0},
        // libwebp hands its rows over in batches; its crop still ends with row 119.
        BoundCase{"LosslessWebp",
                  ImageMaker::webp({.width = 8,
                                    .height = 300,
                                    .lossless = true,
                                    .alpha = true,
                                    .pixels = alphaColumn(8, 300, bitsOf("stealth_pngcomp"), 0)}),
                  PhotoAudit::ContentType::webp, true, 120}),
    CaseName());

TEST(PixelBits, TheGeneratorsOwnFileCarriesAPrompt) {
    const auto file = TestCorpus::folder / "prompts" / "automatic1111_stealth.png";
    const PhotoAudit::Input input = PhotoAudit::read(file);
    EXPECT_EQ(input.fields, FieldSet{Field::prompt});
    EXPECT_TRUE(input.promptInPixels);
}

} // namespace
