#pragma once

// The embedded-field detection: which of GPS, Prompt and C2PA an accepted image carries, and
// for a PNG the whole text chunks that hold generative text: those whose keyword or text holds a
// prompt word, and those that image generators write under keywords of their own.

#include "Container.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::detail {

// The words searched for, in folded text.
inline constexpr std::array<std::string_view, 2> locationWords{"gpslatitude", "gpslongitude"};
inline constexpr std::array<std::string_view, 4> promptWords{"prompt", "workflow", "parameters",
                                                             "comfyui"};
inline constexpr std::string_view provenanceWord = "c2pa";

struct Detection {
    FieldSet fields;
    std::vector<Bytes> promptChunks;
};

// `text` lowered for a search for ASCII words: ASCII letters are lowered, and the two
// characters whose lower case is ASCII (KELVIN SIGN, and DOTTED CAPITAL I, which lowers to i
// and a combining dot) are replaced accordingly. Every other byte stays: none of them can
// take part in an ASCII word, valid UTF-8 or not.
void appendFolded(std::string_view text, std::string& out);

// Adds the file ranges that the packet ranges `values` (ascending) occupy, through the pieces
// the packet was put together from.
void placeInFile(const XmpPacket& packet, const std::vector<Range>& values,
                 std::vector<Range>& out);

// Throws PhotoFault "Truncated PNG chunk." for a PNG chunk that runs past the end.
Detection detect(ByteView bytes, const Container& container, const PropertyMap& properties);

} // namespace PhotoAudit::detail
