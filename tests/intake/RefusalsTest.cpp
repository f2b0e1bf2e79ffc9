// Every refusal says its cause: the fixed sentence that scripts match, then what the file is and
// which rule it broke, with the number of that rule's limit. One made file per rule, so that a
// rule that fires in another's place, or two rules that read alike, fail a case.

#include "Limits.h"
#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "support/CaseName.h"
#include "support/Refusal.h"
#include "support/TempTree.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace im = ImageMaker;
using PhotoAudit::Bytes;

// Copies the bytes one for one, zero bytes included, into the string that the cases hand to the
// tree as a file's content.
std::string view(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Gives the offset of the first match, so a case can patch a made file without fixed positions.
// When nothing matches, the test is marked failed but goes on with the size of `bytes`; the
// callers then write through at(), which throws instead of writing past the end.
std::size_t find(const Bytes& bytes, std::string_view what) {
    // The cast matters for bytes from 0x80 up: where char is signed, '\xFF' is -1 and would not
    // equal the byte 255.
    const auto at =
        std::search(bytes.begin(), bytes.end(), what.begin(), what.end(),
                    [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
    EXPECT_NE(at, bytes.end()) << what;
    return static_cast<std::size_t>(at - bytes.begin());
}

// Overwrites four bytes in place, low byte first as RIFF files store numbers: 0x7fff0000 becomes
// 00 00 FF 7F. The size of `bytes` never changes.
void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// High byte first, the order PNG uses: 40000 is 0x9C40 and becomes 00 00 9C 40.
Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The made PNG with its header saying `width` x `height`: the intake judges the size before a
// pixel is decoded, so the rest of the file never has to agree.
Bytes pngSized(std::uint32_t width, std::uint32_t height) {
    const Bytes png = im::png({});
    // Each caller picks sizes that break one rule alone: 40,000 x 2 is too wide but only 80,000
    // pixels, while 8,000 x 7,000 keeps both sides under 32,000 and comes to 56 million pixels.
    Bytes header = be32(width);
    const Bytes h = be32(height);
    header.insert(header.end(), h.begin(), h.end());
    header.insert(header.end(), png.begin() + 24, png.begin() + 29); // depth, colour type, ...
    // The offsets follow PNG's fixed start: 8 bytes of signature, 4 of length, 4 of type, 13 of
    // header data and 4 of CRC, so the next chunk begins at 33. The new chunk replaces bytes 8 to
    // 32 whole, because a CRC kept from the old header would not fit the new size.
    Bytes out(png.begin(), png.begin() + 8);
    const Bytes chunk = im::pngChunk("IHDR", header);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// How a case reaches its refusal: the intake's read, or the read and then the decoding of the
// picture that a verified copy is made from.
enum class Door { read, copy };

struct RefusalCase {
    const char* name;
    // Lays the file out in `tree` and gives its path.
    std::function<fs::path(const TempTree& tree)> make;
    Door door;
    // Compared whole, so a change to the wording, the kind or a number in a message has to be made
    // here too.
    std::string refusal; // its kind, the fixed sentence and the cause
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SayTheirCauseAfterTheFixedSentence) {
    const RefusalCase& c = GetParam();
    // Stays in scope for the whole test, because a Door::read case opens the same file twice.
    const TempTree tree;
    const fs::path file = c.make(tree);
    EXPECT_EQ(refusalWithCause([&] {
                  const PhotoAudit::Input input = PhotoAudit::read(file);
                  if (c.door == Door::copy) {
                      // The picture itself is dropped; only the refusal raised while making it
                      // counts.
                      PhotoAudit::raster(input);
                  }
              }),
              c.refusal);
    if (c.door == Door::read) {
        // The audit's own door says the same, and a run's reason is that sentence.
        EXPECT_EQ(refusalWithCause([&] { PhotoAudit::scan(file, "id"); }), c.refusal);
    }
}

// One fixed sentence can stand for several kinds: `local` opens both "not regular" and "over a
// limit" refusals, and `single` both "malformed" and "over a limit" ones. The kind before it and
// the cause after it tell the cases apart.
const std::string local = Fault::tooLarge;
const std::string single = Fault::notSingleImage;
const std::string rendition = Fault::notStandardRendition;
const std::string regularOnly = "; Corvale reads only regular files.";

INSTANTIATE_TEST_SUITE_P(
    Intake, Refusals,
    testing::Values(
        RefusalCase{"Link",
                    [](const TempTree& here) {
                        // The target is a sound JPEG, so the link itself is the only thing left to
                        // refuse; a reader that followed it would find a good picture.
                        fs::create_symlink(here.file("photo.jpg", view(im::jpeg({}))),
                                           here / "link.jpg");
                        return here / "link.jpg";
                    },
                    Door::read, "not regular: " + local + " This file is a link" + regularOnly},
        RefusalCase{"Fifo",
                    [](const TempTree& here) {
                        // Nothing ever opens the writing end, so an ordinary blocking open for
                        // reading would hang the test here instead of failing it.
                        EXPECT_EQ(::mkfifo((here / "pipe.jpg").c_str(), 0600), 0);
                        return here / "pipe.jpg";
                    },
                    Door::read,
                    "not regular: " + local + " This is a named pipe (FIFO)" + regularOnly},
        RefusalCase{"Socket",
                    [](const TempTree& here) {
                        const fs::path path = here / "socket.jpg";
                        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                        sockaddr_un address{};
                        address.sun_family = AF_UNIX;
                        // The address starts zeroed and the copy stops one byte short of the
                        // field, so the path stays terminated. The tree's path has to fit in it: a
                        // longer one would be bound under a cut name, and the path returned would
                        // lead to nothing.
                        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
                        EXPECT_EQ(
                            ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                            0);
                        ::close(s);
                        // Binding is what creates the socket's entry in the folder, and closing
                        // the descriptor leaves it there to be read.
                        return path;
                    },
                    Door::read, "not regular: " + local + " This is a socket" + regularOnly},
        RefusalCase{"Folder",
                    [](const TempTree& here) {
                        // Named like a photo, so that the kind of entry has to decide and not the
                        // extension.
                        fs::create_directory(here / "album.jpg");
                        return here / "album.jpg";
                    },
                    Door::read, "not regular: " + local + " This is a folder" + regularOnly},
        RefusalCase{"Device", [](const TempTree&) { return fs::path("/dev/null"); }, Door::read,
                    "not regular: " + local + " This is a device" + regularOnly},
        RefusalCase{"OneByteOverTheFileLimit",
                    [](const TempTree& here) {
                        const fs::path path = here.file("big.jpg", view(im::jpeg({})));
                        // The front is still a whole JPEG, which leaves the size as the reason to
                        // refuse. The limit comes from the constant, but the 80 MB in the expected
                        // sentence is written out, so the two change together.
                        fs::resize_file(path, PhotoAudit::Limits::fileBytes + 1); // sparse
                        return path;
                    },
                    Door::read,
                    "over a limit: " + local +
                        " This file is larger than 80 MB, the most Corvale reads of an image."},
        RefusalCase{"Empty", [](const TempTree& here) { return here.file("empty.png", ""); },
                    Door::read, "malformed: " + single + " This file is empty."},
        RefusalCase{
            "TextNamedJpg",
            [](const TempTree& here) { return here.file("notes.jpg", "Shopping: milk, eggs\n"); },
            Door::read,
            "malformed: " + single +
                " This file is not a picture: its first bytes match none of the formats "
                "Corvale reads."},
        RefusalCase{"CutHeic",
                    [](const TempTree& here) {
                        Bytes heic = im::heic({});
                        // Multiplied before dividing, since 3 / 4 alone is 0 in integers: 1,000
                        // bytes would become 750. The start survives, so the file is still known
                        // as HEIC while a box states more bytes than are left.
                        heic.resize(heic.size() * 3 / 4);
                        return here.file("cut.heic", view(heic));
                    },
                    Door::read,
                    "malformed: " + single +
                        " This HEIC file is damaged: a box runs past its end."},
        RefusalCase{"WebpChunkPastItsEnd",
                    [](const TempTree& here) {
                        // XMP is asked for only so that the file has a chunk of that name to
                        // damage.
                        Bytes webp = im::webp({.xmp = im::xmpPacket("")});
                        // The size follows the four letters of the chunk's name, hence the 4. The
                        // new value claims about 2 GB, far past the end of the file, yet still
                        // fits a signed 32-bit number.
                        putLe32(webp, find(webp, "XMP ") + 4, 0x7fff'0000);
                        return here.file("damaged.webp", view(webp));
                    },
                    Door::read,
                    "malformed: " + single +
                        " This WebP file is damaged: a chunk runs past its end."},
        RefusalCase{"JpegHeightInADnlMarker",
                    [](const TempTree& here) {
                        Bytes jpeg = im::jpeg({});
                        // FF C0 opens the baseline frame header, which holds the picture's size. A
                        // height of 0 there means that the number of lines comes later in a DNL
                        // marker; none is added, as the zero alone announces it.
                        const std::size_t sof = find(jpeg, "\xFF\xC0");
                        jpeg.at(sof + 5) = 0; // the height, big-endian after length and precision
                        jpeg.at(sof + 6) = 0;
                        return here.file("dnl.jpg", view(jpeg));
                    },
                    Door::read,
                    "malformed: " + single +
                        " This JPEG uses a DNL marker, which the decoder does not support."},
        RefusalCase{
            "SideOverTheLimit",
            [](const TempTree& here) { return here.file("wide.png", view(pngSized(40000, 2))); },
            Door::read,
            "over a limit: " + single +
                " This PNG picture is 40,000 \u00d7 2 pixels; Corvale reads pictures up to "
                "32,000 pixels on a side."},
        RefusalCase{
            "PixelsOverTheLimit",
            [](const TempTree& here) { return here.file("big.png", view(pngSized(8000, 7000))); },
            Door::read,
            "over a limit: " + single +
                " This PNG picture is 8,000 \u00d7 7,000 pixels, more than the 50 MP "
                "Corvale reads."},
        RefusalCase{
            "NoPixels",
            [](const TempTree& here) { return here.file("none.png", view(pngSized(0, 32))); },
            Door::read,
            "malformed: " + single +
                " This PNG file is damaged: it states a picture of 0 \u00d7 32 pixels."},
        RefusalCase{"HeicCollection",
                    [](const TempTree& here) {
                        return here.file("three.heic", view(im::heic({.images = 3})));
                    },
                    Door::read,
                    "over a limit: " + single +
                        " This HEIC file holds 3 pictures; Corvale reads files of one picture "
                        "only."},
        RefusalCase{"PngHeaderBroken",
                    [](const TempTree& here) {
                        Bytes png = im::png({});
                        // Offset 25 is the signature's 8 bytes, the chunk's length and type, two
                        // 4-byte sides and the bit depth. The sides stay as made, so no size rule
                        // can answer first. Unlike pngSized, this patches the header in place and
                        // leaves the old CRC standing.
                        png.at(25) = 1; // colour type 1 does not exist; its CRC no longer fits
                        return here.file("broken.png", view(png));
                    },
                    Door::read,
                    "malformed: " + single +
                        " This PNG file is damaged: the header that states its picture's size and "
                        "layout is invalid."},
        RefusalCase{"SixteenBitsPerSample",
                    [](const TempTree& here) {
                        // The one case that goes through Door::copy: the depth is refused when the
                        // picture is decoded for a copy, not when the file is read.
                        return here.file("deep.png", view(im::png({.bitDepth = 16})));
                    },
                    Door::copy,
                    "undecodable: " + rendition +
                        " This PNG picture has 16 bits per sample; Corvale verifies copies of "
                        "8-bit pictures only."}),
    CaseName{});

} // namespace
