#pragma once

// The normalisation of decoded pixels into the standard display rendition (Raster.cpp, and the
// colour conversion in ColourSpace.cpp).

#include "formats/Pixels.h"
#include "records/Input.h"

#include <cstdint>
#include <functional>

namespace PhotoAudit::Copies {

// Image 0 of an accepted input, by its content type.
Decoded decode(const Input& input);

// Turns the decoded pixels into sRGB RGBA in place: afterwards `kind` is rgba. One fixed
// rendering intent and fixed flags, so the same pixels always give the same bytes. A second
// thread converts half of a large picture when `secondCoreFree` says so; the bytes are the same
// either way.
void convertToSrgb(Decoded& image, const std::function<bool()>& secondCoreFree = {});

// PhotoAudit::renditionWithoutDigest, with the second core lent while `secondCoreFree` says so.
Rendition renditionWithoutDigest(const Input& input, const std::function<bool()>& secondCoreFree);

// The upright picture with alpha premultiplied: orientation 2 to 8 applied exactly (no
// resampling), any other value taken as upright. Takes the decoded pixels over.
Rendition render(Decoded& image, std::int64_t orientation);

} // namespace PhotoAudit::Copies
