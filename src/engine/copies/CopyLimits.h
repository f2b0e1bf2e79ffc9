#pragma once

#include "intake/IntakeLimits.h"

#include <cstddef>
#include <cstdint>

// Limits of the copy engine, each with the reason it has the value it has.
namespace PhotoAudit::CopyLimits {

// Every rendition pixel is red, green, blue, alpha at 8 bits each.
inline constexpr std::size_t bytesPerPixel = 4;

// The intake's side and pixel limits, repeated by the decoders against the size they are about
// to decode: a header that disagrees with the intake's view (a HEIF whose decoded size differs
// from its `ispe`) is still bounded before anything is allocated.
inline constexpr std::uint32_t largestSide = static_cast<std::uint32_t>(Limits::side);
inline constexpr std::uint64_t largestPixelCount = static_cast<std::uint64_t>(Limits::pixels);

// An embedded colour profile bigger than this is hostile or broken; real profiles, even
// device-link LUT profiles, stay well below 4 MB.
inline constexpr std::size_t largestProfile = 4u << 20;

// Ancillary PNG chunks that libspng may buffer while it looks for the colour chunks. Text
// chunks of a large prompt stay far below this; a decompression bomb does not.
inline constexpr std::size_t largestPngChunk = 64u << 20;
inline constexpr std::size_t largestPngCache = 128u << 20;

// A PNG chunk's length must stay below 2^31. One IDAT chunk holds the whole zlib stream: for
// the largest image the intake admits (50,000,000 pixels, 4 bytes each, plus a filter byte per
// row) even an incompressible stream stays near 200 MB, far below it.
inline constexpr std::size_t largestPngChunk31 = 0x7fff'ffff;

// Scans of a progressive JPEG. Encoders write about ten and careful optimisers a few dozen;
// every scan is a pass over all of the image's blocks, so a small file of thousands of empty
// scans costs minutes of decoding while it declares a modest size.
inline constexpr int largestJpegScanCount = 256;

// Large buffers kept for the next image of a run on the same thread: decoded pixels, the
// filtered rows and the PNG bytes of one image. More than this would only hold memory.
inline constexpr std::size_t scratchBuffers = 3;

} // namespace PhotoAudit::CopyLimits
