// The engine's one door to libheif: opening a HEIF file under our limits for the intake, and
// decoding its primary image for the copy. Nothing else includes libheif's header.

#include "heif/Libheif.h"

#include "Limits.h"
#include "copies/Pixels.h"
#include "copies/Scratch.h"
#include "intake/Container.h"

#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace PhotoAudit {

// Shared by every copy of the Input that the intake made; libheif keeps its own copy of the
// bytes unless the caller vouched that they outlive the context.
class HeifImage {
public:
    std::shared_ptr<heif_context> context;
};

namespace {

struct ReleaseHandle {
    void operator()(heif_image_handle* h) const noexcept { heif_image_handle_release(h); }
};
using Handle = std::unique_ptr<heif_image_handle, ReleaseHandle>;

struct ImageRelease {
    void operator()(heif_image* i) const noexcept { heif_image_release(i); }
};

[[noreturn]] void refuseRendition() {
    throw PhotoFault(Fault::notStandardRendition);
}

void readMetadata(heif_image_handle* image, Heif::Primary& primary) {
    const int count = heif_image_handle_get_number_of_metadata_blocks(image, nullptr);
    if (count <= 0) {
        return;
    }
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed =
        heif_image_handle_get_list_of_metadata_block_IDs(image, nullptr, ids.data(), count);
    for (int i = 0; i < listed; ++i) {
        const heif_item_id id = ids[static_cast<std::size_t>(i)];
        const std::size_t size = heif_image_handle_get_metadata_size(image, id);
        Bytes data(size);
        if (size == 0 ||
            heif_image_handle_get_metadata(image, id, data.data()).code != heif_error_Ok) {
            continue;
        }
        const char* contentType = heif_image_handle_get_metadata_content_type(image, id);
        primary.metadata.push_back({heif_image_handle_get_metadata_type(image, id),
                                    contentType == nullptr ? "" : contentType, std::move(data)});
    }
}

} // namespace

namespace Heif {

std::shared_ptr<const HeifImage> open(ByteView bytes, bool stable, Primary& primary) {
    heif_context* raw = heif_context_alloc();
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    auto file = std::make_shared<HeifImage>();
    file->context = std::shared_ptr<heif_context>(raw, heif_context_free);
    // libheif's own bound, set before it reads a box: no image, tile or canvas wider or higher
    // than ours (it refuses a side that reaches the value it is given). Its other limits (box
    // nesting, item and extent counts, memory blocks) are fixed when it is built.
    heif_context_set_maximum_image_size_limit(raw, Limits::heifSide);
    const heif_error opened =
        stable
            ? heif_context_read_from_memory_without_copy(raw, bytes.data(), bytes.size(), nullptr)
            : heif_context_read_from_memory(raw, bytes.data(), bytes.size(), nullptr);
    if (opened.code != heif_error_Ok) {
        return nullptr;
    }

    const int topLevel = heif_context_get_number_of_top_level_images(raw);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(topLevel, 0)));
    const int listed = heif_context_get_list_of_top_level_image_IDs(raw, ids.data(), topLevel);
    primary.topLevelImages.assign(ids.begin(), ids.begin() + std::max(listed, 0));

    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(raw, &handle).code != heif_error_Ok ||
        handle == nullptr) {
        return nullptr;
    }
    const Handle image(handle);
    primary.width = heif_image_handle_get_width(handle);
    primary.height = heif_image_handle_get_height(handle);
    primary.lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle);
    readMetadata(handle, primary);
    return file;
}

} // namespace Heif

namespace Copies {

Decoded decodeHeif(const HeifImage& file) {
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(file.context.get(), &rawHandle).code !=
        heif_error_Ok) {
        refuseRendition();
    }
    const Handle handle(rawHandle);

    // Judged on the stored bit depth, before libheif could scale a 10-bit image down to the
    // 8-bit interleaved layout we ask for. A depth libheif cannot tell (-1) is judged after
    // decoding instead.
    if (heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle.get()) > 8) {
        refuseRendition();
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;

    // Default options: libheif applies the container's rotation, mirror and clean aperture, so
    // the decoded size is the displayed size and nothing is turned again afterwards. YCbCr to
    // RGB follows the image's nclx matrix, which is the colour libheif gives.
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, nullptr).code !=
        heif_error_Ok) {
        refuseRendition();
    }
    const std::unique_ptr<heif_image, ImageRelease> decoded(rawImage);
    if (heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8) {
        refuseRendition();
    }
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (width < 1 || height < 1 ||
        static_cast<std::uint32_t>(width) > static_cast<std::uint32_t>(Limits::side) ||
        static_cast<std::uint32_t>(height) > static_cast<std::uint32_t>(Limits::side)) {
        refuseRendition();
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const std::size_t sourceComponents = alpha ? 4 : 3;
    if (plane == nullptr || stride < 0 ||
        static_cast<std::size_t>(stride) < static_cast<std::size_t>(width) * sourceComponents) {
        refuseRendition();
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
        if (size > 0 && size <= Limits::profileBytes) {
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
        std::uint8_t* out = image.pixels.data() + y * w * bytesPerPixel;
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

} // namespace Copies
} // namespace PhotoAudit
