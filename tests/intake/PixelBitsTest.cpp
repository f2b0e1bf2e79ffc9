// Prompts that generators hide in the low bits of a PNG's pixels.

#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using ImageMaker::Bytes;

const std::string settings = "a circle, Negative prompt: a square, Steps: 20, Sampler: Euler a";

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

struct HiddenCase {
    const char* name;
    int width;
    int height;
    int colorType;
    std::string_view signature;
    Bytes payload;
    bool alpha;
    bool prompt;
    friend void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }
};

class Hidden : public testing::TestWithParam<HiddenCase> {};

TEST_P(Hidden, InLowBitsIsAPromptOnlyWithAWholeSignatureAndPayload) {
    const HiddenCase& c = GetParam();
    const Bytes scene = ImageMaker::photoPixels(c.width, c.height, 4);
    const Bytes pixels =
        ImageMaker::hideInLowBits(scene, c.width, c.height, c.signature, c.payload, c.alpha);
    const PhotoAudit::Input input = PhotoAudit::inspect(ImageMaker::png(
        {.width = c.width, .height = c.height, .colorType = c.colorType, .pixels = pixels}));
    EXPECT_EQ(input.fields.contains(Field::prompt), c.prompt);
    EXPECT_EQ(input.promptInPixels, c.prompt);
    EXPECT_TRUE(input.promptChunks.empty());
}

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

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
        const PhotoAudit::Input input = PhotoAudit::inspect(
            ImageMaker::png({.width = 64, .height = 64, .colorType = 6, .pixels = pixels}));
        EXPECT_FALSE(input.fields.contains(Field::prompt)) << "picture " << picture;
    }
}

TEST(PixelBits, TheGeneratorsOwnFileCarriesAPrompt) {
    const auto file = TestCorpus::folder / "prompts" / "automatic1111_stealth.png";
    const PhotoAudit::Input input = PhotoAudit::read(file);
    EXPECT_EQ(input.fields, FieldSet{Field::prompt});
    EXPECT_TRUE(input.promptInPixels);
}

} // namespace
