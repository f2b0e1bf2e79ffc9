#include "Deflate.h"

#include <libdeflate.h>
#include <memory>
#include <new>

namespace PhotoAudit::detail {
namespace {

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};

} // namespace

std::uint32_t crc32(ByteView bytes) noexcept {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

std::optional<Bytes> inflate(ByteView zlib, std::size_t limit, std::size_t& work) {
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
    std::size_t capacity = zlib.size() < limit / 8 ? zlib.size() * 8 + 1024 : limit;
    for (;;) {
        if (capacity > limit) {
            capacity = limit;
        }
        Bytes out(capacity);
        work += capacity;
        std::size_t produced = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(
            decompressor.get(), zlib.data(), zlib.size(), out.data(), out.size(), &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            return out;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity == limit) {
            return std::nullopt;
        }
        capacity *= 2;
    }
}

} // namespace PhotoAudit::detail
