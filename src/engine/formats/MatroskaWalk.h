#pragma once

// Matroska and WebM (MatroskaWalk.cpp).

#include "formats/Container.h"
#include "records/Bytes.h"

#include <string_view>

namespace PhotoAudit::Formats {

// Matroska and WebM: their Info title and Tags, around clusters that are never read
// (MatroskaWalk.cpp).
Container walkMatroska(ByteView bytes, std::string_view type);

} // namespace PhotoAudit::Formats
