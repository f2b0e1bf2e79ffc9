// The copy engine's calls into libheif: decoding the primary image that the intake found. The
// intake owns the context and its own door to libheif; this file only decodes from it.

#include "copies/CopyLimits.h"
#include "copies/Pixels.h"
#include "copies/Scratch.h"

#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace PhotoAudit::Copies {
namespace {

[[noreturn]] void refuse() {
    throw PhotoFault(Fault::notStandardRendition);
}

struct HandleRelease {
    void operator()(heif_image_handle* h) const noexcept { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const noexcept { heif_image_release(i); }
};

} // namespace

Decoded decodeHeif(heif_context& context) {
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(&context, &rawHandle).code != heif_error_Ok) {
        refuse();
    }
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);

    // Judged on the stored bit depth, before libheif could scale a 10-bit image down to the
    // 8-bit interleaved layout we ask for. A depth libheif cannot tell (-1) is judged after
    // decoding instead.
    if (heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle.get()) > 8) {
        refuse();
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;

    // Default options: libheif applies the container's rotation, mirror and clean aperture, so
    // the decoded size is the displayed size and nothing is turned again afterwards. YCbCr to
    // RGB follows the image's nclx matrix, which is the colour libheif gives.
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, nullptr).code !=
        heif_error_Ok) {
        refuse();
    }
    const std::unique_ptr<heif_image, ImageRelease> decoded(rawImage);
    if (heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8) {
        refuse();
    }
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (width < 1 || height < 1 || static_cast<std::uint32_t>(width) > CopyLimits::largestSide ||
        static_cast<std::uint32_t>(height) > CopyLimits::largestSide) {
        refuse();
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const std::size_t sourceComponents = alpha ? 4 : 3;
    if (plane == nullptr || stride < 0 ||
        static_cast<std::size_t>(stride) < static_cast<std::size_t>(width) * sourceComponents) {
        refuse();
    }

    Decoded image;
    image.width = width;
    image.height = height;
    image.kind = PixelKind::rgba;
    image.colour.premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get());
    image.opaque = !alpha;
    const heif_color_profile_type profileType =
        heif_image_handle_get_color_profile_type(handle.get());
    if (profileType == heif_color_profile_type_prof ||
        profileType == heif_color_profile_type_rICC) {
        const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
        if (size > 0 && size <= CopyLimits::largestProfile) {
            image.colour.profile.resize(size);
            if (heif_image_handle_get_raw_color_profile(handle.get(), image.colour.profile.data())
                    .code != heif_error_Ok) {
                image.colour.profile.clear();
            }
        }
    }

    const std::size_t w = static_cast<std::size_t>(width);
    image.pixels = Scratch::take(pixelBytes(w, static_cast<std::uint64_t>(height)));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t* in = plane + y * static_cast<std::size_t>(stride);
        std::uint8_t* out = image.pixels.data() + y * w * CopyLimits::bytesPerPixel;
        if (alpha) {
            std::memcpy(out, in, w * 4);
        } else {
            for (std::size_t x = 0; x < w; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
    }
    return image;
}

} // namespace PhotoAudit::Copies
