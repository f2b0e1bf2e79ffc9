#pragma once

#include "PhotoAudit.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct libdeflate_compressor;

namespace PhotoAudit::Copies {

// CRC-32 as PNG chunks use it (ISO 3309), continued from `crc` (0 to start).
std::uint32_t crc32(std::uint32_t crc, ByteView bytes) noexcept;

// One zlib stream per call, at libdeflate's level 2. On photographs filtered with Up, level 1
// leaves files 4 to 11 % larger than zlib's default with adaptive filters; level 2 closes most
// of that gap (smaller on noisy pictures) for about 40 % more compression time, still a small
// fraction of zlib's.
class ZlibCompressor {
public:
    // Throws PhotoFault(writerUnavailable) when libdeflate cannot allocate its state.
    ZlibCompressor();
    ~ZlibCompressor();
    ZlibCompressor(const ZlibCompressor&) = delete;
    ZlibCompressor& operator=(const ZlibCompressor&) = delete;

    // The most bytes that `compress` can write for an input of `size` bytes.
    std::size_t bound(std::size_t size) const noexcept;
    // Compresses `input` into `output` (at least bound(input.size()) bytes); returns the
    // stream's length, or 0 when it did not fit.
    std::size_t compress(ByteView input, std::uint8_t* output, std::size_t capacity) const noexcept;

private:
    libdeflate_compressor* compressor_;
};

} // namespace PhotoAudit::Copies
