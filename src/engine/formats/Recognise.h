#pragma once

// What a file is, judged by its first bytes (Recognise.cpp).

#include "records/Bytes.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace PhotoAudit::Formats {

// The content type recognised from the first bytes, or none for anything we do not take. The
// first few hundred bytes of a file are enough: that is all the walk reads of a file whose name
// does not say it is a picture.
std::optional<std::string_view> recognise(ByteView bytes);

// A picture or video that no reader here opens (BMP, an icon, SVG, AVI…), by its first bytes:
// the format's name as a sentence gives it, or none.
std::optional<std::string_view> unreadPicture(ByteView bytes);

// How many of a file's first bytes `recognise` and `unreadPicture` need.
inline constexpr std::size_t sniffedBytes = 512;

} // namespace PhotoAudit::Formats
