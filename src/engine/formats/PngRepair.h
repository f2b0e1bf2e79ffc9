#pragma once

// The repair of a damaged PNG (PngRepair.cpp), which the libspng door (PngPixels.cpp) tries when
// the file as it stands is refused.

#include "records/Bytes.h"

namespace PhotoAudit::Formats {

// The file cut down to the chunks that make its picture, with an IEND of our own; empty when it
// has no image data at all.
Bytes pictureChunks(ByteView bytes);

} // namespace PhotoAudit::Formats
