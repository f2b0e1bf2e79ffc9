#include "Detection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace PhotoAudit::detail {
namespace {

// Keywords under which image generators keep their prompt or their settings in a PNG text chunk
// although the keyword holds none of the prompt words. Compared whole but in any letter case:
// tools that rewrite a file's chunks do not all keep the generator's spelling.
constexpr std::array<std::string_view, 6> generatorKeywords{
    "Dream",             // InvokeAI 1: the prompt and its options as one command line
    "sd-metadata",       // InvokeAI 2: JSON of the model, the prompt and the sampler settings
    "invokeai_metadata", // InvokeAI 3 and later: JSON of the generation settings
    "invokeai_graph",    // InvokeAI 3 and later: the node graph that made the picture
    "sui_image_params",  // SwarmUI: JSON of the prompt and the generation parameters
    "generation_data",   // Tensor.Art: JSON of the prompt and the generation parameters
};

// NovelAI keeps the prompt in Description and its settings, as JSON, in Comment: keywords that
// any program may use, so they count only beside a Software chunk that names NovelAI. That
// chunk goes with them, since a copy that kept them without it would no longer show a prompt.
constexpr std::array<std::string_view, 2> novelAiKeywords{"Description", "Comment"};
constexpr std::string_view novelAiSoftware = "NovelAI";
constexpr std::string_view softwareKeyword = "Software";

// Midjourney keeps the prompt in Description, with its own marks: the parameters it was run with
// (` --v 6`, ` --ar 16:9`) and a line naming the job. No other program writes them.
constexpr std::string_view midjourneyKeyword = "Description";
constexpr std::array<std::string_view, 3> midjourneyMarks{"Job ID:", " --v ", " --ar "};

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
               };
               return lower(x) == lower(y);
           });
}

template <std::size_t N>
bool isOneOf(std::string_view keyword, const std::array<std::string_view, N>& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view k) { return sameLetters(keyword, k); });
}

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
// pixels and the binary data that XMP carries as base64. Compressed data looks random, so any
// four given bytes turn up in it by chance about once in 4.3 GB, and four given letters turn up
// in base64 about once in 16 million characters: across a large photo library either would
// report provenance claims that do not exist. C2PA stores live in JPEG APP11, PNG caBX and BMFF
// uuid boxes, which stay covered. `skipped` is sorted by its starts; its ranges may overlap.
bool rawProvenance(ByteView bytes, const Container& c, const std::vector<Range>& skipped) {
    std::size_t from = 0;
    for (const Range& skip : skipped) {
        if (skip.begin > from &&
            containsBytes(bytes.subspan(from, skip.begin - from), provenanceWord)) {
            return true;
        }
        from = std::max(from, skip.end);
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
// order, and stops after IEND. A length that runs past the end of the file fails the whole
// read; fewer than 12 bytes left end it quietly. A text chunk is a prompt chunk when its keyword
// holds a prompt word or is one that a generator uses, or when its text holds a prompt word or
// a generator's marks; the text is read only when the keyword does not already decide, and
// compressed text is inflated within what is left of the file's budget. The metadata stores that
// the container walk reads (XMP, raw profiles) are searched as metadata instead: keeping one whole
// with the prompt would carry the location or the provenance along.
void walkChunks(ByteView b, std::size_t budget, Detection& found) {
    std::vector<Range> prompt;  // whole chunks, in file order
    std::vector<Range> novelAi; // NovelAI's chunks, prompt chunks if NovelAI made the file
    bool byNovelAi = false;
    std::string folded;
    Bytes inflated;
    const bool complete = forEachPngChunk(b, [&](const PngChunk& chunk) {
        const std::string_view type = chunk.type;
        if (type == "caBX") {
            found.fields.insert(Field::c2pa);
        }
        if (!isTextChunk(type)) {
            return;
        }
        const ByteView data = chunk.data;
        const auto* zero =
            static_cast<const std::uint8_t*>(std::memchr(data.data(), 0, data.size()));
        const std::size_t keywordSize =
            zero == nullptr ? data.size() : static_cast<std::size_t>(zero - data.data());
        const std::string_view keyword = text(data.first(keywordSize));
        const Range range{chunk.offset, chunk.end()};
        folded.clear();
        appendFolded(keyword, folded);
        if (containsAny(folded, promptWords) || isOneOf(keyword, generatorKeywords)) {
            prompt.push_back(range);
        } else if (!isMetadataKeyword(keyword)) {
            const std::optional<ByteView> content =
                pngText(type, data, keywordSize, budget, inflated);
            folded.clear();
            if (content) {
                appendFolded(text(*content), folded);
            }
            if (containsAny(folded, promptWords) ||
                (content && sameLetters(keyword, midjourneyKeyword) &&
                 containsAny(text(*content), midjourneyMarks))) {
                prompt.push_back(range);
            } else if (isOneOf(keyword, novelAiKeywords)) {
                novelAi.push_back(range);
            } else if (sameLetters(keyword, softwareKeyword) && content &&
                       text(*content) == novelAiSoftware) {
                byNovelAi = true;
                novelAi.push_back(range);
            }
        }
    });
    if (!complete) {
        throw PhotoFault(Fault::truncatedChunk);
    }
    if (byNovelAi) {
        prompt.insert(prompt.end(), novelAi.begin(), novelAi.end());
        std::sort(prompt.begin(), prompt.end(),
                  [](const Range& x, const Range& y) { return x.begin < y.begin; });
    }
    if (!prompt.empty()) {
        found.fields.insert(Field::prompt);
    }
    for (const Range& chunk : prompt) {
        const ByteView whole = b.subspan(chunk.begin, chunk.end - chunk.begin);
        found.promptChunks.emplace_back(whole.begin(), whole.end());
    }
}

} // namespace

void placeInFile(const XmpPacket& packet, const std::vector<Range>& values,
                 std::vector<Range>& out) {
    std::size_t start = 0; // packet offset of the piece
    auto value = values.begin();
    for (const Range& piece : packet.pieces) {
        const std::size_t end = start + (piece.end - piece.begin);
        for (; value != values.end() && value->begin < end; ++value) {
            const std::size_t from = std::max(value->begin, start);
            const std::size_t to = std::min(value->end, end);
            if (from < to) {
                out.push_back({piece.begin + (from - start), piece.begin + (to - start)});
            }
            if (value->end > end) {
                break; // the value goes on in the next piece
            }
        }
        start = end;
    }
}

XmpText::XmpText(std::string_view packet) : packet_(packet), layout_(xmpLayout(packet)) {
    folded_.reserve(packet.size());
    marks_.emplace_back(0, 0);
    std::size_t from = 0;
    const auto fold = [&](std::size_t to) {
        if (to <= from) {
            return;
        }
        while (from < to) {
            // Runs without the lead bytes of the two letters whose folded form has another
            // length (see appendFolded) fold in one go.
            std::size_t stop = from;
            while (stop < to && packet[stop] != '\xE2' && packet[stop] != '\xC4') {
                ++stop;
            }
            appendFolded(packet.substr(from, stop - from), folded_);
            if (stop == to) {
                break;
            }
            const std::size_t n = std::min<std::size_t>(packet[stop] == '\xE2' ? 3 : 2, to - stop);
            const std::size_t before = folded_.size();
            appendFolded(packet.substr(stop, n), folded_);
            from = stop + n;
            if (folded_.size() - before != n) {
                marks_.emplace_back(folded_.size(), from);
            }
        }
        from = to;
    };
    for (const Range& value : layout_.encoded) {
        fold(value.begin);
        folded_ += '\n';
        marks_.emplace_back(folded_.size(), value.end);
        from = value.end;
    }
    fold(packet.size());
}

std::size_t XmpText::packetOffset(std::size_t at) const {
    const auto mark = std::prev(std::upper_bound(
        marks_.begin(), marks_.end(), at,
        [](std::size_t f, const std::pair<std::size_t, std::size_t>& m) { return f < m.first; }));
    return std::min(mark->second + (at - mark->first), packet_.size());
}

bool XmpText::inHistory(std::size_t at) const {
    const std::size_t p = packetOffset(at);
    const auto after =
        std::upper_bound(layout_.history.begin(), layout_.history.end(), p,
                         [](std::size_t offset, const Range& r) { return offset < r.begin; });
    return after != layout_.history.begin() && p < std::prev(after)->end;
}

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
    bool location = containsAny(search, locationWords);
    bool prompt = containsAny(search, promptWords);
    bool provenance = search.find(provenanceWord) != std::string::npos;
    // The packets are searched apart from the properties and from each other, without their
    // encoded values, which are left out of the raw search as well where the packet lies in
    // the file.
    std::vector<Range> skipped = c.payload;
    for (const XmpPacket& packet : c.xmp) {
        const XmpText xmp(text(packet.bytes));
        location = location || xmp.find(locationWords, false) != std::string::npos;
        prompt = prompt || xmp.find(promptWords, true) != std::string::npos;
        provenance = provenance || xmp.folded().find(provenanceWord) != std::string::npos;
        placeInFile(packet, xmp.layout().encoded, skipped);
    }
    std::sort(skipped.begin(), skipped.end(),
              [](const Range& x, const Range& y) { return x.begin < y.begin; });
    if (location) {
        found.fields.insert(Field::gps);
    }
    if (prompt) {
        found.fields.insert(Field::prompt);
    }
    if (provenance || rawProvenance(bytes, c, skipped)) {
        found.fields.insert(Field::c2pa);
    }
    if (c.type == ContentType::png) {
        walkChunks(bytes, c.inflateBudget, found);
    }
    return found;
}

} // namespace PhotoAudit::detail
