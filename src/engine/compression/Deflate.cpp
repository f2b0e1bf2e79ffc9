#include "compression/Deflate.h"

#include "compression/DeflateBlocks.h"
#include "records/PhotoFault.h"
#include "records/Room.h"
#include "text/Sentence.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <vector>

namespace PhotoAudit::Compression {
namespace {

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};

} // namespace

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
    // libdeflate's decompressor keeps nothing of one stream for the next.
    thread_local const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        throw std::bad_alloc();
    }
    // Where a stream is inflated before its output is known, kept from one stream to the next;
    // libdeflate writes every byte that is then copied out.
    thread_local Room room;
    struct Trim {
        ~Trim() { room.trim(); }
    } trim;
    // libdeflate wants the whole output buffer up front; start near the usual text ratio and
    // double until the stream fits or the limit is reached, so small chunks stay cheap.
    std::size_t capacity = stream.size() < limit / 8 ? stream.size() * 8 + 1024 : limit;
    for (;;) {
        if (capacity > limit) {
            capacity = limit;
        }
        std::uint8_t* out = room.atLeast(capacity);
        work += capacity;
        std::size_t produced = 0;
        const libdeflate_result result =
            wrapper == Wrapper::zlib
                ? libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), out,
                                             capacity, &produced)
                : libdeflate_gzip_decompress(decompressor.get(), stream.data(), stream.size(), out,
                                             capacity, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            return Bytes(out, out + produced);
        }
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
    std::size_t consumed = 0;
    // Without a place for the produced count, libdeflate insists on filling `size` exactly.
    return libdeflate_zlib_decompress_ex(decompressor.get(), zlib.data(), zlib.size(), out, size,
                                         &consumed, nullptr) == LIBDEFLATE_SUCCESS &&
           consumed == zlib.size();
}

constexpr int compressionLevel = 2;

constexpr std::size_t pieceBytes = ZlibCompressor::pieceBytes;

// What joins a piece to the next: at most one byte to finish the empty stored block's header,
// then that block's length and its complement.
constexpr std::size_t joinBytes = 1 + 4;

// The zlib header that libdeflate writes at levels 2 to 5: deflate with a 32 KiB window, "fast"
// compression, no preset dictionary.
constexpr std::uint8_t zlibHeader[2] = {0x78, 0x5e};

namespace {

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

std::size_t pieceCount(std::size_t size) {
    return size == 0 ? 1 : (size + pieceBytes - 1) / pieceBytes;
}

// The room one piece of an input of `size` bytes takes in the output: its bound and the join.
std::size_t slotBytes(libdeflate_compressor* compressor, std::size_t size) {
    return libdeflate_deflate_compress_bound(compressor, std::min(size, pieceBytes)) + joinBytes;
}

// Each piece is compressed into a slot of its own in the output, a piece's bound apart, and
// moved down into place once all are done.
class Pieces {
public:
    Pieces(ByteView input, std::uint8_t* output, std::size_t slot)
        : input_(input), output_(output), slot_(slot), lengths_(pieceCount(input.size())) {}

    // Takes pieces until none are left; false after a piece that failed. Each piece but the
    // last ends on a byte and leaves the stream open for the next. Throws nothing: it runs on
    // a thread of its own too.
    bool work(libdeflate_compressor* compressor,
              const Threads::Cores* standBackWhenCrowded = nullptr) noexcept {
        for (;;) {
            if (standBackWhenCrowded != nullptr && standBackWhenCrowded->crowded()) {
                return true;
            }
            const std::size_t i = next_.fetch_add(1);
            if (i >= lengths_.size() || failed_.load()) {
                return !failed_.load();
            }
            const std::size_t begin = i * pieceBytes;
            const std::size_t size = std::min(pieceBytes, input_.size() - begin);
            std::uint8_t* out = output_ + i * slot_;
            std::size_t length = libdeflate_deflate_compress(compressor, input_.data() + begin,
                                                             size, out, slot_ - joinBytes);
            if (length != 0 && i + 1 < lengths_.size()) {
                try {
                    length = leaveOpen(out, length);
                } catch (const std::bad_alloc&) {
                    length = 0;
                }
            }
            if (length == 0) {
                failed_.store(true);
                return false;
            }
            lengths_[i] = length;
        }
    }

    // Moves the pieces together; returns the length of them all.
    std::size_t join() {
        std::size_t at = 0;
        for (std::size_t i = 0; i < lengths_.size(); ++i) {
            std::memmove(output_ + at, output_ + i * slot_, lengths_[i]);
            at += lengths_[i];
        }
        return at;
    }

private:
    // Clears the final flag of the piece's last block and appends an empty stored block, which
    // brings the stream to a byte boundary where the next piece's first block can begin.
    static std::size_t leaveOpen(std::uint8_t* piece, std::size_t length) {
        const std::optional<DeflateBlocks> blocks = deflateBlocks(ByteView(piece, length));
        if (!blocks) {
            return 0;
        }
        piece[blocks->lastHeader / 8] &=
            static_cast<std::uint8_t>(~(1u << (blocks->lastHeader % 8)));
        // The stored block's header is three zero bits after the end-of-block code; the bits
        // up to the byte boundary are zero too.
        const std::size_t end = blocks->end;
        if (end % 8 != 0) {
            piece[end / 8] &= static_cast<std::uint8_t>((1u << (end % 8)) - 1);
        }
        std::size_t at = (end + 7) / 8;
        if (end % 8 == 0 || end % 8 > 5) {
            piece[at++] = 0;
        }
        const std::uint8_t emptyStored[4] = {0x00, 0x00, 0xff, 0xff};
        std::memcpy(piece + at, emptyStored, sizeof emptyStored);
        return at + sizeof emptyStored;
    }

    ByteView input_;
    std::uint8_t* output_;
    std::size_t slot_;
    std::vector<std::size_t> lengths_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
};

} // namespace

ZlibCompressor::ZlibCompressor() : compressor_(libdeflate_alloc_compressor(compressionLevel)) {
    if (compressor_ == nullptr) {
        throw PhotoFault(PhotoFault::Kind::unverified, Fault::writerUnavailable);
    }
}

ZlibCompressor::~ZlibCompressor() {
    libdeflate_free_compressor(compressor_);
}

std::size_t ZlibCompressor::bound(std::size_t size) const noexcept {
    return sizeof zlibHeader + pieceCount(size) * slotBytes(compressor_, size) + 4;
}

std::size_t ZlibCompressor::compress(ByteView input, std::uint8_t* output, std::size_t capacity,
                                     Threads::Cores* cores) const {
    if (capacity < bound(input.size())) {
        return 0;
    }
    std::memcpy(output, zlibHeader, sizeof zlibHeader);
    Pieces pieces(input, output + sizeof zlibHeader, slotBytes(compressor_, input.size()));

    // The helper has a compressor of its own: one libdeflate compressor serves one thread.
    std::unique_ptr<libdeflate_compressor, FreeCompressor> helperCompressor;
    Threads::Cores::Helper helper;
    bool helped = true;
    if (cores != nullptr && pieceCount(input.size()) > 1) {
        helperCompressor.reset(libdeflate_alloc_compressor(compressionLevel));
        if (helperCompressor) {
            // Without a free core this thread does all the pieces.
            helper = cores->lend([&] { helped = pieces.work(helperCompressor.get(), cores); });
        }
    }
    const std::uint32_t adler = libdeflate_adler32(1, input.data(), input.size());
    bool done = pieces.work(compressor_);
    helper.join();
    done = done && helped;
    if (!done) {
        return 0;
    }
    const std::size_t length = sizeof zlibHeader + pieces.join();
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    std::memcpy(output + length, trailer, sizeof trailer);
    return length + sizeof trailer;
}

} // namespace PhotoAudit::Compression
