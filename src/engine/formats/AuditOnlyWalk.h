#pragma once

// The audit-only formats, whose metadata exiv2 reads (ExifReader.cpp).

#include "formats/Container.h"
#include "records/Bytes.h"

#include <string_view>

namespace PhotoAudit::Formats {

// An audit-only file read through exiv2 (ExifReader.cpp): its size where the metadata states
// it (0 where not), its metadata, and the strips and tiles of its pictures as payload. `type`
// is what `recognise` saw; a TIFF may come back as DNG or camera raw. Throws PhotoFault for a
// file that exiv2 cannot read.
Container walkAuditOnly(ByteView bytes, std::string_view type);

} // namespace PhotoAudit::Formats
