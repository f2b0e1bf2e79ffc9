#pragma once

// The fast decoder of plain truecolour PNG files (PngTruecolour.cpp), which the libspng door
// (PngPixels.cpp) asks first.

#include "formats/Pixels.h"

#include <cstdint>

namespace PhotoAudit::Formats {

// The pixels of an 8-bit RGB (`alpha` false) or RGBA PNG of the given size, not interlaced and
// without tRNS, whose chunks before the image data libspng has already accepted, as straight
// RGBA into `pixels`. False for any file whose image data is not beyond doubt, which libspng
// then decides.
bool decodeTruecolour(ByteView bytes, std::uint32_t width, std::uint32_t height, bool alpha,
                      Bytes& pixels);

} // namespace PhotoAudit::Formats
