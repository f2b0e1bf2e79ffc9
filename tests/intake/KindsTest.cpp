// The kinds of file audited for their metadata only, read from the made files in tests/data
// (README.md there says how each was made and what it holds): animations, GIFs, movies and
// sidecars, each with the fields and the place of each, and a copy refused with its reason.

#include "Limits.h"
#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/HeifLayout.h"
#include "support/TempTree.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path data = fs::path(CORVALE_SOURCE_DIR) / "tests" / "data";

struct Kind {
    const char* name;
    const char* file;
    std::string_view type;
    const char* fields;
    std::vector<std::string> places; // where each finding was, in order
    friend void PrintTo(const Kind& c, std::ostream* os) { *os << c.file; }
};

class Kinds : public testing::TestWithParam<Kind> {};

TEST_P(Kinds, AreAuditedForTheirMetadataAndNeverCopied) {
    const Kind& c = GetParam();
    const fs::path file = data / c.file;
    const PhotoAudit::Input input = PhotoAudit::read(file);
    EXPECT_EQ(input.source.type, c.type);
    EXPECT_EQ(TestCorpus::joined(input.fields), c.fields);
    std::vector<std::string> places;
    for (const PhotoAudit::Finding& finding : input.evidence) {
        places.push_back(finding.where);
    }
    EXPECT_EQ(places, c.places);
    // The audit's own path sees the same fields.
    EXPECT_EQ(PhotoAudit::scan(file, "id").before(), sortedList(input.fields));

    if (c.type == PhotoAudit::ContentType::jpeg) {
        return; // a picture under another name is copied as any other
    }
    const TempTree target;
    try {
        PhotoAudit::clean(file, target.root(), "0123456789abcdef01234567",
                          FieldSet{allFields.begin(), allFields.end()});
        FAIL() << "copied " << c.file;
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::notRebuilt);
        EXPECT_EQ(fault.what(), PhotoAudit::animation(c.type)
                                    ? Fault::animationSkipped()
                                    : Fault::notRebuilt(PhotoAudit::formatName(c.type)));
    }
}

namespace type = PhotoAudit::ContentType;

INSTANTIATE_TEST_SUITE_P(
    Made, Kinds,
    testing::Values(
        Kind{"AnimatedWebpWithAPromptInExifMake",
             "animated-prompt.webp",
             type::animatedWebp,
             "Prompt",
             {"WebP EXIF Make"}},
        Kind{"AnimatedPngWithAPromptChunk",
             "animated-prompt.apng",
             type::animatedPng,
             "Prompt",
             {"PNG tEXt \"prompt\""}},
        Kind{"AnimatedGifWithXmpGps",
             "animated-xmp-gps.gif",
             type::animatedGif,
             "GPS",
             {"XMP exif:GPSLatitude", "XMP exif:GPSLongitude"}},
        Kind{"TiffOfTwoPagesWithGps",
             "two-pages-gps.tif",
             type::multipageTiff,
             "GPS",
             {"EXIF GPS group"}},
        Kind{"BigTiffWithAGpsDirectory",
             "gps-bigtiff.tif",
             type::bigTiff,
             "GPS",
             {"BigTIFF GPS directory"}},
        Kind{"GifWithAWorkflowComment",
             "comment-workflow.gif",
             type::gif,
             "Prompt",
             {"GIF comment"}},
        Kind{"MovWithXyz",
             "location.mov",
             type::quickTime,
             "GPS",
             {"QuickTime video udta \u00a9xyz"}},
        Kind{"MovWithKeyedLocationAndPrompt",
             "keyed.mov",
             type::quickTime,
             "GPS,Prompt",
             {"QuickTime video key com.apple.quicktime.location.ISO6709",
              "QuickTime video key prompt"}},
        Kind{"Mp4WithLocationAndAPromptComment",
             "location-comment.mp4",
             type::mpeg4,
             "GPS,Prompt",
             {"MPEG-4 video udta loci", "MPEG-4 video ilst \u00a9cmt"}},
        Kind{"ThreeGpWithLocation", "location.3gp", type::threeGpp, "GPS", {"3GP video udta loci"}},
        Kind{"Mp4WithAC2paStore", "c2pa-store.mp4", type::mpeg4, "C2PA", {"MPEG-4 video uuid box"}},
        // The provenance word outside every box and element a walker reads, where only a search
        // of the bytes beside the media data finds it.
        Kind{"Mp4WithTheWordInAPaddingBox",
             "padding-c2pa.mp4",
             type::mpeg4,
             "C2PA",
             {"bytes \"c2pa\" at offset 5275"}},
        Kind{"Mp4WithTheWordAfterItsLastBox",
             "trailing-c2pa.mp4",
             type::mpeg4,
             "C2PA",
             {"bytes \"c2pa\" at offset 5255"}},
        Kind{"WebmWithTheWordAfterItsSegment",
             "trailing-c2pa.webm",
             type::webm,
             "C2PA",
             {"bytes \"c2pa\" at offset 2321"}},
        Kind{"MatroskaWithAStoreAttachedAsData",
             "attached-c2pa.mkv",
             type::matroska,
             "C2PA",
             {"bytes \"c2pa\" at offset 449", "bytes \"c2pa\" at offset 465"}},
        Kind{"XmpSidecarWithGps",
             "IMG_0001.xmp",
             type::xmpSidecar,
             "GPS",
             {"XMP exif:GPSLatitude", "XMP exif:GPSLongitude"}},
        Kind{"WebmWithPromptAndLocationTags",
             "prompt-location.webm",
             type::webm,
             "GPS,Prompt",
             {"Matroska tag LOCATION", "Matroska tag PROMPT"}},
        Kind{"MatroskaWithAWorkflowTag",
             "workflow.mkv",
             type::matroska,
             "Prompt",
             {"Matroska tag WORKFLOW"}},
        Kind{"Mp4WithATelemetryTrackOfPositions",
             "telemetry-gps.mp4",
             type::mpeg4,
             "GPS",
             {"MPEG-4 video track 1 gpmd GPS5"}},
        Kind{"MatroskaWithAPromptChapterAndACoverWithGps",
             "chapter-cover.mkv",
             type::matroska,
             "GPS,Prompt",
             {"Matroska attachment cover.jpg, EXIF GPS group", "Matroska chapter 1"}},
        Kind{"MatroskaAudioWithAPromptTag",
             "audio-prompt.mka",
             type::matroskaAudio,
             "Prompt",
             {"Matroska tag PROMPT"}},
        Kind{"JpegXlWithExifGps", "exif-gps.jxl", type::jpegXl, "GPS", {"EXIF GPS group"}},
        Kind{"JpegXlWithExifGpsInABrobBox",
             "brob-exif-gps.jxl",
             type::jpegXl,
             "GPS",
             {"EXIF GPS group"}},
        Kind{"JpegUnderAnotherName", "renamed-jpeg.bin", type::jpeg, "GPS", {"EXIF GPS group"}}),
    CaseName{});

// A text file named as a JPEG is no picture: refused as the intake refuses it, whatever the name.
TEST(Kinds, TextNamedAsAJpegIsRefused) {
    try {
        PhotoAudit::read(data / "text-named.jpg");
        FAIL() << "accepted";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), Fault::notSingleImage);
    }
}

// HEIF sequences, a movie track of pictures beside a still in the meta box, are read as movies:
// a burst of four, sized by its track rather than by the still, and an animation whose meta box
// holds one cover picture, which a reader of the meta box alone takes for a single photo.
TEST(Kinds, HeifSequencesAreReadAsMovies) {
    const TempTree tree;
    const PhotoAudit::Bytes still = ImageMaker::heic({.width = 64, .height = 48});
    for (const auto& [name, frames] :
         {std::pair{"burst.heic", 4u}, std::pair{"animation.heic", 1u}}) {
        const fs::path file = tree.root() / name;
        ImageMaker::writeFile(file, HeifLayout::sequence(still, frames, 32, 24));
        const PhotoAudit::Input input = PhotoAudit::read(file);
        EXPECT_EQ(input.source.type, type::heifSequence) << name;
        EXPECT_TRUE(PhotoAudit::auditOnly(input.source.type)) << name;
        EXPECT_EQ(input.width, 32) << name;
        EXPECT_EQ(input.height, 24) << name;
        EXPECT_TRUE(input.fields.empty()) << name;
    }
}

} // namespace

namespace {

// A movie over the image limit is read around its media data and hashed as it streams past;
// one over the video limit is not read at all. Both files are sparse, so the test writes little.
TEST(Kinds, LargeMoviesAreHashedWholeAndReadAroundTheirMediaData) {
    const TempTree tree;
    const PhotoAudit::Bytes movie = ImageMaker::readFile(data / "location.mov");
    const auto withMediaData = [&](const char* name, std::uint64_t length,
                                   const PhotoAudit::Bytes& start) {
        const fs::path path = tree.root() / name;
        PhotoAudit::Bytes head = start;
        // A 64-bit mdat header: size 1, the type, then the box's whole length.
        const std::uint8_t header[16] = {0, 0, 0, 1, 'm', 'd', 'a', 't'};
        head.insert(head.end(), header, header + 8);
        for (int shift = 56; shift >= 0; shift -= 8) {
            head.push_back(static_cast<std::uint8_t>((length + 16) >> shift));
        }
        ImageMaker::writeFile(path, head);
        fs::resize_file(path, start.size() + 16 + length);
        return path;
    };
    const fs::path large = withMediaData("large.mov", std::uint64_t{81} << 20, movie);
    const AuditRow row = PhotoAudit::scan(large, "id");
    EXPECT_EQ(row.originalHash(), PhotoAudit::digest(ImageMaker::readFile(large)));
    EXPECT_EQ(TestCorpus::joined(FieldSet(row.before().begin(), row.before().end())), "GPS");
    // What inspect prints is the digest of the file, not of the boxes that were kept of it.
    const PhotoAudit::Input opened = PhotoAudit::read(large);
    EXPECT_EQ(opened.wholeDigest, row.originalHash());
    EXPECT_LT(opened.bytes.size(), fs::file_size(large));

    // Past the media data, more top-level boxes than a camera writes, each a read from disk.
    const fs::path boxes = withMediaData("boxes.mov", std::uint64_t{81} << 20, movie);
    {
        std::ofstream out(boxes, std::ios::binary | std::ios::app);
        const std::array<char, 8> free{0, 0, 0, 8, 'f', 'r', 'e', 'e'};
        for (std::size_t i = 0; i < PhotoAudit::Limits::movieTopBoxes; ++i) {
            out.write(free.data(), free.size());
        }
    }
    try {
        PhotoAudit::scan(boxes, "id");
        FAIL() << "walked more top-level boxes than the limit";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::notAudited);
        EXPECT_EQ(fault.what(), Fault::movieBoxesTooMany());
    }

    // A sequence's still part finds its items by offsets in the whole file, which is not held.
    const fs::path sequence = withMediaData(
        "large.heics", std::uint64_t{81} << 20,
        HeifLayout::sequence(ImageMaker::heic({.width = 64, .height = 48}), 4, 32, 24));
    try {
        PhotoAudit::scan(sequence, "id");
        FAIL() << "read a large sequence's still part from the wrong offsets";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::notAudited);
        EXPECT_EQ(fault.what(), Fault::sequenceTooLarge());
    }

    const fs::path huge = withMediaData("huge.mov", 8'000'000'000, movie);
    try {
        PhotoAudit::scan(huge, "id");
        FAIL() << "read a video over the limit";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::notAudited);
        EXPECT_EQ(fault.what(), Fault::videoTooLarge());
    }
}

} // namespace
