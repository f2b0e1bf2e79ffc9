// The fast decoder of plain truecolour PNG files, on libdeflate. It stands apart from the
// libspng door so that it can be read, and trusted, on its own: it decodes only what it can
// prove and leaves everything else to libspng.

#include "formats/PngTruecolour.h"

#include "Limits.h"
#include "compression/Deflate.h"
#include "formats/ByteOrder.h"
#include "formats/PngWalk.h"
#include "formats/Scratch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PhotoAudit::Formats {
namespace {

// Undoes one row's filter in place; `above` is the row above, already undone (zeros for the
// first row). False for a filter type that does not exist.
bool unfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above,
                 std::size_t size, std::size_t bpp) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = bpp; i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
        }
        return true;
    case 2:
        for (std::size_t i = 0; i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        }
        return true;
    case 3:
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned left = i >= bpp ? row[i - bpp] : 0u;
            row[i] = static_cast<std::uint8_t>(row[i] + ((left + above[i]) >> 1));
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < size; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = above[i];
            const int c = i >= bpp ? above[i - bpp] : 0;
            const int pa = std::abs(b - c);
            const int pb = std::abs(a - c);
            const int pc = std::abs(a + b - 2 * c);
            const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            row[i] = static_cast<std::uint8_t>(row[i] + predictor);
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// The pixels of a plain 8-bit truecolour PNG (RGB or RGBA, not interlaced, no tRNS) whose
// chunks before the image data libspng has already accepted, decoded with libdeflate, which
// inflates several times faster than the zlib inside libspng. It takes only a file whose image
// data is beyond doubt: one run of IDAT chunks with good CRCs holding one zlib stream that gives
// exactly the rows, known filters only, then IEND as the file's last bytes.
// A lossless format decodes to one result, so these are the bytes libspng would give; for any
// other file it answers false and libspng decides, as before.
bool decodeTruecolour(ByteView bytes, std::uint32_t width, std::uint32_t height, bool alpha,
                      Bytes& pixels) {
    const std::size_t channels = alpha ? 4 : 3;
    const std::size_t w = width;
    const std::size_t h = height;
    const std::size_t rowBytes = w * channels;
    // The image data, joined when the encoder split it over several chunks, then IEND as the
    // file's last bytes.
    std::vector<ByteView> parts;
    std::size_t streamSize = 0;
    bool plain = true;
    bool ended = false;
    const bool whole = Formats::forEachPngChunk(bytes, [&](const PngChunk& chunk) {
        const ByteView data = chunk.data;
        if (!plain || (parts.empty() && chunk.type != "IDAT")) {
            return;
        }
        if (chunk.type == "IDAT" && !ended) {
            plain = data.size() <= Limits::pngChunkLength &&
                    Compression::crc32(bytes.subspan(chunk.offset + 4, data.size() + 4)) ==
                        be32(bytes, chunk.end() - 4);
            parts.push_back(data);
            streamSize += data.size();
            return;
        }
        constexpr std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        plain = !ended && chunk.end() == bytes.size() &&
                chunk.end() - chunk.offset == sizeof iend &&
                std::equal(std::begin(iend), std::end(iend),
                           bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset));
        ended = true;
    });
    if (!whole || !plain || !ended || parts.empty() || parts.front().empty()) {
        return false;
    }
    // A stream may declare a window below 32 KB (libpng does for small images). Decoders differ
    // in whether they hold a stream to it, so a smaller window is taken only where no distance
    // can exceed it: when the whole image is no larger.
    const unsigned window = parts.front()[0] >> 4;
    const std::size_t filteredSize = h * (rowBytes + 1);
    if (window > 7 || (window < 7 && filteredSize > (std::size_t{1} << (window + 8)))) {
        return false;
    }
    Bytes joined;
    ByteView stream = parts.front();
    if (parts.size() > 1) {
        joined = Scratch::take(streamSize);
        std::size_t at = 0;
        for (const ByteView part : parts) {
            std::copy(part.begin(), part.end(), joined.begin() + static_cast<std::ptrdiff_t>(at));
            at += part.size();
        }
        stream = joined;
    }
    Bytes filtered = Scratch::take(filteredSize);
    const bool inflated = Compression::inflateExactly(stream, filtered.data(), filtered.size());
    Scratch::give(std::move(joined));
    if (!inflated) {
        Scratch::give(std::move(filtered));
        return false;
    }
    pixels = Scratch::take(pixelBytes(w, h));
    const Bytes zeros(rowBytes, 0);
    const std::uint8_t* above = zeros.data();
    bool known = true;
    for (std::size_t y = 0; y < h && known; ++y) {
        std::uint8_t* row = filtered.data() + y * (rowBytes + 1);
        known = unfilterRow(row[0], row + 1, above, rowBytes, channels);
        above = row + 1;
        std::uint8_t* out = pixels.data() + y * w * bytesPerPixel;
        if (channels == 4) {
            std::memcpy(out, row + 1, rowBytes);
        } else {
            const std::uint8_t* in = row + 1;
            for (std::size_t x = 0; x < w; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
    }
    Scratch::give(std::move(filtered));
    if (!known) {
        Scratch::give(std::move(pixels));
        return false;
    }
    return true;
}

} // namespace PhotoAudit::Formats
