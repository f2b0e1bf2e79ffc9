#pragma once

// The normalisation of decoded pixels into the standard display rendition (Raster.cpp, and the
// colour conversion in ColourSpace.cpp).

#include "formats/Pixels.h"
#include "records/Input.h"
#include "threads/Cores.h"

#include <cstdint>

namespace PhotoAudit::Copies {

// Image 0 of an accepted input, by its content type.
Formats::Decoded decode(const Input& input);

// Turns the decoded pixels into sRGB RGBA in place: afterwards `kind` is rgba. One fixed
// rendering intent and fixed flags, so the same pixels always give the same bytes. A second
// helper of `cores` converts half of a large picture when a core is free; the bytes are the same
// either way.
void convertToSrgb(Formats::Decoded& image, Threads::Cores* cores = nullptr);

// PhotoAudit::renditionWithoutDigest and PhotoAudit::raster on a thread that already holds a seat
// of `cores` (a copy's), taking a helper of it when one is free.
Rendition renditionWithoutDigest(const Input& input, Threads::Cores* cores);
std::pair<Rendition, std::string> raster(const Input& input, Threads::Cores* cores);

// The upright picture with alpha premultiplied: orientation 2 to 8 applied exactly (no
// resampling), any other value taken as upright. Takes the decoded pixels over.
Rendition render(Formats::Decoded& image, std::int64_t orientation);

} // namespace PhotoAudit::Copies
