// Videos are read around their media data: a camera's telemetry track counts as GPS where it
// states positions, a Matroska file's tracks say whether it is a video, its chapters are read as
// its tags are and its attached pictures as pictures, and a Matroska file of any size is read by
// its elements' headers and hashed whole. The files are built here, a box or an element at a time.

#include "Limits.h"
#include "PhotoAudit.h"
#include "support/Bytes.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/TempTree.h"
#include "text/Sentence.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestBytes::Bytes;
using TestBytes::bytesOf;
using TestBytes::operator+;
namespace type = PhotoAudit::ContentType;

const fs::path data = fs::path(CORVALE_SOURCE_DIR) / "tests" / "data";

Bytes be(std::uint64_t value, int bytes) {
    Bytes out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return out;
}

Bytes box(std::string_view type, const Bytes& body) {
    return be(8 + body.size(), 4) + bytesOf(type) + body;
}

Bytes fileOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> placesOf(const PhotoAudit::Input& input) {
    std::vector<std::string> places;
    for (const PhotoAudit::Finding& finding : input.evidence) {
        places.push_back(finding.where + " = " + finding.detail);
    }
    return places;
}

// --- Telemetry tracks ----------------------------------------------------------------------

// A GPMF entry: key, type, size of one value, count, the values padded to four bytes.
Bytes klv(std::string_view key, char type, int size, int count, Bytes values) {
    values.resize((values.size() + 3) / 4 * 4);
    return bytesOf(key) + Bytes{static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(size)} +
           be(static_cast<std::uint64_t>(count), 2) + values;
}

Bytes int32s(std::initializer_list<std::int64_t> values) {
    Bytes out;
    for (const std::int64_t v : values) {
        out = out + be(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 4);
    }
    return out;
}

// A GoPro sample: a device whose streams are an accelerometer and, when given, positions.
Bytes gpmfSample(bool gps) {
    Bytes accl = klv("SCAL", 's', 2, 1, be(418, 2)) + klv("ACCL", 's', 6, 1, be(0x010203040506, 6));
    Bytes strm = klv("STRM", '\0', 1, static_cast<int>(accl.size()), accl);
    if (gps) {
        const Bytes position =
            klv("SCAL", 'l', 4, 5, int32s({10'000'000, 10'000'000, 1000, 1000, 100})) +
            klv("GPS5", 'l', 20, 1, int32s({488'584'000, 22'945'000, 35'000, 0, 0}));
        strm = strm + klv("STRM", '\0', 1, static_cast<int>(position.size()), position);
    }
    return klv("DEVC", '\0', 1, static_cast<int>(strm.size()), strm);
}

// An MP4 of one timed metadata track whose first sample description is `entry` with `extra`
// after its reserved bytes, and whose one sample, in the media data, is `sample`.
Bytes telemetryMovie(std::string_view entry, const Bytes& extra, const Bytes& sample) {
    const Bytes ftyp = box("ftyp", bytesOf("isom") + be(0x200, 4) + bytesOf("isom"));
    const Bytes mdat = box("mdat", sample);
    const std::uint64_t sampleAt = ftyp.size() + 8;
    const Bytes hdlr = box("hdlr", be(0, 8) + bytesOf("meta") + be(0, 12) + bytesOf("MET\0"));
    const Bytes stsd = box("stsd", be(0, 4) + be(1, 4) + box(entry, be(0, 6) + be(1, 2) + extra));
    const Bytes stsz = box("stsz", be(0, 4) + be(0, 4) + be(1, 4) + be(sample.size(), 4));
    const Bytes stco = box("stco", be(0, 4) + be(1, 4) + be(sampleAt, 4));
    const Bytes moov =
        box("moov", box("trak", box("mdia", hdlr + box("minf", box("stbl", stsd + stsz + stco)))));
    return ftyp + mdat + moov;
}

// QuickTime's boxed metadata: a key table naming one key, and a sample holding its value.
Bytes mebxKeys(std::string_view key) {
    return box("keys",
               box(std::string_view("\0\0\0\1", 4),
                   box("keyd", bytesOf("mdta") + bytesOf(key)) + box("dtyp", be(0, 4) + be(1, 4))));
}

struct Telemetry {
    const char* name;
    Bytes movie;
    const char* fields;
    std::vector<std::string> places;
    friend void PrintTo(const Telemetry& c, std::ostream* os) { *os << c.name; }
};

class TelemetryTracks : public testing::TestWithParam<Telemetry> {};

TEST_P(TelemetryTracks, CountAsGpsWhereTheyStatePositions) {
    const Telemetry& c = GetParam();
    const PhotoAudit::Input input = PhotoAudit::read(c.movie);
    EXPECT_EQ(input.source.type, type::mpeg4);
    EXPECT_EQ(TestCorpus::joined(input.fields), c.fields);
    EXPECT_EQ(placesOf(input), c.places);
}

INSTANTIATE_TEST_SUITE_P(
    Made, TelemetryTracks,
    testing::Values(
        Telemetry{"GoProPositions",
                  telemetryMovie("gpmd", {}, gpmfSample(true)),
                  "GPS",
                  {"MPEG-4 video track 1 gpmd GPS5 = +48.8584+002.2945/"}},
        // A camera without a GPS receiver writes the same track of its motion sensors only.
        Telemetry{"GoProWithoutPositions", telemetryMovie("gpmd", {}, gpmfSample(false)), "", {}},
        // A first sample cut short after its GPS5 key still names the stream.
        Telemetry{"GoProSampleCutShort",
                  telemetryMovie("gpmd", {},
                                 [] {
                                     Bytes sample = gpmfSample(true);
                                     sample.resize(sample.size() - 20);
                                     return sample;
                                 }()),
                  "GPS",
                  {"MPEG-4 video track 1 gpmd GPS5 = timed positions, none fixed in the first "
                   "sample"}},
        Telemetry{"QuickTimeLocationKeys",
                  telemetryMovie("mebx", mebxKeys("com.apple.quicktime.location.ISO6709"),
                                 box(std::string_view("\0\0\0\1", 4),
                                     bytesOf("+48.8584+002.2945+035.000/"))),
                  "GPS",
                  {"MPEG-4 video track 1 mebx location = +48.8584+002.2945+035.000/"}},
        // A Live Photo's companion keeps the still's time in the same kind of track.
        Telemetry{"QuickTimeOtherKeys",
                  telemetryMovie("mebx", mebxKeys("com.apple.quicktime.still-image-time"),
                                 box(std::string_view("\0\0\0\1", 4), Bytes{0xFF})),
                  "",
                  {}},
        Telemetry{"TextMetadataOfNmea",
                  telemetryMovie("mett", bytesOf(std::string_view("\0application/nmea\0", 18)),
                                 bytesOf("$GPGGA,")),
                  "GPS",
                  {"MPEG-4 video track 1 mett = timed positions (application/nmea)"}},
        Telemetry{"TextMetadataOfSubtitles",
                  telemetryMovie("mett", bytesOf(std::string_view("\0text/plain\0", 12)),
                                 bytesOf("hello")),
                  "",
                  {}}),
    CaseName{});

// --- Matroska ------------------------------------------------------------------------------

// An element with its ID as written and its size in eight bytes.
Bytes element(const Bytes& id, const Bytes& body) {
    return id + Bytes{0x01} + be(body.size(), 7) + body;
}
Bytes element(const Bytes& id, std::string_view body) {
    return element(id, bytesOf(body));
}

const Bytes ebmlHeader = element({0x1A, 0x45, 0xDF, 0xA3}, element({0x42, 0x82}, "matroska"));

Bytes tracks(std::uint8_t kind) {
    return element({0x16, 0x54, 0xAE, 0x6B}, element({0xAE}, element({0x83}, Bytes{kind})));
}

Bytes tags(std::string_view name, std::string_view value) {
    return element({0x12, 0x54, 0xC3, 0x67},
                   element({0x73, 0x73}, element({0x67, 0xC8}, element({0x45, 0xA3}, name) +
                                                                   element({0x44, 0x87}, value))));
}

Bytes chapters(std::string_view title) {
    return element({0x10, 0x43, 0xA7, 0x70},
                   element({0x45, 0xB9}, element({0xB6}, element({0x80}, element({0x85}, title)))));
}

Bytes attachment(std::string_view name, std::string_view mediaType, const Bytes& file) {
    return element({0x19, 0x41, 0xA4, 0x69},
                   element({0x61, 0xA7}, element({0x46, 0x6E}, name) +
                                             element({0x46, 0x60}, mediaType) +
                                             element({0x46, 0x5C}, file)));
}

Bytes matroska(const Bytes& children) {
    return ebmlHeader + element({0x18, 0x53, 0x80, 0x67}, children);
}

struct Matroska {
    const char* name;
    Bytes file;
    std::string_view type;
    const char* fields;
    std::vector<std::string> places;
    friend void PrintTo(const Matroska& c, std::ostream* os) { *os << c.name; }
};

class MatroskaParts : public testing::TestWithParam<Matroska> {};

TEST_P(MatroskaParts, AreReadAsPartsOfTheFile) {
    const Matroska& c = GetParam();
    const PhotoAudit::Input input = PhotoAudit::read(c.file);
    EXPECT_EQ(input.source.type, c.type);
    EXPECT_EQ(TestCorpus::joined(input.fields), c.fields);
    EXPECT_EQ(placesOf(input), c.places);
}

const Bytes jpegWithGps = fileOf(data / "renamed-jpeg.bin");

INSTANTIATE_TEST_SUITE_P(
    Made, MatroskaParts,
    testing::Values(
        // Sound alone is audited for its tags all the same, and named for what it is.
        Matroska{"AudioOnlyWithAPrompt",
                 matroska(tracks(2) + tags("PROMPT", "a cat")),
                 type::matroskaAudio,
                 "Prompt",
                 {"Matroska tag PROMPT = a cat"}},
        Matroska{"VideoWithAPromptChapter",
                 matroska(tracks(1) + chapters("prompt: a cat")),
                 type::matroska,
                 "Prompt",
                 {"Matroska chapter 1 = prompt: a cat"}},
        Matroska{"CoverWithExifGps",
                 matroska(tracks(1) + attachment("cover.jpg", "image/jpeg", jpegWithGps)),
                 type::matroska,
                 "GPS",
                 {"Matroska attachment cover.jpg, EXIF GPS group = 48.850000 N, 2.290000 E"}},
        // A font holds no words: its bytes are not searched, prompt word or not.
        Matroska{"FontAttachment",
                 matroska(tracks(1) + attachment("a.ttf", "font/ttf", bytesOf("prompt"))),
                 type::matroska,
                 "",
                 {}}),
    CaseName{});

TEST(MatroskaParts, CoverThatIsNoPictureLeavesTheFileReadInPart) {
    const Bytes file = matroska(tracks(1) + attachment("cover.png", "image/png", bytesOf("PNG?")));
    try {
        PhotoAudit::read(file);
        FAIL() << "passed an unreadable cover as read";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::overLimit);
        EXPECT_EQ(fault.what(),
                  Fault::notReadWhole(type::matroska, MetadataLimit::attachedPicture));
    }
}

// A cluster written live has no size: its end is found by stepping over its blocks, one header
// at a time, and a cluster of more elements than the limit is not walked to its end.
TEST(MatroskaParts, ClustersWithoutASizeAreSteppedOverWithinTheLimit) {
    const Bytes open = {0x1F, 0x43, 0xB6, 0x75, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes block = element({0xA3}, Bytes(100, 0));
    const Bytes segment = {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes read = ebmlHeader + segment + open + block + block + tags("PROMPT", "a cat");
    EXPECT_EQ(TestCorpus::joined(PhotoAudit::read(read).fields), "Prompt");

    Bytes many = ebmlHeader + segment + open;
    for (std::size_t i = 0; i <= PhotoAudit::Limits::matroskaElements; ++i) {
        many.insert(many.end(), {0xEC, 0x80}); // empty padding elements
    }
    many = many + tags("PROMPT", "a cat");
    try {
        PhotoAudit::read(many);
        FAIL() << "walked more elements than the limit";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::notAudited);
        EXPECT_EQ(fault.what(), PhotoAudit::VideoText::matroskaElementsTooMany());
    }
}

// A Matroska file over the picture limit is read as a small one is, its tags after its clusters
// found by the clusters' sizes, and hashed whole. The file is sparse, so the test writes little.
TEST(MatroskaParts, LargeFilesAreReadAroundTheirClusters) {
    const TempTree tree;
    const fs::path path = tree.root() / "large.mkv";
    const std::uint64_t clusterBytes = std::uint64_t{81} << 20;
    const Bytes head =
        ebmlHeader + Bytes{0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} +
        tracks(1) + Bytes{0x1F, 0x43, 0xB6, 0x75, 0x01} + be(clusterBytes, 7);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<long>(head.size()));
    }
    fs::resize_file(path, head.size() + clusterBytes);
    {
        const Bytes tail = tags("LOCATION", "+48.8584+002.2945/");
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<long>(tail.size()));
    }
    const AuditRow row = PhotoAudit::scan(path, "id");
    EXPECT_EQ(row.originalHash(), PhotoAudit::digest(fileOf(path)));
    EXPECT_EQ(TestCorpus::joined(FieldSet(row.before().begin(), row.before().end())), "GPS");
    const PhotoAudit::Input opened = PhotoAudit::read(path);
    EXPECT_EQ(opened.wholeDigest, row.originalHash());
    EXPECT_LT(opened.bytes.size(), std::size_t{4096});
}

} // namespace
