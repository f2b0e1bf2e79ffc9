#pragma once

// BigTIFF, the engine's one door to libtiff (Libtiff.cpp).

#include "formats/Container.h"
#include "records/Bytes.h"

namespace PhotoAudit::Formats {

// BigTIFF through libtiff (Libtiff.cpp): the first directory's size, XMP and text tags, and its
// GPS directory.
Container walkBigTiff(ByteView bytes);

} // namespace PhotoAudit::Formats
