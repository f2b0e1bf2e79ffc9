#pragma once

// The embedded-field detection: which of GPS, Prompt and C2PA an accepted image carries, and
// for a PNG the whole text chunks that hold generative text: those whose keyword or text holds a
// prompt word, and those that image generators write under keywords of their own.

#include "Container.h"

#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::detail {

struct Detection {
    FieldSet fields;
    std::vector<Bytes> promptChunks;
};

// `text` lowered for a search for ASCII words: ASCII letters are lowered, and the two
// characters whose lower case is ASCII (KELVIN SIGN, and DOTTED CAPITAL I, which lowers to i
// and a combining dot) are replaced accordingly. Every other byte stays: none of them can
// take part in an ASCII word, valid UTF-8 or not.
void appendFolded(std::string_view text, std::string& out);

// Throws PhotoFault "Truncated PNG chunk." for a PNG chunk that runs past the end.
Detection detect(ByteView bytes, const Container& container, const PropertyMap& properties);

} // namespace PhotoAudit::detail
