#pragma once

// A finding for a view with room for several lines. A finding's excerpt keeps the line feeds of
// the text it quotes (every other control character is escaped): `findingLine` shows each one
// as "⏎" so that its line stays one line; this form keeps them as line breaks.

#include "PhotoAudit.h"

#include <string>

namespace PhotoAudit {

std::string findingText(const Finding& finding);

} // namespace PhotoAudit
