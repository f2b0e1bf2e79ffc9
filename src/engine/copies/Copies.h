#pragma once

// The rendition of an accepted input, and the verified copy of an image file.

#include "records/AuditRow.h"
#include "records/FieldSet.h"
#include "records/Input.h"
#include "threads/Cores.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace PhotoAudit {

// The standard display rendition of image 0 of an accepted input, without its digest: for a
// look at the picture. Throws what `raster` throws. The calling thread works under `cores`, the
// front end's budget, and takes a helper of it when one is free; none keeps the work on the
// calling thread alone. The same holds for `raster` and `clean`.
Rendition renditionWithoutDigest(const Input& input, Threads::Cores* cores = nullptr);

// How the colour step converts pictures whose profile is a matrix-shaper (most cameras' and
// phones'): through tables of its own that repeat the arithmetic of one lcms version, about three
// times as fast as lcms's transform, or, with any other lcms, through lcms's transform itself.
// The versions are lcms's encoding (2140 for 2.14).
struct ColourTables {
    bool used = false;
    int follows = 0; // the version the tables were built to follow; 0 when the build left them out
    int built = 0;   // the lcms2.h the engine was built with
    int running = 0; // the lcms library loaded now
};
ColourTables colourTables();

// `full` shrunk to fit `maxWidth` by `maxHeight` with its proportions kept, each side at least
// one pixel; never enlarged. A rendition without pixels gives an empty one.
Rendition shrink(const Rendition& full, int maxWidth, int maxHeight);

// Normalises image 0 of an accepted input and returns the rendition with its pixel digest.
std::pair<Rendition, std::string> raster(const Input& input, Threads::Cores* cores = nullptr);

// What a verified copy is. `png` (the default) rebuilds every copy as a PNG from the source's
// rendition. `keepJpeg` copies a JPEG source as a JPEG that holds the source's compressed
// picture byte for byte without its metadata, and every other source as a rebuilt PNG.
// `keepFormat` does the same for every format that can be copied: a JPEG, PNG, WebP, HEIC, HEIF
// or AVIF source's copy is a file of its own format around its coded picture, unchanged.
enum class CopyFormat { png, keepJpeg, keepFormat };

// The name of an item's verified copy in its folder: "Photo-" + item ID + "." + `extension`
// ("png", or for a copy that kept its format "jpg", "webp", "heic", "heif", "avif").
std::string copyFileName(const std::string& id, std::string_view extension = "png");

// Writes one verified copy of `source` into `to` without the fields in `remove`, in the form
// that `format` asks for. Returns the copy's row and the location of the final copy; leaves no
// file behind on failure.
std::pair<AuditRow, std::filesystem::path>
clean(const std::filesystem::path& source, const std::filesystem::path& to, const std::string& id,
      const FieldSet& remove, CopyFormat format = CopyFormat::png, Threads::Cores* cores = nullptr);

} // namespace PhotoAudit
