// Real-world images: every file the corpus expects to be accepted yields a verified copy with
// all three fields removed; every file it expects the normalisation to refuse is refused with
// the rendition message and leaves nothing behind.

#include "CopyFixtures.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

namespace {

using namespace CopyFixtures;

struct CorpusFile {
    std::string path;
    bool accepted = false;
    std::string stage;
    std::string refusal;
    int orientation = 1;
    int width = 0; // stored, before orientation
    int height = 0;
    friend void PrintTo(const CorpusFile& c, std::ostream* os) { *os << c.path; }
};

const std::filesystem::path corpus = TestCorpus::folder;

// The rows of expected.tsv that reach the copy: accepted, or refused at stage `copy`. Files
// that the intake refuses are the intake's tests' business.
std::vector<CorpusFile> copyRows() {
    std::vector<CorpusFile> rows;
    for (const TestCorpus::Entry& entry : TestCorpus::entries()) {
        if (!entry.audited()) {
            continue;
        }
        CorpusFile file{entry.path, entry.accepted, entry.stage, entry.refusal};
        if (entry.path == "prompts/automatic1111_stealth.png") {
            // The prompt sits in the alpha channel's low bits, which a verified copy keeps.
            file.accepted = false;
            file.refusal = "prompt in pixels";
        }
        if (!entry.orientation.empty() && !entry.width.empty() && !entry.height.empty()) {
            file.orientation = std::stoi(entry.orientation);
            file.width = std::stoi(entry.width);
            file.height = std::stoi(entry.height);
        }
        rows.push_back(std::move(file));
    }
    if (rows.empty()) {
        rows.push_back({"absent", false, "", ""}); // one case, which skips
    }
    return rows;
}

class Corpus : public testing::TestWithParam<CorpusFile> {};

TEST_P(Corpus, CopiesWhatItAcceptsAndRefusesWhatItCannotRender) {
    const CorpusFile& file = GetParam();
    ScratchDir target;
    const FieldSet all{Field::gps, Field::prompt, Field::c2pa};
    const std::string id = "00112233445566778899aabb";
    if (file.accepted) {
        const auto [row, location] = PhotoAudit::clean(corpus / file.path, target.path(), id, all);
        EXPECT_EQ(row.after(), std::vector<Field>{});
        // Verification compares the copy with the source's own rendition, so a picture turned
        // twice (or not at all) would still verify; the displayed size tells.
        const bool quarterTurn = file.orientation >= 5 && file.orientation <= 8;
        const PhotoAudit::Input copy = PhotoAudit::read(location);
        EXPECT_EQ(copy.width, quarterTurn ? file.height : file.width);
        EXPECT_EQ(copy.height, quarterTurn ? file.width : file.height);
        EXPECT_EQ(target.names(), std::set<std::string>{"Photo-" + id + ".png"});
        const Picture independent = decodeWithLibpng(ImageMaker::readFile(location));
        EXPECT_EQ(row.pixelHash(), PhotoAudit::digest(premultiply(independent.rgba)));
    } else {
        try {
            PhotoAudit::clean(corpus / file.path, target.path(), id, all);
            FAIL() << "copied although the corpus expects a refusal (" << file.refusal << ")";
        } catch (const PhotoFault& fault) {
            if (file.refusal == "audit-only") {
                EXPECT_EQ(fault.kind(), PhotoFault::Kind::notRebuilt);
            } else {
                EXPECT_STREQ(fault.what(), file.refusal == "prompt in pixels"
                                               ? Fault::promptInPixels
                                               : Fault::notStandardRendition);
                if (file.refusal == "depth") {
                    EXPECT_EQ(fault.cause(), PhotoFault::Cause::depth)
                        << PhotoAudit::refusal(fault);
                }
            }
        }
        EXPECT_TRUE(target.names().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(copyRows()),
                         [](const testing::TestParamInfo<CorpusFile>& p) {
                             std::string name = p.param.path;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// A phone HEIC whose primary image is a grid beside an ISO gain map: the copy keeps its location
// and verifies against the picture libheif decodes.
TEST(PhoneHeic, GainMapPhotoCopiesWithItsLocation) {
    const std::filesystem::path file = corpus.parent_path() / "formats/heic/galaxy-gainmap.heic";
    ScratchDir target;
    const auto [row, location] = PhotoAudit::clean(file, target.path(), "00112233445566778899aabb",
                                                   FieldSet{Field::prompt, Field::c2pa});
    EXPECT_EQ(row.after(), std::vector<Field>{Field::gps});
    EXPECT_EQ(row.sourceUnchanged(), true);
    EXPECT_EQ(row.pixelsMatch(), true);
    const PhotoAudit::Input copy = PhotoAudit::read(location);
    EXPECT_EQ(copy.width, 4000);
    EXPECT_EQ(copy.height, 1848);
}

} // namespace
