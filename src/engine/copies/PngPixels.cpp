// The one door to libspng for reading. The copy's own PNG is read back through here as well,
// so this reader and the writer in PngWriter.cpp check each other.

#include "copies/CopyLimits.h"
#include "copies/Pixels.h"
#include "copies/Scratch.h"

#include <memory>
#include <spng.h>

namespace PhotoAudit::Copies {
namespace {

[[noreturn]] void refuse() {
    throw PhotoFault(Fault::notStandardRendition);
}

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

} // namespace

Decoded decodePng(ByteView bytes) {
    Context ctx(spng_ctx_new(0), &spng_ctx_free);
    if (!ctx) {
        throw std::bad_alloc();
    }
    // CRC faults stay errors, also in ancillary chunks: a file whose bytes are damaged has no
    // picture that anyone could verify.
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_set_image_limits(ctx.get(), CopyLimits::largestSide, CopyLimits::largestSide) != 0 ||
        spng_set_chunk_limits(ctx.get(), CopyLimits::largestPngChunk,
                              CopyLimits::largestPngCache) != 0) {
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
    int status = spng_get_srgb(ctx.get(), &srgb);
    if (status == 0) {
        image.colour.declaredSrgb = true;
    } else if (status != SPNG_ECHUNKAVAIL) {
        refuse();
    }
    spng_iccp iccp{};
    status = spng_get_iccp(ctx.get(), &iccp);
    if (status == 0) {
        if (iccp.profile_len <= CopyLimits::largestProfile) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(iccp.profile);
            image.colour.profile.assign(data, data + iccp.profile_len);
        }
    } else if (status != SPNG_ECHUNKAVAIL) {
        refuse();
    }
    double gamma = 0;
    status = spng_get_gama(ctx.get(), &gamma);
    if (status == 0) {
        image.colour.gamma = gamma;
    } else if (status != SPNG_ECHUNKAVAIL) {
        refuse();
    }
    spng_chrm chrm{};
    status = spng_get_chrm(ctx.get(), &chrm);
    if (status == 0) {
        image.colour.chromaticities =
            std::array<double, 8>{chrm.white_point_x, chrm.white_point_y, chrm.red_x,  chrm.red_y,
                                  chrm.green_x,       chrm.green_y,       chrm.blue_x, chrm.blue_y};
    } else if (status != SPNG_ECHUNKAVAIL) {
        refuse();
    }

    const std::size_t size = pixelBytes(ihdr.width, ihdr.height);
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
    status = spng_get_text(ctx.get(), nullptr, &texts);
    if (status != 0 && status != SPNG_ECHUNKAVAIL) {
        Scratch::give(std::move(image.pixels));
        refuse();
    }
    return image;
}

} // namespace PhotoAudit::Copies
