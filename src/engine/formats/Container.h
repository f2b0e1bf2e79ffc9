#pragma once

// What the container walkers learn about a file before any field is detected: the format's
// header facts, the metadata blocks they found, and where the compressed pixels lie. The walkers
// of JPEG, PNG, WebP and the audit-only formats are here; HEIF's is heif/HeifWalk.h.

#include "Limits.h"
#include "formats/ExifReader.h"
#include "records/Bytes.h"
#include "records/ContentType.h"
#include "records/Input.h"
#include "records/PhotoFault.h"
#include "records/Properties.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PhotoAudit::detail {

// A half-open byte range [begin, end) of the file.
struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// An XMP packet, and where its bytes stand in the file when they are stored there as they are:
// the pieces it was put together from, in packet order. None for a packet that was inflated or
// decoded, whose stored bytes are not its text.
struct XmpPacket {
    Bytes bytes;
    std::vector<Range> pieces;
};

// A JUMBF box where provenance manifests are stored: the APP11 segments of one JPEG box, a PNG
// caBX or WebP C2PA chunk, a top-level BMFF uuid box. `label` is the label of its description box
// (`jumd`): "c2pa" for a manifest store, "cai" for one written before the standard took that name.
struct Jumbf {
    std::vector<Range> parts; // in file order
    std::string label;        // empty when there is none
    // Where the store's superbox lies, in the order its pieces join: a JPEG's segments ordered
    // by their sequence numbers, each after the first without the box header it repeats. Empty
    // when the container does not hold one where it should.
    std::vector<Range> box;
    // A store that the file holds compressed (a JPEG XL brob box), decompressed: the superbox
    // read in place of `box`, whose bytes are not the file's, so `parts` and `box` are empty.
    std::shared_ptr<const Bytes> inflated = nullptr;
};

// The label of the first JUMBF description box near the start of `box`: a superbox `jumb`
// opens with its description `jumd` (a 16-byte type, a toggle byte whose bit 1 says that a
// label follows, then the label up to its zero byte).
std::string jumbfLabel(ByteView box);

struct Container {
    std::string_view type;  // one of ContentType
    std::int64_t width = 0; // stored size of image 0, before orientation
    std::int64_t height = 0;
    // The canvas of a derived image (a HEIF grid or overlay), which decoding allocates; 0 when
    // image 0 is stored as it is.
    std::int64_t canvasWidth = 0;
    std::int64_t canvasHeight = 0;
    std::int64_t frames = 1;                 // pictures the file holds, as a viewer counts them
    std::optional<std::int64_t> depth;       // bits per component, where the header says
    std::optional<std::int64_t> orientation; // from the container itself (HEIF irot/imir)
    std::vector<Bytes> exif;                 // TIFF structures, in file order
    std::vector<XmpPacket> xmp;              // in file order
    std::vector<std::string> xmpNames;       // where each of `xmp` came from, when not image 0
    std::vector<Bytes> iptc;                 // IPTC-IIM, bare or inside Photoshop resources
    std::vector<Bytes> searched;             // decoded metadata that the c2pa search also covers
    std::vector<std::string> searchedNames;  // what each of `searched` is, as the user reads it
    std::vector<Range> payload;              // compressed pixels, ascending, never searched
    std::vector<Jumbf> jumbf;                // in file order
    // The picture is stored without loss, so its pixels' low bits can carry data: every PNG, a
    // still WebP that is lossless or has a (losslessly coded) alpha plane.
    bool exactPixels = false;
    std::vector<std::pair<std::string, std::string>> gpsText; // ImageMagick "exif:GPS…" chunks
    std::size_t inflateBudget = Limits::inflatedBytes; // what a PNG's text chunks may still inflate
    // What decoding the metadata may still spend; it also says which limit stopped a reading.
    MetadataBudget budget;
    // Where the container's declared end lies: after a WebP's RIFF size, a PNG's IEND, a JPEG's
    // EOI, the last top-level box of an ISO-BMFF file; the file's size when nothing follows.
    // What follows is still in the file that gets published, so its metadata is read by the same
    // rules as the rest and named as lying after the end. The blocks of `exif` and `xmp` from
    // index `trailingExif` and `trailingXmp` on were found there.
    std::size_t declaredEnd = static_cast<std::size_t>(-1);
    std::size_t trailingExif = static_cast<std::size_t>(-1);
    std::size_t trailingXmp = static_cast<std::size_t>(-1);
    // The bytes after the end that no structure of the format explains, searched for the words
    // as they stand.
    std::vector<Range> trailingText;
    std::shared_ptr<const HeifImage> heif;
    // An audit-only file's metadata, which exiv2 reads from the whole file rather than from
    // blocks that a walker of ours cut out of it: then `exif` and `iptc` stay empty.
    std::optional<ExifGroups> exifGroups;
    PropertyMap iptcGroup;
    // The directories of an audit-only TIFF structure that exiv2 reads no pointers of: the pages
    // after the first and the sub-IFDs, each read as if it were IFD0, with the place a finding
    // names.
    struct Directory {
        std::string place; // "TIFF page 2", "TIFF page 1 SubIFD 1"
        ExifGroups groups;
        PropertyMap iptc;
    };
    std::vector<Directory> directories;
    // Text that a container keeps in tags of its own (a GIF comment, a movie's ©cmt or keyed
    // tags, a Matroska SimpleTag): the tag as its format's tools name it, and its value. Searched
    // for the words of every field, the tag's name included.
    std::vector<std::pair<std::string, std::string>> textTags;
    // Places a container states in tags of its own, as ISO 6709 text (+48.8584+002.2945/): the
    // tag's name and its value.
    std::vector<std::pair<std::string, std::string>> positions;
    // What `textTags` and `positions` may still take, together (keepTag spends it).
    std::size_t tagsLeft = Limits::containerTags;
    std::size_t tagBytesLeft = Limits::containerTagBytes;
};

// Keeps a container's own tag in `into` (the container's `textTags` or `positions`) within what
// the container may still take; an empty value holds no words and is passed over. False once the
// tags or their bytes are spent: the budget then stops, since a tag not kept is not known to hold
// nothing, and the walker can stop reading tags.
bool keepTag(Container& c, std::vector<std::pair<std::string, std::string>>& into, std::string name,
             std::string_view value);

// The header in front of a TIFF structure in a JPEG APP1 segment, which other containers'
// writers often copy along with it: WebP EXIF chunks, HEIF Exif items, ImageMagick's raw profiles.
inline constexpr std::string_view exifHeader{"Exif\0\0", 6};
// The headers of the APP1 segments that hold an XMP packet and the pieces of an extended one.
inline constexpr std::string_view xmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
inline constexpr std::string_view extendedXmpHeader{"http://ns.adobe.com/xmp/extension/\0", 35};

// Every structural refusal of the intake reads the same to the user; the kind says whether the
// file broke its format's rules or one of our limits.
[[noreturn]] void refuse(PhotoFault::Kind kind = PhotoFault::Kind::malformed);

inline std::uint16_t be16(ByteView b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint32_t be32(ByteView b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
inline std::uint64_t be64(ByteView b, std::size_t at) {
    return (std::uint64_t{be32(b, at)} << 32) | be32(b, at + 4);
}
inline std::uint32_t le32(ByteView b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}
inline std::string_view text(ByteView b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
inline bool startsWith(ByteView b, std::string_view prefix) {
    return b.size() >= prefix.size() && text(b.first(prefix.size())) == prefix;
}

// One chunk of a PNG file: `offset` is where its length field starts.
struct PngChunk {
    std::size_t offset = 0;
    std::string_view type;
    ByteView data;
    std::size_t end() const noexcept { return offset + data.size() + 12; }
};

// Calls `visit` with each whole chunk after the signature, in file order, up to and including
// IEND. CRCs are not checked. Returns false when a chunk's length runs past the end of `b`,
// which then ends the walk.
template <class Visit>
bool forEachPngChunk(ByteView b, Visit&& visit) {
    std::size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const std::size_t length = be32(b, pos);
        if (length > b.size() - pos - 12) {
            return false;
        }
        const PngChunk chunk{pos, text(b.subspan(pos + 4, 4)), b.subspan(pos + 8, length)};
        visit(chunk);
        pos += length + 12;
        if (chunk.type == "IEND") {
            break;
        }
    }
    return true;
}

// Calls `visit` with each whole chunk from `pos` on (after IEND), until one runs past the end
// of `b`, which ends the walk quietly: what follows a PNG's end need not be chunks at all.
template <class Visit>
void forEachTrailingPngChunk(ByteView b, std::size_t pos, Visit&& visit) {
    while (pos + 12 <= b.size()) {
        const std::size_t length = be32(b, pos);
        if (length > b.size() - pos - 12) {
            return;
        }
        visit(PngChunk{pos, text(b.subspan(pos + 4, 4)), b.subspan(pos + 8, length)});
        pos += length + 12;
    }
}

// One chunk of a WebP file: `offset` is where its four-character code starts.
struct WebpChunk {
    std::size_t offset = 0;
    std::string_view type;
    ByteView data;
    std::size_t end() const noexcept { return offset + 8 + data.size(); } // before any padding
};

// The RIFF header of a WebP file: "RIFF", the little-endian size of what follows it, "WEBP".
inline constexpr std::size_t webpHeaderSize = 12;

// Calls `visit` with each chunk in `b[pos, end)` (the RIFF body, or the chunks inside an
// animation frame), in file order. A chunk's data of odd length is followed by one padding
// byte, which the last chunk of a file may lack. Fewer than 8 bytes after the last chunk end
// the walk quietly, as in a PNG. Returns false when a chunk's length runs past `end`, which
// then ends the walk.
template <class Visit>
bool forEachWebpChunk(ByteView b, std::size_t pos, std::size_t end, Visit&& visit) {
    while (pos + 8 <= end) {
        const std::size_t length = le32(b, pos + 4);
        if (length > end - pos - 8) {
            return false;
        }
        const WebpChunk chunk{pos, text(b.subspan(pos, 4)), b.subspan(pos + 8, length)};
        visit(chunk);
        pos = chunk.end() + (length & 1);
    }
    return true;
}

// Where the RIFF body of a WebP file ends: the size its header declares, which must lie within
// the file; bytes after it are no part of the picture. None for a header that cannot be right.
std::optional<std::size_t> webpEnd(ByteView b);

// The content type recognised from the first bytes, or none for anything we do not take. The
// first few hundred bytes of a file are enough: that is all the walk reads of a file whose name
// does not say it is a picture.
std::optional<std::string_view> recognise(ByteView bytes);

// A picture or video that no reader here opens (BMP, an icon, SVG, AVI…), by its first bytes:
// the format's name as a sentence gives it, or none.
std::optional<std::string_view> unreadPicture(ByteView bytes);

// How many of a file's first bytes `recognise` and `unreadPicture` need.
inline constexpr std::size_t sniffedBytes = 512;

// PNG text chunks whose keyword makes them metadata stores that the walk reads (XMP, ImageMagick's
// raw profiles and GPS text) rather than free text.
bool isMetadataKeyword(std::string_view keyword);

// The data of a PNG text or profile chunk (tEXt, zTXt, iTXt, iCCP) split where its keyword ends:
// each opens with "keyword\0". Without a zero byte the keyword is all of the data and nothing
// follows it.
struct PngKeyword {
    std::string_view keyword;
    bool ended = false; // a zero byte ends the keyword
    ByteView rest;      // what follows the zero byte
};
PngKeyword pngKeyword(ByteView data);

// The text of a tEXt, zTXt or iTXt chunk from what follows its keyword (`PngKeyword::rest`): a
// view into it when the text is stored plainly, else inflated into `inflated` within `budget`,
// which the attempt spends. None when it cannot be read.
std::optional<ByteView> pngText(std::string_view type, ByteView afterKeyword, std::size_t& budget,
                                Bytes& inflated);

// Where the JPEG entropy-coded data that starts at `at` ends: at the 0xFF of the marker that
// ends it, past stuffed zeros, restart markers and fill bytes, or at the end of `b`.
std::size_t jpegScanEnd(ByteView b, std::size_t at);

// Marks everything from `end` on as lying after the container's declared end (Container::
// declaredEnd) and reads what it holds outside the format's own structures: XMP packets and
// "Exif\0\0" blocks as they stand; `read` are the ranges after `end` that a walker has read as
// the format's structures already (in file order), the rest is searched for the words.
void readTrailing(ByteView b, std::size_t end, const std::vector<Range>& read, Container& c);

// Walkers: each checks its format's header and throws PhotoFault for a file it refuses.
Container walkJpeg(ByteView bytes);
Container walkPng(ByteView bytes);
Container walkWebp(ByteView bytes);

// GIF: its comments and XMP packets, and each image as a frame (GifWalk.cpp).
Container walkGif(ByteView bytes);

// Matroska and WebM: their Info title and Tags, around clusters that are never read
// (MatroskaWalk.cpp).
Container walkMatroska(ByteView bytes, std::string_view type);

// BigTIFF through libtiff (Libtiff.cpp): the first directory's size, XMP and text tags, and its
// GPS directory.
Container walkBigTiff(ByteView bytes);

// An XMP sidecar: the file is one packet.
Container walkXmpSidecar(ByteView bytes);

// An audit-only file read through exiv2 (ExifReader.cpp): its size where the metadata states
// it (0 where not), its metadata, and the strips and tiles of its pictures as payload. `type`
// is what `recognise` saw; a TIFF may come back as DNG or camera raw. Throws PhotoFault for a
// file that exiv2 cannot read.
Container walkAuditOnly(ByteView bytes, std::string_view type);

} // namespace PhotoAudit::detail
