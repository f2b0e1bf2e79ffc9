// A prompt hidden in the pixels' low bits travels with every verified copy, since the copy keeps
// the pixels exactly: removing it is refused, keeping it is shown in the copy's row.

#include "CopyFixtures.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

namespace {

using namespace CopyFixtures;

const std::string id = "00112233445566778899aabb";

// The settings are gzipped, then hidden in the low bits of RGBA pixels. Four bytes per pixel go
// with colour type 6, and the 64 x 64 size must be the same in all three calls, or the hidden bits
// and the picture would not line up.
Bytes stealthPng() {
    const std::string settings = "a lighthouse at dusk, Negative prompt: fog, Steps: 20";
    const Bytes payload = ImageMaker::gzip(ImageMaker::view(settings));
    const Bytes pixels = ImageMaker::hideInLowBits(ImageMaker::photoPixels(64, 64, 4), 64, 64,
                                                   "stealth_pngcomp", payload, true);
    return ImageMaker::png({.width = 64, .height = 64, .colorType = 6, .pixels = pixels});
}

class HiddenPrompt : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so both tests can use the same id without
    // their copies meeting in one folder.
    void SetUp() override {
        source = sources.path() / "hidden.png";
        ImageMaker::writeFile(source, stealthPng());
    }
    ScratchDir sources;
    ScratchDir target;
    std::filesystem::path source;
};

TEST_F(HiddenPrompt, CannotBeRemovedAndLeavesNothingBehind) {
    try {
        // If no refusal comes, FAIL() returns from the test at once, so the check of the target
        // folder runs only after a PhotoFault.
        PhotoAudit::clean(source, target.path(), id, {Field::prompt});
        FAIL() << "copied a picture whose pixels hold its prompt";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), Fault::promptInPixels);
    }
    EXPECT_TRUE(target.names().empty());
}

TEST_F(HiddenPrompt, IsKeptByACopyThatKeepsPrompt) {
    // The picture has no location, as before() confirms: gps is selected because an empty
    // selection is itself refused.
    const auto [row, location] = PhotoAudit::clean(source, target.path(), id, {Field::gps});
    EXPECT_EQ(row.before(), std::vector<Field>{Field::prompt});
    EXPECT_EQ(row.after(), std::vector<Field>{Field::prompt});
    // The copy's own pixels still spell the whole compressed payload.
    const PhotoAudit::Input copy = PhotoAudit::read(location);
    EXPECT_TRUE(copy.promptInPixels);
    // With no prompt chunks in the copy, the prompt reported in its row can come only from the
    // pixels.
    EXPECT_TRUE(copy.promptChunks.empty());
}

TEST(HiddenPromptCorpus, TheGeneratorsFileIsCopiedOnlyWithItsPrompt) {
    const auto file = TestCorpus::folder / "prompts" / "automatic1111_stealth.png";
    ScratchDir target;
    const auto [row, location] = PhotoAudit::clean(file, target.path(), id, {Field::c2pa});
    EXPECT_EQ(row.after(), std::vector<Field>{Field::prompt});
    EXPECT_TRUE(PhotoAudit::read(location).promptInPixels);
}

} // namespace
