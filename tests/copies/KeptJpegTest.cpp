// The copy that stays JPEG: what it holds and drops, what it refuses, and what its verification
// catches. libjpeg-turbo, read here apart from the engine's decoder door, judges the pixels;
// exiv2 (and exiftool, where installed) list what metadata the copy still carries.

#include "copies/KeptJpeg.h"

#include "CopyFixtures.h"
#include "copies/CleanProbe.h"
#include "support/Bytes.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <memory>
#include <set>
#include <sstream>

namespace {

using namespace CopyFixtures;
using PhotoAudit::CopyFormat;
using TestBytes::bytesOf;

const std::string id = "0123456789abcdef01234567";
const std::string jpegName = "Photo-" + id + ".jpg";
const FieldSet everything{Field::gps, Field::prompt, Field::c2pa};

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// What libjpeg-turbo makes of a JPEG with its own defaults: the samples in the colour space it
// picks, and the ICC profile it joins from the APP2 segments.
struct Decoded {
    int width = 0;
    int height = 0;
    int components = 0;
    Bytes samples;
    Bytes profile;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void quiet(j_common_ptr, int) {}

bool decodeInto(const Bytes& jpeg, jpeg_decompress_struct& info, Failure& failure, Decoded& out) {
    if (setjmp(failure.jump) != 0) {
        return false;
    }
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    JOCTET* icc = nullptr;
    unsigned int iccSize = 0;
    if (jpeg_read_icc_profile(&info, &icc, &iccSize)) {
        out.profile.assign(icc, icc + iccSize);
        std::free(icc);
    }
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.components = info.output_components;
    const std::size_t stride = info.output_width * static_cast<std::size_t>(out.components);
    out.samples.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.samples.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_abort_decompress(&info);
    return true;
}

Decoded decodeWithLibjpeg(const Bytes& jpeg) {
    jpeg_decompress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<Failure*>(common->err)->jump, 1);
    };
    failure.manager.emit_message = quiet; // a cut-off file warns; both files then warn alike
    jpeg_create_decompress(&info);
    Decoded out;
    if (!decodeInto(jpeg, info, failure, out)) {
        ADD_FAILURE() << "libjpeg-turbo cannot decode it";
    }
    jpeg_destroy_decompress(&info);
    return out;
}

// What exiv2 reads from a JPEG: the EXIF tags apart from the pointers to sub-IFDs, and whether
// any XMP, IPTC or JPEG comment is left.
struct Listing {
    std::set<std::string> exif;
    bool xmp = false;
    bool iptc = false;
    bool comment = false;
};

Listing listWithExiv2(const Bytes& jpeg) {
    Listing listing;
    auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
    image->readMetadata();
    for (const auto& datum : image->exifData()) {
        const std::string key = datum.key();
        if (key != "Exif.Image.ExifTag" && key != "Exif.Image.GPSTag") {
            listing.exif.insert(key);
        }
    }
    listing.xmp = !image->xmpData().empty() || !image->xmpPacket().empty();
    listing.iptc = !image->iptcData().empty();
    listing.comment = !image->comment().empty();
    return listing;
}

std::set<std::string> gpsKeys(const Bytes& jpeg) {
    std::set<std::string> keys;
    for (const auto& key : listWithExiv2(jpeg).exif) {
        if (key.starts_with("Exif.GPSInfo.")) {
            keys.insert(key);
        }
    }
    return keys;
}

bool haveExiftool() {
    static const bool have = std::system("command -v exiftool >/dev/null 2>&1") == 0;
    return have;
}

// exiftool's groups in the copy that hold something other than the picture, its colour, its
// orientation and the kept tags, one "[group] tag" each, and its warnings.
std::vector<std::string> exiftoolExtras(const std::filesystem::path& file) {
    static const std::set<std::string> allowed{"ExifTool", "System", "File",      "IFD0",
                                               "ExifIFD",  "GPS",    "Composite", "Adobe"};
    std::vector<std::string> extras;
    const std::string command = "exiftool -a -G1 -s '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run exiftool";
        return extras;
    }
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        std::string text(line.data());
        const auto close = text.find(']');
        if (text.empty() || text[0] != '[' || close == std::string::npos) {
            continue;
        }
        const std::string group = text.substr(1, close - 1);
        std::istringstream rest(text.substr(close + 1));
        std::string tag;
        rest >> tag;
        const bool ok = (allowed.contains(group) || group.starts_with("ICC")) &&
                        !(group == "File" && tag == "Comment") && tag != "Warning";
        if (!ok) {
            extras.push_back("[" + group + "] " + tag);
        }
    }
    return extras;
}

// The markers of the segments ahead of the first SOS, walked here apart from the engine.
std::vector<std::uint8_t> headerMarkers(const Bytes& jpeg) {
    std::vector<std::uint8_t> markers;
    for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
        markers.push_back(jpeg[at + 1]);
        if (jpeg[at + 1] == 0xDA) {
            break;
        }
        at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    }
    return markers;
}

bool metadataMarker(std::uint8_t m) {
    return (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

// An ICC profile in two APP2 segments, as cameras split the ones that do not fit in one.
std::vector<std::pair<std::uint8_t, Bytes>> splitProfile(const Bytes& profile) {
    const std::size_t half = profile.size() / 2;
    std::vector<std::pair<std::uint8_t, Bytes>> segments;
    for (std::uint8_t part = 1; part <= 2; ++part) {
        Bytes segment = bytesOf(std::string_view("ICC_PROFILE\0", 12));
        segment.push_back(part);
        segment.push_back(2);
        const auto from = profile.begin() + static_cast<std::ptrdiff_t>(part == 1 ? 0 : half);
        const auto to =
            part == 1 ? profile.begin() + static_cast<std::ptrdiff_t>(half) : profile.end();
        segment.insert(segment.end(), from, to);
        segments.emplace_back(0xE2, segment);
    }
    return segments;
}

// Photoshop image resources with one IPTC-IIM caption dataset, as in an APP13 segment.
Bytes photoshopCaption() {
    Bytes iptc{0x1C, 0x02, 0x78, 0x00, 0x07};
    const Bytes caption = bytesOf("harbour");
    iptc.insert(iptc.end(), caption.begin(), caption.end());
    Bytes out = bytesOf(std::string_view("Photoshop 3.0\0008BIM\x04\x04\0\0", 22));
    const auto size = static_cast<std::uint32_t>(iptc.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    }
    out.insert(out.end(), iptc.begin(), iptc.end());
    if (iptc.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

const ImageMaker::Gps harbour{.altitude = 35.0};
const std::string prompt = "parameters: a lighthouse at dusk, Steps: 20";

struct KeepCase {
    const char* name;
    Bytes bytes;
    FieldSet remove;
    std::vector<Field> after;
    std::set<std::string> exif; // the copy's tags as exiv2 names them; GPS ones as "GPS"
    int orientation = 1;
    friend void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }
};

class KeepJpeg : public testing::TestWithParam<KeepCase> {
protected:
    ScratchDir sources;
    ScratchDir target;
};

TEST_P(KeepJpeg, HoldsTheSourcePictureAndOnlyTheKeptTags) {
    const KeepCase& c = GetParam();
    const auto path = sources / "source.jpg";
    ImageMaker::writeFile(path, c.bytes);

    const auto [row, location] =
        PhotoAudit::clean(path, target.path(), id, c.remove, CopyFormat::keepJpeg);
    EXPECT_EQ(location, target / jpegName);
    EXPECT_EQ(target.names(), std::set<std::string>{jpegName});
    const Bytes copy = ImageMaker::readFile(location);
    EXPECT_EQ(row.after(), c.after);
    EXPECT_EQ(row.copyHash(), PhotoAudit::digest(copy));
    EXPECT_EQ(ImageMaker::readFile(path), c.bytes);
    EXPECT_LE(copy.size(), c.bytes.size());

    // The picture: the same samples and the same colour profile, decoded apart from the engine.
    EXPECT_EQ(decodeWithLibjpeg(copy), decodeWithLibjpeg(c.bytes));
    // The same rendition as the PNG copy of the same source shows.
    ScratchDir pngTarget;
    EXPECT_EQ(row.pixelHash(),
              PhotoAudit::clean(path, pngTarget.path(), id, everything).first.pixelHash());
    EXPECT_EQ(PhotoAudit::read(location).orientation, c.orientation);

    // The metadata: the kept tags and nothing else, and the copy ends at its EOI.
    for (const std::uint8_t marker : headerMarkers(copy)) {
        EXPECT_TRUE(!metadataMarker(marker) || marker == 0xE1 || marker == 0xE2 || marker == 0xEE)
            << "marker " << std::hex << int{marker};
    }
    ASSERT_GE(copy.size(), 2u);
    EXPECT_EQ(copy[copy.size() - 2], 0xFF);
    EXPECT_EQ(copy[copy.size() - 1], 0xD9);
    const Listing listing = listWithExiv2(copy);
    std::set<std::string> tags;
    for (const auto& key : listing.exif) {
        tags.insert(key.starts_with("Exif.GPSInfo.") ? "GPS" : key);
    }
    EXPECT_EQ(tags, c.exif);
    if (c.exif.contains("GPS")) {
        EXPECT_EQ(gpsKeys(copy), gpsKeys(c.bytes));
    }
    EXPECT_FALSE(listing.xmp);
    EXPECT_FALSE(listing.iptc);
    EXPECT_FALSE(listing.comment);
    if (haveExiftool()) {
        EXPECT_EQ(exiftoolExtras(location), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeepJpeg,
    testing::Values(
        KeepCase{
            "Upright",
            ImageMaker::jpeg({.exif = ImageMaker::exifTiff({.orientation = 1, .make = "Cam"})}),
            everything,
            {},
            {}},
        KeepCase{
            "TurnedKeepsItsOrientation",
            ImageMaker::jpeg({.width = 40,
                              .height = 24,
                              .exif = ImageMaker::exifTiff({.orientation = 6, .make = "Cam"})}),
            everything,
            {},
            {"Exif.Image.Orientation"},
            6},
        KeepCase{"ProfileInTwoSegments",
                 ImageMaker::jpeg({.segments = splitProfile(ImageMaker::wideGamutIcc())}),
                 everything,
                 {},
                 {}},
        KeepCase{"RestartMarkers", ImageMaker::jpeg({.restartRows = 1}), everything, {}, {}},
        KeepCase{"Progressive", ImageMaker::jpeg({.progressive = true}), everything, {}, {}},
        KeepCase{"Grey", ImageMaker::jpeg({.components = 1}), everything, {}, {}},
        // libjpeg-turbo decodes arithmetic coding, so the PNG copy is made as well.
        KeepCase{"ArithmeticCoding", ImageMaker::jpeg({.arithmetic = true}), everything, {}, {}},
        KeepCase{"MpfImageAndDataAfterTheEnd",
                 joined({ImageMaker::jpeg(
                             {.segments = {{0xE2, bytesOf(std::string_view("MPF\0II*\0", 8))}}}),
                         ImageMaker::jpeg({.seed = 2}), bytesOf("trailing data")}),
                 everything,
                 {},
                 {}},
        KeepCase{
            "ExifThumbnail",
            ImageMaker::jpeg({.exif = ImageMaker::exifTiff(
                                  {.make = "Cam",
                                   .thumbnail = ImageMaker::jpeg({.width = 16, .height = 8})})}),
            everything,
            {},
            {}},
        KeepCase{"CommentAndPhotoshopResources",
                 ImageMaker::jpeg({.segments = {{0xFE, bytesOf("taken at the harbour")},
                                                {0xED, photoshopCaption()}}}),
                 everything,
                 {},
                 {}},
        KeepCase{"LocationKept",
                 ImageMaker::jpeg({.exif = ImageMaker::exifTiff(
                                       {.gps = harbour, .orientation = 3, .make = "Cam"})}),
                 {Field::prompt},
                 {Field::gps},
                 {"GPS", "Exif.Image.Orientation"},
                 3},
        KeepCase{"LocationRemoved",
                 ImageMaker::jpeg({.exif = ImageMaker::exifTiff({.gps = harbour, .make = "Cam"})}),
                 {Field::gps},
                 {},
                 {}},
        KeepCase{"PromptInUserCommentKept",
                 ImageMaker::jpeg({.exif = ImageMaker::exifTiff(
                                       {.gps = harbour, .make = "Cam", .userComment = prompt})}),
                 {Field::gps},
                 {Field::prompt},
                 {"Exif.Photo.UserComment"}},
        KeepCase{"PromptInUserCommentRemoved",
                 ImageMaker::jpeg({.exif = ImageMaker::exifTiff(
                                       {.gps = harbour, .make = "Cam", .userComment = prompt})}),
                 {Field::prompt},
                 {Field::gps},
                 {"GPS"}}),
    CaseName());

// The refusals are the PNG copy's, with its messages, and leave nothing behind.
class KeepJpegRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(KeepJpegRefusal, NamesTheReasonAndWritesNothing) {
    expectRefusedCopy(GetParam(), id, CopyFormat::keepJpeg);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeepJpegRefusal,
    testing::Values(
        RefusalCase{"EmptySelection", ImageMaker::jpeg({}), {}, Fault::noSelection},
        RefusalCase{"ProvenanceKept",
                    ImageMaker::jpeg(
                        {.segments = {{0xEB, bytesOf(std::string_view("JP\0\x01jumbc2pa", 12))}}}),
                    {Field::gps, Field::prompt},
                    Fault::provenanceKept},
        RefusalCase{"LocationOnlyInXmpKept",
                    ImageMaker::xmpJpeg(R"(exif:GPSLatitude="48,51.5N")"),
                    {Field::prompt},
                    Fault::xmpOnlyLocation},
        RefusalCase{"PromptOnlyInXmpKept",
                    ImageMaker::xmpJpeg(R"(xmp:CreatorTool="comfyui")"),
                    {Field::gps},
                    Fault::promptEncoding},
        // Only the UserComment travels; a prompt in another tag cannot be kept on its own.
        RefusalCase{"PromptInImageDescriptionKept",
                    ImageMaker::jpeg({.exif = ImageMaker::exifTiff({.imageDescription = prompt})}),
                    {Field::gps},
                    Fault::promptEncoding}),
    CaseName());

// Bytes after the copy's EOI leave its pixels and its fields as they were; only the comparison
// of the copy's structure with the source's can tell, and the copy is then deleted.
TEST(KeepJpegVerification, RefusesACopyThatGainedBytesAfterWriting) {
    ScratchDir sources;
    ScratchDir target;
    const Bytes bytes = ImageMaker::jpeg({});
    ImageMaker::writeFile(sources / "source.jpg", bytes);
    PhotoAudit::Copies::CleanProbe probe;
    probe.afterWrite = [](const std::filesystem::path& draft) {
        std::ofstream(draft, std::ios::binary | std::ios::app) << "appended";
    };
    const auto folder = PhotoAudit::Files::openFolder(sources.path(), "sources");
    const PhotoAudit::Copies::Directory to(target.path());
    try {
        PhotoAudit::Copies::clean({folder.get(), "source.jpg"}, to, id, everything, probe,
                                  CopyFormat::keepJpeg);
        FAIL() << "no refusal";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), Fault::readbackMismatch);
    }
    EXPECT_TRUE(target.names().empty());
}

// Restart markers that stand between segments, after the scan data and a metadata segment
// the copy drops, would join the scan data in the copy; the copy goes without them and still
// reads as the source's pieces.
TEST(KeepJpegVerification, DropsRestartMarkersOutsideTheScan) {
    const Bytes source = ImageMaker::jpeg({});
    ASSERT_GE(source.size(), 2u);
    const Bytes between{0xFF, 0xEB, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD0, 0xFF, 0xD3, 0xFF, 0x01};
    Bytes stray(source.begin(), source.end() - 2);
    stray.insert(stray.end(), between.begin(), between.end());
    stray.insert(stray.end(), source.end() - 2, source.end());
    const Bytes copy = PhotoAudit::Copies::keptJpeg(stray, {});
    EXPECT_TRUE(PhotoAudit::Copies::keepsPicture(stray, copy));
    EXPECT_EQ(copy, PhotoAudit::Copies::keptJpeg(source, {}));
}

// Sources that are not JPEG by their content keep getting PNG copies, whatever their name says.
TEST(KeepJpegFormats, OtherSourcesAreCopiedAsPng) {
    ScratchDir sources;
    ScratchDir target;
    ImageMaker::writeFile(sources / "named.jpg", ImageMaker::png({}));
    const auto [row, location] = PhotoAudit::clean(sources / "named.jpg", target.path(), id,
                                                   everything, CopyFormat::keepJpeg);
    EXPECT_EQ(location.filename(), "Photo-" + id + ".png");
    EXPECT_TRUE(row.pixelsMatch().value_or(false));
}

// Every JPEG of the real-world corpus that the audit accepts: copied as JPEG with all three
// fields removed, with the source's samples and profile, no larger than the source, and no
// metadata but its orientation; refused where the source's rendition is refused, as for a PNG
// copy (whose encoding is left out here: it costs seconds on the large files and proves nothing
// about the JPEG).
std::vector<std::string> corpusJpegs() {
    std::vector<std::string> paths;
    for (const TestCorpus::Entry& entry : TestCorpus::entries()) {
        const auto extension = std::filesystem::path(entry.path).extension();
        if (entry.audited() && (extension == ".jpg" || extension == ".jpeg")) {
            paths.push_back(entry.path);
        }
    }
    return paths;
}

class KeepJpegCorpus : public testing::TestWithParam<std::string> {};

TEST_P(KeepJpegCorpus, CopiesAsThePngCopyDoesAndKeepsThePicture) {
    const auto source = TestCorpus::folder / GetParam();
    const Bytes bytes = ImageMaker::readFile(source);
    ScratchDir target;
    std::string pngRefusal;
    std::string pngPixels;
    try {
        pngPixels = PhotoAudit::raster(PhotoAudit::read(source)).second;
    } catch (const PhotoFault& fault) {
        pngRefusal = fault.what();
    }
    try {
        const auto [row, location] =
            PhotoAudit::clean(source, target.path(), id, everything, CopyFormat::keepJpeg);
        EXPECT_EQ(pngRefusal, "");
        EXPECT_EQ(row.pixelHash(), pngPixels);
        const bool jpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
        EXPECT_EQ(location.extension(), jpeg ? ".jpg" : ".png");
        if (!jpeg) {
            return;
        }
        const Bytes copy = ImageMaker::readFile(location);
        EXPECT_LE(copy.size(), bytes.size());
        EXPECT_EQ(decodeWithLibjpeg(copy), decodeWithLibjpeg(bytes));
        const Listing listing = listWithExiv2(copy);
        for (const auto& key : listing.exif) {
            EXPECT_EQ(key, "Exif.Image.Orientation");
        }
        EXPECT_FALSE(listing.xmp || listing.iptc || listing.comment);
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.what(), pngRefusal);
        EXPECT_TRUE(target.names().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, KeepJpegCorpus, testing::ValuesIn(corpusJpegs()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             std::string name = p.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
