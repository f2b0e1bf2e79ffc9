#pragma once

// The walk of a HEIF or AVIF file (HeifWalk.cpp): the boxes we read ourselves, beside what libheif
// reads of the file.

#include "formats/Container.h"
#include "heif/BoxFields.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace PhotoAudit::Heif {

// A transform property of a HEIF image: irot (`value` quarter turns anticlockwise) or imir
// (`value` 0 mirrors about the vertical axis, left and right swap; 1 about the horizontal).
struct Transform {
    bool mirror = false;
    int value = 0;
};

// The EXIF orientation code of the transforms applied in the given order.
std::int64_t orientationCode(std::span<const Transform> transforms);

// `type` is what the brands said; a plain "mif1" file whose primary image is AV1-coded comes
// back as AVIF. `scanOnly`: `bytes` outlive every use of the returned context (a scan's scratch)
// and nothing is decoded from it; otherwise libheif keeps a copy of its own to decode from.
Formats::Container walkHeif(ByteView bytes, std::string_view type, bool scanOnly);

// Where the manifest store lies in a C2PA uuid box: after its 16-byte type, a version and flags,
// the purpose "manifest" up to its zero byte and an 8-byte offset. Empty for another UUID or
// purpose.
std::vector<Formats::Range> storeIn(const Heif::Box& box);

// The Exif and XMP items of a HEIF meta box (`metaBody`, of `file`) read without libheif, as a
// sequence's still part keeps them.
void readMetaItems(ByteView file, ByteView metaBody, Formats::Container& c);

// A movie or an image sequence (QuickTime, MPEG-4, 3GP, HEIF and AVIF sequences): the metadata
// of its boxes, around media data that is never read (MovieWalk.cpp). `map` says where the bytes
// came from when they are what gatherMovie gathered; empty when they are the whole file.
Formats::Container walkMovie(ByteView bytes, std::string_view type,
                             const Formats::FileMap& map = {});

// A movie's top-level boxes other than its media data and padding, and the first sample of each
// telemetry track, read from a file of `size` bytes by positioned reads of what the boxes' sizes
// require. Throws PhotoFault of kind notAudited for more boxes than Limits::movieTopBoxes or more
// than Limits::movieBoxBytes of them.
Formats::Gathered gatherMovie(const Formats::ReadAt& read, std::uint64_t size);

// Whether a movie's top-level boxes (`boxes`) hold the meta box of a sequence's still part,
// whose items are found by their offsets in the whole file.
bool holdsStillPart(ByteView boxes);

// JPEG XL: the Exif, XMP and JUMBF boxes of its container, plain or brotli-compressed, around
// a codestream that is never read (JxlWalk.cpp).
Formats::Container walkJpegXl(ByteView bytes);

} // namespace PhotoAudit::Heif
