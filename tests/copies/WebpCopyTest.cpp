// Verified copies of WebP and AVIF sources: each layout copies and verifies, and its pixels
// equal an independent decode of the source (libwebp's dwebp, libheif's heif-convert, both to
// PNG, read by libpng) bit for bit where the source is sRGB. The tools come with the test
// packages; a test that needs one skips when it is absent.

#include "CopyFixtures.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/Manifests.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace CopyFixtures;
namespace fs = std::filesystem;
namespace im = ImageMaker;

const std::string id = "00112233445566778899aabb";
const FieldSet all{Field::gps, Field::prompt, Field::c2pa};

bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The tool's decode of `source` to PNG, read by libpng; none when the tool cannot decode it.
std::optional<Picture> decodedBy(const std::string& tool, const fs::path& source,
                                 const ScratchDir& scratch) {
    const fs::path png = scratch / "independent.png";
    const std::string command =
        tool == "dwebp"
            ? "dwebp -quiet '" + source.string() + "' -o '" + png.string() + "'"
            : "heif-convert '" + source.string() + "' '" + png.string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0 || !fs::exists(png)) {
        return std::nullopt;
    }
    Picture picture = decodeWithLibpng(im::readFile(png));
    fs::remove(png);
    return picture;
}

// The picture turned as EXIF orientation 6 asks: a quarter turn clockwise.
Picture quarterTurn(const Picture& in) {
    Picture out{in.height, in.width, Bytes(in.rgba.size())};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const auto from = static_cast<std::size_t>((in.height - 1 - x) * in.width + y) * 4;
            const auto to = static_cast<std::size_t>(y * out.width + x) * 4;
            std::copy_n(in.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        out.rgba.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return out;
}

struct CopyCase {
    const char* name;
    Bytes source;
    // What the independent decoder reads for the same picture: the source itself, or (for an
    // animation, which dwebp does not read) the same picture as a still.
    Bytes reference;
    const char* tool = "dwebp";
    int orientation = 1;
    bool srgb = true; // false: the source's profile must change the pixels
    friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
};

im::ExifOptions turned() {
    im::ExifOptions exif;
    exif.orientation = 6;
    return exif;
}

class WebpAvifCopies : public testing::TestWithParam<CopyCase> {};

TEST_P(WebpAvifCopies, VerifyAndMatchAnIndependentDecode) {
    const CopyCase& c = GetParam();
    ScratchDir sources, target;
    const fs::path source = sources / "source";
    im::writeFile(source, c.source);
    const auto [row, location] = PhotoAudit::clean(source, target.path(), id, all);
    EXPECT_TRUE(row.sourceUnchanged() && row.pixelsMatch());
    const Picture copy = decodeWithLibpng(im::readFile(location));
    EXPECT_EQ(row.pixelHash(), PhotoAudit::digest(premultiply(copy.rgba)));

    if (!haveTool(c.tool)) {
        GTEST_SKIP() << c.tool << " is not installed";
    }
    const fs::path reference = sources / "reference";
    im::writeFile(reference, c.reference.empty() ? c.source : c.reference);
    const std::optional<Picture> independent = decodedBy(c.tool, reference, sources);
    ASSERT_TRUE(independent) << c.tool << " could not decode the source";
    const Picture expected = c.orientation == 6 ? quarterTurn(*independent) : *independent;
    EXPECT_EQ(copy.width, expected.width);
    EXPECT_EQ(copy.height, expected.height);
    // Compared as renditions: alpha premultiplied, as the copy's pixels were verified.
    const std::string expectedDigest = PhotoAudit::digest(premultiply(expected.rgba));
    if (c.srgb) {
        EXPECT_EQ(row.pixelHash(), expectedDigest);
    } else {
        EXPECT_NE(row.pixelHash(), expectedDigest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Made, WebpAvifCopies,
    testing::Values(
        CopyCase{"Lossy", im::webp({})}, CopyCase{"Lossless", im::webp({.lossless = true})},
        CopyCase{"LossyWithAlpha", im::webp({.alpha = true})},
        CopyCase{"LosslessWithAlpha", im::webp({.lossless = true, .alpha = true})},
        CopyCase{"ExtendedWithMetadata", im::webp({.exif = im::exifTiff({.make = "Camera"})})},
        CopyCase{"AnimationOfOneFrame", im::webp({.lossless = true, .frames = 1}),
                 im::webp({.lossless = true})},
        CopyCase{"ExifOrientation", im::webp({.exif = im::exifTiff(turned())}), {}, "dwebp", 6},
        CopyCase{"WideGamutProfile", im::webp({.icc = im::wideGamutIcc()}), {}, "dwebp", 1, false},
        CopyCase{"Avif", im::heic({.av1 = true}), {}, "heif-convert"},
        CopyCase{"AvifWithAlpha", im::heic({.alpha = true, .av1 = true}), {}, "heif-convert"}),
    CaseName{});

// The fields follow the rules of every other format: a prompt in EXIF has no PNG form, the
// location travels as the EXIF GPS group, and a provenance claim cannot stay.
class WebpFields : public testing::Test {
protected:
    ScratchDir sources, target;

    fs::path source(const Bytes& bytes) {
        const fs::path path = sources / "source.webp";
        im::writeFile(path, bytes);
        return path;
    }

    void expectRefused(const Bytes& bytes, const FieldSet& remove, const char* message) {
        try {
            PhotoAudit::clean(source(bytes), target.path(), id, remove);
            ADD_FAILURE() << "copied";
        } catch (const PhotoFault& fault) {
            EXPECT_STREQ(fault.what(), message);
        }
        EXPECT_TRUE(target.names().empty());
    }
};

TEST_F(WebpFields, APromptInExifCannotBeKept) {
    im::ExifOptions exif;
    exif.userComment = "a lighthouse at dusk\nNegative prompt: blurry";
    const Bytes webp = im::webp({.exif = im::exifTiff(exif)});
    expectRefused(webp, {Field::gps}, Fault::promptEncoding);
    const auto [row, location] =
        PhotoAudit::clean(source(webp), target.path(), id, {Field::prompt});
    EXPECT_EQ(row.before(), std::vector<Field>{Field::prompt});
    EXPECT_EQ(row.after(), std::vector<Field>{});
}

TEST_F(WebpFields, TheLocationIsKeptFromTheExifGpsGroup) {
    im::ExifOptions exif;
    exif.gps = im::Gps{};
    exif.userComment = "a lighthouse at dusk\nNegative prompt: blurry";
    const auto [row, location] = PhotoAudit::clean(source(im::webp({.exif = im::exifTiff(exif)})),
                                                   target.path(), id, {Field::prompt});
    EXPECT_EQ(row.after(), std::vector<Field>{Field::gps});
    const PhotoAudit::Input copy = PhotoAudit::read(location);
    ASSERT_FALSE(copy.evidence.empty());
    EXPECT_EQ(copy.evidence.front().detail, "48.858400 N, 2.294500 E");
}

TEST_F(WebpFields, AProvenanceChunkMustBeRemoved) {
    const Bytes webp =
        im::webp({.chunks = {im::riffChunk("C2PA", ImageMaker::view(TestManifests::store({})))}});
    expectRefused(webp, {Field::gps}, Fault::provenanceKept);
    EXPECT_NO_THROW(PhotoAudit::clean(source(webp), target.path(), id, {Field::c2pa}));
}

// ---------------------------------------------------------------- the formats corpus

struct CorpusFile {
    std::string name;
    TestCorpus::Entry entry;
    friend void PrintTo(const CorpusFile& c, std::ostream* os) { *os << c.entry.path; }
};

std::vector<CorpusFile> formatsRows() {
    std::vector<CorpusFile> rows;
    for (const TestCorpus::Entry& entry : TestCorpus::entries(TestCorpus::formatsFolder)) {
        if (!entry.audited()) {
            continue;
        }
        std::string name = entry.path;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        rows.push_back({name, entry});
    }
    return rows;
}

// A WebP whose VP8X says it carries an ICC profile, or a HEIF file with a colour profile box.
bool hasProfile(const Bytes& bytes) {
    const auto has = [&](std::string_view what) {
        return std::search(bytes.begin(), bytes.end(), what.begin(), what.end()) != bytes.end();
    };
    if (has("WEBPVP8X")) {
        return bytes.size() > 20 && (bytes[20] & 0x20) != 0;
    }
    return has("colrprof") || has("colrrICC");
}

class FormatsCorpus : public testing::TestWithParam<CorpusFile> {};

TEST_P(FormatsCorpus, CopiesVerifyAndMatchAnIndependentDecode) {
    const TestCorpus::Entry& e = GetParam().entry;
    const fs::path file = TestCorpus::formatsFolder / e.path;
    ScratchDir target;
    // NovelAI's WebP holds its settings in the alpha's low bits too, which a copy keeps.
    const bool promptInPixels = e.path == "webp/novelai-curated.webp";
    if (!e.accepted || promptInPixels) {
        // TIFF and DNG are read for their metadata alone; their copies are refused as such.
        const std::string format = e.path.ends_with(".dng") ? "DNG" : "TIFF";
        const std::string expected = promptInPixels              ? Fault::promptInPixels
                                     : e.refusal == "audit-only" ? Fault::notRebuilt(format)
                                                                 : Fault::notStandardRendition;
        try {
            PhotoAudit::clean(file, target.path(), id, all);
            FAIL() << "copied although the corpus expects a refusal (" << e.refusal << ")";
        } catch (const PhotoFault& fault) {
            EXPECT_EQ(fault.what(), expected);
        }
        EXPECT_TRUE(target.names().empty());
        return;
    }
    const auto [row, location] = PhotoAudit::clean(file, target.path(), id, all);
    EXPECT_EQ(row.after(), std::vector<Field>{});
    const Picture copy = decodeWithLibpng(im::readFile(location));
    EXPECT_EQ(std::to_string(copy.width), e.width);
    EXPECT_EQ(std::to_string(copy.height), e.height);

    const std::string tool = e.path.starts_with("webp/") ? "dwebp" : "heif-convert";
    if (hasProfile(im::readFile(file))) {
        return; // converted from its own colour space: no decoder alone gives these pixels
    }
    if (!haveTool(tool)) {
        GTEST_SKIP() << tool << " is not installed";
    }
    ScratchDir scratch;
    const std::optional<Picture> independent = decodedBy(tool, file, scratch);
    ASSERT_TRUE(independent);
    EXPECT_EQ(row.pixelHash(), PhotoAudit::digest(premultiply(independent->rgba)));
}

INSTANTIATE_TEST_SUITE_P(Files, FormatsCorpus, testing::ValuesIn(formatsRows()), CaseName{});

} // namespace
