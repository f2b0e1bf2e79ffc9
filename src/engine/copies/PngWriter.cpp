#include "copies/PngWriter.h"

#include "Limits.h"
#include "copies/Alpha.h"
#include "formats/Pixels.h"
#include "formats/Scratch.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace PhotoAudit::Copies {
namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Filter type 2 (Up): each byte minus the byte above it. On photographs it compresses about as
// well as choosing a filter per row, and needs no trial compression.
constexpr std::uint8_t filterUp = 2;

// Every chunk is: 4-byte big-endian data length, 4-byte type, data, CRC-32 over type and data.
class ChunkOut {
public:
    explicit ChunkOut(std::uint8_t* at) : start_(at), at_(at) {}

    void bytes(const void* data, std::size_t size) {
        std::memcpy(at_, data, size);
        at_ += size;
    }
    void u32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24),
                                   static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        bytes(b, 4);
    }
    // A chunk whose data is already in place at data()..data()+size.
    void close(std::string_view type, std::size_t size) {
        std::uint8_t* head = at_;
        u32(static_cast<std::uint32_t>(size));
        bytes(type.data(), 4);
        at_ += size;
        u32(Compression::crc32(ByteView(head + 4, 4 + size)));
    }
    void chunk(std::string_view type, ByteView data) {
        // IEND's empty data may come with a null pointer, which memcpy must not be given.
        if (!data.empty()) {
            std::memcpy(at_ + 8, data.data(), data.size());
        }
        close(type, data.size());
    }
    std::uint8_t* data() const { return at_ + 8; }
    std::size_t written() const { return static_cast<std::size_t>(at_ - start_); }

private:
    std::uint8_t* start_;
    std::uint8_t* at_;
};

bool opaque(const Bytes& pixels) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 255) {
            return false;
        }
    }
    return true;
}

// The filtered scanlines: per row one filter byte, then the row's bytes minus the row above.
void filterRows(const Rendition& r, bool rgb, Bytes& out) {
    const std::size_t w = static_cast<std::size_t>(r.width);
    const std::size_t channels = rgb ? 3 : 4;
    const std::size_t rowBytes = w * channels;
    Bytes rows(2 * rowBytes, 0);
    std::uint8_t* above = rows.data(); // zeros: the row above the first row is taken as zero
    std::uint8_t* current = rows.data() + rowBytes;
    std::uint8_t* o = out.data();
    for (std::size_t y = 0; y < static_cast<std::size_t>(r.height); ++y) {
        const std::uint8_t* in = r.pixels.data() + y * w * Formats::bytesPerPixel;
        if (rgb) {
            for (std::size_t x = 0; x < w; ++x) {
                current[3 * x] = in[4 * x];
                current[3 * x + 1] = in[4 * x + 1];
                current[3 * x + 2] = in[4 * x + 2];
            }
        } else {
            for (std::size_t x = 0; x < w; ++x) {
                const unsigned a = in[4 * x + 3];
                current[4 * x] = unpremultiply(in[4 * x], a);
                current[4 * x + 1] = unpremultiply(in[4 * x + 1], a);
                current[4 * x + 2] = unpremultiply(in[4 * x + 2], a);
                current[4 * x + 3] = static_cast<std::uint8_t>(a);
            }
        }
        *o++ = filterUp;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            o[i] = static_cast<std::uint8_t>(current[i] - above[i]);
        }
        o += rowBytes;
        std::swap(above, current);
    }
}

} // namespace

Bytes PngWriter::encode(const Rendition& r, ByteView exif, Threads::Cores* cores) const {
    if (r.width < 1 || r.height < 1 ||
        r.pixels.size() != Formats::pixelBytes(static_cast<std::uint64_t>(r.width),
                                               static_cast<std::uint64_t>(r.height))) {
        throw PhotoFault(PhotoFault::Kind::unverified, Fault::writeFailed);
    }
    const bool rgb = opaque(r.pixels);
    const std::size_t w = static_cast<std::size_t>(r.width);
    const std::size_t h = static_cast<std::size_t>(r.height);
    // Within the intake's limits these sums cannot overflow: w * h * 4 has been checked above and
    // one filter byte per row adds at most 32,000.
    const std::size_t filteredSize = h * (1 + w * (rgb ? 3 : 4));
    if (exif.size() > Limits::pngChunkLength) {
        throw PhotoFault(PhotoFault::Kind::unverified, Fault::writeFailed);
    }

    Bytes filtered = Formats::Scratch::take(filteredSize);
    filterRows(r, rgb, filtered);

    const std::size_t bound = compressor_.bound(filteredSize);
    const std::size_t fixed =
        sizeof signature + (12 + 13) + (12 + 1) + (exif.empty() ? 0 : 12 + exif.size()) + 12 + 12;
    Bytes png = Formats::Scratch::take(fixed + bound);
    ChunkOut out(png.data());
    out.bytes(signature, sizeof signature);

    const std::uint8_t ihdr[13] = {static_cast<std::uint8_t>(w >> 24),
                                   static_cast<std::uint8_t>(w >> 16),
                                   static_cast<std::uint8_t>(w >> 8),
                                   static_cast<std::uint8_t>(w),
                                   static_cast<std::uint8_t>(h >> 24),
                                   static_cast<std::uint8_t>(h >> 16),
                                   static_cast<std::uint8_t>(h >> 8),
                                   static_cast<std::uint8_t>(h),
                                   8, // bits per component
                                   rgb ? std::uint8_t{2}
                                       : std::uint8_t{6}, // truecolour, with alpha or without
                                   0,
                                   0,
                                   0}; // deflate, adaptive filtering, no interlace
    out.chunk("IHDR", ByteView(ihdr, sizeof ihdr));
    // The pixels are sRGB already; the chunk says so, so no reader converts them again. Its one
    // byte is the rendering intent: 0, perceptual.
    const std::uint8_t intent = 0;
    out.chunk("sRGB", ByteView(&intent, 1));
    if (!exif.empty()) {
        out.chunk("eXIf", exif);
    }
    const std::size_t stream = compressor_.compress(filtered, out.data(), bound, cores);
    Formats::Scratch::give(std::move(filtered));
    if (stream == 0 || stream > Limits::pngChunkLength) {
        Formats::Scratch::give(std::move(png));
        throw PhotoFault(PhotoFault::Kind::unverified, Fault::writeFailed);
    }
    out.close("IDAT", stream);
    out.chunk("IEND", ByteView());
    png.resize(out.written());
    return png;
}

} // namespace PhotoAudit::Copies
