#pragma once

// The engine's one door to exiv2: EXIF/TIFF and IPTC blocks turned into property groups, GPS
// tags given as text turned into a TIFF structure, and the GPS group alone re-encoded for a
// copy. Unusable metadata is absent, never an error.

#include "Limits.h"
#include "records/Bytes.h"
#include "records/PhotoFault.h"
#include "records/Properties.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PhotoAudit::Formats {

struct ExifGroups {
    PropertyMap tiff;                        // IFD0
    PropertyMap exif;                        // the Exif sub-IFD and its interoperability IFD
    PropertyMap gps;                         // the GPS IFD
    std::optional<std::int64_t> orientation; // IFD0 Orientation when it is an integer
    std::string commentCode; // UserComment's character code ("UNICODE", "ASCII"), if it has one
};

// What the decoding of one file's metadata may still spend, across all of its blocks: the EXIF
// values that exiv2 decodes, judged from the directories before exiv2 is given a structure, and
// the properties made from them. `stopped` is the first limit that kept something unread.
struct MetadataBudget {
    std::uint64_t exifValueBytes = Limits::exifValueBytes;
    std::uint64_t exifNumbers = Limits::exifNumbers;
    std::size_t properties = Limits::properties;
    std::size_t propertyBytes = Limits::propertyBytes;
    std::optional<MetadataLimit> stopped;

    void stop(MetadataLimit limit) {
        if (!stopped) {
            stopped = limit;
        }
    }
};

// The groups of a TIFF structure, or none when exiv2 cannot read it or when decoding it would
// spend more than is left of `budget` (which then says so).
std::optional<ExifGroups> readExif(ByteView tiff, MetadataBudget& budget);

// The datasets of an IPTC-IIM stream, bare or inside Photoshop image resources, within `budget`;
// empty when there are none.
PropertyMap readIptc(ByteView block, MetadataBudget& budget);

// A TIFF structure holding the GPS tags given as (tag name, ImageMagick text value) pairs, or
// empty when none of them can be encoded.
Bytes encodeGps(const std::vector<std::pair<std::string, std::string>>& tags);

// A new TIFF structure that holds the GPS tags of `tiff` exactly as they are and nothing else:
// no camera, no orientation, no thumbnail: what a copy that keeps the location carries. Throws
// PhotoFault(writeFailed) when `tiff` holds no GPS tag that can be carried.
Bytes gpsOnlyTiff(ByteView tiff);

// A new TIFF structure for a JPEG copy that keeps its source's picture: the Orientation when
// `orientation` is 2 to 8, the GPS tags of `gpsTiff` exactly as they are when it is not empty,
// and the UserComment of `commentTiff` exactly as it is when that is not empty. Nothing else: no
// camera, no thumbnail, no maker note. Empty when there is nothing to carry. Throws
// PhotoFault(jpegWriteFailed) when a block that is asked for holds no such tag or exiv2 cannot
// write them.
Bytes copyExif(std::int64_t orientation, ByteView gpsTiff, ByteView commentTiff);

// EXIF text with an 8-byte character-code header (UserComment, GPSProcessingMethod) as UTF-8.
std::string commentText(ByteView raw, bool bigEndianDefault);

// UTF-16 in the given byte order as UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(ByteView raw, bool bigEndian);

} // namespace PhotoAudit::Formats
