// Every file in this folder is a fault that was once found in the intake or the copy, kept as a
// small reproducer and listed in README.md with what it broke. Each is replayed through the
// doors a person's file goes through: the read, the audit's scan and, when the read accepts it,
// the verified copy. Each must come out refused with our own sentence or handled, never as a
// crash or a hang; the sanitizer build also catches a read past the end of a buffer here.

#include "PhotoAudit.h"
#include "copies/KeptFormat.h"
#include "copies/KeptJpeg.h"
#include "records/PhotoFault.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/Refusal.h"
#include "support/TempTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(CORVALE_SOURCE_DIR) / "tests" / "hostile";

struct HostileFile {
    const char* name;
    const char* file;
    // "accepted" and the fields found, or the message of the refusal.
    std::string read;
    // "copied", or the message of the refusal; empty where the read refuses the file or its
    // format is audited only.
    std::string copy;
    // What the rebuilder of a copy that keeps the format (HEIF or JPEG, by the file's first
    // bytes) makes of the file's bytes given to it directly, past the read's door: "kept" when
    // its copy passes its own check, or the message of the refusal; empty to skip.
    std::string kept = {};
    friend void PrintTo(const HostileFile& c, std::ostream* os) { *os << c.file; }
};

// What came of a door: its own outcome, or the refusal's kind, then the sentence a person reads
// (the fixed one and its cause). Two rules never read alike, so another rule firing on the file
// fails the case even where both share the fixed sentence.
template <class Read>
std::string outcome(Read read) {
    try {
        return read();
    } catch (const PhotoFault& fault) {
        return std::string(kindName(fault.kind())) + ": " + PhotoAudit::refusal(fault);
    }
}

// A TIFF structure of one empty directory, as the copy's fresh EXIF is at its smallest.
const std::vector<std::uint8_t> gpsFreeExif{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};

class HostileFiles : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileFiles, AreRefusedOrHandledAtEveryDoor) {
    const HostileFile& c = GetParam();
    const fs::path file = folder / c.file;
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(
        outcome([&] { return "accepted " + TestCorpus::joined(PhotoAudit::read(file).fields); }),
        c.read);
    // The audit reads into reused scratch and lets libheif skip pictures: the same verdict.
    EXPECT_EQ(outcome([&] {
                  const AuditRow row = PhotoAudit::scan(file, "id");
                  return "accepted " +
                         TestCorpus::joined(FieldSet(row.before().begin(), row.before().end()));
              }),
              c.read);
    if (!c.kept.empty()) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> read{std::istreambuf_iterator<char>(in), {}};
        const PhotoAudit::ByteView source(reinterpret_cast<const std::uint8_t*>(read.data()),
                                          read.size());
        EXPECT_EQ(outcome([&] {
                      const PhotoAudit::ByteView exif(gpsFreeExif);
                      namespace Copies = PhotoAudit::Copies;
                      const bool jpeg =
                          source.size() >= 2 && source[0] == 0xFF && source[1] == 0xD8;
                      const PhotoAudit::Bytes copy =
                          jpeg ? Copies::keptJpeg(source, exif) : Copies::keptHeif(source, exif);
                      const bool keeps = jpeg ? Copies::keepsPicture(source, copy)
                                              : Copies::heifKeepsPicture(source, copy, exif);
                      return std::string(keeps ? "kept" : "refused by its own check");
                  }),
                  c.kept);
    }
    if (c.copy.empty()) {
        return;
    }
    const TempTree target;
    const FieldSet everything{allFields.begin(), allFields.end()};
    EXPECT_EQ(outcome([&] {
                  PhotoAudit::clean(file, target.root(), "0123456789abcdef01234567", everything);
                  return std::string("copied");
              }),
              c.copy);
}

namespace type = PhotoAudit::ContentType;
const std::string keptRefused = "unverified: " + Fault::keptWriteFailed("HEIF");

// The intake's refusal of a file that is not one picture within the limits, of kind `kind`, and
// its cause.
std::string notSingle(const std::string& kind, const std::string& cause) {
    return kind + ": " + Fault::notSingleImage + " " + cause;
}
std::string notReadWhole(std::string_view type, MetadataLimit limit) {
    return "over a limit: " + Fault::notReadWhole(type, limit);
}
const std::string damagedHeic = notSingle(
    "malformed", "This HEIC file is damaged: its structure breaks the rules of its format.");

const std::vector<HostileFile> files{
    HostileFile{"InflationOverTwoChunks", "png-inflation-over-two-chunks.png", "accepted ",
                "copied"},
    HostileFile{"GpsInTheNinthExif", "jpeg-gps-in-ninth-exif.jpg", "accepted ", "copied"},
    HostileFile{"TwoHundredFiftySevenScans", "jpeg-257-scans.jpg", "accepted ",
                "undecodable: " + std::string(Fault::notStandardRendition) +
                    " This JPEG has more than 256 progressive scans, more than Corvale decodes."},
    HostileFile{"ExifEntriesPastTheEnd", "jpeg-exif-entries-past-end.jpg", "accepted ", "copied"},
    HostileFile{"PngWithoutEnd", "png-without-end.png", "accepted ", "copied"},
    HostileFile{"GammaOfWrongLength", "png-gamma-of-wrong-length.png", "accepted ", "copied"},
    HostileFile{"KeywordOver79Bytes", "png-keyword-over-79-bytes.png", "accepted ", "copied"},
    HostileFile{"SideOverTheLimit", "png-side-over-limit.png",
                notSingle("over a limit", "This PNG picture is 32,001 \u00d7 1 pixels; Corvale "
                                          "reads pictures up to 32,000 pixels on a side."),
                ""},
    HostileFile{"WidthBeyondInt", "png-width-beyond-int.png",
                notSingle("over a limit", "This PNG picture is 2,147,483,648 \u00d7 1 pixels; "
                                          "Corvale reads pictures up to 32,000 pixels on a side."),
                ""},
    HostileFile{"ChunkPastTheEnd", "png-chunk-past-the-end.png",
                "malformed: " + std::string(Fault::truncatedChunk) +
                    " This PNG file is damaged: a chunk runs past its end.",
                ""},
    HostileFile{"AnimationOfTwo", "png-animation-of-two.png", "accepted ",
                "not rebuilt: " + Fault::animationSkipped()},
    HostileFile{"WebpDamagedStartCode", "webp-damaged-start-code.webp",
                notSingle("malformed", "This WebP file is damaged: the header that states its "
                                       "picture's size and layout is invalid."),
                ""},
    HostileFile{"WebpCanvasOverTheSideLimit", "webp-canvas-over-side-limit.webp",
                notSingle("over a limit", "This WebP picture is 32,001 \u00d7 1 pixels; Corvale "
                                          "reads pictures up to 32,000 pixels on a side."),
                ""},
    HostileFile{"HeicCutShort", "heic-cut-short.heic",
                notSingle("malformed", "This HEIC file is damaged: a box runs past its end."), ""},
    HostileFile{"TiffIfdPastTheEnd", "tiff-ifd0-past-the-end.tif",
                "malformed: " + Fault::damaged("TIFF"), ""},
    HostileFile{"TiffCutInsideIfd", "tiff-cut-inside-ifd0.tif",
                "malformed: " + Fault::damaged("TIFF"), ""},
    HostileFile{"WebpGpsInTenthExifChunk", "webp-gps-in-tenth-exif-chunk.webp",
                "over a limit: This WebP file has more than 8 metadata chunks; Corvale did not "
                "read them all.",
                ""},
    HostileFile{"TiffSharedValuesPastLimit", "tiff-shared-values-past-limit.tif",
                "over a limit: This TIFF file has EXIF values of more than 32 MB; Corvale did not "
                "read them all.",
                ""},
    HostileFile{"PngSharedShortsPastLimit", "png-shared-shorts-past-limit.png", "accepted ",
                "copied"},
    HostileFile{"WebpExifAfterRiffEnd", "webp-exif-after-riff-end.webp", "accepted GPS", "copied"},
    HostileFile{"PngExifAfterIend", "png-exif-after-iend.png", "accepted GPS", "copied"},
    HostileFile{"JpegGpsAfterEoi", "jpeg-gps-after-eoi.jpg", "accepted GPS", "copied"},
    HostileFile{"HeicXmpAfterLastBox", "heic-xmp-after-last-box.heic", "accepted GPS", "copied"},
    HostileFile{"MatroskaPromptAfter4096Tags", "matroska-prompt-after-4096-tags.mkv",
                notReadWhole(type::matroska, MetadataLimit::containerTags), ""},
    HostileFile{"MatroskaTagsNested40Deep", "matroska-tags-nested-40-deep.mkv",
                notReadWhole(type::matroska, MetadataLimit::tagNesting), ""},
    HostileFile{"MatroskaTagsAfterUnknownSizeInfo", "matroska-tags-after-unknown-size-info.mkv",
                "accepted Prompt", ""},
    HostileFile{"MatroskaWorkflowAttachment", "matroska-workflow-attachment.mkv", "accepted Prompt",
                ""},
    HostileFile{"Mp4PromptAfter4096Tags", "mp4-prompt-after-4096-tags.mp4",
                notReadWhole(type::mpeg4, MetadataLimit::containerTags), ""},
    HostileFile{"Mp4PromptKeyPast4096Keys", "mp4-prompt-key-past-4096-keys.mp4",
                notReadWhole(type::mpeg4, MetadataLimit::containerTags), ""},
    HostileFile{"GifPromptAfter4096Comments", "gif-prompt-after-4096-comments.gif",
                notReadWhole(type::gif, MetadataLimit::containerTags), ""},
    HostileFile{"HeicsGpsInNinthExifItem", "heics-gps-in-ninth-exif-item.heics",
                notReadWhole(type::heifSequence, MetadataLimit::blocks), ""},
    HostileFile{"GifPromptInDrawnText", "gif-prompt-in-drawn-text.gif", "accepted Prompt", ""},
    HostileFile{"GifPromptInApplicationData", "gif-prompt-in-application-data.gif",
                "accepted Prompt", ""},
    HostileFile{"HeicOffsetWrapsPast2To64", "heic-offset-wraps-past-2-64.heic", damagedHeic, "",
                keptRefused},
    HostileFile{"HeicExtentsToTheEnd", "heic-65535-extents-to-the-end.heic", damagedHeic, "",
                keptRefused},
    HostileFile{"HeicOverlappingExtents", "heic-overlapping-extents.heic", damagedHeic, "",
                keptRefused},
    HostileFile{"JpegRestartMarkersBetweenSegments", "jpeg-restart-markers-between-segments.jpg",
                "accepted ", "copied", "kept"},
    HostileFile{"Heic65536Properties", "heic-65536-properties.heic", damagedHeic, "", "kept"},
    HostileFile{"PromptPastStoreDepthLimit", "png-prompt-past-store-depth-limit.png",
                "accepted C2PA,Prompt", "copied"}};

INSTANTIATE_TEST_SUITE_P(Folder, HostileFiles, testing::ValuesIn(files), CaseName{});

// A reproducer added to the folder is replayed and explained: it has a case above and a line in
// README.md.
TEST(HostileFolder, EveryFileIsReplayedAndExplained) {
    std::set<std::string> replayed;
    for (const HostileFile& c : files) {
        replayed.insert(c.file);
    }
    std::ifstream in(folder / "README.md");
    const std::string readme{std::istreambuf_iterator<char>(in), {}};
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "README.md" || name == "CMakeLists.txt" || entry.path().extension() == ".cpp") {
            continue;
        }
        EXPECT_TRUE(replayed.contains(name)) << name << " has no case";
        EXPECT_NE(readme.find("`" + name + "`"), std::string::npos)
            << name << " is not in README.md";
    }
}

} // namespace
