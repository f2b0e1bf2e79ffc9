// Copies that keep their source's format (PNG, WebP, HEIC, AVIF): what each holds and drops,
// judged apart from the engine. dwebp and heif-convert decode source and copy; exiftool lists
// every tag the copy carries; webpmux and exiftool read the orientation and the colour profile
// on their own, since a decode that ignored them would pass a copy that lost them.

#include "copies/KeptFormat.h"

#include "CopyFixtures.h"
#include "support/Corpus.h"
#include "support/HeifLayout.h"
#include "support/Manifests.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

using namespace CopyFixtures;
using PhotoAudit::CopyFormat;
namespace fs = std::filesystem;
namespace im = ImageMaker;

const std::string id = "abcdef0123456789abcdef01";
const FieldSet everything{Field::gps, Field::prompt, Field::c2pa};
const FieldSet allButGps{Field::prompt, Field::c2pa};
const FieldSet allButPrompt{Field::gps, Field::c2pa};

bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        out.append(buffer.data(), n);
    }
    return out;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// The decoded pixels of every picture the tool writes for `file` (heif-convert writes one PNG
// per top-level image), as 8-bit RGBA read by libpng, in order.
std::vector<Picture> decodedBy(const fs::path& file, const ScratchDir& scratch) {
    const std::string ext = file.extension().string();
    const fs::path out = scratch / "decoded.png";
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        if (entry.path().filename().string().starts_with("decoded")) {
            fs::remove(entry.path());
        }
    }
    const std::string command =
        ext == ".webp"  ? "dwebp -quiet " + quoted(file) + " -o " + quoted(out)
        : ext == ".png" ? "cp " + quoted(file) + " " + quoted(out)
                        : "heif-convert " + quoted(file) + " " + quoted(out) + " >/dev/null 2>&1";
    std::vector<Picture> pictures;
    if (std::system(command.c_str()) != 0) {
        return pictures;
    }
    std::set<fs::path> written;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        if (entry.path().filename().string().starts_with("decoded")) {
            written.insert(entry.path());
        }
    }
    for (const fs::path& p : written) {
        pictures.push_back(decodeWithLibpng(im::readFile(p)));
    }
    return pictures;
}

// exiftool's tags of `file` that are neither the picture's description nor a kept field, one
// "[group] tag" each: what a copy must not carry.
std::vector<std::string> exiftoolExtras(const fs::path& file, const FieldSet& kept) {
    static const std::set<std::string> picture{"ExifTool",  "System", "File", "Composite",
                                               "QuickTime", "Meta",   "RIFF"};
    // A PNG's IHDR, palette and colour chunks, as exiftool names their fields.
    static const std::set<std::string> pngPicture{"ImageWidth",
                                                  "ImageHeight",
                                                  "BitDepth",
                                                  "ColorType",
                                                  "Compression",
                                                  "Filter",
                                                  "Interlace",
                                                  "SRGBRendering",
                                                  "Gamma",
                                                  "WhitePointX",
                                                  "WhitePointY",
                                                  "RedX",
                                                  "RedY",
                                                  "GreenX",
                                                  "GreenY",
                                                  "BlueX",
                                                  "BlueY",
                                                  "Palette",
                                                  "Transparency",
                                                  "ProfileName",
                                                  "ColorPrimaries",
                                                  "TransferCharacteristics",
                                                  "MatrixCoefficients",
                                                  "VideoFullRangeFlag"};
    std::vector<std::string> extras;
    std::istringstream lines(run("exiftool -a -G1 -s " + quoted(file) + " 2>&1"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto close = line.find(']');
        if (line.empty() || line[0] != '[' || close == std::string::npos) {
            continue;
        }
        const std::string group = line.substr(1, close - 1);
        std::istringstream rest(line.substr(close + 1));
        std::string tag;
        rest >> tag;
        const bool ok =
            tag != "Warning" &&
            ((picture.contains(group) && !(group == "File" && tag == "Comment")) ||
             group.starts_with("ICC") || (group == "IFD0" && tag == "Orientation") ||
             (group == "GPS" && kept.contains(Field::gps)) ||
             (group == "ExifIFD" && tag == "UserComment" && kept.contains(Field::prompt)) ||
             (group == "PNG" && (pngPicture.contains(tag) || kept.contains(Field::prompt))));
        if (!ok) {
            extras.push_back(tag == "Warning" ? line : "[" + group + "] " + tag);
        }
    }
    return extras;
}

// The orientation and the colour profile's description as exiftool reads them on their own.
std::string exiftoolValue(const fs::path& file, const std::string& tag) {
    std::string value = run("exiftool -s3 -n -" + tag + " " + quoted(file) + " 2>/dev/null");
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return value;
}

// Byte patterns that no copy without a location may hold: the TIFF entries of the GPS IFD's
// pointer (tag 0x8825, LONG, count 1) and of GPSLatitude (tag 2, RATIONAL, count 3), in both
// byte orders, and the marks of an XMP packet.
bool holdsLocationOrXmp(ByteView bytes) {
    static const std::vector<Bytes> needles{
        {0x25, 0x88, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00},
        {0x88, 0x25, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01},
        {0x02, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00},
        {0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03},
    };
    for (const Bytes& needle : needles) {
        if (contains(bytes, needle)) {
            return true;
        }
    }
    return contains(bytes, im::view("x:xmpmeta")) || contains(bytes, im::view("rdf:RDF"));
}

struct KeepCase {
    const char* name;
    Bytes bytes;
    const char* extension; // of the source and its copy
    FieldSet remove;
    std::vector<Field> after;
    std::string orientation; // as exiftool reads it from the copy; empty for none
    bool profile = false;    // the copy carries the source's ICC profile
    friend void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }
};

const std::string gpsXmp =
    im::xmpPacket(R"(exif:GPSLatitude="48,51.5N" exif:GPSLongitude="2,17.7E")");
const Bytes gpsExif = im::exifTiff({.gps = im::Gps{}, .make = "Cam"});

// A provenance store with one camera manifest.
const std::string claimStore = TestManifests::store({TestManifests::manifest("urn:uuid:c", {})});

Bytes pngWithEverything(bool prompt) {
    const Bytes exif = im::exifTiff({.gps = im::Gps{}, .make = "Cam"});
    std::vector<Bytes> after{
        im::pngChunk("iTXt", im::view(std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + gpsXmp)),
        im::pngChunk("caBX", im::view(claimStore)), im::pngChunk("prVt", im::view("private"))};
    if (prompt) {
        after.push_back(im::textChunk("parameters", "a cat on a sofa, Steps: 20, Sampler: Euler"));
    }
    return im::png({.width = 24,
                    .height = 16,
                    .beforeImage = {iccpChunk(wideGamutProfile()), im::pngChunk("eXIf", exif),
                                    im::textChunk("Comment", "shot at home")},
                    .afterImage = after});
}

class KeepFormat : public testing::TestWithParam<KeepCase> {
protected:
    ScratchDir sources;
    ScratchDir target;
    ScratchDir scratch;
};

TEST_P(KeepFormat, HoldsTheSourcePictureAndOnlyTheKeptFields) {
    const KeepCase& c = GetParam();
    const auto path = sources / (std::string("source.") + c.extension);
    im::writeFile(path, c.bytes);

    const auto [row, location] =
        PhotoAudit::clean(path, target.path(), id, c.remove, CopyFormat::keepFormat);
    const std::string name = "Photo-" + id + "." + c.extension;
    EXPECT_EQ(location, target / name);
    EXPECT_EQ(target.names(), std::set<std::string>{name});
    const Bytes copy = im::readFile(location);
    EXPECT_EQ(row.after(), c.after);
    EXPECT_EQ(row.copyHash(), PhotoAudit::digest(copy));
    EXPECT_EQ(im::readFile(path), c.bytes);
    EXPECT_LE(copy.size(), c.bytes.size());
    // The digest the default PNG copy shows, exactly.
    EXPECT_EQ(row.pixelHash(), PhotoAudit::raster(PhotoAudit::read(path)).second);
    if (!c.after.empty() && c.after.front() == Field::gps) {
        EXPECT_EQ(PhotoAudit::read(location).fields, FieldSet{Field::gps});
    } else {
        EXPECT_FALSE(holdsLocationOrXmp(copy));
    }

    if (haveTool("dwebp") && haveTool("heif-convert")) {
        const auto decodedSource = decodedBy(path, scratch);
        ASSERT_FALSE(decodedSource.empty());
        const auto decodedCopy = decodedBy(location, scratch);
        ASSERT_EQ(decodedCopy.size(), decodedSource.size());
        for (std::size_t i = 0; i < decodedCopy.size(); ++i) {
            EXPECT_EQ(decodedCopy[i].width, decodedSource[i].width);
            EXPECT_EQ(decodedCopy[i].height, decodedSource[i].height);
            EXPECT_TRUE(decodedCopy[i].rgba == decodedSource[i].rgba) << "picture " << i;
        }
    }
    if (haveTool("exiftool")) {
        FieldSet kept(c.after.begin(), c.after.end());
        EXPECT_EQ(exiftoolExtras(location, kept), std::vector<std::string>{});
        EXPECT_EQ(exiftoolValue(location, "Orientation"), c.orientation);
        EXPECT_EQ(exiftoolValue(location, "ProfileDescription"),
                  c.profile ? exiftoolValue(path, "ProfileDescription") : "");
    }
    if (std::string(c.extension) == "webp" && haveTool("webpmux")) {
        const std::string info = run("webpmux -info " + quoted(location) + " 2>&1");
        EXPECT_EQ(info.find("ICC profile") != std::string::npos, c.profile) << info;
        EXPECT_EQ(info.find("EXIF metadata") != std::string::npos,
                  !c.orientation.empty() || !c.after.empty())
            << info;
        EXPECT_EQ(info.find("XMP metadata"), std::string::npos) << info;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Made, KeepFormat,
    testing::Values(
        KeepCase{"LossyWebpDropsExifXmpAndClaim",
                 im::webp({.exif = gpsExif,
                           .xmp = gpsXmp,
                           .chunks = {im::riffChunk("C2PA", im::view(claimStore))}}),
                 "webp",
                 everything,
                 {}},
        KeepCase{"LosslessWebpKeepsItsProfile",
                 im::webp({.lossless = true, .icc = wideGamutProfile(), .exif = gpsExif}),
                 "webp",
                 everything,
                 {},
                 "",
                 true},
        KeepCase{"AlphaWebp", im::webp({.alpha = true, .xmp = gpsXmp}), "webp", everything, {}},
        KeepCase{"LosslessAlphaWebp",
                 im::webp({.lossless = true, .alpha = true, .extended = true}),
                 "webp",
                 everything,
                 {}},
        KeepCase{
            "TurnedWebpKeepsOnlyItsOrientation",
            im::webp({.width = 40,
                      .height = 24,
                      .exif = im::exifTiff({.gps = im::Gps{}, .orientation = 6, .make = "Cam"})}),
            "webp",
            everything,
            {},
            "6"},
        KeepCase{"WebpKeepsItsLocation",
                 im::webp({.exif = gpsExif, .xmp = gpsXmp}),
                 "webp",
                 allButGps,
                 {Field::gps}},
        KeepCase{"HeicDropsExifAndXmpItems",
                 im::heic({.exif = gpsExif, .xmp = gpsXmp}),
                 "heic",
                 everything,
                 {}},
        KeepCase{"HeicKeepsItsLocationInAFreshExifItem",
                 im::heic({.exif = gpsExif, .xmp = gpsXmp}),
                 "heic",
                 allButGps,
                 {Field::gps}},
        // Grids and overlays as writers leave them, their tiles and layers unhidden.
        KeepCase{"GridHeic",
                 HeifLayout::file(3,
                                  {HeifLayout::tile(1, false), HeifLayout::tile(2, false),
                                   HeifLayout::grid(3)},
                                  {{"dimg", 3, {1, 2}}}),
                 "heic",
                 everything,
                 {}},
        KeepCase{"OverlayHeic",
                 HeifLayout::file(3,
                                  {HeifLayout::tile(1, false), HeifLayout::tile(2, false),
                                   HeifLayout::overlay(3)},
                                  {{"dimg", 3, {1, 2}}}),
                 "heic",
                 everything,
                 {}},
        KeepCase{
            "HeicWithAlpha", im::heic({.alpha = true, .exif = gpsExif}), "heic", everything, {}},
        KeepCase{"AvifWithAlpha",
                 im::heic({.alpha = true, .exif = gpsExif, .av1 = true}),
                 "avif",
                 everything,
                 {}},
        KeepCase{
            "PngDropsTextExifAndClaim", pngWithEverything(false), "png", everything, {}, "", true},
        KeepCase{"PngKeepsItsPromptChunk",
                 pngWithEverything(true),
                 "png",
                 allButPrompt,
                 {Field::prompt},
                 "",
                 true}),
    [](const testing::TestParamInfo<KeepCase>& p) { return std::string(p.param.name); });

// The SHA-256 of the primary image's planes as libheif decodes them in their own colour space
// and depth, each sample as 16 bits little-endian, planes Y, Cb, Cr, R, G, B, alpha as present;
// read here straight from libheif, apart from the engine's door to it. Also the most bits per
// sample.
std::pair<std::string, int> planesDigest(const fs::path& file) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        &heif_context_free);
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(context.get(), file.c_str(), nullptr).code != heif_error_Ok ||
        heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok ||
        heif_decode_image(handle, &image, heif_colorspace_undefined, heif_chroma_undefined, nullptr)
                .code != heif_error_Ok) {
        ADD_FAILURE() << "libheif cannot decode " << file;
        return {};
    }
    Bytes all;
    int depth = 0;
    for (const heif_channel channel :
         {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_R, heif_channel_G,
          heif_channel_B, heif_channel_Alpha}) {
        if (!heif_image_has_channel(image, channel)) {
            continue;
        }
        depth = std::max(depth, heif_image_get_bits_per_pixel_range(image, channel));
        const bool wide = heif_image_get_bits_per_pixel(image, channel) > 8;
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
        for (int y = 0; y < heif_image_get_height(image, channel); ++y) {
            for (int x = 0; x < heif_image_get_width(image, channel); ++x) {
                const std::uint8_t* at = plane + y * stride + (wide ? 2 * x : x);
                const unsigned value = wide ? unsigned(at[0] | (at[1] << 8)) : at[0];
                all.push_back(static_cast<std::uint8_t>(value & 0xFF));
                all.push_back(static_cast<std::uint8_t>(value >> 8));
            }
        }
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    return {PhotoAudit::digest(all), depth};
}

// Files from the corpora, each with what its copy must be: the size of the copy, exactly, since
// the copy is the source's picture and nothing but the few bytes around it, and for a picture
// of more than 8 bits its depth.
struct CorpusCase {
    const char* name;
    const char* path; // below the corpora's parent
    std::size_t copySize;
    std::vector<Field> after;
    std::optional<int> depth;
};

class KeepFormatCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(KeepFormatCorpus, CopiesThePictureAtTheSourcesSize) {
    const CorpusCase& c = GetParam();
    const fs::path source = TestCorpus::folder.parent_path() / c.path;
    ScratchDir target;
    ScratchDir scratch;
    const auto [row, location] =
        PhotoAudit::clean(source, target.path(), id, everything, CopyFormat::keepFormat);
    const Bytes copy = im::readFile(location);
    EXPECT_EQ(copy.size(), c.copySize);
    EXPECT_EQ(row.after(), c.after);
    EXPECT_EQ(row.pixelDepth(), c.depth);
    if (c.depth) {
        // No 8-bit rendition stands for it: the default PNG copy still refuses it, and the
        // digest is that of its planes, the source's and the copy's alike.
        ScratchDir pngTarget;
        EXPECT_THROW(PhotoAudit::clean(source, pngTarget.path(), id, everything), PhotoFault);
        const auto [digest, depth] = planesDigest(source);
        EXPECT_EQ(row.pixelHash(), digest);
        EXPECT_EQ(depth, *c.depth);
        EXPECT_EQ(planesDigest(location), planesDigest(source));
        if (haveTool("heif-convert")) {
            // heif-convert writes a picture of more than 8 bits as a 16-bit PNG, with the
            // source's metadata beside it: the image data alone must be the same.
            const auto imageData = [&scratch](const fs::path& file) {
                const fs::path png = scratch / "deep.png";
                run("heif-convert " + quoted(file) + " " + quoted(png) + " >/dev/null 2>&1");
                const Bytes bytes = im::readFile(png);
                fs::remove(png);
                Bytes data;
                for (std::size_t at = 8; at + 12 <= bytes.size();) {
                    const std::size_t length = (std::size_t{bytes[at]} << 24) |
                                               (std::size_t{bytes[at + 1]} << 16) |
                                               (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
                    if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 8)) ==
                            "IDAT" ||
                        std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 8)) ==
                            "IHDR") {
                        data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
                    }
                    at += 12 + length;
                }
                return data;
            };
            const Bytes a = imageData(source);
            EXPECT_FALSE(a.empty());
            EXPECT_TRUE(a == imageData(location));
        }
    } else {
        EXPECT_EQ(row.pixelHash(), PhotoAudit::raster(PhotoAudit::read(source)).second);
    }
    EXPECT_FALSE(holdsLocationOrXmp(copy));
    if (haveTool("heif-convert") && haveTool("dwebp") && !c.depth) {
        const auto a = decodedBy(source, scratch);
        const auto b = decodedBy(location, scratch);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_TRUE(a[i].rgba == b[i].rgba) << "picture " << i;
        }
    }
    if (haveTool("exiftool")) {
        EXPECT_EQ(exiftoolExtras(location, {}), std::vector<std::string>{});
        EXPECT_EQ(exiftoolValue(location, "ProfileDescription"),
                  exiftoolValue(source, "ProfileDescription"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeepFormatCorpus,
    testing::Values(
        CorpusCase{"LossyWebpWithExifAndXmp", "formats/webp/gimp.webp", 80302, {}},
        CorpusCase{"WebpWithClaimAndProfile", "formats/webp/cards_trusted.webp", 390542, {}},
        CorpusCase{"WebpWithXmp", "formats/webp/test_xmp.webp", 9272, {}},
        CorpusCase{"LosslessWebp", "formats/webp/test_lossless.webp", 12822, {}},
        CorpusCase{"AvifWithClaim", "formats/avif/cards_trusted.avif", 183639, {}},
        CorpusCase{"HeicWithExifXmpAndIptcItems", "corpus/heif/L_exif_xmp_iptc.heic", 366, {}},
        // A grid with a thumbnail, an ISO gain map and its tone-map item: only the grid stays,
        // and the brand that promises a tone map goes from ftyp.
        CorpusCase{
            "GridHeicWithThumbnailAndGainMap", "formats/heic/galaxy-gainmap.heic", 1118983, {}},
        CorpusCase{"PngWithCompressedText", "corpus/png-suite/ctzn0g04.png", 273, {}},
        CorpusCase{"PngWithExif", "corpus/png-suite/exif2c08.png", 798, {}},
        CorpusCase{"PaletteWithTransparency", "corpus/png-suite/tbbn3p08.png", 1486, {}},
        // Cut short after image data that is whole: the copy ends with an IEND of its own.
        CorpusCase{
            "PngCutShortAfterItsImageData", "corpus/limits/truncated_end_chunk.png", 30343, {}},
        CorpusCase{"TenBitAvif", "formats/avif/sample1.avif", 97436, {}, 10},
        CorpusCase{"TwelveBitAvifWithXmpPrompt", "formats/avif/comfy-xmp.avif", 286, {}, 12},
        CorpusCase{"TenBitHeif", "corpus/heif/RGB_10__128x128.heif", 11635, {}, 10},
        CorpusCase{"TwelveBitMonochromeHeif", "corpus/heif/L_12__128x128.heif", 1174, {}, 12}),
    [](const testing::TestParamInfo<CorpusCase>& p) { return std::string(p.param.name); });

class KeepFormatRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(KeepFormatRefusal, NamesTheReasonAndWritesNothing) {
    expectRefusedCopy(GetParam(), id, CopyFormat::keepFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeepFormatRefusal,
    testing::Values(RefusalCase{"KeptClaim",
                                im::webp({.chunks = {im::riffChunk("C2PA", im::view(claimStore))}}),
                                {Field::gps},
                                Fault::provenanceKept},
                    RefusalCase{"XmpOnlyLocationKept", im::heic({.xmp = gpsXmp}), allButGps,
                                Fault::xmpOnlyLocation},
                    RefusalCase{"AnimatedWebp", im::webp({.frames = 2}), everything,
                                Fault::animationSkipped()}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

// Each format's checker against copies that a faulty writer could make: the source's picture
// changed, a chunk or box it must not carry, bytes after the end, flags that say what is not
// there. The writer's own output passes, so a refusal is the fault and nothing else.
struct Tampered {
    const char* name;
    Bytes source;
    Bytes (*make)(const Bytes& source); // the writer's copy, changed
};

Bytes keptOf(const Bytes& source) {
    if (source.size() > 4 && source[1] == 'P') {
        return PhotoAudit::Copies::keptPng(source, {}, {});
    }
    if (source.size() > 4 && source[0] == 'R') {
        return PhotoAudit::Copies::keptWebp(source, {});
    }
    return PhotoAudit::Copies::keptHeif(source, {});
}

bool keeps(const Bytes& source, const Bytes& copy) {
    if (source.size() > 4 && source[1] == 'P') {
        return PhotoAudit::Copies::pngKeepsPicture(source, copy, {});
    }
    if (source.size() > 4 && source[0] == 'R') {
        return PhotoAudit::Copies::webpKeepsPicture(source, copy, {});
    }
    return PhotoAudit::Copies::heifKeepsPicture(source, copy, {});
}

// The byte `back` bytes before the end of the first `type` chunk or box's data, flipped.
Bytes flipped(Bytes b, std::string_view type, std::size_t back = 1) {
    const auto at = std::search(b.begin(), b.end(), type.begin(), type.end());
    const std::size_t size = static_cast<std::size_t>(at - b.begin());
    // Big-endian length before a PNG type or an ISO box type; little-endian after a RIFF one.
    const bool riff = b[0] == 'R';
    const std::size_t length =
        riff ? (std::size_t{b[size + 4]} | (std::size_t{b[size + 5]} << 8) |
                (std::size_t{b[size + 6]} << 16))
             : ((std::size_t{b[size - 3]} << 16) | (std::size_t{b[size - 2]} << 8) | b[size - 1]);
    const std::size_t end = riff          ? size + 8 + length
                            : b[1] == 'P' ? size + 4 + length
                                          : size - 4 + length;
    b[end - back] ^= 0x01;
    return b;
}

Bytes withTail(Bytes b) {
    b.push_back(0);
    return b;
}

// A HEIC whose pixi property is replaced by a udes, the property whose name, description and
// tags are free text: `text` after its version, flags and empty language. The boxes around it
// grow, and the item offsets into mdat, which follows meta, move along.
Bytes withDescription(Bytes b, const std::string& text) {
    const auto find = [&](std::string_view type) {
        const auto at = std::search(b.begin(), b.end(), type.begin(), type.end());
        return static_cast<std::size_t>(at - b.begin()) - 4;
    };
    const auto get = [&](std::size_t at, std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            v = (v << 8) | b[at + i];
        }
        return v;
    };
    const auto set = [&](std::size_t at, std::size_t n, std::uint64_t v) {
        for (std::size_t i = n; i-- > 0; v >>= 8) {
            b[at + i] = static_cast<std::uint8_t>(v & 0xFF);
        }
    };
    const std::size_t pixi = find("pixi");
    const std::size_t oldSize = get(pixi, 4);
    Bytes udes{0, 0, 0, 0, 'u', 'd', 'e', 's', 0, 0, 0, 0, 0};
    udes.insert(udes.end(), text.begin(), text.end());
    udes.push_back(0);
    const std::size_t grow = udes.size() - oldSize;
    for (std::size_t i = 0; i < 4; ++i) {
        udes[i] = static_cast<std::uint8_t>(udes.size() >> (24 - 8 * i));
    }
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(pixi),
            b.begin() + static_cast<std::ptrdiff_t>(pixi + oldSize));
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(pixi), udes.begin(), udes.end());
    for (std::string_view box : {"meta", "iprp", "ipco"}) {
        const std::size_t at = find(box);
        set(at, 4, get(at, 4) + grow);
    }
    // iloc: version, flags, the field sizes, the items; each extent's offset, or the base.
    std::size_t at = find("iloc") + 8;
    const std::uint64_t version = b[at];
    at += 4;
    const std::size_t offsetSize = b[at] >> 4, lengthSize = b[at] & 15u;
    const std::size_t baseSize = b[at + 1] >> 4, indexSize = version > 0 ? b[at + 1] & 15u : 0;
    at += 2;
    const std::uint64_t items = get(at, version < 2 ? 2 : 4);
    at += version < 2 ? 2 : 4;
    for (std::uint64_t item = 0; item < items; ++item) {
        at += version < 2 ? 2 : 4;
        const std::uint64_t method = version > 0 ? get(at, 2) & 15u : 0;
        at += (version > 0 ? 2 : 0) + 2;
        const bool moveBase = baseSize > 0 && method == 0;
        if (moveBase) {
            set(at, baseSize, get(at, baseSize) + grow);
        }
        at += baseSize;
        const std::uint64_t extents = get(at, 2);
        at += 2;
        for (std::uint64_t e = 0; e < extents; ++e) {
            at += indexSize;
            if (!moveBase && method == 0) {
                set(at, offsetSize, get(at, offsetSize) + grow);
            }
            at += offsetSize + lengthSize;
        }
    }
    return b;
}

// A prompt in a udes property is found in the source, and the copy that keeps the format keeps
// only the picture's properties: the udes goes, and the copy passes its own check.
TEST(KeptHeif, DescriptionPropertyIsSearchedAndLeftOut) {
    const Bytes source = withDescription(im::heic({}), "prompt: a cat in a hat");
    EXPECT_EQ(PhotoAudit::read(source).fields, FieldSet{Field::prompt});
    const Bytes copy = PhotoAudit::Copies::keptHeif(source, {});
    const std::string_view udes = "udes";
    EXPECT_EQ(std::search(copy.begin(), copy.end(), udes.begin(), udes.end()), copy.end());
    EXPECT_TRUE(PhotoAudit::Copies::heifKeepsPicture(source, copy, {}));
    EXPECT_EQ(PhotoAudit::read(copy).fields, FieldSet{});
}

class TamperedCopy : public testing::TestWithParam<Tampered> {};

TEST_P(TamperedCopy, IsNotTakenForTheSourcesPicture) {
    const Tampered& c = GetParam();
    EXPECT_TRUE(keeps(c.source, keptOf(c.source)));
    EXPECT_FALSE(keeps(c.source, c.make(c.source)));
}

const Bytes pngSource = im::png({.beforeImage = {iccpChunk(wideGamutProfile())}});
const Bytes webpSource = im::webp({.alpha = true, .icc = wideGamutProfile(), .xmp = gpsXmp});
const Bytes heicSource = im::heic({.alpha = true, .exif = gpsExif});

INSTANTIATE_TEST_SUITE_P(
    Values, TamperedCopy,
    testing::Values(Tampered{"PngImageData", pngSource,
                             [](const Bytes& s) {
                                 return flipped(keptOf(s), "IDAT", 5);
                             }},
                    Tampered{"PngProfile", pngSource,
                             [](const Bytes& s) {
                                 return flipped(keptOf(s), "iCCP", 5);
                             }},
                    Tampered{"PngForeignChunk", pngSource,
                             [](const Bytes& s) {
                                 Bytes copy = keptOf(s);
                                 const Bytes time =
                                     im::pngChunk("tIME", im::view("\x07\xe6\x01\x01\0\0\0"));
                                 copy.insert(copy.end() - 12, time.begin(), time.end());
                                 return copy;
                             }},
                    Tampered{"PngAfterIend", pngSource,
                             [](const Bytes& s) {
                                 return withTail(keptOf(s));
                             }},
                    Tampered{"WebpBitstream", webpSource,
                             [](const Bytes& s) {
                                 return flipped(keptOf(s), "VP8 ");
                             }},
                    Tampered{"WebpAlpha", webpSource,
                             [](const Bytes& s) {
                                 return flipped(keptOf(s), "ALPH");
                             }},
                    Tampered{"WebpXmpFlag", webpSource,
                             [](const Bytes& s) {
                                 Bytes copy = keptOf(s);
                                 copy[20] |= 0x04; // VP8X flags: an XMP chunk that is not there
                                 return copy;
                             }},
                    Tampered{"WebpCanvas", webpSource,
                             [](const Bytes& s) {
                                 Bytes copy = keptOf(s);
                                 copy[24] ^= 0x01; // VP8X canvas width
                                 return copy;
                             }},
                    Tampered{"WebpAfterRiff", webpSource,
                             [](const Bytes& s) {
                                 return withTail(keptOf(s));
                             }},
                    Tampered{"HeifPictureData", heicSource,
                             [](const Bytes& s) {
                                 return flipped(keptOf(s), "mdat");
                             }},
                    Tampered{"HeifProperty", heicSource,
                             [](const Bytes& s) {
                                 return flipped(keptOf(s), "hvcC");
                             }},
                    Tampered{"HeifBoxAfterMdat", heicSource,
                             [](const Bytes& s) {
                                 Bytes copy = keptOf(s);
                                 const Bytes box{0, 0, 0, 8, 'f', 'r', 'e', 'e'};
                                 copy.insert(copy.end(), box.begin(), box.end());
                                 return copy;
                             }},
                    Tampered{"HeifKeptOriginal", heicSource,
                             [](const Bytes& s) {
                                 return s;
                             }}),
    [](const testing::TestParamInfo<Tampered>& p) { return std::string(p.param.name); });

} // namespace
