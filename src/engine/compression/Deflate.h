#pragma once

// The one door to libdeflate: CRC-32 of PNG chunks, bounded zlib inflation for the few text
// chunks whose content the intake reads, and the zlib stream of a copy's IDAT.

#include "records/Bytes.h"
#include "records/PhotoFault.h"
#include "threads/Cores.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct libdeflate_compressor;

namespace PhotoAudit::Compression {

// CRC-32 as PNG chunks use it (ISO 3309), continued from `crc` (0 to start).
std::uint32_t crc32(ByteView bytes, std::uint32_t crc = 0) noexcept;

// The inflated zlib stream, or none when it is malformed or would exceed `limit` bytes.
// `work` grows by the output space that the attempt used, which bounds the time it took.
std::optional<Bytes> inflate(ByteView zlib, std::size_t limit, std::size_t& work);
// The same for a gzip member (RFC 1952).
std::optional<Bytes> gunzip(ByteView gzip, std::size_t limit, std::size_t& work);
// Inflates a zlib stream that must fill the `size` bytes at `out` exactly and end where `zlib`
// ends. False for anything else: a malformed stream, one that stops short or runs on, a bad
// checksum, or bytes after the stream.
bool inflateExactly(ByteView zlib, std::uint8_t* out, std::size_t size);

// One zlib stream per call, at libdeflate's level 2. On photographs filtered with Up, level 1
// leaves files 4 to 11 % larger than zlib's default with adaptive filters; level 2 closes most
// of that gap (smaller on noisy pictures) for about 40 % more compression time, still a small
// fraction of zlib's.
//
// The input is cut into pieces of a fixed size, each compressed on its own and joined into the
// one stream, so that a second core can share the work. zlib's pieces, sync-flushed and laid end
// to end as parallel gzip tools make them, need no walk of their blocks to join, but on the copy
// benchmark's photos they made the smooth and the noisy photo's copies 25 and 11 % larger (the
// photo with alpha 2 % smaller; zlib's level 2 barely closes the gap), taking from 20 % less to
// 25 % more time: copy_bench's zlibSyncFlushPieces beside libdeflatePieces. The cut does not
// depend on the number of cores, so neither do the stream's bytes: a copy made alone and one made
// in a busy run are the same file.
class ZlibCompressor {
public:
    // 4 MiB: a 12 MP photo makes nine to twelve pieces, enough for two threads to end together,
    // while each piece loses only its first 32 KiB of back-references.
    static constexpr std::size_t pieceBytes = std::size_t{4} << 20;

    // Throws PhotoFault(writerUnavailable) when libdeflate cannot allocate its state.
    ZlibCompressor();
    ~ZlibCompressor();
    ZlibCompressor(const ZlibCompressor&) = delete;
    ZlibCompressor& operator=(const ZlibCompressor&) = delete;

    // The most bytes that `compress` can write for an input of `size` bytes.
    std::size_t bound(std::size_t size) const noexcept;
    // Compresses `input` into `output` (at least bound(input.size()) bytes); returns the
    // stream's length, or 0 when it did not fit. A helper of `cores` shares the pieces when a
    // core is free; it looks before each piece it would take and stands back as soon as more
    // threads work than the budget allows.
    std::size_t compress(ByteView input, std::uint8_t* output, std::size_t capacity,
                         Threads::Cores* cores = nullptr) const;

private:
    libdeflate_compressor* compressor_;
};

} // namespace PhotoAudit::Compression
