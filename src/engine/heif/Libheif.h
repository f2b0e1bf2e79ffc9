#pragma once

// What the engine asks of libheif, in its own types: the intake opens a file and learns about
// its primary image; the copy decodes that image (decodeHeif). `HeifImage` is opaque
// everywhere but in heif/Libheif.cpp.

#include "formats/Pixels.h"
#include "records/Input.h"

#include <cstdint>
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
};

// Opens `bytes` with the engine's side limit and fills `primary`. `scanOnly`: the bytes outlive
// the result and no picture is decoded from it (an audit's scan), so libheif reads them in place
// and skips the coded pictures' data; otherwise it keeps a copy of the bytes for decoding. Null
// when libheif cannot read the file or finds no primary image.
std::shared_ptr<const HeifImage> open(ByteView bytes, bool scanOnly, Primary& primary);

// Loads libheif now rather than with the first file that needs it. Loading it, with the codecs
// it links, costs more than reading a dozen photos, so a run that will meet HEIF or AVIF files
// does it on a core of its own while its first files are read. Any failure is left for `open`
// to report; calling this is never required.
void warmUp() noexcept;

} // namespace PhotoAudit::Heif

namespace PhotoAudit::Copies {

// The primary image with its container transforms (irot, imir, clap) already applied.
Decoded decodeHeif(const HeifImage& file);

} // namespace PhotoAudit::Copies
