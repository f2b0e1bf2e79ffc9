// The one door to libspng for reading. The copy's own PNG is read back through here as well,
// so this reader and the writer in PngWriter.cpp check each other. A damaged file is given a
// second chance through PngRepair, and a plain truecolour file is decoded by PngTruecolour.

#include "Limits.h"
#include "formats/Pixels.h"
#include "formats/PngRepair.h"
#include "formats/PngTruecolour.h"
#include "formats/Scratch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spng.h>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::Formats {
namespace {

[[noreturn]] void refuse(PhotoFault::Cause cause = PhotoFault::Cause::damagedData,
                         PhotoFault::Found found = {}) {
    throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition, cause,
                     ContentType::png, found);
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
        refuse(PhotoFault::Cause::depth, {.count = ihdr.bit_depth});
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
        decodeTruecolour(bytes, ihdr.width, ihdr.height,
                         ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, image.pixels)) {
        image.opaque = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR;
        image.ownTruecolour = true;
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

// A decoder of `bytes` under our limits with its header read, for the pixel-bit check; none for
// a file it cannot read or of more than 8 bits a sample, which the check passes over.
Context openForBits(ByteView bytes, spng_ihdr& ihdr) {
    Context ctx(spng_ctx_new(0), &spng_ctx_free);
    if (!ctx) {
        throw std::bad_alloc();
    }
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(Limits::side),
                              static_cast<std::uint32_t>(Limits::side)) != 0 ||
        spng_set_chunk_limits(ctx.get(), Limits::pngChunkBytes, Limits::pngCacheBytes) != 0 ||
        spng_get_ihdr(ctx.get(), &ihdr) != 0 || ihdr.bit_depth > 8) {
        ctx.reset();
    }
    return ctx;
}

} // namespace

std::optional<Decoded> decodePngTop(ByteView bytes, std::uint32_t rows) {
    spng_ihdr ihdr{};
    const Context ctx = openForBits(bytes, ihdr);
    if (!ctx) {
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

bool decodePngRows(ByteView bytes, RowSink& sink) {
    spng_ihdr ihdr{};
    const Context ctx = openForBits(bytes, ihdr);
    if (!ctx) {
        return false;
    }
    // tRNS comes before IDAT: asking for it reads no pixel data. Without it, a picture with no
    // alpha channel decodes every alpha byte to 255; a grey one has red = green = blue.
    spng_trns trns{};
    const int trnsStatus = spng_get_trns(ctx.get(), &trns);
    if (trnsStatus != 0 && trnsStatus != SPNG_ECHUNKAVAIL) {
        return false;
    }
    const TopLayout layout{
        .width = ihdr.width,
        .height = ihdr.height,
        .alphaVaries = trnsStatus == 0 || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
        .colourVaries = ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE &&
                        ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
    };
    const std::uint32_t wanted = std::min(sink.begin(layout), ihdr.height);
    if (wanted == 0) {
        return true;
    }
    const std::size_t rowBytes = std::size_t{ihdr.width} * bytesPerPixel;
    // Interlaced rows arrive pass by pass, so the top of the picture is only known at the end.
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        Bytes whole = Scratch::take(pixelBytes(ihdr.width, ihdr.height));
        const bool decoded = spng_decode_image(ctx.get(), whole.data(), whole.size(),
                                               SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
        for (std::uint32_t y = 0; decoded && y < wanted; ++y) {
            if (!sink.row(y, ByteView(whole).subspan(std::size_t{y} * rowBytes, rowBytes))) {
                break;
            }
        }
        Scratch::give(std::move(whole));
        return decoded;
    }
    if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8,
                          SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) {
        return false;
    }
    Bytes row = Scratch::take(rowBytes);
    bool decoded = true;
    for (std::uint32_t y = 0; y < wanted; ++y) {
        const int status = spng_decode_row(ctx.get(), row.data(), row.size());
        if (status != 0 && !(status == SPNG_EOI && y + 1 == ihdr.height)) {
            decoded = false;
            break;
        }
        if (!sink.row(y, row)) {
            break;
        }
    }
    Scratch::give(std::move(row));
    return decoded;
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

} // namespace PhotoAudit::Formats
