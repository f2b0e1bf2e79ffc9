// The manifest store reader below the intake: the CBOR reader's forms and bounds, and the
// forms in which signed files write a position.

#include "provenance/Cbor.h"
#include "provenance/ManifestStore.h"
#include "support/CaseName.h"
#include "support/Manifests.h"

#include <algorithm>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace PhotoAudit::Provenance;
using nlohmann::json;
namespace tm = TestManifests;

PhotoAudit::Bytes bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

struct CborCase {
    const char* name;
    std::string bytes;
    CborOutcome outcome;
    json value; // when read
    friend void PrintTo(const CborCase& c, std::ostream* os) { *os << c.name; }
};

class CborForms : public testing::TestWithParam<CborCase> {};

TEST_P(CborForms, ReadWithinBounds) {
    std::size_t items = 1000;
    const CborResult r = readCbor(bytesOf(GetParam().bytes), items);
    EXPECT_EQ(r.outcome, GetParam().outcome);
    if (GetParam().outcome == CborOutcome::read) {
        EXPECT_EQ(r.value, GetParam().value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CborForms,
    testing::Values(
        // A COSE header: integer keys become their decimal text, byte strings binary values.
        CborCase{"IntegerKeys", std::string("\xa2\x01\x26\x18\x21\x42\x01\x02", 8),
                 CborOutcome::read, json{{"1", -7}, {"33", json::binary({1, 2})}}},
        CborCase{"TagDropped", "\xd2\x83\x01\x02\x03", CborOutcome::read, json{1, 2, 3}},
        CborCase{"IndefiniteText",
                 "\x7f\x62"
                 "ab"
                 "\x61"
                 "c\xff",
                 CborOutcome::read, "abc"},
        CborCase{"IndefiniteArray", "\x9f\x01\x02\xff", CborOutcome::read, json{1, 2}},
        CborCase{"HalfFloats", std::string("\x82\xf9\x3c\x00\xf9\xc4\x00", 7), CborOutcome::read,
                 json{1.0, -4.0}},
        CborCase{"Truncated", "\x83\x01\x02", CborOutcome::malformed, {}},
        CborCase{"BytesAfterTheItem", std::string("\x01\x00", 2), CborOutcome::malformed, {}},
        // A count no input of this size can hold is a lie told to make the reader allocate.
        CborCase{"CountPastTheEnd",
                 std::string("\x9b\x00\x00\x00\x01\x00\x00\x00\x00", 9),
                 CborOutcome::malformed,
                 {}},
        CborCase{"BreakOutsideAnItem", "\xff", CborOutcome::malformed, {}},
        CborCase{"Nested1000Deep", std::string(1000, '\x81') + "\x01", CborOutcome::overLimit, {}},
        // One value more than the file may still decode (the test allows 1000).
        CborCase{"OverTheValueBudget",
                 std::string(1000, '\x01').insert(0, "\x99\x03\xe8", 3),
                 CborOutcome::overLimit,
                 {}}),
    CaseName{});

struct PositionCase {
    const char* name;
    json assertion;
    std::optional<double> latitude, longitude;
    std::string value; // as written, where no position could be read
    friend void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }
};

class PositionForms : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionForms, ReadAsSignedFilesWriteThem) {
    const std::string store = tm::store(
        {tm::manifest("urn:uuid:a", {tm::cborAssertion("stds.exif", GetParam().assertion)})});
    StoreBudget budget;
    const StoreReading r = readManifestStore(bytesOf(store), budget);
    ASSERT_EQ(r.outcome, StoreOutcome::read);
    if (!GetParam().latitude && GetParam().value.empty()) {
        EXPECT_TRUE(r.positions.empty());
        return;
    }
    ASSERT_EQ(r.positions.size(), 1u);
    const ManifestPosition& p = r.positions[0];
    EXPECT_EQ(p.assertion, "stds.exif");
    ASSERT_EQ(p.latitude.has_value(), GetParam().latitude.has_value());
    if (p.latitude) {
        EXPECT_NEAR(*p.latitude, *GetParam().latitude, 1e-9);
        EXPECT_NEAR(*p.longitude, *GetParam().longitude, 1e-9);
    }
    EXPECT_EQ(p.value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionForms,
    testing::Values(
        PositionCase{"DecimalStrings",
                     {{"exif:GPSLatitude", "43.1520939"}, {"exif:GPSLongitude", "-77.5805328"}},
                     43.1520939,
                     -77.5805328,
                     ""},
        PositionCase{"NumbersWithReferences",
                     {{"EXIF:GPSLatitude", 33.8568},
                      {"EXIF:GPSLatitudeRef", "S"},
                      {"EXIF:GPSLongitude", 151.2153},
                      {"EXIF:GPSLongitudeRef", "E"}},
                     -33.8568,
                     151.2153,
                     ""},
        PositionCase{"XmpDegreesAndMinutes",
                     {{"exif:GPSLatitude", "40,44.1861N"}, {"exif:GPSLongitude", "73,59.5896W"}},
                     40 + 44.1861 / 60,
                     -(73 + 59.5896 / 60),
                     ""},
        PositionCase{"XmpDegreesMinutesSeconds",
                     {{"exif:GPSLatitude", "25,1,59N"}, {"exif:GPSLongitude", "121,33,0E"}},
                     25 + 1 / 60.0 + 59 / 3600.0,
                     121 + 33 / 60.0,
                     ""},
        PositionCase{"DegreesMinutesSecondsInWords",
                     {{"exif:GPSLatitude", "43 deg 9' 7.54\" N"},
                      {"exif:GPSLongitude", "77 deg 34' 49.92\" W"}},
                     43 + 9 / 60.0 + 7.54 / 3600,
                     -(77 + 34 / 60.0 + 49.92 / 3600),
                     ""},
        PositionCase{"ListOfParts",
                     {{"exif:GPSLatitude", {48, 51, 30.24}}, {"exif:GPSLongitude", {2, 17, 40.2}}},
                     48 + 51 / 60.0 + 30.24 / 3600,
                     2 + 17 / 60.0 + 40.2 / 3600,
                     ""},
        // Older stores keep the position in vendor assertions under keys of their own.
        PositionCase{"VendorKeys",
                     {{"com.example.GPSLatitude", 59.3293}, {"com.example.GPSLongitude", 18.0686}},
                     59.3293,
                     18.0686,
                     ""},
        PositionCase{
            "SchemaOrgGeo",
            {{"contentLocation",
              {{"name", "Old Town"},
               {"geo",
                {{"@type", "GeoCoordinates"}, {"latitude", 50.0875}, {"longitude", 14.4214}}}}}},
            50.0875,
            14.4214,
            ""},
        // A key that names a position is kept with its value even when the value is none.
        PositionCase{"UnreadableValue",
                     {{"exif:GPSLatitude", "unknown"}, {"exif:GPSLongitude", "unknown"}},
                     std::nullopt,
                     std::nullopt,
                     "unknown"},
        PositionCase{"OutsideTheGlobe",
                     {{"exif:GPSLatitude", 123.0}, {"exif:GPSLongitude", 10.0}},
                     std::nullopt,
                     std::nullopt,
                     "123.0"},
        PositionCase{"EmptyValues",
                     {{"exif:GPSLatitude", ""}, {"exif:GPSLongitude", nullptr}},
                     std::nullopt,
                     std::nullopt,
                     ""},
        // Latitude and longitude without a schema.org geo say nothing of where they belong.
        // A writer may store a value's text as a byte string.
        PositionCase{"TextInByteStrings",
                     {{"exif:GPSLatitude", json::binary({'4', '3', '.', '5'})},
                      {"exif:GPSLatitudeRef", json::binary({'S'})},
                      {"exif:GPSLongitude", json::binary({'1', '7', '2'})}},
                     -43.5,
                     172.0,
                     ""},
        PositionCase{"BareLatitudeAndLongitude",
                     {{"latitude", 1.5}, {"longitude", 2.5}},
                     std::nullopt,
                     std::nullopt,
                     ""}),
    CaseName{});

std::string brotli(const std::string& text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::string compressed(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                      BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(compressed.data())));
    compressed.resize(size);
    return compressed;
}

// A compressed box that would expand past what a file's stores may still decompress stays
// unread, and so does the store that holds it, which says why; the attempt is charged, so that
// the next box cannot try again with the whole budget. A broken stream is damage, not a limit.
TEST(StoreBounds, CompressedBoxOverTheBudgetLeavesTheStoreUnread) {
    const std::string text = json{{"exif:GPSLatitude", 1.5}, {"exif:GPSLongitude", 2.5}}.dump();
    const std::string compressed = brotli(text);
    const auto storeOf = [](const std::string& stream) {
        return tm::store({tm::manifest(
            "urn:uuid:a", {tm::superbox("json", "stds.exif", tm::box("brob", "json" + stream))})});
    };
    for (const std::size_t allowed : {text.size(), text.size() - 1}) {
        StoreBudget budget;
        budget.inflated = allowed;
        const StoreReading r = readManifestStore(bytesOf(storeOf(compressed)), budget);
        const bool fits = allowed == text.size();
        EXPECT_EQ(r.outcome, fits ? StoreOutcome::read : StoreOutcome::overLimit) << allowed;
        EXPECT_EQ(r.positions.size(), fits ? 1u : 0u) << allowed;
        EXPECT_LT(budget.inflated, fits ? 1u : allowed) << allowed;
    }
    StoreBudget budget;
    const StoreReading broken =
        readManifestStore(bytesOf(storeOf(compressed.substr(0, compressed.size() / 2))), budget);
    EXPECT_EQ(broken.outcome, StoreOutcome::malformed);
}

json::binary_t binaryOf(std::string_view s) {
    return json::binary_t(std::vector<std::uint8_t>(s.begin(), s.end()));
}

// What an assertion's content box holds, and what the reading keeps of it: decoded values, an
// XMP packet for the XMP search, or the bytes of content that could not be decoded, whose words
// are still searched. Any content not read whole makes the store's reading not whole.
struct ContentCase {
    const char* name;
    std::string assertion;
    StoreOutcome outcome;
    std::string text;        // a text value the reading must hold, if any
    std::size_t xmp = 0;     // packets
    std::string undecoded{}; // a part of the undecoded bytes, if any
    friend void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
};

class StoreContent : public testing::TestWithParam<ContentCase> {};

TEST_P(StoreContent, NothingUnreadPassesForRead) {
    const ContentCase& c = GetParam();
    StoreBudget budget;
    budget.items = 1000;
    budget.jsonBytes = 1000;
    const StoreReading r =
        readManifestStore(bytesOf(tm::store({tm::manifest("urn:uuid:a", {c.assertion})})), budget,
                          StoreDetail::assertions);
    EXPECT_EQ(r.outcome, c.outcome);
    if (!c.text.empty()) {
        EXPECT_TRUE(std::any_of(r.texts.begin(), r.texts.end(),
                                [&](const ManifestText& t) { return t.value == c.text; }));
    }
    EXPECT_EQ(r.xmp.size(), c.xmp);
    if (c.undecoded.empty()) {
        EXPECT_TRUE(r.undecoded.empty());
    } else {
        ASSERT_EQ(r.undecoded.size(), 1u);
        EXPECT_NE(r.undecoded[0].bytes.find(c.undecoded), std::string::npos);
    }
}

const std::string promptThenDepth = [] {
    // {"prompt": "a cat in a hat", "pad": 65 nested lists}
    std::string cbor = "\xa2\x66prompt\x6e"
                       "a cat in a hat"
                       "\x63pad";
    return cbor + std::string(65, '\x81') + "\x01";
}();

const std::string packet = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF><rdf:Description )"
                           R"(exif:GPSLatitude="48,51.5N"/></rdf:RDF></x:xmpmeta>)";

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreContent,
    testing::Values(
        ContentCase{"DepthPastTheLimit",
                    tm::superbox("cbor", "stds.exif", tm::box("cbor", promptThenDepth)),
                    StoreOutcome::overLimit, "", 0, "a cat in a hat"},
        ContentCase{"ValuesPastTheBudget",
                    tm::cborAssertion("com.example.generation",
                                      {{"prompt", "a cat in a hat"}, {"pad", json(2000, 0)}}),
                    StoreOutcome::overLimit, "", 0, "a cat in a hat"},
        ContentCase{"JsonPastItsBytes",
                    tm::jsonAssertion("com.example.generation", {{"prompt", "a cat in a hat"},
                                                                 {"pad", std::string(2000, 'x')}}),
                    StoreOutcome::overLimit, "", 0, "a cat in a hat"},
        ContentCase{
            "JsonTooDeep",
            tm::superbox("json", "com.example.generation",
                         tm::box("json", R"({"prompt": "a cat in a hat", "pad": )" +
                                             std::string(65, '[') + std::string(65, ']') + "}")),
            StoreOutcome::overLimit, "", 0, "a cat in a hat"},
        ContentCase{
            "BrokenCbor",
            tm::superbox("cbor", "com.example.generation",
                         tm::box("cbor", tm::cbor({{"prompt", "a cat in a hat"}}).substr(0, 12))),
            StoreOutcome::malformed, "", 0, "prompt"},
        ContentCase{"ContentOfAnUnknownKind",
                    tm::superbox("abcd", "com.example.generation",
                                 tm::box("abcd", "prompt: a cat in a hat")),
                    StoreOutcome::malformed, "", 0, "a cat in a hat"},
        ContentCase{"XmlBox", tm::superbox("xml ", "stds.xmp", tm::box("xml ", packet)),
                    StoreOutcome::read, "", 1},
        ContentCase{
            "UuidBoxOfXmp",
            tm::superbox("xml ", "stds.xmp", tm::box("uuid", std::string(16, '\x42') + packet)),
            StoreOutcome::read, "", 1},
        // A thumbnail is no field, but its bytes are searched like any that are not decoded.
        ContentCase{"Thumbnail",
                    tm::superbox("bidb", "c2pa.thumbnail.claim.jpeg",
                                 tm::box("bfdb", std::string("\0image/jpeg\0", 12)) +
                                     tm::box("bidb", "\xff\xd8prompt\xff\xd9")),
                    StoreOutcome::read, "", 0, "prompt"},
        ContentCase{
            "TextInAByteString",
            tm::cborAssertion("com.example.generation", {{"caption", binaryOf("a cat in a hat")}}),
            StoreOutcome::read, "a cat in a hat"}),
    CaseName{});

// A CBOR map may repeat a key, and keys that are neither text nor numbers all read as one:
// every entry is kept, for the positions and for the prompt search.
TEST(StoreContent, RepeatedKeysKeepEveryValue) {
    std::string map = "\xa8";
    map += "\x70"
           "exif:GPSLatitude"
           "\x0a"
           "\x71"
           "exif:GPSLongitude"
           "\x14";
    map += "\x70"
           "exif:GPSLatitude"
           "\x18\x1e"
           "\x71"
           "exif:GPSLongitude"
           "\x18\x28";
    map += "\x66prompt\x61"
           "a"
           "\x66prompt\x61"
           "b";
    map += "\x41x\x65"
           "first"
           "\x41y\x66"
           "second";
    StoreBudget budget;
    const StoreReading r = readManifestStore(
        bytesOf(tm::store({tm::manifest(
            "urn:uuid:a", {tm::superbox("cbor", "stds.exif", tm::box("cbor", map))})})),
        budget, StoreDetail::assertions);
    ASSERT_EQ(r.outcome, StoreOutcome::read);
    std::vector<std::pair<double, double>> positions;
    for (const ManifestPosition& p : r.positions) {
        ASSERT_TRUE(p.latitude && p.longitude);
        positions.emplace_back(*p.latitude, *p.longitude);
    }
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<std::pair<double, double>>{{10, 20}, {30, 40}}));
    std::vector<std::string> texts;
    for (const ManifestText& t : r.texts) {
        texts.push_back(t.key + "=" + t.value);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"=first", "=second", "prompt=a", "prompt=b"}));
}

// The signer is read from every place a chain may stand: a header 33 that holds no certificate
// does not hide the "x5chain" beside it or the chain in the other header.
TEST(StoreClaims, SignerFoundInTheNextPlace) {
    const std::string der = tm::certificate();
    const auto chain = [&](const std::string& key) {
        return key + "\x59" + static_cast<char>(der.size() >> 8) +
               static_cast<char>(der.size() & 0xff) + der;
    };
    const std::string protectedTextChain = "\x47\xa1\x18\x21\x63"
                                           "abc";
    for (const std::string& cose :
         {"\xd2\x84" + protectedTextChain + "\xa1" + chain("\x67x5chain") + "\xf6\x40",
          "\xd2\x84" + protectedTextChain + "\xa1" + chain("\x18\x21") + "\xf6\x40",
          "\xd2\x84\x40\xa2\x18\x21\x63"
          "abc" +
              chain("\x67x5chain") + "\xf6\x40"}) {
        StoreBudget budget;
        const StoreReading r = readManifestStore(
            bytesOf(tm::store(
                {tm::manifest("urn:uuid:a", {}, tm::claim("Example Camera", "2.1"),
                              tm::superbox("c2cs", "c2pa.signature", tm::box("cbor", cose)))})),
            budget);
        ASSERT_EQ(r.manifests.size(), 1u);
        EXPECT_EQ(r.manifests[0].signer.state, ManifestSigner::State::read);
        EXPECT_EQ(r.manifests[0].signer.organisation, "Example Newsroom");
    }
}

} // namespace
