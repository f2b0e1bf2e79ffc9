// The one door to libdeflate: zlib streams for IDAT and the CRC-32 of PNG chunks.

#include "copies/Deflate.h"

#include <libdeflate.h>

namespace PhotoAudit::Copies {

// Near the fast end of libdeflate's scale; a higher level costs time for smaller output, with the
// pixels unchanged.
constexpr int compressionLevel = 2;

// Start with 0; pass the previous result back in to continue over further bytes.
std::uint32_t crc32(std::uint32_t crc, ByteView bytes) noexcept {
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

ZlibCompressor::ZlibCompressor() : compressor_(libdeflate_alloc_compressor(compressionLevel)) {
    if (compressor_ == nullptr) {
        throw PhotoFault(Fault::writerUnavailable);
    }
}

ZlibCompressor::~ZlibCompressor() {
    libdeflate_free_compressor(compressor_);
}

std::size_t ZlibCompressor::bound(std::size_t size) const noexcept {
    return libdeflate_zlib_compress_bound(compressor_, size);
}

// Returns the stream's length, or 0 when it does not fit; a capacity of `bound(input.size())`
// always suffices.
std::size_t ZlibCompressor::compress(ByteView input, std::uint8_t* output,
                                     std::size_t capacity) const noexcept {
    return libdeflate_zlib_compress(compressor_, input.data(), input.size(), output, capacity);
}

} // namespace PhotoAudit::Copies
