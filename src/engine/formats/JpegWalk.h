#pragma once

// The JPEG walk: markers and segments up to the end of the image (JpegWalk.cpp).

#include "formats/Container.h"
#include "records/Bytes.h"

#include <cstddef>

namespace PhotoAudit::Formats {

// Checks the header and throws PhotoFault for a file it refuses.
Container walkJpeg(ByteView bytes);

// Where the JPEG entropy-coded data that starts at `at` ends: at the 0xFF of the marker that
// ends it, past stuffed zeros, restart markers and fill bytes, or at the end of `b`.
std::size_t jpegScanEnd(ByteView b, std::size_t at);

} // namespace PhotoAudit::Formats
