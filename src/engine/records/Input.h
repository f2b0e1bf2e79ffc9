#pragma once

// What the intake finds in an image, and the rendition that a copy is made from.

#include "records/Bytes.h"
#include "records/Field.h"
#include "records/FieldSet.h"
#include "records/PhotoFault.h"
#include "records/Properties.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit {

// A HEIF file as the HEIF decoder opened it (heif/Libheif.h).
class HeifImage;

// The decoder's view of the bytes: what `raster` needs to decode image 0 without reading the
// file again. JPEG, PNG and WebP are decoded straight from `Input::bytes`; HEIF and AVIF keep
// the file that the intake opened with libheif. It holds its own copy of the bytes, so it stays
// valid when the Input is copied or outlived (a copy of an Input shares it). It is decoded with
// libheif's transforms applied: HEIF turns its picture with irot/imir, and `Input::orientation`
// only reports that turn as the equivalent EXIF code.
struct ImageSource {
    std::string_view type; // one of ContentType
    std::shared_ptr<const HeifImage> heif;
};

// A position in decimal degrees, north and east positive.
struct Coordinates {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const Coordinates&, const Coordinates&) = default;
};

// One place where the intake found a field, shown to the person who owns the file so that they
// can find it there. Findings carry text and coordinates read from the file, which is why no
// report ever holds one. For example GPS, "EXIF GPS group", "48.858400 N, 2.294500 E".
struct Finding {
    Field field = Field::gps;
    std::string where;  // the structure that holds it, named as a format's tools name it
    std::string detail; // a short excerpt, controls but line feeds escaped; may be empty
    // The position a GPS finding states in numbers, when it states one, so that a view can hand
    // it to a map without reading it back from `detail`.
    std::optional<Coordinates> place;

    friend bool operator==(const Finding&, const Finding&) = default;
};

// What `read` returns for an accepted image.
struct Input {
    Bytes bytes;                     // the file's complete content, as read
    ImageSource source;              // decoder view over `bytes`
    PropertyMap properties;          // image 0: size, orientation, EXIF/TIFF/GPS/IPTC groups
    FieldSet fields;                 // embedded fields detected
    std::vector<Bytes> promptChunks; // whole PNG text chunks with generative text, in file order
    Bytes gpsExif; // TIFF structure that supplied the GPS group, empty without one
    Bytes exif;    // TIFF structure that supplied the TIFF and Exif groups, empty without one
    int width = 0; // stored size, before orientation
    int height = 0;
    std::int64_t orientation = 1; // as stored; 1 when absent
    // A prompt written into the pixels' low bits, which no copy that keeps the pixels can drop.
    bool promptInPixels = false;
    // A prompt word in the EXIF UserComment, the one place besides PNG text chunks that a copy
    // can carry a prompt from: a JPEG copy takes the comment over as it stands.
    bool promptInComment = false;
    // Where each field was found: at least one finding per field, one per place, in the order
    // GPS, Prompt, C2PA. `scan` does not gather them.
    std::vector<Finding> evidence;
    // What the metadata says about how the picture was made, for a person, beside the fields
    // and never one of them: "made with generative AI, says XMP Iptc4xmpExt:DigitalSourceType".
    // Gathered with the evidence only.
    std::vector<std::string> notes;
    // The limit that stopped the reading of the metadata before its end, so that the fields are
    // those of the part that was read (Fault::notReadWhole words it); none for a file read whole.
    std::optional<MetadataLimit> notReadWhole;
    // The SHA-256 of the whole file where `bytes` hold only part of it (a movie too large to
    // hold, of which only the boxes around its media data were kept while all of it was hashed);
    // empty when `bytes` are the whole file.
    std::string wholeDigest;
};

// The standard display rendition: upright, sRGB, 8-bit RGBA, alpha premultiplied, rows packed.
struct Rendition {
    int width = 0;
    int height = 0;
    Bytes pixels; // width * height * 4 bytes
};

} // namespace PhotoAudit
