#pragma once

#include "PhotoAudit.h"

namespace PhotoAudit::Copies {

// A new TIFF structure that holds the GPS tags of `tiff` exactly as they are and nothing else:
// no camera, no orientation, no thumbnail. Throws PhotoFault(writeFailed) when `tiff` holds no
// GPS tag that can be carried.
Bytes gpsOnlyTiff(ByteView tiff);

} // namespace PhotoAudit::Copies
