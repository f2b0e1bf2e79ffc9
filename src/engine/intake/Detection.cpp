#include "Detection.h"

#include <array>
#include <cstring>

namespace PhotoAudit::detail {
namespace {

constexpr std::array<std::string_view, 2> locationWords{"gpslatitude", "gpslongitude"};
constexpr std::array<std::string_view, 4> promptWords{"prompt", "workflow", "parameters",
                                                      "comfyui"};
constexpr std::string_view provenanceWord = "c2pa";

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool containsBytes(ByteView haystack, std::string_view needle) {
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// The raw search for the provenance word covers every byte of the file except the compressed
// pixels. Compressed data looks random, so any four given bytes turn up in it by chance about
// once in 4.3 GB: across a large photo library that would report provenance claims that do
// not exist. C2PA stores live in JPEG APP11, PNG caBX and BMFF uuid boxes, which stay covered.
bool rawProvenance(ByteView bytes, const Container& c) {
    std::size_t from = 0;
    for (const Range& payload : c.payload) {
        if (payload.begin > from &&
            containsBytes(bytes.subspan(from, payload.begin - from), provenanceWord)) {
            return true;
        }
        from = std::max(from, payload.end);
    }
    if (from < bytes.size() && containsBytes(bytes.subspan(from), provenanceWord)) {
        return true;
    }
    for (const Bytes& block : c.searched) {
        if (containsBytes(block, provenanceWord)) {
            return true;
        }
    }
    return false;
}

bool isTextChunk(std::string_view type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

// The chunk walk of a PNG: it trusts nothing but the lengths, checks no CRC and no chunk
// order, reads only the keyword of a text chunk, and stops after IEND. A length that runs
// past the end of the file fails the whole read; fewer than 12 bytes left end it quietly.
void walkChunks(ByteView b, Detection& found) {
    std::string keyword;
    std::size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const std::size_t length = be32(b, pos);
        if (length > b.size() - pos - 12) {
            throw PhotoFault(Fault::truncatedChunk);
        }
        const std::string_view type = text(b.subspan(pos + 4, 4));
        if (type == "caBX") {
            found.fields.insert(Field::c2pa);
        }
        if (isTextChunk(type)) {
            const ByteView data = b.subspan(pos + 8, length);
            const auto* zero =
                static_cast<const std::uint8_t*>(std::memchr(data.data(), 0, length));
            const std::size_t keywordSize =
                zero == nullptr ? length : static_cast<std::size_t>(zero - data.data());
            keyword.clear();
            appendFolded(text(data.first(keywordSize)), keyword);
            if (containsAny(keyword, promptWords)) {
                found.fields.insert(Field::prompt);
                const ByteView chunk = b.subspan(pos, length + 12);
                found.promptChunks.emplace_back(chunk.begin(), chunk.end());
            }
        }
        pos += length + 12;
        if (type == "IEND") {
            break;
        }
    }
}

} // namespace

void appendFolded(std::string_view in, std::string& out) {
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c + ('a' - 'A')));
        } else if (c == 0xE2 && in.substr(i, 3) == "\xE2\x84\xAA") { // KELVIN SIGN
            out.push_back('k');
            i += 2;
        } else if (c == 0xC4 && in.substr(i, 2) == "\xC4\xB0") { // LATIN CAPITAL I WITH DOT
            out += "i\xCC\x87";
            i += 1;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

Detection detect(ByteView bytes, const Container& c, const PropertyMap& properties) {
    Detection found;
    if (const PropertyValue* gps = find(properties, Key::gps)) {
        if (const PropertyMap* group = gps->map(); group != nullptr && !group->empty()) {
            found.fields.insert(Field::gps);
        }
    }

    std::string search;
    appendFolded(describe(properties), search);
    for (std::size_t i = 0; i < c.xmp.size(); ++i) {
        if (i > 0) {
            search += '\n'; // packets are separate documents; no word spans two of them
        }
        appendFolded(text(c.xmp[i]), search);
    }
    if (containsAny(search, locationWords)) {
        found.fields.insert(Field::gps);
    }
    if (containsAny(search, promptWords)) {
        found.fields.insert(Field::prompt);
    }
    if (search.find(provenanceWord) != std::string::npos || rawProvenance(bytes, c)) {
        found.fields.insert(Field::c2pa);
    }
    if (c.type == ContentType::png) {
        walkChunks(bytes, found);
    }
    return found;
}

} // namespace PhotoAudit::detail
