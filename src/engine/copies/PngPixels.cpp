// The one door to libspng for reading. The copy's own PNG is read back through here as well,
// so this reader and the writer in PngWriter.cpp check each other.

#include "Limits.h"
#include "copies/Pixels.h"
#include "copies/Scratch.h"
#include "intake/Container.h"
#include "intake/Deflate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spng.h>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::Copies {
namespace {

[[noreturn]] void refuse() {
    throw PhotoFault(Fault::notStandardRendition);
}

// Whether libspng's answer for an optional chunk says it is there: SPNG_ECHUNKAVAIL means it is
// absent, and any other failure a damaged file.
bool present(int status) {
    if (status != 0 && status != SPNG_ECHUNKAVAIL) {
        refuse();
    }
    return status == 0;
}

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

using detail::be32;
using detail::PngChunk;

// A PNG keyword: 1 to 79 printable Latin-1 characters, no space at either end or twice.
bool validKeyword(ByteView keyword) {
    if (keyword.empty() || keyword.size() > 79 || keyword.front() == ' ' || keyword.back() == ' ') {
        return false;
    }
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const std::uint8_t c = keyword[i];
        if ((c < 32 || c > 126) && c < 161) {
            return false;
        }
        if (c == ' ' && i > 0 && keyword[i - 1] == ' ') {
            return false;
        }
    }
    return true;
}

// Whether an ancillary chunk that changes how the pixels read is well formed, by the rules
// libspng checks; `colorType` and `paletteEntries` come from IHDR and PLTE.
bool wellFormed(std::string_view type, ByteView data, std::uint8_t colorType,
                std::size_t paletteEntries) {
    if (type == "gAMA") {
        return data.size() == 4 && be32(data, 0) != 0 && be32(data, 0) <= 0x7fff'ffff;
    }
    if (type == "cHRM") {
        if (data.size() != 32) {
            return false;
        }
        for (std::size_t at = 0; at < 32; at += 4) {
            if (be32(data, at) > 0x7fff'ffff) {
                return false;
            }
        }
        return true;
    }
    if (type == "sRGB") {
        return data.size() == 1 && data[0] <= 3;
    }
    if (type == "iCCP") {
        const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
        const auto keywordSize = static_cast<std::size_t>(zero - data.begin());
        if (zero == data.end() || !validKeyword(data.first(keywordSize)) ||
            keywordSize + 2 > data.size() || data[keywordSize + 1] != 0) {
            return false;
        }
        std::size_t work = 0;
        return detail::inflate(data.subspan(keywordSize + 2), Limits::profileBytes, work)
            .has_value();
    }
    if (type == "tRNS") {
        switch (colorType) {
        case 0:
            return data.size() == 2;
        case 2:
            return data.size() == 6;
        case 3:
            return !data.empty() && data.size() <= paletteEntries;
        default:
            return false;
        }
    }
    return false;
}

// The chunks that make the picture, and no other: IHDR, the palette of a palette image, the
// well-formed colour and transparency chunks before the image data, the first run of IDAT, and
// an IEND of our own. A lenient viewer shows a file whose damage lies only outside these (a cut
// after the last row, a malformed text or suggested-palette chunk) with the same pixels. Empty
// when the file has no image data at all.
Bytes pictureChunks(ByteView bytes) {
    constexpr std::size_t signature = 8;
    if (bytes.size() < signature) {
        return {};
    }
    Bytes out(bytes.begin(), bytes.begin() + signature);
    std::uint8_t colorType = 0;
    std::size_t paletteEntries = 0;
    bool idat = false;
    bool done = false;
    std::vector<std::string_view> kept;
    // A chunk cut short ends the walk: what it held is lost.
    detail::forEachPngChunk(bytes, [&](const PngChunk& chunk) {
        done = done || chunk.type == "IEND" || (idat && chunk.type != "IDAT");
        if (done) {
            return;
        }
        const ByteView data = chunk.data;
        bool keep = false;
        if (chunk.type == "IHDR") {
            keep = out.size() == signature && data.size() == 13;
            colorType = keep ? data[9] : colorType;
        } else if (chunk.type == "IDAT") {
            keep = idat = true;
        } else if (chunk.type == "PLTE") {
            // A palette is the picture only in a palette image; elsewhere it is a suggestion.
            keep = colorType == 3;
            paletteEntries = data.size() / 3;
        } else if (std::find(kept.begin(), kept.end(), chunk.type) == kept.end()) {
            keep = detail::crc32(bytes.subspan(chunk.offset + 4, data.size() + 4)) ==
                       be32(bytes, chunk.end() - 4) &&
                   wellFormed(chunk.type, data, colorType, paletteEntries);
        }
        if (keep) {
            kept.push_back(chunk.type);
            out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(chunk.end()));
        }
    });
    if (!idat) {
        return {};
    }
    constexpr std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    out.insert(out.end(), std::begin(iend), std::end(iend));
    return out;
}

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

// The pixels of a plain 8-bit truecolour PNG (RGB or RGBA, not interlaced, no tRNS) whose
// chunks before the image data libspng has already accepted, decoded with libdeflate, which
// inflates several times faster than the zlib inside libspng. It takes only a file whose image
// data is beyond doubt: one run of IDAT chunks with good CRCs holding one zlib stream that gives
// exactly the rows, known filters only, then IEND as the file's last bytes.
// A lossless format decodes to one result, so these are the bytes libspng would give; for any
// other file it answers false and libspng decides, as before.
bool decodeTruecolour(ByteView bytes, const spng_ihdr& ihdr, Bytes& pixels) {
    const std::size_t channels = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4 : 3;
    const std::size_t w = ihdr.width;
    const std::size_t h = ihdr.height;
    const std::size_t rowBytes = w * channels;
    // The image data, joined when the encoder split it over several chunks, then IEND as the
    // file's last bytes.
    std::vector<ByteView> parts;
    std::size_t streamSize = 0;
    bool plain = true;
    bool ended = false;
    const bool whole = detail::forEachPngChunk(bytes, [&](const PngChunk& chunk) {
        const ByteView data = chunk.data;
        if (!plain || (parts.empty() && chunk.type != "IDAT")) {
            return;
        }
        if (chunk.type == "IDAT" && !ended) {
            plain = data.size() <= Limits::pngChunkLength &&
                    detail::crc32(bytes.subspan(chunk.offset + 4, data.size() + 4)) ==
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
    const bool inflated = detail::inflateExactly(stream, filtered.data(), filtered.size());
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

Decoded decodeStrictly(ByteView bytes) {
    Context ctx(spng_ctx_new(0), &spng_ctx_free);
    if (!ctx) {
        throw std::bad_alloc();
    }
    // CRC faults stay errors, also in ancillary chunks: a file whose bytes are damaged has no
    // picture that anyone could verify.
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(Limits::side),
                              static_cast<std::uint32_t>(Limits::side)) != 0 ||
        spng_set_chunk_limits(ctx.get(), Limits::pngChunkBytes, Limits::pngCacheBytes) != 0) {
        refuse();
    }
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) {
        refuse();
    }
    // One rule for every format and orientation: more than 8 bits per component is refused.
    if (ihdr.bit_depth > 8) {
        refuse();
    }

    Decoded image;
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                      ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    image.kind = grey ? PixelKind::greyAsRgba : PixelKind::rgba;

    // The colour chunks precede IDAT, so asking for them reads no pixel data. A chunk that is
    // absent answers SPNG_ECHUNKAVAIL; any other answer is a damaged file.
    std::uint8_t srgb = 0;
    if (present(spng_get_srgb(ctx.get(), &srgb))) {
        image.colour.declaredSrgb = true;
    }
    spng_iccp iccp{};
    if (present(spng_get_iccp(ctx.get(), &iccp))) {
        if (iccp.profile_len <= Limits::profileBytes) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(iccp.profile);
            image.colour.profile.assign(data, data + iccp.profile_len);
        }
    }
    double gamma = 0;
    if (present(spng_get_gama(ctx.get(), &gamma))) {
        image.colour.gamma = gamma;
    }
    spng_chrm chrm{};
    if (present(spng_get_chrm(ctx.get(), &chrm))) {
        image.colour.chromaticities =
            std::array<double, 8>{chrm.white_point_x, chrm.white_point_y, chrm.red_x,  chrm.red_y,
                                  chrm.green_x,       chrm.green_y,       chrm.blue_x, chrm.blue_y};
    }

    const std::size_t size = pixelBytes(ihdr.width, ihdr.height);
    spng_trns trns{};
    if (ihdr.bit_depth == 8 && ihdr.interlace_method == SPNG_INTERLACE_NONE &&
        (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ||
         ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) &&
        spng_get_trns(ctx.get(), &trns) == SPNG_ECHUNKAVAIL &&
        decodeTruecolour(bytes, ihdr, image.pixels)) {
        image.opaque = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR;
        return image;
    }
    std::size_t decodedSize = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &decodedSize) != 0 ||
        decodedSize != size) {
        refuse();
    }
    image.pixels = Scratch::take(size);
    // Palette, grey and tRNS colour keys are all expanded to RGBA; no gamma is applied here,
    // the colour conversion does that with the rest of the colour description.
    if (spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) !=
        0) {
        Scratch::give(std::move(image.pixels));
        refuse();
    }
    // libspng stops at the end of the zlib stream. Asking for the text chunks reads on to IEND,
    // which checks the CRC of the last IDAT and finds a file cut short after its pixels: both
    // are damaged files whose picture cannot be vouched for, as libpng also judges them.
    std::uint32_t texts = 0;
    if (const int status = spng_get_text(ctx.get(), nullptr, &texts);
        status != 0 && status != SPNG_ECHUNKAVAIL) {
        Scratch::give(std::move(image.pixels));
        refuse();
    }
    return image;
}

} // namespace

std::optional<Decoded> decodePngTop(ByteView bytes, std::uint32_t rows) {
    Context ctx(spng_ctx_new(0), &spng_ctx_free);
    if (!ctx) {
        throw std::bad_alloc();
    }
    spng_ihdr ihdr{};
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(Limits::side),
                              static_cast<std::uint32_t>(Limits::side)) != 0 ||
        spng_set_chunk_limits(ctx.get(), Limits::pngChunkBytes, Limits::pngCacheBytes) != 0 ||
        spng_get_ihdr(ctx.get(), &ihdr) != 0 || ihdr.bit_depth > 8) {
        return std::nullopt;
    }
    // Interlaced rows arrive pass by pass, so the top of the picture is only known at the end.
    const std::uint32_t wanted =
        ihdr.interlace_method != SPNG_INTERLACE_NONE ? ihdr.height : std::min(rows, ihdr.height);
    const std::size_t rowBytes = std::size_t{ihdr.width} * bytesPerPixel;
    Decoded image;
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(wanted);
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        image.pixels.resize(pixelBytes(ihdr.width, ihdr.height));
        if (spng_decode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_RGBA8,
                              SPNG_DECODE_TRNS) != 0) {
            return std::nullopt;
        }
        return image;
    }
    if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8,
                          SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) {
        return std::nullopt;
    }
    image.pixels.resize(std::size_t{wanted} * rowBytes);
    for (std::uint32_t y = 0; y < wanted; ++y) {
        const int status =
            spng_decode_row(ctx.get(), image.pixels.data() + std::size_t{y} * rowBytes, rowBytes);
        if (status != 0 && !(status == SPNG_EOI && y + 1 == ihdr.height)) {
            return std::nullopt;
        }
    }
    return image;
}

Decoded decodePng(ByteView bytes) {
    try {
        return decodeStrictly(bytes);
    } catch (const PhotoFault&) {
        // Damage outside the picture does not cost the picture. What the repaired stream still
        // cannot give (a bad CRC in the image data, rows missing, no IDAT) stays refused.
        const Bytes picture = pictureChunks(bytes);
        if (picture.empty()) {
            throw;
        }
        return decodeStrictly(picture);
    }
}

} // namespace PhotoAudit::Copies
