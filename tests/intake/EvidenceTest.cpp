// Where the intake says it found each field: real files for every kind of place, made files for
// the places the corpus lacks, and the excerpts' escaping.

#include "intake/Evidence.h"

#include "Limits.h"
#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "intake/FindingText.h"
#include "runs/Runs.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/Manifests.h"
#include "support/TempTree.h"

#include <brotli/encode.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace im = ImageMaker;
using PhotoAudit::Finding;

// An expected finding; `detail` is the start of the detail ("" for an empty one).
struct Expected {
    // Compared through rawValue, so a mismatch prints the fields' names instead of an unreadable
    // enum value.
    Field field;
    // Compared in full, unlike the detail: the wording, the quotes and the manifest label after
    // the comma must all match.
    std::string where;
    // A start is enough, so a long prompt or claim can be pinned by its first words. Leaving it
    // empty is a strict demand, not a way to skip the check: expectFindings then wants the actual
    // detail to be empty too.
    std::string detail;
};

// One real file and the findings that reading it must give. The suite's generator names the tests,
// and GoogleTest wants such names unique within a suite and made of letters, digits and
// underscores, so the path cannot serve as one.
struct CorpusCase {
    const char* name;
    const char* path; // below the corpus folder
    // In the order in which the intake reports them, since expectFindings compares by index. An
    // empty list claims that the file gives no findings at all, as for the Photoshop and Camera
    // Raw files below.
    std::vector<Expected> findings;
    // GoogleTest finds this through argument-dependent lookup when it describes a parameter.
    // Without it a failing case would be shown as the raw bytes of the struct.
    friend void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.path; }
};

// Compares the two lists position by position: a missing, extra or reordered finding fails. The
// index streamed into each check tells which finding of a case went wrong, as the line number is
// the same for all cases.
void expectFindings(const std::vector<Finding>& actual, const std::vector<Expected>& expected) {
    // The sizes must agree before the loop, which indexes `actual` by the length of `expected`.
    // ASSERT_EQ returns from this helper alone, so a caller goes on to its own checks after a
    // mismatch here.
    ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(actual[i].field), rawValue(expected[i].field)) << i;
        EXPECT_EQ(actual[i].where, expected[i].where) << i;
        // Every string starts with the empty string, so StartsWith would accept any detail here.
        // The separate equality check makes an empty expectation mean something, as in the
        // GeneratorNamespace case, whose element holds no text worth quoting.
        if (expected[i].detail.empty()) {
            EXPECT_EQ(actual[i].detail, "") << i;
        } else {
            EXPECT_THAT(actual[i].detail, testing::StartsWith(expected[i].detail)) << i;
        }
    }
}

// Holds no state of its own. It ties the corpus cases to their test body, and the cases reach it
// through GetParam().
class CorpusEvidence : public testing::TestWithParam<CorpusCase> {};

// Reads from a path, where MadeEvidence reads from bytes in memory, so the two suites between them
// go through both ways into PhotoAudit::read. Only the findings are checked here; that they agree
// with the reported fields is checked over the whole corpus by CorpusEvidenceCoverage.
TEST_P(CorpusEvidence, NamesEachPlace) {
    const fs::path file = TestCorpus::folder / GetParam().path;
    expectFindings(PhotoAudit::read(file).evidence, GetParam().findings);
}

// The place of a store in a JPEG. The cases add ", manifest " and the manifest's label to it for a
// manifest that was found. It stands alone where the finding is about the store itself, as when
// its contents could not be read.
const std::string jumbf = "JPEG APP11 JUMBF (c2pa manifest store)";
// The start of one prompt that several files carry in different containers: plain PNG text,
// compressed PNG text and an EXIF comment. Sharing the string shows that the excerpt does not
// depend on the container. Its line breaks are real ones, since the excerpt keeps them.
const std::string duckPrompt = "photo of a duck\nNegative prompt: monochrome\nSteps: 15";

// Positions are written with six decimals and a letter for the hemisphere, so a western longitude
// shows as "1.914167 W" and not as a negative number. Where a file gives both kinds, its GPS
// findings stand before its C2PA ones. A signer's name is followed by the remark that it is what
// the certificate states, and the expected texts keep that remark so that it cannot be dropped
// unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Files, CorpusEvidence,
    testing::Values(
        CorpusCase{"ExifGpsGroupWestInJpeg",
                   "gps/GPS.jpg",
                   {{Field::gps, "EXIF GPS group", "54.989667 N, 1.914167 W"}}},
        CorpusCase{"ExifGpsGroupInHeic",
                   "gps/pug.heic",
                   {{Field::gps, "EXIF GPS group", "44.850478 N, 34.976647 E"}}},
        // Only a latitude, and that one unreadable: the place without a position.
        CorpusCase{"ExifGpsGroupWithoutPosition",
                   "gps/exif_gps.jpg",
                   {{Field::gps, "EXIF GPS group", "no position (GPSVersionID, GPSLatitude, "}}},
        CorpusCase{"ExifGpsGroupOfAVersion",
                   "gps/Canon1DmkIII.jpg",
                   {{Field::gps, "EXIF GPS group", "no position (version only)"}}},
        CorpusCase{"PngTextChunk",
                   "prompts/automatic1111_cropped.png",
                   {{Field::prompt, "PNG tEXt \"parameters\"", duckPrompt}}},
        CorpusCase{"CompressedPngTextChunk",
                   "prompts/text_after_idat.png",
                   {{Field::prompt, "PNG zTXt \"parameters\"", duckPrompt}}},
        CorpusCase{"TwoPngTextChunks",
                   "prompts/comfyui_img2img_cropped.png",
                   {{Field::prompt, "PNG tEXt \"prompt\"", "{\"3\": {\"inputs\""},
                    {Field::prompt, "PNG tEXt \"workflow\"", "{\"last_node_id\": 13"}}},
        CorpusCase{"GeneratorKeyword",
                   "prompts/invokeai_dream1.png",
                   {{Field::prompt, "PNG tEXt \"Dream\"", "\"professional full body photo"}}},
        CorpusCase{"NovelAiChunks",
                   "prompts/novelai1_cropped.png",
                   {{Field::prompt, "PNG tEXt \"Description\"", "masterpiece, best quality"},
                    {Field::prompt, "generator named in PNG tEXt \"Software\"", "NovelAI"},
                    {Field::prompt, "PNG tEXt \"Comment\"", "{\"steps\": 50"}}},
        CorpusCase{"ExifUserComment",
                   "prompts/automatic1111_cropped.jpg",
                   {{Field::prompt, "EXIF UserComment (UNICODE)", duckPrompt}}},
        // Photoshop's edit history names "parameters"; it is no prompt.
        CorpusCase{"XmpEditHistoryInJpeg", "prompts/IMG_0003.jpg", {}},
        // Camera Raw's look settings (crs:Parameters) beside the history are an editor's.
        CorpusCase{"CameraRawSettingsInHeic", "heif/L_exif_xmp_iptc.heic", {}},
        CorpusCase{"PixelBits",
                   "prompts/automatic1111_stealth.png",
                   {{Field::prompt, "pixel bits (alpha)", "a circle\nNegative prompt: a square"}}},
        // A store's line says what its claim says.
        CorpusCase{
            "JpegJumbfStore",
            "c2pa/C.jpg",
            {{Field::c2pa,
              jumbf + ", manifest contentauth:urn:uuid:b2b1f7fa-b119-4de1-9c0d-c97fbea3f2c3",
              "claim generator make_test_images 0.33.1; signer O C2PA Test Signing Cert, "
              "CN C2PA Signer (as its certificate states; not checked against a trust list); "
              "actions created \u00B7 "
              "algorithmicMedia: made by an algorithm without a trained model; 0 ingredients"}}},
        // A store over several APP11 segments is one place; the XMP that points at it another.
        CorpusCase{"JpegJumbfStoreAndXmpReference",
                   "c2pa/boxhash.jpg",
                   {{Field::c2pa,
                     jumbf + ", manifest contentauth:urn:uuid:780b8445-8f68-4086-8083-ecdd6fc0d7cb",
                     "claim generator make_test_images/0.3.0 c2pa-rs/0.3.0; signer O C2PA Test "
                     "Signing Cert, CN C2PA Signer (as its certificate states; not checked against "
                     "a trust list); actions "
                     "opened, color_adjustments; 1 ingredient"},
                    {Field::c2pa, "XMP dcterms:provenance", "self#jumbf=/c2pa/contentauth:urn:"}}},
        CorpusCase{"XmpReferenceInJpeg",
                   "c2pa/no_manifest.jpg",
                   {{Field::c2pa, "XMP dcterms:provenance", "self#jumbf=/c2pa/adobe:urn:"}}},
        CorpusCase{
            "PngCaBX",
            "c2pa/100kb-signed.png",
            {{Field::c2pa, "PNG caBX, manifest urn:uuid:2f97ab38-e673-4131-a058-0c806321e6b5",
              "claim generator test 1.0; "}}},
        CorpusCase{
            "XmpReferenceInPng",
            "c2pa/libpng-test_with_url.png",
            {{Field::c2pa, "XMP dcterms:provenance", "http://localhost:5000/libpng-test.c2pa"}}},
        // The camera states its position twice: in EXIF and in the manifest's EXIF assertion.
        CorpusCase{
            "GpsInExifAndManifest",
            "c2pa/nikon-20221019-building.jpeg",
            {{Field::gps, "EXIF GPS group", "40.736435 N, 73.993160 W"},
             {Field::gps, "C2PA manifest, assertion stds.exif", "40.736435 N, 73.993160 W"},
             {Field::c2pa, jumbf + ", manifest urn:uuid:cfcf3edf-245e-4ba9-80d8-07b4ed4dffaf",
              "claim generator Nikon_Z_9_Sample_for_Adobe_MAX_2022 c2pa-rs/0.14.0; signer "
              "O NIKON CORPORATION, CN NIKON CORPORATION (as its certificate states; not checked "
              "against a trust list); "
              "0 ingredients"}}},
        // Only the manifest holds the position; sensor readings in another assertion are none.
        CorpusCase{
            "GpsInManifestOnly",
            "c2pa/truepic-20230212-camera.jpg",
            {{Field::gps, "C2PA manifest, assertion stds.exif", "43.152094 N, 77.580533 W"},
             {Field::c2pa,
              jumbf + ", manifest com.truepic:urn:uuid:37742c5e-8a27-49fa-8302-3f079fcb76b9",
              "claim generator Truepic Lens SDK libc2pa C++ Library 2.5.1; signer O "
              "Truepic, CN Truepic Lens SDK v1.1.3 in Vision Camera v3.1.5 (as its certificate "
              "states; not checked against a trust list); 0 ingredients"}}}),
    CaseName{});

// A phone's HEIC west of Greenwich: the reference letters of the Exif item give the signs.
TEST(HeicEvidence, ExifGpsGroupWestInHeic) {
    // Exif stores degrees as unsigned numbers, so the sign of -94.288772 can survive only in the
    // reference letter. The value is made here in memory and has to come back through the HEIC's
    // Exif item.
    const PhotoAudit::Bytes heic = im::heic(
        {.exif = im::exifTiff({.gps = im::Gps{.latitude = 39.051344, .longitude = -94.288772}})});
    // The number is positive and the letter is W. A reader that ignored the longitude's reference
    // would report 94.288772 E, which is on the other side of the world and still looks like a
    // valid position.
    expectFindings(PhotoAudit::read(heic).evidence,
                   {{Field::gps, "EXIF GPS group", "39.051344 N, 94.288772 W"}});
}

// Like CorpusCase, but with the file's bytes built in the case and one more expectation: whether
// the metadata was read to its end.
struct MadeCase {
    const char* name;
    // A whole image file, which the test hands to the reader directly; nothing is written to disk.
    PhotoAudit::Bytes bytes;
    std::vector<Expected> findings;
    // The empty initializer lets a case leave this out. That is still a claim: the test compares
    // it with the reader's own optional, so a case without a limit fails if the reader reports
    // one.
    std::optional<MetadataLimit> notReadWhole{}; // none: read whole
    // Prints the name, because printing the bytes would pour a whole image file into the test's
    // output.
    friend void PrintTo(const MadeCase& c, std::ostream* os) { *os << c.name; }
};

using ImageMaker::gpsJpeg;
using ImageMaker::xmpJpeg;

using TestManifests::box;
namespace tm = TestManifests;

// A store labelled `label` with one manifest of a camera's claim and signature.
std::string manifestStore(const std::string& label) {
    // Only the label varies; the box type stays "c2pa" for both labels used below. So whatever
    // differs between a "c2pa" and a "cai" case comes from the label alone. The manifest has no
    // assertions, and its claim and signature are the helper's defaults, which cameraClaim
    // describes.
    return tm::superbox("c2pa", label, tm::manifest("urn:uuid:test", {}));
}

// What the reader says of the default claim and signature that the manifest helper makes. Changing
// those defaults means changing this text. Being a start, it also matches when "; 0 ingredients"
// or an action list follows; cases that care about the rest append it.
const std::string cameraClaim =
    "claim generator Example Camera 2.1; signer O Example Newsroom, "
    "CN Example Camera Signer (as its certificate states; not checked against a trust list)";

// The store over two APP11 segments written in the wrong order: each holds its sequence number
// and the second repeats the box's header, so the reader must join them by number.
PhotoAudit::Bytes jpegWithSplitApp11(const std::string& store, std::size_t cut) {
    // `cut` counts bytes of the store. It must be at least 8, so that the first piece holds the
    // whole box header which the second repeats, and no more than the store's length, since substr
    // throws beyond the end. With a cut of 100 the first segment carries 8 + 100 bytes, and the
    // second carries 8 + 8 and then the store from byte 100 on.
    im::JpegOptions options;
    // The length is given because the literal contains zero bytes; without it the string would end
    // after "JP". The last of these eight bytes is the end of the sequence number, here 1.
    const std::string first = std::string("JP\0\x01\0\0\0\x01", 8) + store.substr(0, cut);
    // Sequence number 2, then the repeated box header. A reader has to drop those eight repeated
    // bytes when it joins the pieces; keeping them would shift everything after the cut and break
    // the box that the cut runs through.
    const std::string second =
        std::string("JP\0\x01\0\0\0\x02", 8) + store.substr(0, 8) + store.substr(cut);
    // The second piece goes first on purpose. A reader that joined the segments in file order
    // would start in the middle of the store. 0xEB is the marker of APP11.
    options.segments = {{0xEB, PhotoAudit::Bytes(second.begin(), second.end())},
                        {0xEB, PhotoAudit::Bytes(first.begin(), first.end())}};
    return im::jpeg(options);
}

// Compresses `text` into one complete brotli stream, ready to follow the four-letter type inside a
// "brob" box. The quality can be lowered for large input, where the default, the slowest level,
// would take long.
std::string brotli(std::string_view text, int quality = BROTLI_DEFAULT_QUALITY) {
    // The largest size the stream can need, so the one call below has room for its whole output.
    // The same variable is both input and output: it goes in as the buffer's capacity and comes
    // back as the number of bytes written.
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    // Without this the unused end of the buffer would follow the stream as zero bytes and become
    // part of the box that holds it.
    out.resize(size);
    return out;
}

// A JPEG XL container of a codestream of two bytes, then `boxes`.
PhotoAudit::Bytes jpegXl(const std::string& boxes) {
    // Both literals with zero bytes carry their length of 12, as they would otherwise stop at the
    // first zero. The codestream has none and needs no length. `boxes` come after the codestream,
    // so a reader that stopped at the picture would miss them.
    const std::string file = std::string("\0\0\0\x0cJXL \r\n\x87\n", 12) +
                             box("ftyp", std::string("jxl \0\0\0\0jxl ", 12)) +
                             box("jxlc", "\xff\x0a") + boxes;
    return PhotoAudit::Bytes(file.begin(), file.end());
}

// The whole store in one APP11 segment, with the same eight leading bytes as the first piece of
// jpegWithSplitApp11. A JPEG segment's length field has two bytes and counts itself, so prefix and
// store together must stay within 65,533 bytes.
PhotoAudit::Bytes jpegWithApp11(const std::string& store) {
    im::JpegOptions options;
    const std::string segment = std::string("JP\0\x01\0\0\0\x01", 8) + store;
    options.segments = {{0xEB, PhotoAudit::Bytes(segment.begin(), segment.end())}};
    return im::jpeg(options);
}

// The chunk is placed after the image data, so the reader has to walk past the picture to find it.
// PNG stores need no segment prefix: the chunk's content is the store itself.
PhotoAudit::Bytes pngWithCaBX(const std::string& store) {
    im::PngOptions options;
    options.afterImage = {im::pngChunk("caBX", im::view(store))};
    return im::png(options);
}

// A HEIC with a store after its media data, in the top-level uuid box that C2PA uses: its
// version and flags, its purpose, the offset of a Merkle tree, then the store.
PhotoAudit::Bytes heicWithUuidBox(const std::string& store) {
    // Starts from a plain HEIC and appends the box at the end, which leaves the offsets inside the
    // existing file as they were.
    PhotoAudit::Bytes bytes = im::heic({});
    // In the box's content the store begins at byte 37: 16 bytes of identifier, 4 of version and
    // flags, 9 for "manifest" with its closing zero, and 8 for the offset. The length 9 keeps that
    // zero, which marks where the purpose ends; without it the bytes after it would be read one
    // place off.
    const std::string uuid =
        box("uuid", "\xd8\xfe\xc3\xd6\x1b\x0e\x48\x3c\x92\x97\x58\x28\x87\x7e\xc4\x81" +
                        std::string(4, '\0') + std::string("manifest\0", 9) + std::string(8, '\0') +
                        store);
    bytes.insert(bytes.end(), uuid.begin(), uuid.end());
    return bytes;
}

// Stands before the claim's text in the detail of a store labelled "cai". The where of such a
// finding names the label as well, so the person sees the difference in both parts.
const std::string older = "an older provenance manifest, from before C2PA";

// A prompt that the copy-and-paste of a terminal would run: every control shows escaped.
PhotoAudit::Bytes hostilePng() {
    im::PngOptions options;
    options.afterImage = {im::textChunk("parameters", "duck\x1b[2J\r\n\t\x7f\xe9")};
    return im::png(options);
}

// The counterpart of CorpusEvidence for files built in memory; it too holds no state.
class MadeEvidence : public testing::TestWithParam<MadeCase> {};

// The distinct fields among the findings. Repeats collapse: the two GPS findings of GpsInTwoPlaces
// give one GPS field, which is why fields and findings are compared as sets and not by number.
FieldSet fieldsOf(const std::vector<Finding>& findings) {
    FieldSet fields;
    for (const Finding& finding : findings) {
        fields.insert(finding.field);
    }
    return fields;
}

// One read serves all three checks, so findings, fields and limit belong to the same result.
TEST_P(MadeEvidence, NamesEachPlace) {
    const PhotoAudit::Input input = PhotoAudit::read(GetParam().bytes);
    expectFindings(input.evidence, GetParam().findings);
    // Works in both directions: a field reported without a place fails, and so does a finding
    // whose field is not reported.
    EXPECT_EQ(input.fields, fieldsOf(input.evidence));
    // Keeps a partial read from passing as a full one. A case such as StoreNested1000Deep would
    // otherwise pass on its finding's wording alone, even if the file were counted as read whole.
    EXPECT_EQ(input.notReadWhole, GetParam().notReadWhole);
}

// Most cases change one thing in an otherwise ordinary file. Where a file needs several statements
// to build, a lambda is called on the spot to give the bytes. Expected positions are normalised to
// decimal degrees for EXIF groups and manifest assertions, whatever notation went in: "25,1.9800N"
// is 25 + 1.98 / 60, so 25.033000 N. A position found in XMP is quoted as it was written.
INSTANTIATE_TEST_SUITE_P(
    Cases, MadeEvidence,
    testing::
        Values(
            MadeCase{"ExifGpsGroup",
                     gpsJpeg(),
                     {{Field::gps, "EXIF GPS group", "48.858400 N, 2.294500 E"}}},
            MadeCase{"XmpGpsName",
                     xmpJpeg(R"(exif:GPSLatitude="48,51.5N")"),
                     {{Field::gps, "XMP exif:GPSLatitude", "48,51.5N"}}},
            // The same field in two places is two findings.
            MadeCase{"GpsInTwoPlaces",
                     [] {
                         // The default Gps is enough here, as the expected text needs just its
                         // latitude.
                         im::ExifOptions exif;
                         exif.gps = im::Gps{};
                         im::JpegOptions options;
                         options.exif = im::exifTiff(exif);
                         // The XMP holds a longitude in its own notation, so the two findings
                         // cannot be mistaken for each other: one is converted to decimals, the
                         // other is quoted as "2,17.67E".
                         options.xmp = im::xmpPacket(R"(exif:GPSLongitude="2,17.67E")");
                         return im::jpeg(options);
                     }(),
                     {{Field::gps, "EXIF GPS group", "48.858400 N"},
                      {Field::gps, "XMP exif:GPSLongitude", "2,17.67E"}}},
            MadeCase{"HeifUuidBox",
                     heicWithUuidBox(manifestStore("c2pa")),
                     {{Field::c2pa, "HEIF uuid box, manifest urn:uuid:test",
                       cameraClaim + "; 0 ingredients"}}},
            // Stores written before the standard was named C2PA are labelled cai.
            MadeCase{"OlderStoreInJpeg",
                     jpegWithApp11(manifestStore("cai")),
                     {{Field::c2pa, "JPEG APP11 JUMBF (cai manifest store), manifest urn:uuid:test",
                       older + "; " + cameraClaim}}},
            MadeCase{"OlderStoreInPng",
                     pngWithCaBX(manifestStore("cai")),
                     {{Field::c2pa, "PNG caBX (cai manifest store), manifest urn:uuid:test",
                       older + "; " + cameraClaim}}},
            MadeCase{"OlderStoreInHeif",
                     heicWithUuidBox(manifestStore("cai")),
                     {{Field::c2pa, "HEIF uuid box (cai manifest store), manifest urn:uuid:test",
                       older + "; " + cameraClaim}}},
            // The label decides, not a word: other JUMBF and text that says cai are no claims.
            MadeCase{"OtherJumbfInJpeg",
                     jpegWithApp11(box("jumb", box("jumd", std::string(16, '\x11') + "\x03jpeg360" +
                                                               std::string(1, '\0')))),
                     {}},
            MadeCase{
                "CaiInText",
                [] {
                    // The label's letters are put where text may stand, once in a comment segment
                    // (0xFE) and once in an XMP value, with no JUMBF box around them. A reader
                    // that searched for the word would report both.
                    im::JpegOptions options;
                    options.segments = {
                        {0xFE, {'c', 'a', 'i', ' ', 'c', 'a', 'i', '.', 'c', 'l', 'a', 'i', 'm'}}};
                    options.xmp = im::xmpPacket(R"(dc:source="cai.claim by the cai")");
                    return im::jpeg(options);
                }(),
                {}},
            // Provenance words that the raw search cannot see: in another letter case, and split
            // over the two parts of an extended XMP packet.
            MadeCase{"UpperCaseProvenanceInXmp",
                     xmpJpeg(R"(dc:source="C2PA manifest")"),
                     {{Field::c2pa, "XMP dc:source", "C2PA manifest"}}},
            MadeCase{
                "LocationInExifAssertion",
                jpegWithApp11(tm::store({tm::manifest(
                    "urn:uuid:camera",
                    {tm::jsonAssertion("stds.exif",
                                       {{"@context", {{"exif", "http://ns.adobe.com/exif/1.0/"}}},
                                        {"exif:GPSLatitude", "43.1520939"},
                                        {"exif:GPSLongitude", "-77.5805328"}})})})),
                {{Field::gps, "C2PA manifest, assertion stds.exif", "43.152094 N, 77.580533 W"},
                 {Field::c2pa, jumbf + ", manifest urn:uuid:camera",
                  cameraClaim + "; 0 ingredients"}}},
            MadeCase{
                "StoreSplitOverSegmentsOutOfOrder",
                jpegWithSplitApp11(
                    tm::store({tm::manifest(
                        "urn:uuid:camera",
                        {tm::jsonAssertion("stds.exif", {{"exif:GPSLatitude", "43.1520939"},
                                                         {"exif:GPSLongitude", "-77.5805328"}})})}),
                    100),
                {{Field::gps, "C2PA manifest, assertion stds.exif", "43.152094 N, 77.580533 W"},
                 {Field::c2pa, jumbf + ", manifest urn:uuid:camera",
                  cameraClaim + "; 0 ingredients"}}},
            // JSON-LD metadata with XMP's degrees and minutes, its keys in capitals.
            MadeCase{
                "LocationInMetadataAssertion",
                pngWithCaBX(tm::store({tm::manifest(
                    "urn:uuid:phone",
                    {tm::jsonAssertion("c2pa.metadata",
                                       {{"@context", {{"EXIF", "http://ns.adobe.com/exif/1.0/"}}},
                                        {"EXIF:GPSLatitude", "25,1.9800N"},
                                        {"EXIF:GPSLongitude", "121,33.3300E"}})})})),
                {{Field::gps, "C2PA manifest, assertion c2pa.metadata",
                  "25.033000 N, 121.555500 E"},
                 {Field::c2pa, "PNG caBX, manifest urn:uuid:phone", cameraClaim}}},
            // An edited picture: the camera's position stands in its ingredient's manifest, in
            // degrees, minutes and seconds, under an instance suffix.
            MadeCase{
                "LocationInIngredientManifest",
                jpegWithApp11(tm::store(
                    {tm::manifest(
                         "urn:uuid:camera",
                         {tm::cborAssertion("stds.exif__1",
                                            {{"exif:GPSLatitude", "48\u00b0 51' 30.24\" N"},
                                             {"exif:GPSLongitude", "2\u00b0 17' 40.2\" E"}})}),
                     tm::manifest("urn:uuid:edit",
                                  {tm::cborAssertion("c2pa.actions.v2",
                                                     {{"actions", {{{"action", "c2pa.edited"}}}}}),
                                   tm::cborAssertion("c2pa.ingredient.v3",
                                                     {{"relationship", "parentOf"},
                                                      {"title", "camera.jpg"}})},
                                  tm::claim("Example Editor", "5.0"))})),
                {{Field::gps, "C2PA manifest, assertion stds.exif__1", "48.858400 N, 2.294500 E"},
                 {Field::c2pa, jumbf + ", manifest urn:uuid:camera",
                  cameraClaim + "; 0 ingredients"},
                 {Field::c2pa, jumbf + ", manifest urn:uuid:edit",
                  "claim generator Example Editor 5.0; signer O Example Newsroom, CN Example "
                  "Camera Signer (as its certificate states; not checked against a trust list); "
                  "actions edited; 1 "
                  "ingredient"}}},
            // A compressed store is read as a store: its manifests' positions are found.
            MadeCase{
                "LocationInCompressedJpegXlStore",
                jpegXl(box("brob",
                           "jumb" + brotli(tm::store({tm::manifest(
                                                         "urn:uuid:camera",
                                                         {tm::cborAssertion(
                                                             "stds.exif",
                                                             {{"exif:GPSLatitude", 51.5007},
                                                              {"exif:GPSLongitude", -0.1246}})})})
                                               .substr(8)))),
                {{Field::gps, "C2PA manifest, assertion stds.exif", "51.500700 N, 0.124600 W"},
                 {Field::c2pa, "JPEG XL jumb box, manifest urn:uuid:camera", cameraClaim}}},
            // The store's box is found by its own header, whatever the box before it ends with.
            MadeCase{"JpegXlStoreAfterBytesThatLookLikeALongSize",
                     jpegXl(box("free", std::string("\0\0\0\x01pad!", 8)) +
                            tm::store({tm::manifest("urn:uuid:camera", {})})),
                     {{Field::c2pa, "JPEG XL jumb box, manifest urn:uuid:camera", cameraClaim}}},
            MadeCase{"LocationInCompressedAssertion",
                     jpegWithApp11(tm::store({tm::manifest(
                         "urn:uuid:camera",
                         {tm::superbox(
                             "json", "stds.exif",
                             box("brob", "json" + brotli(R"({"exif:GPSLatitude": 51.5007,)"
                                                         R"( "exif:GPSLatitudeRef": "N",)"
                                                         R"( "exif:GPSLongitude": 0.1246,)"
                                                         R"( "exif:GPSLongitudeRef": "W"})")))})})),
                     {{Field::gps, "C2PA manifest, assertion stds.exif", "51.500700 N, 0.124600 W"},
                      {Field::c2pa, jumbf + ", manifest urn:uuid:camera", cameraClaim}}},
            // A place's name and a phone's sensor readings say where only to a person who knows the
            // place; they are no position.
            MadeCase{"PlaceNameAndSensorsAreNoPosition",
                     jpegWithApp11(tm::store({tm::manifest(
                         "urn:uuid:camera",
                         {tm::cborAssertion("com.example.dateline",
                                            {{"location", "Rochester, New York"}}),
                          tm::cborAssertion("com.example.odometry",
                                            {{"geomagnetism", {{"x", -0.275}, {"y", -29.4875}}},
                                             {"pressure", 995.3}})})})),
                     {{Field::c2pa, jumbf + ", manifest urn:uuid:camera",
                       cameraClaim + "; 0 ingredients"}}},
            MadeCase{
                "PromptInAssertion",
                jpegWithApp11(tm::store({tm::manifest(
                    "urn:uuid:generated",
                    {tm::cborAssertion("c2pa.actions",
                                       {{"actions",
                                         {{{"action", "c2pa.created"},
                                           {"digitalSourceType",
                                            "http://cv.iptc.org/newscodes/"
                                            "digitalsourcetype/trainedAlgorithmicMedia"}}}}}),
                     tm::cborAssertion("com.example.generation",
                                       {{"prompt", "a lighthouse at dawn"}, {"steps", 30}})})})),
                {{Field::prompt, "C2PA manifest, assertion com.example.generation",
                  "a lighthouse at dawn"},
                 {Field::c2pa, jumbf + ", manifest urn:uuid:generated",
                  cameraClaim + "; actions created \u00B7 trainedAlgorithmicMedia: made by a "
                                "generative AI model; 0 ingredients"}}},
            MadeCase{"ClaimWithoutAssertions",
                     jpegWithApp11(tm::store({tm::manifest("urn:uuid:bare", {})})),
                     {{Field::c2pa, jumbf + ", manifest urn:uuid:bare",
                       cameraClaim + "; 0 ingredients"}}},
            MadeCase{
                "TruncatedCborClaim",
                jpegWithApp11(tm::store({tm::manifest(
                    "urn:uuid:cut", {},
                    tm::superbox("c2cl", "c2pa.claim",
                                 box("cbor",
                                     tm::cbor({{"claim_generator", "Example"}}).substr(0, 9))))})),
                {{Field::c2pa, jumbf + ", manifest urn:uuid:cut",
                  "its claim could not be read; signer O Example Newsroom"}}},
            MadeCase{"CertificateNotDer",
                     jpegWithApp11(tm::store(
                         {tm::manifest("urn:uuid:odd", {}, tm::claim("Example Camera", "2.1"),
                                       tm::signature("-----BEGIN CERTIFICATE-----"))})),
                     {{Field::c2pa, jumbf + ", manifest urn:uuid:odd",
                       "claim generator Example Camera 2.1; its signing certificate could not be "
                       "read; 0 "
                       "ingredients"}}},
            // A box inside the store declares a megabyte where a few bytes follow.
            MadeCase{
                "BoxRunningPastTheStore",
                jpegWithApp11(tm::superbox("c2pa", "c2pa", std::string("\0\x10\0\0jumbjumd", 12))),
                {{Field::c2pa, jumbf, "its contents could not be read"}},
                MetadataLimit::storeUnread},
            MadeCase{
                "StoreNested1000Deep",
                jpegWithApp11(
                    [] {
                        // The innermost box, with empty content. The store is then built from the
                        // inside out.
                        std::string nested = tm::superbox("c2ma", "m", "");
                        // With the innermost box these 999 wrappings make 1000 nested boxes, each
                        // the sole content of the next. A reader that called itself per level
                        // without a bound would use as much stack as the file asks for.
                        for (int i = 0; i < 999; ++i) {
                            nested = tm::superbox("c2ma", "m", nested);
                        }
                        // The outer box is a proper store, so the finding can still name the
                        // place. The detail speaks of limits and the expected value is
                        // storeLimits, while the damaged box in the case before gives storeUnread:
                        // stopping by choice and failing to parse are reported apart.
                        return tm::superbox("c2pa", "c2pa", nested);
                    }()),
                {{Field::c2pa, jumbf, "its contents were not read: they go beyond our limits"}},
                MetadataLimit::storeLimits},
            // A limit inside one assertion leaves the rest of the store read, the assertion's
            // bytes searched, and the file read in part.
            MadeCase{"PromptPastADepthLimit",
                     jpegWithApp11(tm::store({tm::manifest(
                         "urn:uuid:generated",
                         {tm::superbox("cbor", "com.example.generation",
                                       box("cbor", "\xa2\x66prompt\x6e"
                                                   "a cat in a hat"
                                                   "\x63pad" +
                                                       std::string(65, '\x81') + "\x01"))})})),
                     {{Field::prompt, "C2PA manifest, assertion com.example.generation",
                       "could not be read; its bytes hold a prompt word"},
                      {Field::c2pa, jumbf, "its contents were not read: they go beyond our limits"},
                      {Field::c2pa, jumbf + ", manifest urn:uuid:generated",
                       cameraClaim + "; 0 ingredients"}},
                     MetadataLimit::storeLimits},
            // A first store whose thumbnail inflates to nearly all that a file's stores may
            // decompress leaves the second store unread: the file is not read whole.
            MadeCase{"DecoyStoreSpendsTheBudget",
                     [] {
                         im::PngOptions options;
                         // The thumbnail is one repeated letter, 16 bytes short of 16 MiB, which
                         // compresses to very little. The file stays small while reading it costs
                         // nearly the whole allowance. This store itself is still reported in
                         // full.
                         const std::string decoy = tm::store({tm::manifest(
                             "urn:uuid:decoy",
                             {tm::superbox("bidb", "c2pa.thumbnail.claim.jpeg",
                                           box("bfdb", std::string("\0image/jpeg\0", 12)) +
                                               box("brob", "bidb" + brotli(std::string(
                                                                        (16u << 20) - 16, 'x'))))})});
                         // This store holds a readable position of 58 bytes of JSON once inflated,
                         // yet no GPS finding is expected. That loss is what the limit in the
                         // result must make known: without it the file would look as if it had no
                         // position.
                         const std::string real = tm::store({tm::manifest(
                             "urn:uuid:real",
                             {tm::superbox("json", "stds.exif",
                                           box("brob", "json" + brotli(R"({"exif:GPSLatitude": )"
                                                                       R"(51.5007, "exif:)"
                                                                       R"(GPSLongitude": 0.1246})")))})});
                         // The order matters. The stores share one allowance, so the decoy has to
                         // come first to have spent it by the time the second is reached.
                         options.afterImage = {im::pngChunk("caBX", im::view(decoy)),
                                               im::pngChunk("caBX", im::view(real))};
                         return im::png(options);
                     }(),
                     {{Field::c2pa, "PNG caBX, manifest urn:uuid:decoy", cameraClaim + "; 0 ingredients"},
                      {Field::c2pa, "PNG caBX", "its contents were not read: they go beyond our limits"}},
                     MetadataLimit::storeLimits},
            MadeCase{"XmpAssertion",
                     jpegWithApp11(tm::store({tm::manifest(
                         "urn:uuid:camera",
                         {tm::superbox("xml ", "stds.xmp",
                                       box("xml ", im::xmpPacket(
                                                       R"(exif:GPSLatitude="48,51.5N")")))})})),
                     {{Field::gps, "C2PA manifest, assertion stds.xmp, XMP exif:GPSLatitude",
                       "48,51.5N"},
                      {Field::c2pa, jumbf + ", manifest urn:uuid:camera",
                       cameraClaim + "; 0 ingredients"}}},
            MadeCase{
                "ControlsEscaped",
                hostilePng(),
                {{Field::prompt, "PNG tEXt \"parameters\"", "duck\\u001b[2J\n\\t\\u007f\u00e9"}}}),
    CaseName{});

// Edit history and an editor's settings are not generative text: their words, names that hold
// no text of their own and paths do not make a prompt, while the same words in free text, in a
// generator's namespace or in a prompt field still do.
struct XmpCase {
    // Becomes the test's name, and the text shown for a failing case.
    const char* name;
    std::string properties; // attributes, then elements, of the packet's rdf:Description
    // Child elements of the same description, for values that cannot be attributes: lists, nested
    // structures and the edit history.
    std::string elements;
    // The raw names of the expected fields joined by commas; empty when the packet must give none.
    std::string fields;
    // Checked beside `fields`, so that a right field found in the wrong property still fails.
    std::vector<Expected> findings;
    friend void PrintTo(const XmpCase& c, std::ostream* os) { *os << c.name; }
};

// Two entries in the two forms that RDF allows, one with attributes and one with child elements,
// since a reader may handle one form and miss the other. The word "parameters" stands in the
// names, and "workflow" in a value of the second entry, so both names and values have to be passed
// over.
const std::string history =
    R"(<xmpMM:History><rdf:Seq>)"
    R"(<rdf:li stEvt:action="derived" stEvt:parameters="converted from image/x-canon-cr2 to )"
    R"(image/jpeg, saved to new location"/>)"
    R"(<rdf:li rdf:parseType="Resource"><stEvt:action>saved</stEvt:action>)"
    R"(<stEvt:parameters>workflow step 2</stEvt:parameters></rdf:li>)"
    R"(</rdf:Seq></xmpMM:History>)";

// Carries the XMP cases; the JPEG around each packet is made in the test.
class XmpWords : public testing::TestWithParam<XmpCase> {};

// Checks the negative and the positive cases with the same body: an empty `fields` with an empty
// findings list is the claim that nothing was found.
TEST_P(XmpWords, EditorsSettingsAreNoPrompt) {
    const XmpCase& c = GetParam();
    const PhotoAudit::Input input = PhotoAudit::read(xmpJpeg(c.properties, c.elements));
    std::string fields;
    // The sorted list gives the joined text a fixed order, so the comparison does not depend on
    // how the set stores its members. The comma is added only once something precedes it, which
    // keeps a single field as plain "Prompt".
    for (Field f : sortedList(input.fields)) {
        fields += (fields.empty() ? "" : ",") + std::string(rawValue(f));
    }
    // Compared as text, so a failure shows the names of the fields found beside the expected ones.
    EXPECT_EQ(fields, c.fields);
    expectFindings(input.evidence, c.findings);
}

// Read the cases as opposites. "converted" under stEvt:parameters is no prompt, but a description
// that says "parameters" in free text is one. History alone gives nothing, but the same history
// beside comfy:prompt must not hide the prompt. my:Parameters holding a bare number gives nothing,
// but a bare number under comfyui: counts, with an empty detail. A change to the word rules should
// keep both halves of such a pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmpWords,
    testing::Values(
        XmpCase{"History", "", history, "", {}},
        XmpCase{"HistoryEntryAsAttribute", R"(stEvt:parameters="converted")", "", "", {}},
        XmpCase{"SameWordInADescription",
                "",
                R"(<dc:description><rdf:Alt><rdf:li xml:lang="x-default">converted with )"
                R"(parameters of my own</rdf:li></rdf:Alt></dc:description>)",
                "Prompt",
                {{Field::prompt, "XMP dc:description", "converted with parameters of my own"}}},
        XmpCase{"HistoryBesideAComfyUiPrompt",
                "",
                history + R"(<comfy:prompt>{"3": {"inputs": {"seed": 7}}}</comfy:prompt>)",
                "Prompt",
                {{Field::prompt, "XMP comfy:prompt", R"({"3": {"inputs")"}}},
        // Only the prompt words pass over the history.
        XmpCase{"LocationInHistory",
                "",
                R"(<xmpMM:History><rdf:Seq><rdf:li stEvt:changed="exif:GPSLatitude"/>)"
                R"(</rdf:Seq></xmpMM:History>)",
                "GPS",
                {{Field::gps, "XMP stEvt:changed", "exif:GPSLatitude"}}},
        // A Lightroom export's develop settings: the look's parameters and a preset's name.
        XmpCase{"CameraRawSettings",
                R"(crs:PresetType="Workflow")",
                R"(<crs:Look><rdf:Description crs:Name="Adobe Color"><crs:Parameters>)"
                R"(<rdf:Description crs:Version="10.4" crs:ProcessVersion="10.0"/>)"
                R"(</crs:Parameters></rdf:Description></crs:Look>)",
                "",
                {}},
        XmpCase{"FolderPaths",
                R"(claro:SubFolder="/Volumes/Archive/Workflow/2023-05" )"
                R"(xmpDM:projectRef="C:\Shoots\Prompt Studio\day 2")",
                "",
                "",
                {}},
        // A name whose value is only structure says what kind of value it is, nothing more.
        XmpCase{"NameWithoutText",
                "",
                R"(<my:Parameters><rdf:Bag><rdf:li>17</rdf:li></rdf:Bag></my:Parameters>)",
                "",
                {}},
        XmpCase{"GeneratorNamespace",
                "",
                R"(<comfyui:graph><rdf:Bag><rdf:li>12</rdf:li></rdf:Bag></comfyui:graph>)",
                "Prompt",
                {{Field::prompt, "XMP comfyui:graph", ""}}},
        XmpCase{"PromptFieldWithText",
                R"(sd:prompt="a lighthouse at dawn")",
                "",
                "Prompt",
                {{Field::prompt, "XMP sd:prompt", "a lighthouse at dawn"}}}),
    CaseName{});

// IPTC's digital source type says how a picture was made; for the generated kinds it is a note
// for the person, never a field, so that reports and the three fields stay as they are.
// A compressed box that does not decompress is never read as one without metadata.
TEST(JpegXlBrob, AStreamThatDoesNotDecompressIsNoEmptyBox) {
    // One byte over the limit, so the refusal is tested right at its edge. Quality 1 keeps the
    // compression of so long a text quick; the size after decompression is the same at any level.
    const std::string tooLarge = brotli(std::string(PhotoAudit::Limits::inflatedBytes + 1, 'a'), 1);
    // A "brob" box starts with the type of the box it wraps, then the stream. The first box wraps
    // Exif and its bytes are no brotli stream, so the file is damaged. The second wraps XMP in a
    // valid stream that is too long, so the file is refused as not read whole. The two must not be
    // confused.
    for (const auto& [boxes, refusal] :
         {std::pair{box("brob", "Exif" + std::string("not a brotli stream")),
                    Fault::damaged("JPEG XL")},
          std::pair{
              box("brob", "xml " + tooLarge),
              Fault::notReadWhole(PhotoAudit::ContentType::jpegXl, MetadataLimit::inflatedText)}}) {
        // A try block and not EXPECT_THROW, because the message has to be looked at as well. An
        // exception of another type is not caught here and fails the test.
        try {
            PhotoAudit::read(jpegXl(boxes));
            // Reached when the read returned normally, which would mean that the unreadable box
            // was treated as if it were absent.
            ADD_FAILURE() << "read as a file without metadata: " << refusal;
        } catch (const PhotoFault& fault) {
            // The type is the same for both faults, so the text is what tells damage from a limit.
            EXPECT_EQ(fault.what(), refusal);
        }
    }
}

// A note and a field are separate results: for the three generated kinds `notes` holds one line
// while `fields` stays empty. The camera's kind, digitalCapture, gives neither, which shows that
// the property's mere presence is not enough.
TEST(DigitalSourceType, GeneratedKindsAreANoteAndNoField) {
    // The same sentence for all three generated kinds. It names the property but not the kind, so
    // the person is not told which of them the picture states.
    const std::string note = "made with generative AI, says XMP Iptc4xmpExt:DigitalSourceType";
    const std::string vocabulary = "http://cv.iptc.org/newscodes/digitalsourcetype/";
    // The value is given both as an attribute and as an element, as XMP allows either. The
    // expected list is compared whole, so a note reported twice would fail.
    const struct {
        std::string xmp;
        std::vector<std::string> notes;
    } cases[] = {
        {R"(Iptc4xmpExt:DigitalSourceType=")" + vocabulary + R"(trainedAlgorithmicMedia")", {note}},
        {"<Iptc4xmpExt:DigitalSourceType>" + vocabulary +
             "compositeWithTrainedAlgorithmicMedia</Iptc4xmpExt:DigitalSourceType>",
         {note}},
        {R"(Iptc4xmpExt:DigitalSourceType=")" + vocabulary + R"(algorithmicMedia")", {note}},
        {R"(Iptc4xmpExt:DigitalSourceType=")" + vocabulary + R"(digitalCapture")", {}},
    };
    // The packet text is streamed into each check, since all four cases share the same lines.
    for (const auto& c : cases) {
        // The first character tells the form: "<" begins an element, which goes in as xmpJpeg's
        // second argument, and anything else is an attribute. The texts must not be empty, as
        // front() needs a character.
        const PhotoAudit::Input input =
            PhotoAudit::read(c.xmp.front() == '<' ? xmpJpeg("", c.xmp) : xmpJpeg(c.xmp));
        EXPECT_EQ(input.notes, c.notes) << c.xmp;
        EXPECT_TRUE(input.fields.empty()) << c.xmp;
    }
    // A generator's picture whose XMP says so, beside its provenance manifest.
    const fs::path generated = TestCorpus::folder / "c2pa/firefly_thirdparty_gemini.png";
    // Exactly one note is expected even with a manifest in the file. The fields are not checked
    // here, because a provenance manifest is a reason to report one.
    EXPECT_EQ(PhotoAudit::read(generated).notes, std::vector<std::string>{note});
}

TEST(Excerpt, CutsAfterAHundredAndTwentyCharactersWithAnEllipsis) {
    // Well past the limit, so the cut is certain.
    const std::string longText(200, 'a');
    // The ellipsis comes on top of the 120 characters, so a cut excerpt has 121.
    EXPECT_EQ(PhotoAudit::Intake::excerpt(longText), std::string(120, 'a') + "\u2026");
    // The edge from the other side: a text of exactly 120 characters is whole and must not get an
    // ellipsis, which would claim that something is missing.
    EXPECT_EQ(PhotoAudit::Intake::excerpt(std::string(120, 'a')), std::string(120, 'a'));
    // Characters, not bytes: a cut never splits a sequence.
    const std::string wide = std::string(119, 'a') + "\u5199\u771f";
    // The first wide character is number 120 and stays; the second is cut. In UTF-8 each takes
    // three bytes, so a cut at 120 bytes would keep one byte of the first and give invalid text.
    EXPECT_EQ(PhotoAudit::Intake::excerpt(wide), std::string(119, 'a') + "\u5199\u2026");
    // These two bytes are the UTF-8 form of U+009B, a control that some terminals take as the
    // start of a command. It is escaped as one character; looking for controls byte by byte below
    // 0x20 would miss it.
    EXPECT_EQ(PhotoAudit::Intake::excerpt("\xc2\x9b C1"), "\\u009b C1");
}

// A prompt on several lines keeps its line breaks for the window, CR LF as one and a lone CR
// escaped; the one-line form marks each break so that the line stays one line.
TEST(Excerpt, KeepsLineBreaksWhichTheOneLineFormMarks) {
    // Three kinds of break in one text: CR LF becomes a single line feed, the line feed stays, and
    // the lone CR becomes a backslash and the letter r. Left as it is, a lone CR could send a
    // terminal back to overwrite the line.
    EXPECT_EQ(PhotoAudit::Intake::excerpt("a\r\nb\nc\rd"), "a\nb\nc\\rd");
    // Built by hand with a detail that already has its line break, so this part tests the joining
    // and not the excerpt.
    const PhotoAudit::Finding finding{Field::prompt, "PNG tEXt \"parameters\"", "a\nb"};
    // Field name, place and detail, joined by middle dots. The break in the detail is left alone,
    // so this form can run over several lines.
    EXPECT_EQ(PhotoAudit::findingText(finding),
              "Prompt \u00b7 PNG tEXt \"parameters\" \u00b7 a\nb");
    // The return symbol replaces the break. The escape takes exactly four hex digits, so the b
    // after it is the letter from the detail and not part of the code.
    EXPECT_EQ(PhotoAudit::findingLine(finding),
              "Prompt \u00b7 PNG tEXt \"parameters\" \u00b7 a\u23ceb");
}

// Every field the intake reports has a place, and nothing else has one, over the whole corpus
// and the WebP and AVIF files beside it.
TEST(CorpusEvidenceCoverage, EveryFieldHasAFindingAndEveryFindingAField) {
    // Tells whether any file was checked at all. The loops would pass without a single check if
    // both lists of entries were empty or held nothing to audit.
    bool any = false;
    for (const fs::path& corpus : {TestCorpus::folder, TestCorpus::formatsFolder}) {
        // The entries say which files take part; those not audited are passed over and do not
        // count towards `any`.
        for (const TestCorpus::Entry& entry : TestCorpus::entries(corpus)) {
            const fs::path file = corpus / entry.path;
            if (!entry.audited()) {
                continue;
            }
            any = true;
            const PhotoAudit::Input input = PhotoAudit::read(file);
            // Collected afresh for each file, so that a field found in one file cannot cover for a
            // finding missing in the next.
            FieldSet found;
            for (const Finding& finding : input.evidence) {
                found.insert(finding.field);
            }
            // Both sides are sorted lists of distinct fields, so two findings for one field count
            // once. The path in the message is the only sign of which file failed.
            EXPECT_EQ(sortedList(found), sortedList(input.fields)) << entry.path;
        }
    }
    // Fails when the corpus is missing or its list came out empty, instead of letting the test
    // pass for lack of files.
    EXPECT_TRUE(any);
}

// The reports leave out everything a finding says: no path, no excerpt, no position.
TEST(CorpusEvidenceCoverage, NoReportCarriesAPathAnExcerptOrAPosition) {
    // A small set that covers all three fields: a position, prompts in two containers and a C2PA
    // reference. More than one container matters because the place is worded differently in each.
    const std::vector<std::string> files{"gps/GPS.jpg", "prompts/automatic1111_cropped.png",
                                         "prompts/automatic1111_cropped.jpg",
                                         "c2pa/no_manifest.jpg"};
    // Must outlive `root`, which is a reference into it.
    const TempTree tree;
    const fs::path& root = tree.root();
    // Texts that may not occur in the reports. They are gathered from the files' own findings, so
    // a change in the wording of a place or an excerpt is followed without editing this test.
    std::vector<std::string> secrets;
    for (const std::string& relative : files) {
        const fs::path source = TestCorpus::folder / relative;
        // copy_file does not make missing folders, and the files lie in subfolders that have to be
        // kept for the relative paths to mean the same in the copy.
        fs::create_directories((root / relative).parent_path());
        fs::copy_file(source, root / relative);
        // The relative path and the bare name are both searched for: a report that carried just
        // "GPS.jpg" would not contain "gps/GPS.jpg".
        secrets.push_back(relative);
        secrets.push_back(fs::path(relative).filename().string());
        for (const Finding& finding : PhotoAudit::read(source).evidence) {
            secrets.push_back(finding.where);
            // The empty string is found in any text at position 0, so adding an empty detail would
            // fail the test for no reason.
            if (!finding.detail.empty()) {
                // The start is enough and catches more than the whole would: a report that carried
                // a shortened excerpt would not contain the full detail. A detail of fewer than 12
                // characters is taken whole.
                secrets.push_back(finding.detail.substr(0, 12));
            }
        }
    }
    // The bare numbers are added by hand. The 12 characters taken from this file's detail are
    // "54.989667 N,", so a report that wrote the latitude without its letter, or the longitude
    // alone, would slip past the collected texts.
    secrets.push_back("54.989667");
    secrets.push_back("1.914167");
    secrets.push_back("photo of a duck");

    const PhotoAudit::ByteView key = im::view("evidence key");
    // Audits the copies, while the texts to search for came from the source files with the same
    // contents.
    const PhotoAudit::AuditResult result = PhotoAudit::auditDirectory(root, key);
    // Without a row for each file the reports would be too short to hold any of the texts, and the
    // search below would pass without proving anything.
    ASSERT_EQ(result.rows().size(), files.size());
    // All forms of report go into one string, so that a single search covers them.
    std::string reports = PhotoAudit::writeManifest(result.rows()) + PhotoAudit::csv(result.rows());
    // Compared with an empty list, every row is a difference. This order gives the lines for files
    // that appeared, and the loop below, with the lists swapped, those for files that went away.
    for (const std::string& line : PhotoAudit::diff({}, result.rows())) {
        reports += line + "\n";
    }
    for (const std::string& line : PhotoAudit::diff(result.rows(), {})) {
        reports += line + "\n";
    }
    for (const std::string& secret : secrets) {
        // Prints the text that was found, but not the report it stood in; the cause has to be
        // looked for in the manifest, the CSV and the two lists of differences.
        EXPECT_EQ(reports.find(secret), std::string::npos) << secret;
    }
}

} // namespace
