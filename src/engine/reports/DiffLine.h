#pragma once

// How each comparison line opens; the item ID follows. Shared with those who read the lines
// back, so that the window can tell an item that is gone from one that changed.

#include <string_view>

namespace PhotoAudit::DiffLine {
inline constexpr std::string_view added = "Added \u00b7 ";
inline constexpr std::string_view missing = "Missing \u00b7 ";
inline constexpr std::string_view changed = "Changed \u00b7 ";
} // namespace PhotoAudit::DiffLine
