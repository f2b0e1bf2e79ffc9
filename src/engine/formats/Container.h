#pragma once

// What the container walkers learn about a file before any field is detected: the format's
// header facts, the metadata blocks they found, and where the compressed pixels lie. Each format's
// walk has a header of its own beside its source (JpegWalk.h, PngWalk.h…); HEIF's is
// heif/HeifWalk.h.

#include "Limits.h"
#include "formats/ExifReader.h"
#include "records/Bytes.h"
#include "records/ContentType.h"
#include "records/Input.h"
#include "records/PhotoFault.h"
#include "records/Properties.h"
#include "text/Sentence.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PhotoAudit::Formats {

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

// Where the bytes of a video that was read around its media data came from: each run of the
// gathered bytes and the offset in the file it was read at. Empty when the bytes are the whole
// file, so that an offset of the bytes is an offset of the file.
struct FileMap {
    struct Run {
        std::size_t at = 0;     // in the gathered bytes
        std::uint64_t file = 0; // in the file
        std::size_t length = 0;
    };
    std::vector<Run> runs; // ascending in `at`

    // The offset in the file of offset `at` of the gathered bytes, as evidence names places.
    std::uint64_t fileOffset(std::size_t at) const;
    // The file's bytes from `file` on, at most `length` of them, as far as the gathered bytes
    // hold them in one run: empty when they were not read.
    ByteView view(ByteView gathered, std::uint64_t file, std::size_t length) const;
};

// Reads `length` bytes at `offset` of a file into `into`; false when the file ends first. The
// readers of videos see a file only through it, so that they read from a descriptor and from
// memory alike.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* into, std::size_t length)>;

// What the reader of a video gathered of a file: its metadata, which the video's walker then
// reads as if it were the file, and where each stretch of it came from. `stopped` names a limit
// that kept part of the metadata from being gathered.
struct Gathered {
    Bytes bytes;
    FileMap map;
    std::optional<MetadataLimit> stopped;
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
    // Where the bytes walked came from, when they are a video's gathered metadata.
    FileMap fileMap;
    // Pictures that the file carries as files of their own (a Matroska attachment's cover), each
    // audited as part of the file, with the place a finding in it names.
    struct Attached {
        std::string place; // "Matroska attachment cover.jpg"
        Bytes bytes;
    };
    std::vector<Attached> attached;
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

// A structural refusal of the intake: the one sentence for a file that is not one picture within
// the limits (Fault::notSingleImage), with the rule that fired and the content type it fired
// on, so that the cause said after it names what was found.
using Cause = PhotoFault::Cause;
[[noreturn]] void refuse(Cause cause, std::string_view type, PhotoFault::Found found = {});

// Marks everything from `end` on as lying after the container's declared end (Container::
// declaredEnd) and reads what it holds outside the format's own structures: XMP packets and
// "Exif\0\0" blocks as they stand; `read` are the ranges after `end` that a walker has read as
// the format's structures already (in file order), the rest is searched for the words.
void readTrailing(ByteView b, std::size_t end, const std::vector<Range>& read, Container& c);

} // namespace PhotoAudit::Formats
