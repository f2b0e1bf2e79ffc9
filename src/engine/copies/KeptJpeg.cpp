// A JPEG file is SOI, then marker segments (0xFF, a marker byte, a two-byte big-endian length
// that counts itself, the content), each SOS segment followed by entropy-coded data, then EOI.
// In entropy-coded data a 0xFF byte is followed by 0x00 (a stuffed data byte) or by a restart
// marker RST0-RST7; any other marker ends the data. A marker may be preceded by any number of
// 0xFF fill bytes, and decoders skip bytes that stand between segments. Cameras append whole
// JPEG streams after the EOI (MPF images, gain maps); the picture ends at the first EOI.
//
// The copy's picture is the source's segments and data themselves, never decoded and encoded
// again, so the only question for each piece is whether it is picture or metadata. APPn and COM
// segments are metadata, with two exceptions that the decoder reads: the ICC profile (APP2
// "ICC_PROFILE"), which gives the colours their meaning, and Adobe's APP14, whose transform flag
// says whether three components are RGB or YCbCr and four are CMYK or YCCK.

#include "copies/KeptJpeg.h"

#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "formats/JpegWalk.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace PhotoAudit::Copies {
namespace {

using Formats::exifHeader;
using Formats::startsWith;

constexpr std::uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, TEM = 0x01;
constexpr std::uint8_t APP0 = 0xE0, APP1 = 0xE1, APP2 = 0xE2, APP14 = 0xEE, APP15 = 0xEF;
constexpr std::uint8_t COM = 0xFE;
constexpr std::uint8_t entropyCoded = 0; // not a marker: the data after an SOS segment

constexpr std::string_view iccHeader{"ICC_PROFILE\0", 12};
constexpr std::string_view adobeHeader{"Adobe", 5};

// A segment's length field counts itself and the content, in 16 bits.
constexpr std::size_t segmentContentAtMost = 0xFFFF - 2;

bool isRestart(std::uint8_t m) {
    return m >= 0xD0 && m <= 0xD7;
}

struct Piece {
    std::uint8_t marker = entropyCoded;
    ByteView bytes;    // as it stands in the file, from its marker's last 0xFF
    ByteView content;  // a segment's content after its length field
    bool whole = true; // false for a segment that the end of the file cuts short
};

// The pieces of the first stream in `b`, in file order, from SOI through the first EOI, or to
// the end of a file cut short: its last piece then runs to the end. Fill bytes and stray bytes
// belong to no piece. Empty when `b` does not start with SOI.
std::vector<Piece> piecesOf(ByteView b) {
    std::vector<Piece> pieces;
    const std::size_t n = b.size();
    if (n < 2 || b[0] != 0xFF || b[1] != SOI) {
        return pieces;
    }
    pieces.push_back({SOI, b.first(2), {}, true});
    std::size_t pos = 2;
    while (pos + 1 < n) {
        if (b[pos] != 0xFF || b[pos + 1] == 0xFF || b[pos + 1] == 0x00) {
            ++pos; // a stray byte, a fill byte before the marker's own 0xFF, or a stray 0xFF00
            continue;
        }
        const std::size_t start = pos;
        const std::uint8_t marker = b[pos + 1];
        pos += 2;
        if (marker == EOI) {
            pieces.push_back({EOI, b.subspan(start, 2), {}, true});
            break;
        }
        if (marker == TEM || marker == SOI || isRestart(marker)) {
            pieces.push_back({marker, b.subspan(start, 2), {}, true});
            continue;
        }
        const std::size_t length = n - pos >= 2 ? (std::size_t{b[pos]} << 8) | b[pos + 1] : 0;
        if (length < 2 || length > n - pos) {
            pieces.push_back({marker, b.subspan(start), b.subspan(std::min(pos + 2, n)), false});
            break;
        }
        pieces.push_back(
            {marker, b.subspan(start, 2 + length), b.subspan(pos + 2, length - 2), true});
        pos += length;
        if (marker == SOS) {
            const std::size_t end = Formats::jpegScanEnd(b, pos);
            if (end > pos) {
                pieces.push_back({entropyCoded, b.subspan(pos, end - pos), {}, true});
            }
            pos = end;
        }
    }
    return pieces;
}

bool isIcc(const Piece& p) {
    return p.marker == APP2 && p.whole && startsWith(p.content, iccHeader);
}

bool isAdobe(const Piece& p) {
    return p.marker == APP14 && p.whole && startsWith(p.content, adobeHeader);
}

// A restart marker or TEM standing on its own lies outside any scan data, since the scan's end
// takes in the restart markers within it: a decoder passes over it as over a stray byte. Kept,
// it would join the scan data that precedes it in the copy once the segment between them is
// gone, and the copy would no longer read as the pieces it was made of.
bool isStrayMarker(const Piece& p) {
    return p.marker == TEM || isRestart(p.marker);
}

bool isMetadata(const Piece& p) {
    return (p.marker >= APP0 && p.marker <= APP15 && !isAdobe(p)) || p.marker == COM;
}

// The source's pieces that its copy holds, in the copy's order: SOI, the ICC profile, the rest.
std::vector<ByteView> keptPieces(ByteView source) {
    const std::vector<Piece> pieces = piecesOf(source);
    if (pieces.empty()) {
        throw PhotoFault(PhotoFault::Kind::unverified, Fault::jpegWriteFailed);
    }
    std::vector<ByteView> kept{pieces.front().bytes};
    for (const Piece& p : pieces) {
        if (isIcc(p)) {
            kept.push_back(p.bytes);
        }
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!isMetadata(pieces[i]) && !isStrayMarker(pieces[i])) {
            kept.push_back(pieces[i].bytes);
        }
    }
    return kept;
}

void append(Bytes& out, ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

Bytes keptJpeg(ByteView source, ByteView exif) {
    const std::vector<ByteView> kept = keptPieces(source);
    if (exif.size() > segmentContentAtMost - exifHeader.size()) {
        throw PhotoFault(PhotoFault::Kind::unverified, Fault::jpegWriteFailed);
    }
    std::size_t size = 0;
    for (const ByteView piece : kept) {
        size += piece.size();
    }
    Bytes out;
    out.reserve(size + 4 + exifHeader.size() + exif.size());
    append(out, kept.front());
    if (!exif.empty()) {
        const std::size_t length = 2 + exifHeader.size() + exif.size();
        const std::uint8_t head[] = {0xFF, APP1, static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length & 0xFF)};
        append(out, head);
        append(out, {reinterpret_cast<const std::uint8_t*>(exifHeader.data()), exifHeader.size()});
        append(out, exif);
    }
    for (std::size_t i = 1; i < kept.size(); ++i) {
        append(out, kept[i]);
    }
    return out;
}

bool keepsPicture(ByteView source, ByteView copy) {
    std::vector<ByteView> expected;
    try {
        expected = keptPieces(source);
    } catch (const PhotoFault&) {
        return false;
    }
    std::vector<Piece> pieces = piecesOf(copy);
    // Pieces that follow each other without a gap and end where the file ends leave no room for
    // a fill byte, a stray byte or anything after the EOI.
    std::size_t covered = 0;
    for (const Piece& p : pieces) {
        covered += p.bytes.size();
    }
    if (covered != copy.size()) {
        return false;
    }
    if (pieces.size() > 1 && pieces[1].marker == APP1 && pieces[1].whole &&
        startsWith(pieces[1].content, exifHeader)) {
        pieces.erase(pieces.begin() + 1);
    }
    if (pieces.size() != expected.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const ByteView a = pieces[i].bytes;
        const ByteView b = expected[i];
        if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size()) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace PhotoAudit::Copies
