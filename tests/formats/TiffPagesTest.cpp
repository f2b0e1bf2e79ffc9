// Every directory of a TIFF is read, not only the first page's: its GPS pointer, its Exif and
// XMP and its text, each named by its page, with a chain that loops read once and one longer
// than the directory limit leaving the file unaudited rather than clean.

#include "Limits.h"
#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "support/Bytes.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/TempTree.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace im = ImageMaker;
namespace Limits = PhotoAudit::Limits;
using PhotoAudit::Bytes;
using namespace TestBytes;

// Writes the low 16 bits of `v`, low byte first, and drops the rest; put32 relies on that when it
// passes its whole value for the lower half. Neither grows the buffer, so the caller must size it
// beforehand.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// One directory of a made little-endian TIFF: a 1 × 1 grey strip, and what a case plants in it.
struct Dir {
    // An index into the vector given to tiffOf, as `subIfds` are too, not a file offset. Empty
    // ends the chain with a zero link.
    std::optional<std::size_t> next; // the directory that follows in the chain
    bool gps = false;                // a GPS directory of its own, holding a latitude
    std::string description;         // ImageDescription
    std::string xmp;                 // XMLPacket (tag 700)
    std::vector<std::size_t> subIfds;
    bool dng = false; // DNGVersion, which makes the file a DNG
};

// Each directory has a slot of its own: the IFD, then its pixel, its GPS directory, its text.
constexpr std::uint32_t slot = 0x1000;
// The 8 is the length of the TIFF header, so slotAt(0) is 8 and slotAt(1) is 4104. The index is
// not checked against the number of directories, which lets a case link past the end of the file.
std::uint32_t slotAt(std::size_t i) {
    return 8 + static_cast<std::uint32_t>(i) * slot;
}

// Lays out each directory at a fixed offset in its slot, so links can be written before their
// targets are. The resize zeroes everything, and the code leans on it for terminators, padding and
// empty next links. The gaps between the offsets below are the room each part has: a description
// with its NUL must fit in 0x300 bytes, an XMP packet in 0xA00.
Bytes tiffOf(const std::vector<Dir>& dirs) {
    Bytes out = bytesOf(std::string_view("II*\0", 4));
    out.resize(8 + dirs.size() * slot, 0);
    // The chain starts at dirs[0]; a case that wants another first page patches this field
    // afterwards.
    put32(out, 4, 8);
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const Dir& d = dirs[i];
        const std::uint32_t at = slotAt(i);
        const std::uint32_t pixel = at + 0x100, gps = at + 0x200, text = at + 0x300,
                            xmp = at + 0x600, subs = at + 0x180;
        struct Entry {
            std::uint16_t tag, type;
            std::uint32_t count, value;
        };
        // TIFF wants entries in ascending tag order. The optional tags appended below (330, 700,
        // 0x8825, 0xC612) keep it only because they are added in that order.
        std::vector<Entry> entries{{256, 3, 1, 1}, {257, 3, 1, 1},     {258, 3, 1, 8},
                                   {262, 3, 1, 1}, {273, 4, 1, pixel}, {277, 3, 1, 1},
                                   {278, 3, 1, 1}, {279, 4, 1, 1}};
        if (!d.description.empty()) {
            const auto n = static_cast<std::uint32_t>(d.description.size() + 1);
            // Tag 270 belongs between 262 and 273, hence index 4. The count includes the NUL,
            // already there from the zeroed buffer. A value of four bytes or fewer would have to
            // sit in the entry itself, so a description needs at least four characters.
            entries.insert(entries.begin() + 4, {270, 2, n, text});
            std::copy(d.description.begin(), d.description.end(), out.begin() + text);
        }
        if (!d.subIfds.empty()) {
            const auto n = static_cast<std::uint32_t>(d.subIfds.size());
            // One 4-byte offset fits in the entry's value field, so a single sub-IFD is pointed to
            // directly; with two or more the field holds the place of the array at `subs`.
            entries.push_back({330, 4, n, n == 1 ? slotAt(d.subIfds[0]) : subs});
            for (std::size_t k = 0; k < d.subIfds.size(); ++k) {
                put32(out, subs + 4 * k, slotAt(d.subIfds[k]));
            }
        }
        if (!d.xmp.empty()) {
            entries.push_back({700, 1, static_cast<std::uint32_t>(d.xmp.size()), xmp});
            std::copy(d.xmp.begin(), d.xmp.end(), out.begin() + xmp);
        }
        if (d.gps) {
            entries.push_back({0x8825, 4, 1, gps});
            // GPSLatitudeRef "N", GPSLatitude 48° 51' 0".
            put16(out, gps, 2);
            put16(out, gps + 2, 1);
            put16(out, gps + 4, 2);
            put32(out, gps + 6, 2);
            // The two bytes "N" and NUL fit in the entry, so the value stands inline rather than
            // behind an offset.
            put32(out, gps + 10, 'N');
            put16(out, gps + 14, 2);
            put16(out, gps + 16, 5);
            put32(out, gps + 18, 3);
            // Three rationals take 24 bytes and need an offset. The GPS directory is 2 + 2 × 12 +
            // 4 = 30 bytes long, so they start right after its zero next link.
            put32(out, gps + 22, gps + 30);
            const std::uint32_t degrees[] = {48, 1, 51, 1, 0, 1};
            for (std::size_t k = 0; k < 6; ++k) {
                put32(out, gps + 30 + 4 * k, degrees[k]);
            }
        }
        if (d.dng) {
            // Written low byte first, 0x0401 gives the bytes 1, 4, 0, 0: DNG version 1.4.
            entries.push_back({0xC612, 1, 4, 0x0401});
        }
        put16(out, at, static_cast<std::uint32_t>(entries.size()));
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const std::size_t e = at + 2 + 12 * k;
            put16(out, e, entries[k].tag);
            put16(out, e + 2, entries[k].type);
            put32(out, e + 4, entries[k].count);
            // A 32-bit write also serves the 16-bit values: in little-endian order the value lands
            // in the first two bytes of the field, where a SHORT is read from, and the rest is
            // zero.
            put32(out, e + 8, entries[k].value);
        }
        put32(out, at + 2 + 12 * entries.size(), d.next ? slotAt(*d.next) : 0);
        out[pixel] = 0x80;
    }
    return out;
}

// `n` directories chained in order.
std::vector<Dir> chain(std::size_t n) {
    std::vector<Dir> dirs(n);
    // Comparing i + 1 with n, not i with n - 1, keeps n = 0 from wrapping round.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        dirs[i].next = i + 1;
    }
    return dirs;
}

// `change` runs after the directories are linked, so a case can replace a link as well as plant
// metadata. It must take the vector by reference for its edits to reach the file.
template <class Change>
Bytes pages(std::size_t n, Change change) {
    std::vector<Dir> dirs = chain(n);
    change(dirs);
    return tiffOf(dirs);
}

// Keeps the order in which the findings were gathered, so the cases check order and repeats as
// well as content. No findings give an empty string.
std::string evidenceOf(const PhotoAudit::Input& input) {
    std::string out;
    for (const PhotoAudit::Finding& f : input.evidence) {
        out += (out.empty() ? "" : " | ") + std::string(rawValue(f.field)) + ": " + f.where;
    }
    return out;
}

struct PageCase {
    const char* name;
    Bytes file;
    std::string evidence; // field: place, in order
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // file's bytes.
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

// The parameterized tests run under the suite name Planted/TiffPages, so the plain TEST cases
// below can share the name TiffPages without mixing fixtures in one suite.
class TiffPages : public testing::TestWithParam<PageCase> {};

TEST_P(TiffPages, AreEachReadAndNamed) {
    const PageCase& c = GetParam();
    const PhotoAudit::Input input = PhotoAudit::read(c.file);
    EXPECT_EQ(evidenceOf(input), c.evidence);
    EXPECT_FALSE(input.notReadWhole);
    // The audit's scan, which gathers no evidence, finds the same fields.
    const TempTree tree;
    im::writeFile(tree / "file", c.file);
    const AuditRow row = PhotoAudit::scan(tree / "file", "id");
    EXPECT_EQ(TestCorpus::joined(FieldSet(row.before().begin(), row.before().end())),
              TestCorpus::joined(input.fields));
}

const std::string promptPacket =
    im::xmpPacket(R"(xmlns:dc="http://purl.org/dc/elements/1.1/")",
                  "<dc:description>a castle at dusk, Negative prompt: fog</dc:description>");

// Indexes count from 0 and names from 1, so d[1] is expected as page 2, and the first page's own
// findings carry no page at all. Sub-IFDs are likewise numbered from 1 within their parent.
INSTANTIATE_TEST_SUITE_P(
    Planted, TiffPages,
    testing::Values(
        PageCase{"GpsOnTheFirstPage", pages(2, [](auto& d) { d[0].gps = true; }),
                 "GPS: EXIF GPS group"},
        PageCase{"GpsOnPageTwo", pages(2, [](auto& d) { d[1].gps = true; }),
                 "GPS: EXIF GPS group (TIFF page 2)"},
        PageCase{"GpsOnPagesOneAndSix",
                 pages(6,
                       [](auto& d) {
                           d[0].gps = true;
                           d[5].gps = true;
                       }),
                 "GPS: EXIF GPS group | GPS: EXIF GPS group (TIFF page 6)"},
        PageCase{"XmpPromptOnPageThree", pages(3, [](auto& d) { d[2].xmp = promptPacket; }),
                 "Prompt: XMP dc:description (TIFF page 3)"},
        PageCase{"DescriptionPromptOnPageTwo",
                 pages(2, [](auto& d) { d[1].description = "workflow: castle"; }),
                 "Prompt: EXIF ImageDescription (TIFF page 2)"},
        // Page 3 points back at page 2: each page is read once, and the file is read whole.
        PageCase{"ChainLoopingBack",
                 pages(3,
                       [](auto& d) {
                           d[1].gps = true;
                           // Leads to slotAt(1), page 2. Visiting that page again would repeat its
                           // GPS finding in the evidence, or never end.
                           d[2].next = 1;
                       }),
                 "GPS: EXIF GPS group (TIFF page 2)"},
        PageCase{"ChainPointingPastTheEnd",
                 pages(2,
                       [](auto& d) {
                           d[1].gps = true;
                           // slotAt(4000) is 16,384,008, while the file has 8 + 2 × 4096 = 8,200
                           // bytes. The dead link ends the chain without a refusal, and the file
                           // still counts as read whole.
                           d[1].next = 4000;
                       }),
                 "GPS: EXIF GPS group (TIFF page 2)"},
        // Pages need not follow one another in the file: page 2 may lie before page 1.
        PageCase{"PageTwoBeforePageOne",
                 [] {
                     std::vector<Dir> dirs(2);
                     dirs[1].next = 0;
                     dirs[0].gps = true;
                     Bytes file = tiffOf(dirs);
                     // tiffOf points the header at dirs[0]; moved to 4104, it makes dirs[1] the
                     // first page and dirs[0], at offset 8, the second. Without this the chain
                     // would hold dirs[0] alone.
                     put32(file, 4, slotAt(1));
                     return file;
                 }(),
                 "GPS: EXIF GPS group (TIFF page 2)"},
        // A DNG keeps its full picture in a sub-IFD, which exiv2 reads no pointers of.
        PageCase{"DngSubIfdWithGps",
                 [] {
                     // Left unchained on purpose: dirs[1] can be reached only through the sub-IFD
                     // tag, or it would be named as page 2.
                     std::vector<Dir> dirs(2);
                     dirs[0].dng = true;
                     dirs[0].subIfds = {1};
                     dirs[1].gps = true;
                     return tiffOf(dirs);
                 }(),
                 "GPS: EXIF GPS group (IFD0 SubIFD 1)"},
        PageCase{"SecondOfTwoSubIfdsWithAPrompt",
                 [] {
                     std::vector<Dir> dirs(3);
                     dirs[0].subIfds = {1, 2};
                     dirs[2].description = "Negative prompt: fog";
                     return tiffOf(dirs);
                 }(),
                 "Prompt: EXIF ImageDescription (TIFF page 1 SubIFD 2)"}),
    CaseName{});

// Minimal directories, six bytes each, chained after a first page; the last holds the GPS
// pointer, so a reader that stops early misses it.
Bytes longChain(std::size_t directories) {
    std::vector<Dir> first(1);
    Bytes file = tiffOf(first);
    // Offset 106, the next link of the first page. The 8 is the number of entries tiffOf writes
    // for a plain directory and must change with it.
    const std::size_t firstNext = slotAt(0) + 2 + 12 * 8;
    std::uint32_t at = static_cast<std::uint32_t>(file.size());
    put32(file, firstNext, at);
    // The count includes the first page, so at least two directories are needed for the last to
    // carry the GPS pointer.
    for (std::size_t i = 1; i < directories; ++i) {
        const bool last = i + 1 == directories;
        // An empty directory is a 2-byte count and a 4-byte link; the last adds one 12-byte entry
        // and keeps a zero link.
        Bytes dir(last ? 2 + 12 + 4 : 6, 0);
        if (last) {
            put16(dir, 0, 1);
            put16(dir, 2, 0x8825);
            put16(dir, 4, 4);
            put32(dir, 6, 1);
            put32(dir, 10, slotAt(0) + 0x200); // an empty GPS directory is still a GPS group
        } else {
            put32(dir, 2, at + 6);
        }
        file = file + dir;
        // Keeps `at` equal to the file's size, where the next directory will be appended and where
        // the link just written points.
        at += static_cast<std::uint32_t>(dir.size());
    }
    // Give the GPS directory one entry.
    put16(file, slotAt(0) + 0x200, 1);
    put16(file, slotAt(0) + 0x202, 1);
    put16(file, slotAt(0) + 0x204, 2);
    put32(file, slotAt(0) + 0x206, 2);
    put32(file, slotAt(0) + 0x20A, 'N');
    return file;
}

// The limit is inclusive. Since only the last directory points to GPS, the finding proves that the
// chain was followed to its end.
TEST(TiffPages, AtTheDirectoryLimitAreReadWhole) {
    const PhotoAudit::Input input = PhotoAudit::read(longChain(Limits::tiffPages));
    EXPECT_EQ(evidenceOf(input),
              "GPS: EXIF GPS group (TIFF page " + std::to_string(Limits::tiffPages) + ")");
}

// One directory more must throw instead of returning partial fields. The failure inside the try is
// reached only when the read returns.
TEST(TiffPages, PastTheDirectoryLimitLeaveTheFileUnaudited) {
    try {
        const PhotoAudit::Input input = PhotoAudit::read(longChain(Limits::tiffPages + 1));
        ADD_FAILURE() << "read as " << TestCorpus::joined(input.fields);
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::overLimit);
        EXPECT_EQ(std::string(fault.what()), "This multi-page TIFF file has more than " +
                                                 std::to_string(Limits::tiffPages) +
                                                 " directories; Corvale did not read them all.");
    }
}

// A little-endian BigTIFF of 1 × 1 pages, chained in order; page `gpsPage` (from 0) points to a
// GPS directory and has a description that names a prompt.
Bytes bigTiffOf(std::size_t pages, std::size_t gpsPage) {
    const auto put64 = [](Bytes& b, std::size_t at, std::uint64_t v) {
        put32(b, at, static_cast<std::uint32_t>(v));
        put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
    };
    constexpr std::uint32_t bigSlot = 0x400;
    // The length is given because the header holds zero bytes, at which a plain literal would be
    // cut. The 8 is BigTIFF's offset size.
    Bytes out = bytesOf(std::string_view("II+\0\x08\0\0\0", 8));
    out.resize(16 + pages * bigSlot, 0);
    put64(out, 8, 16);
    for (std::size_t i = 0; i < pages; ++i) {
        const std::uint64_t at = 16 + i * bigSlot;
        const std::uint64_t pixel = at + 0x200, gps = at + 0x240, text = at + 0x300;
        struct Entry {
            std::uint16_t tag, type;
            std::uint64_t count, value;
        };
        std::vector<Entry> entries{{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 8},
                                   {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 16, 1, pixel},
                                   {277, 3, 1, 1}, {278, 3, 1, 1}, {279, 16, 1, 1}};
        if (i == gpsPage) {
            const std::string description = "Negative prompt: fog";
            // Index 5 here, not 4 as in tiffOf, because this list also has tag 259 before 262.
            entries.insert(entries.begin() + 5, {270, 2, description.size() + 1, text});
            std::copy(description.begin(), description.end(),
                      out.begin() + static_cast<std::ptrdiff_t>(text));
            entries.push_back({34853, 18, 1, gps});
            // GPSLatitudeRef "N", GPSLatitude 48° 51' 0", with no next directory.
            put64(out, gps, 2);
            put16(out, gps + 8, 1);
            put16(out, gps + 10, 2);
            put64(out, gps + 12, 2);
            out[gps + 20] = 'N';
            put16(out, gps + 28, 2);
            put16(out, gps + 30, 5);
            put64(out, gps + 32, 3);
            // An inline value may take 8 bytes here, and the rationals take 24. They lie past the
            // directory's own 8 + 2 × 20 + 8 = 56 bytes.
            put64(out, gps + 40, gps + 0x60);
            const std::uint32_t degrees[] = {48, 1, 51, 1, 0, 1};
            for (std::size_t k = 0; k < 6; ++k) {
                put32(out, gps + 0x60 + 4 * k, degrees[k]);
            }
        }
        put64(out, at, entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k) {
            // BigTIFF has an 8-byte entry count and 20-byte entries, against 2 and 12 in classic
            // TIFF.
            const std::size_t e = at + 8 + 20 * k;
            put16(out, e, entries[k].tag);
            put16(out, e + 2, entries[k].type);
            put64(out, e + 4, entries[k].count);
            put64(out, e + 12, entries[k].value);
        }
        put64(out, at + 8 + 20 * entries.size(), i + 1 < pages ? at + bigSlot : 0);
        out[pixel] = 0x80;
    }
    return out;
}

// GPS is expected before the prompt although ImageDescription comes earlier in the directory, so
// the evidence does not follow tag order.
TEST(TiffPages, OfABigTiffAreEachReadAndNamed) {
    EXPECT_EQ(evidenceOf(PhotoAudit::read(bigTiffOf(2, 0))),
              "GPS: BigTIFF GPS directory | Prompt: BigTIFF ImageDescription");
    EXPECT_EQ(evidenceOf(PhotoAudit::read(bigTiffOf(3, 2))),
              "GPS: BigTIFF GPS directory (page 3) | Prompt: BigTIFF ImageDescription (page 3)");
}

// exiftool, where it is installed, reads the same GPS group on page 2 of the same made file.
TEST(TiffPages, GpsOnPageTwoIsWhatExiftoolReads) {
    if (std::system("exiftool -ver >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "exiftool is not installed";
    }
    const TempTree tree;
    const Bytes file = pages(2, [](auto& d) { d[1].gps = true; });
    const auto path = tree / "p2.tif";
    im::writeFile(path, file);
    // With -n the latitude is printed as a decimal, 48 + 51/60 = 48.85, and -s three times leaves
    // the bare value. With -a a duplicate would show as a second line and fail the comparison.
    const std::string command = "exiftool -a -s -s -s -n -GPS:GPSLatitude '" + path.string() + "'";
    // The deleter closes the pipe on every way out of the test and is not called for a null
    // pointer.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        said += buffer;
    }
    EXPECT_EQ(said, "48.85\n");
    EXPECT_EQ(evidenceOf(PhotoAudit::read(file)), "GPS: EXIF GPS group (TIFF page 2)");
}

} // namespace
