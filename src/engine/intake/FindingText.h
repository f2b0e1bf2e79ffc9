#pragma once

// A finding put into words for the views (Evidence.cpp).

#include "records/Input.h"

#include <string>

namespace PhotoAudit {

// "GPS · EXIF GPS group · 48.858400 N, 2.294500 E": a finding as one line for the user.
std::string findingLine(const Finding& finding);

// A finding for a view with room for several lines. A finding's excerpt keeps the line feeds of
// the text it quotes (every other control character is escaped): `findingLine` shows each one
// as "⏎" so that its line stays one line; this form keeps them as line breaks.
std::string findingText(const Finding& finding);

} // namespace PhotoAudit
