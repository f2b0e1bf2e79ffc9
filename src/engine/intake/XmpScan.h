#pragma once

// What the word searches need to know of an XMP packet's structure: which values are binary
// data written as base64, which names and values the prompt search passes over, and which property
// a place in the packet belongs to.

#include "formats/Container.h"

#include <string_view>
#include <vector>

namespace PhotoAudit::Intake {

struct XmpLayout {
    // Values (attribute values and element texts) that hold base64-encoded binary data: depth
    // maps, embedded pictures, thumbnails. Their letters are no text of the photo's, and any
    // short word turns up in megabytes of them by chance, so every word search leaves them out.
    std::vector<Formats::Range> encoded;
    // What the prompt words pass over (XmpScan.cpp says which and why): edit history and Camera
    // Raw settings, names and values alike; property names that hold no text of their own,
    // outside a generator's namespace; values that are paths or addresses. Ascending, apart.
    std::vector<Formats::Range> promptless;
};

// Both lists as ascending ranges of `packet`.
XmpLayout xmpLayout(std::string_view packet);

// A property of the packet as written: `dc:description`, and the value that holds the place
// (for a language alternative, the text of the one entry).
struct XmpPlace {
    std::string_view property;
    std::string_view value;
    std::size_t end = 0; // where the name or value that holds the place ends in the packet
};

// The property whose name or value holds offset `at` of `packet`; an empty property where `at`
// lies outside every property (in the packet's wrapper or a comment).
XmpPlace xmpPlaceAt(std::string_view packet, std::size_t at);

// A value that names a file, a folder or an address ("/Volumes/Work/Workflow/2023",
// "C:\\Photos\\Workflow", "https://…"): words in it are names of places, not text a generator
// wrote.
bool isPathOrAddress(std::string_view value);

} // namespace PhotoAudit::Intake
