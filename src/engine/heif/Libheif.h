#pragma once

// What the engine asks of libheif, in its own types: the intake opens a file and learns about
// its primary image; the copy decodes that image (decodeHeif). `HeifImage` is opaque
// everywhere but in heif/Libheif.cpp.

#include "formats/Pixels.h"
#include "records/Input.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PhotoAudit::Heif {

// A metadata item of the primary image: its type ("Exif", "mime", "iptc"), content type for
// "mime" items, and its bytes as stored.
struct MetadataBlock {
    std::string type;
    std::string contentType;
    Bytes data;
};

struct Primary {
    std::int64_t width = 0; // displayed size: cropped and turned by the container's transforms
    std::int64_t height = 0;
    int lumaBits = 0;                          // bits per luma sample; 0 or less when unknown
    std::vector<std::uint32_t> topLevelImages; // item IDs of the images libheif lists
    std::vector<MetadataBlock> metadata;
    // Why the file could not be opened, when it could not.
    PhotoFault::Cause failure = PhotoFault::Cause::none;
};

// Opens `bytes` with the engine's side limit and fills `primary`. `scanOnly`: the bytes outlive
// the result and no picture is decoded from it (an audit's scan), so libheif reads them in place
// and skips the coded pictures' data; otherwise it keeps a copy of the bytes for decoding. Null
// when libheif cannot read the file or finds no primary image, with primary.failure saying
// which.
std::shared_ptr<const HeifImage> open(ByteView bytes, bool scanOnly, Primary& primary);

// Loads libheif now rather than with the first file that needs it. Loading it, with the codecs
// it links, costs more than reading a dozen photos, so a run that will meet HEIF or AVIF files
// does it on a core of its own while its first files are read. Any failure is left for `open`
// to report; calling this is never required.
void warmUp() noexcept;

} // namespace PhotoAudit::Heif

namespace PhotoAudit::Heif {

// The primary image with its container transforms (irot, imir, clap) already applied.
Formats::Decoded decodeHeif(const HeifImage& file);

// The most bits per sample that the primary image stores, luma or chroma; 0 when unknown.
int storedDepth(const HeifImage& file);

// The primary image decoded in its own colour space and chroma layout, at its own depth, with
// its container transforms applied: `rows` gets every row of every plane (Y, Cb, Cr or R, G, B,
// then alpha, in that order), each sample as 16 bits little-endian. Returns the displayed size
// and the most bits per sample of the decoded planes. Throws PhotoFault(notStandardRendition)
// when libheif cannot decode it.
struct PlanesSize {
    int width = 0;
    int height = 0;
    int depth = 0;
};
PlanesSize decodeHeifPlanes(const HeifImage& file, const std::function<void(ByteView)>& rows);

} // namespace PhotoAudit::Heif
