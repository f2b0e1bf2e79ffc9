// The copy engine's door to exiv2: re-encoding the source's GPS tags for the copy's eXIf chunk.

#include "copies/GpsExif.h"

#include <exiv2/exiv2.hpp>

namespace PhotoAudit::Copies {

Bytes gpsOnlyTiff(ByteView tiff) {
    if (tiff.empty()) {
        throw PhotoFault(Fault::writeFailed);
    }
    try {
        Exiv2::ExifData all;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(all, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
        Exiv2::ExifData gps;
        for (const Exiv2::Exifdatum& datum : all) {
            if (datum.groupName() == "GPSInfo") {
                gps.add(datum);
            }
        }
        if (gps.empty()) {
            throw PhotoFault(Fault::writeFailed);
        }
        Exiv2::Blob blob;
        // Keeping the source's byte order leaves every tag's stored bytes as they were.
        Exiv2::ExifParser::encode(
            blob, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, gps);
        if (blob.empty()) {
            throw PhotoFault(Fault::writeFailed);
        }
        return Bytes(blob.begin(), blob.end());
    } catch (const Exiv2::AnyError&) {
        // The intake decoded these very bytes; exiv2 failing now means it cannot write them.
        throw PhotoFault(Fault::writeFailed);
    }
}

} // namespace PhotoAudit::Copies
