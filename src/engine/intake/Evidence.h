#pragma once

// Where the detection found each field, told again for a person: the detection itself only
// answers yes or no, as cheaply as it can, and the audit never asks for more. This second look
// runs only when an image is read for a person (or a copy) and follows the detection's rules,
// so every field it found has at least one finding.

#include "Container.h"
#include "Detection.h"
#include "PixelBits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::detail {

// What the intake learnt before the detection that the bytes no longer say.
struct Clues {
    bool gpsFromText = false;     // the GPS group came from ImageMagick's exif:GPS text chunks
    std::string commentCode;      // character code of the EXIF UserComment, if any
    const PixelPayload* pixels{}; // a prompt hidden in the pixels' low bits
};

std::vector<Finding> explain(ByteView bytes, const Container& container,
                             const PropertyMap& properties, const Detection& found,
                             const Clues& clues);

// At most `limit` characters of `text`, then "…" when there was more. UTF-8 stays as it is when
// the whole text is valid UTF-8, else each byte is read as Latin-1; control characters (C0, DEL,
// C1) become \n, \r, \t or \u and four hexadecimal digits, so an excerpt cannot act on a
// terminal or break a line.
std::string excerpt(std::string_view text, std::size_t limit = 120);

} // namespace PhotoAudit::detail
