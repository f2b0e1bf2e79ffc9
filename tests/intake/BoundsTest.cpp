// What one file's metadata may cost, and what a limit that stops its reading leaves behind: arrays
// of every EXIF type summarised, a field planted just past each limit (the file refused or said
// to be read in part, never clean), and metadata after a container's end read like the rest.

#include "Limits.h"
#include "PhotoAudit.h"
#include "Signs.h"
#include "imagemaker/ImageMaker.h"
#include "support/Bytes.h"
#include "support/CaseName.h"
#include "support/Refusal.h"
#include "support/TempTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace im = ImageMaker;
namespace Limits = PhotoAudit::Limits;
using PhotoAudit::Bytes;
using namespace TestBytes;
using namespace intake_test;

Bytes le16(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}
Bytes le32(std::uint32_t v) {
    return le16(v) + le16(v >> 16);
}

// One directory entry: tag, type, count, and its value or the offset of its value.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;
};

constexpr std::uint16_t privateTag = 65000; // exiv2 names it "0xfde8"
constexpr std::uint32_t dataAt = 0x1000; // where the values start, after a directory of 256 entries

// A little-endian TIFF structure: IFD0 with `entries` at 8, and `data` from offset dataAt on.
Bytes tiffOf(const std::vector<Entry>& entries, const Bytes& data) {
    Bytes out = bytesOf(std::string_view("II*\0", 4)) + le32(8) +
                le16(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        out = out + le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.value);
    }
    out = out + le32(0);
    out.resize(dataAt, 0);
    return out + data;
}

// A GPS directory at `at` holding a latitude: the location that each case plants.
Bytes gpsDirectory(std::uint32_t at) {
    return le16(2) + le16(1) + le16(2) + le32(2) + bytesOf(std::string_view("N\0\0\0", 4)) +
           le16(2) + le16(5) + le32(3) + le32(at + 30) + le32(0) + le32(48) + le32(1) + le32(51) +
           le32(1) + le32(0) + le32(1);
}

// IFD0 with the GPS directory first in the data, then `entries` of a private tag, all pointing
// at the same `valueBytes` of values after it, as a hostile file makes a reader decode one
// stretch of bytes many times.
Bytes sharedValues(std::uint16_t type, std::uint32_t count, std::size_t entries,
                   std::size_t valueBytes) {
    std::vector<Entry> list{{0x8825, 4, 1, dataAt}};
    const std::uint32_t values = dataAt + 64;
    for (std::size_t i = 0; i < entries; ++i) {
        list.push_back({static_cast<std::uint16_t>(privateTag + i), type, count, values});
    }
    Bytes data = gpsDirectory(dataAt);
    data.resize(64, 0);
    Bytes payload(valueBytes);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    return tiffOf(list, data + payload);
}

Bytes pngWithExif(const Bytes& tiff) {
    return im::png({.afterImage = {im::pngChunk("eXIf", tiff)}});
}

// The fields are the fields of the findings: no field without the place that shows it.
void expectFieldsOfFindings(const PhotoAudit::Input& input) {
    FieldSet fields;
    for (const PhotoAudit::Finding& finding : input.evidence) {
        fields.insert(finding.field);
    }
    EXPECT_EQ(sortedList(input.fields), sortedList(fields));
}

const PhotoAudit::PropertyValue* tiffProperty(const PhotoAudit::Input& input,
                                              std::string_view key) {
    const PhotoAudit::PropertyValue* group = PhotoAudit::find(input.properties, "TIFF");
    return group == nullptr || group->map() == nullptr ? nullptr
                                                       : PhotoAudit::find(*group->map(), key);
}

// ---------------------------------------------------------------- arrays of every type

struct ArrayCase {
    const char* name;
    std::uint16_t type;
    std::uint32_t size;  // bytes per value
    long longest;        // the longest array kept as its values
    std::string summary; // what the next longer one becomes
    friend void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.name; }
};

class ExifArrays : public testing::TestWithParam<ArrayCase> {};

// The longest array that is kept stays a list of its values; one more value and it is said by
// its count, and the location beside it is still read.
TEST_P(ExifArrays, AreSummarisedPastTheirLongestList) {
    const ArrayCase& c = GetParam();
    for (const long count : {c.longest, c.longest + 1}) {
        const auto n = static_cast<std::uint32_t>(count);
        const PhotoAudit::Input input =
            PhotoAudit::read(im::jpeg({.exif = sharedValues(c.type, n, 1, n * c.size)}));
        EXPECT_EQ(fieldsOf(input), "GPS") << count;
        EXPECT_FALSE(input.notReadWhole.has_value());
        const PhotoAudit::PropertyValue* value = tiffProperty(input, "0xfde8");
        ASSERT_NE(value, nullptr) << count;
        if (count == c.longest) {
            const auto* list = std::get_if<PhotoAudit::PropertyList>(&value->value);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->size(), static_cast<std::size_t>(count));
        } else {
            ASSERT_NE(value->text(), nullptr);
            EXPECT_EQ(*value->text(), c.summary);
        }
    }
}

const long numbers = Limits::exifNumberList;
const long bytes = Limits::exifByteList;

INSTANTIATE_TEST_SUITE_P(EveryType, ExifArrays,
                         testing::Values(ArrayCase{"Byte", 1, 1, bytes, "257 bytes"},
                                         ArrayCase{"SignedByte", 6, 1, bytes, "257 bytes"},
                                         ArrayCase{"Short", 3, 2, numbers, "65 values"},
                                         ArrayCase{"SignedShort", 8, 2, numbers, "65 values"},
                                         ArrayCase{"Long", 4, 4, numbers, "65 values"},
                                         ArrayCase{"SignedLong", 9, 4, numbers, "65 values"},
                                         ArrayCase{"Rational", 5, 8, numbers, "65 values"},
                                         ArrayCase{"SignedRational", 10, 8, numbers, "65 values"},
                                         ArrayCase{"Float", 11, 4, numbers, "65 values"},
                                         ArrayCase{"Double", 12, 8, numbers, "65 values"}),
                         CaseName{});

// UNDEFINED values stand as their text while they are short, as their size beyond.
TEST(ExifArrays, UndefinedIsSaidByItsSizePastTheLongestList) {
    const auto n = static_cast<std::uint32_t>(bytes + 1);
    const PhotoAudit::Input input = PhotoAudit::read(im::jpeg({.exif = sharedValues(7, n, 1, n)}));
    const PhotoAudit::PropertyValue* value = tiffProperty(input, "0xfde8");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->text(), nullptr);
    EXPECT_EQ(*value->text(), "257 bytes");
}

// ---------------------------------------------------------------- a field just past each limit

struct LimitCase {
    const char* name;
    Bytes file;
    std::string outcome; // the fields read, or the refusal
    std::optional<MetadataLimit> notReadWhole;
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class PastALimit : public testing::TestWithParam<LimitCase> {};

// Each file holds a location (or a prompt) just past one limit, or just within it. Past it, the
// file is refused with the limit named, or, in the formats whose files always get a row, read
// with its row saying that it was read in part. Never clean without a word.
TEST_P(PastALimit, RefusesOrSaysTheFileWasReadInPart) {
    const LimitCase& c = GetParam();
    std::string outcome;
    std::optional<MetadataLimit> stopped;
    try {
        const PhotoAudit::Input input = PhotoAudit::read(c.file);
        outcome = fieldsOf(input);
        stopped = input.notReadWhole;
        expectFieldsOfFindings(input);
    } catch (const PhotoFault& fault) {
        outcome = fault.what();
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::overLimit);
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(stopped, c.notReadWhole);
}

Bytes cameraExif() {
    return im::exifTiff({.make = "Camera"});
}

// `blocks` EXIF blocks of a camera, then one with the location.
std::vector<Bytes> blocksThenGps(std::size_t blocks) {
    std::vector<Bytes> out(blocks, cameraExif());
    out.push_back(gpsExif());
    return out;
}

Bytes webpWithExifChunks(std::size_t blocks) {
    std::vector<Bytes> chunks;
    for (const Bytes& exif : blocksThenGps(blocks)) {
        chunks.push_back(im::riffChunk("EXIF", exif));
    }
    return im::webp({.chunks = chunks});
}

Bytes jpegWithExifSegments(std::size_t blocks) {
    std::vector<std::pair<std::uint8_t, Bytes>> segments;
    for (const Bytes& exif : blocksThenGps(blocks)) {
        segments.emplace_back(0xE1, bytesOf(std::string_view("Exif\0\0", 6)) + exif);
    }
    return im::jpeg({.segments = segments});
}

Bytes zlib(const Bytes& data) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    Bytes out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(),
                                        out.size()));
    return out;
}

// A zTXt XMP chunk whose packet holds a location after `padding` bytes of spaces.
Bytes pngInflating(std::size_t padding) {
    const std::string packet =
        im::xmpPacket(std::string(padding, ' ') + R"(exif:GPSLatitude="48,51.5N")");
    return im::png({.afterImage = {im::pngChunk(
                        "zTXt", bytesOf(std::string_view("XML:com.adobe.xmp\0\0", 19)) +
                                    zlib(bytesOf(packet)))}});
}

using L = MetadataLimit;
constexpr std::optional<L> stoppedBy(L which) {
    return which;
}

// 255 entries of a private tag beside the GPS pointer, all sharing their values, which come to
// `total` bytes or `total` numbers (SHORTs) when each entry is counted.
Bytes sharedBytes(std::uint64_t total) {
    const auto each = static_cast<std::uint32_t>(total / 255 + 2);
    return sharedValues(7, each, 255, each);
}
Bytes sharedShorts(std::uint64_t total) {
    const auto each = static_cast<std::uint32_t>(total / 255 + 2);
    return sharedValues(3, each, 255, std::size_t{each} * 2);
}

constexpr std::uint64_t mebibyte = 1u << 20;

INSTANTIATE_TEST_SUITE_P(
    EveryLimit, PastALimit,
    testing::Values(
        LimitCase{"WebpGpsInTheLastBlockWithin",
                  webpWithExifChunks(Limits::metadataBlocks - 1),
                  "GPS",
                  {}},
        LimitCase{"WebpGpsInTheBlockPast",
                  webpWithExifChunks(Limits::metadataBlocks),
                  "This WebP file has more than 8 metadata chunks; Corvale did not read them all.",
                  {}},
        LimitCase{"JpegGpsInTheBlockPast", jpegWithExifSegments(Limits::metadataBlocks), "",
                  stoppedBy(L::blocks)},
        LimitCase{"PngTextWithin", pngInflating(Limits::inflatedBytes / 2), "GPS", {}},
        LimitCase{"PngTextPast", pngInflating(Limits::inflatedBytes), "",
                  stoppedBy(L::inflatedText)},
        LimitCase{"ExifValuesWithin",
                  pngWithExif(sharedBytes(Limits::exifValueBytes - mebibyte)),
                  "GPS",
                  {}},
        LimitCase{"ExifValuesPast", pngWithExif(sharedBytes(Limits::exifValueBytes)), "",
                  stoppedBy(L::exifValues)},
        LimitCase{"ExifValuesPastInWebp",
                  im::webp({.exif = sharedBytes(Limits::exifValueBytes)}),
                  "This WebP file has EXIF values of more than 32 MB; Corvale did not read them "
                  "all.",
                  {}},
        LimitCase{"TiffValuesWithin", sharedBytes(Limits::exifValueBytes - mebibyte), "GPS", {}},
        LimitCase{"TiffValuesPast",
                  sharedBytes(Limits::exifValueBytes),
                  "This TIFF file has EXIF values of more than 32 MB; Corvale did not read them "
                  "all.",
                  {}},
        LimitCase{
            "ExifNumbersWithin", pngWithExif(sharedShorts(Limits::exifNumbers - 1000)), "GPS", {}},
        LimitCase{"ExifNumbersPast", pngWithExif(sharedShorts(Limits::exifNumbers)), "",
                  stoppedBy(L::exifNumbers)},
        LimitCase{
            "PropertyTextPast",
            pngWithExif(sharedValues(2, Limits::propertyBytes + 1, 1, Limits::propertyBytes + 1)),
            "GPS", stoppedBy(L::properties)},
        LimitCase{"TiffPropertyTextPast",
                  sharedValues(2, Limits::propertyBytes + 1, 1, Limits::propertyBytes + 1),
                  "This TIFF file has more than 20000 metadata entries or 8 MB of their text; "
                  "Corvale did not read them all.",
                  {}}),
    CaseName{});

// Every block within the limit is read, not only the first: a prompt in a second EXIF block is
// in the file that gets published.
TEST(LaterExifBlocks, AreSearchedForTheWords) {
    const Bytes header = bytesOf(std::string_view("Exif\0\0", 6));
    const Bytes file = im::jpeg(
        {.segments = {{0xE1, header + cameraExif()},
                      {0xE1, header + im::exifTiff({.imageDescription =
                                                        "a castle, Negative prompt: fog"})}}});
    const PhotoAudit::Input input = PhotoAudit::read(file);
    EXPECT_EQ(fieldsOf(input), "Prompt");
    ASSERT_EQ(input.evidence.size(), 1u);
    EXPECT_EQ(input.evidence[0].where, "EXIF ImageDescription (EXIF block 2)");
    EXPECT_FALSE(input.promptInComment);
}

// ---------------------------------------------------------------- after the container's end

struct TrailingCase {
    const char* name;
    Bytes file;
    std::string fields;
    std::string where; // what one finding's place says
    friend void PrintTo(const TrailingCase& c, std::ostream* os) { *os << c.name; }
};

class AfterTheEnd : public testing::TestWithParam<TrailingCase> {};

// Bytes after a container's declared end are in the file that gets published: their metadata is
// read by the rules of the rest and its place named as lying after the end.
TEST_P(AfterTheEnd, IsReadAndNamedAsLyingThere) {
    const TrailingCase& c = GetParam();
    const PhotoAudit::Input input = PhotoAudit::read(c.file);
    EXPECT_EQ(fieldsOf(input), c.fields);
    expectFieldsOfFindings(input);
    std::string places;
    for (const PhotoAudit::Finding& finding : input.evidence) {
        places += finding.where + "\n";
    }
    EXPECT_NE(places.find(c.where), std::string::npos) << places;
    // The audit's scan, which gathers no evidence, finds the same fields.
    const TempTree tree;
    im::writeFile(tree / "file", c.file);
    const AuditRow row = PhotoAudit::scan(tree / "file", "id");
    EXPECT_EQ(TestCorpus::joined(FieldSet(row.before().begin(), row.before().end())), c.fields);
}

const std::string gpsPacket = im::xmpPacket(R"(exif:GPSLatitude="48,51.5N")");
const Bytes exifApp1 = bytesOf(std::string_view("Exif\0\0", 6)) + gpsExif();

INSTANTIATE_TEST_SUITE_P(
    EveryContainer, AfterTheEnd,
    testing::Values(
        TrailingCase{"ExifChunkAfterRiffEnd", im::webp({}) + im::riffChunk("EXIF", gpsExif()),
                     "GPS", "WebP EXIF GPS group after the end of the WebP container"},
        TrailingCase{"XmpChunkAfterRiffEnd",
                     im::webp({}) + im::riffChunk("XMP ", bytesOf(gpsPacket)), "GPS",
                     "WebP XMP exif:GPSLatitude after the end of the WebP container"},
        TrailingCase{"ExifAfterIend", im::png({}) + im::pngChunk("eXIf", gpsExif()), "GPS",
                     "EXIF GPS group after the end of the PNG (after IEND)"},
        TrailingCase{"PromptChunkAfterIend",
                     im::png({}) + im::textChunk("parameters", "a castle, Steps: 20"), "Prompt",
                     "PNG tEXt \"parameters\" after the end of the PNG (after IEND)"},
        TrailingCase{"ManifestChunkAfterIend", im::png({}) + im::pngChunk("caBX", bytesOf("jumb")),
                     "C2PA", "PNG caBX after the end of the PNG (after IEND)"},
        TrailingCase{"ExifAfterEoi", im::jpeg({}) + exifApp1, "GPS",
                     "EXIF GPS group after the end of the JPEG (after EOI)"},
        TrailingCase{"StreamWithExifAfterEoi", im::jpeg({}) + im::gpsJpeg(), "GPS",
                     "EXIF GPS group after the end of the JPEG (after EOI)"},
        TrailingCase{"PromptTextAfterEoi", im::jpeg({}) + bytesOf("Negative prompt: blurry"),
                     "Prompt", "after the end of the JPEG (after EOI)"},
        TrailingCase{"ProvenanceWordAfterEoi", im::jpeg({}) + bytesOf("c2pa"), "C2PA",
                     "after the end of the JPEG (after EOI)"},
        TrailingCase{"XmpAfterTheLastBox", im::heic({}) + bytesOf(gpsPacket), "GPS",
                     "XMP exif:GPSLatitude after the last box of the HEIC file"}),
    CaseName{});

// A copy is rebuilt from the picture and the fields it keeps: what followed the end is never
// carried along.
TEST(AfterTheEnd, NeverReachesACopy) {
    const TempTree tree;
    const std::string marker = "appended after the end";
    im::writeFile(tree / "trailing.jpg",
                  im::jpeg({}) + exifApp1 + bytesOf(marker) + bytesOf(gpsPacket));
    const FieldSet everything{allFields.begin(), allFields.end()};
    for (const auto format : {PhotoAudit::CopyFormat::png, PhotoAudit::CopyFormat::keepJpeg}) {
        const TempTree target;
        const auto [row, copy] = PhotoAudit::clean(tree / "trailing.jpg", target.root(),
                                                   "0123456789abcdef01234567", everything, format);
        EXPECT_EQ(row.before(), std::vector<Field>{Field::gps});
        ASSERT_TRUE(row.after());
        EXPECT_TRUE(row.after()->empty());
        const Bytes written = im::readFile(copy);
        EXPECT_EQ(std::search(written.begin(), written.end(), marker.begin(), marker.end()),
                  written.end());
    }
}

} // namespace
