#pragma once

// The normalisation of decoded pixels into the standard display rendition (Raster.cpp, and the
// colour conversion in ColourSpace.cpp).

#include "formats/Pixels.h"
#include "records/Input.h"
#include "threads/Cores.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace PhotoAudit::Copies {

// Image 0 of an accepted input, by its content type.
Formats::Decoded decode(const Input& input);

// Turns the decoded pixels into sRGB RGBA in place: afterwards `kind` is rgba. One fixed
// rendering intent and fixed flags, so the same pixels always give the same bytes. A second
// helper of `cores` converts half of a large picture when a core is free; the bytes are the same
// either way.
void convertToSrgb(Formats::Decoded& image, Threads::Cores* cores = nullptr);

// convertToSrgb for a picture that arrives a band of pixels at a time: chosen once from the
// picture's layout (its kind and colour description; no pixels), then applied to each band in
// turn, giving each pixel the bytes that convertToSrgb gives it in the whole picture.
class SrgbBands {
public:
    explicit SrgbBands(const Formats::Decoded& layout);
    void apply(std::uint8_t* pixels, std::size_t count) const;

private:
    struct Step;
    std::shared_ptr<const Step> step_; // none: the pixels are sRGB as they are
};

// The size and pixel digest that raster gives an upright JPEG, made band by band as it is
// decoded, so that the picture is never held whole, and hashed on a helper of `cores` when one
// is free; none for any other input, which raster takes.
struct RasterDigest {
    int width = 0;
    int height = 0;
    std::string pixelDigest;
};
std::optional<RasterDigest> streamedRasterDigest(const Input& input,
                                                 Threads::Cores* cores = nullptr);

// PhotoAudit::renditionWithoutDigest and PhotoAudit::raster on a thread that already holds a seat
// of `cores` (a copy's), taking a helper of it when one is free.
Rendition renditionWithoutDigest(const Input& input, Threads::Cores* cores);
std::pair<Rendition, std::string> raster(const Input& input, Threads::Cores* cores);

// The upright picture with alpha premultiplied: orientation 2 to 8 applied exactly (no
// resampling), any other value taken as upright. Takes the decoded pixels over.
Rendition render(Formats::Decoded& image, std::int64_t orientation);

} // namespace PhotoAudit::Copies
