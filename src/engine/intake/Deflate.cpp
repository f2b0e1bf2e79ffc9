/*
 * Runs zlib and gzip data through libdeflate, whole buffers at a time, and computes CRC-32.
 * Callers that don't know the output size go through one growing-buffer loop, which both bounded
 * functions share; a caller that knows it has its own buffer filled in a single attempt.
 * Compression keeps one libdeflate compressor for the life of its object, while each decompression
 * call allocates and frees its own decompressor.
 */
#include "intake/Deflate.h"

#include "records/PhotoFault.h"

#include <libdeflate.h>
#include <memory>
#include <new>

namespace PhotoAudit::detail {
namespace {

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};

} // namespace

// `crc` is the checksum so far: 0 starts a new one, and passing an earlier result continues it
// over data held in several pieces.
std::uint32_t crc32(ByteView bytes, std::uint32_t crc) noexcept {
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

namespace {

enum class Wrapper { zlib, gzip };

std::optional<Bytes> decompress(Wrapper wrapper, ByteView stream, std::size_t limit,
                                std::size_t& work) {
    if (limit == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        throw std::bad_alloc();
    }
    // libdeflate wants the whole output buffer up front; start near the usual text ratio and
    // double until the stream fits or the limit is reached, so small chunks stay cheap.
    std::size_t capacity = stream.size() < limit / 8 ? stream.size() * 8 + 1024 : limit;
    for (;;) {
        // Needed on the first pass too: 10 bytes with a limit of 1000 start at 1104 and are cut to
        // 1000.
        if (capacity > limit) {
            capacity = limit;
        }
        Bytes out(capacity);
        // Counted before the attempt, so failed tries add up: 1000 bytes under a large limit that
        // fit on the second try cost 9024 + 18048.
        work += capacity;
        std::size_t produced = 0;
        const libdeflate_result result =
            wrapper == Wrapper::zlib
                ? libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(),
                                             out.data(), out.size(), &produced)
                : libdeflate_gzip_decompress(decompressor.get(), stream.data(), stream.size(),
                                             out.data(), out.size(), &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            return out;
        }
        // Only a lack of space is worth another try; corrupt data would fail at any size.
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity == limit) {
            return std::nullopt;
        }
        capacity *= 2;
    }
}

} // namespace

std::optional<Bytes> inflate(ByteView zlib, std::size_t limit, std::size_t& work) {
    return decompress(Wrapper::zlib, zlib, limit, work);
}

std::optional<Bytes> gunzip(ByteView gzip, std::size_t limit, std::size_t& work) {
    return decompress(Wrapper::gzip, gzip, limit, work);
}

bool inflateExactly(ByteView zlib, std::uint8_t* out, std::size_t size) {
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        throw std::bad_alloc();
    }
    // Compared with the input size below, so bytes left over after the zlib stream make the call
    // fail.
    std::size_t consumed = 0;
    // Without a place for the produced count, libdeflate insists on filling `size` exactly.
    return libdeflate_zlib_decompress_ex(decompressor.get(), zlib.data(), zlib.size(), out, size,
                                         &consumed, nullptr) == LIBDEFLATE_SUCCESS &&
           consumed == zlib.size();
}

constexpr int compressionLevel = 2;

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

// Returns 0 when the result does not fit; a `capacity` of at least `bound(input.size())` rules
// that out. Although const, it uses the compressor's working memory, so threads must not share one
// object at the same time.
std::size_t ZlibCompressor::compress(ByteView input, std::uint8_t* output,
                                     std::size_t capacity) const noexcept {
    return libdeflate_zlib_compress(compressor_, input.data(), input.size(), output, capacity);
}

} // namespace PhotoAudit::detail
