#pragma once

// Binary data that XMP carries as base64 text: depth maps, embedded pictures, thumbnails. Its
// letters are no text of the photo's, and any short word turns up in megabytes of them by
// chance, so the word searches leave these values out.

#include "Container.h"

#include <string_view>
#include <vector>

namespace PhotoAudit::detail {

// The values (attribute values and element texts) of `packet` that hold base64-encoded binary
// data, as ascending ranges of the packet.
std::vector<Range> encodedValues(std::string_view packet);

} // namespace PhotoAudit::detail
