#include "Evidence.h"

#include "Limits.h"
#include "text/Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace PhotoAudit::detail {
namespace {

// A file full of the provenance word would otherwise list every segment that holds it.
constexpr std::size_t rawFindingsAtMost = 8;
constexpr std::size_t nameLength = 80;

// The code point of the UTF-8 sequence at `at`, which is then passed; none for a byte that does
// not start a well-formed sequence.
std::optional<std::uint32_t> decodeUtf8(std::string_view s, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (length > s.size() - at) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[at + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return code;
}

void appendShown(std::uint32_t code, std::string& out) {
    if (code == '\n') {
        out += "\\n";
    } else if (code == '\r') {
        out += "\\r";
    } else if (code == '\t') {
        out += "\\t";
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
        out += escape;
    } else {
        unicode::appendUtf8(code, out);
    }
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '-' || c == '.';
}

// The XML name (or plain word) around [at, at + length) in `text`.
std::string nameAround(std::string_view text, std::size_t at, std::size_t length) {
    std::size_t begin = at, end = at + length;
    while (begin > 0 && at - begin < nameLength && isNameCharacter(text[begin - 1])) {
        --begin;
    }
    while (end < text.size() && end - at < nameLength && isNameCharacter(text[end])) {
        ++end;
    }
    return excerpt(text.substr(begin, end - begin), nameLength);
}

// The earliest of `words` in `folded`: its offset and the word.
template <std::size_t N>
std::optional<std::pair<std::size_t, std::string_view>>
earliest(std::string_view folded, const std::array<std::string_view, N>& words) {
    std::optional<std::pair<std::size_t, std::string_view>> first;
    for (std::string_view word : words) {
        const std::size_t at = folded.find(word);
        if (at != std::string_view::npos && (!first || at < first->first)) {
            first = std::pair{at, word};
        }
    }
    return first;
}

std::optional<double> numberOf(const PropertyValue& value) {
    if (const auto* d = std::get_if<double>(&value.value)) {
        return *d;
    }
    if (const auto* i = value.integer()) {
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

// Degrees from a GPS coordinate: degrees, minutes and seconds, or fewer parts.
std::optional<double> degreesOf(const PropertyValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* list = std::get_if<PropertyList>(&value->value)) {
        double total = 0, scale = 1;
        for (std::size_t k = 0; k < list->size() && k < 3; ++k) {
            const std::optional<double> part = numberOf((*list)[k]);
            if (!part) {
                return std::nullopt;
            }
            total += *part / scale;
            scale *= 60;
        }
        return list->empty() ? std::nullopt : std::optional<double>(total);
    }
    return numberOf(*value);
}

// "48.858400 N, 2.294500 E", or nothing when the group holds no usable position.
std::string coordinates(const PropertyMap& gps) {
    std::optional<double> latitude = degreesOf(find(gps, "GPSLatitude"));
    std::optional<double> longitude = degreesOf(find(gps, "GPSLongitude"));
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude)) {
        return {};
    }
    const auto southOrWest = [&](std::string_view key, char negative) {
        const PropertyValue* ref = find(gps, key);
        const std::string* t = ref == nullptr ? nullptr : ref->text();
        return t != nullptr && !t->empty() && (*t)[0] == negative;
    };
    if (southOrWest("GPSLatitudeRef", 'S')) {
        latitude = -std::fabs(*latitude);
    }
    if (southOrWest("GPSLongitudeRef", 'W')) {
        longitude = -std::fabs(*longitude);
    }
    char line[96];
    std::snprintf(line, sizeof line, "%.6f %c, %.6f %c", std::fabs(*latitude),
                  *latitude < 0 ? 'S' : 'N', std::fabs(*longitude), *longitude < 0 ? 'W' : 'E');
    return line;
}

std::string groupLabel(std::string_view key) {
    if (key == Key::exif || key == Key::tiff) {
        return "EXIF";
    }
    if (key == Key::gps) {
        return "EXIF GPS";
    }
    return std::string(key);
}

// A named part of the file that the raw search may hit; `store` names a C2PA manifest store.
struct Region {
    Range range;
    std::string name;
    bool store = false;
};

constexpr std::string_view exifHeader{"Exif\0\0", 6};
constexpr std::string_view xmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view extendedXmpHeader{"http://ns.adobe.com/xmp/extension/\0", 35};

std::string segmentName(std::uint8_t marker, ByteView body, bool& store) {
    if (marker >= 0xE0 && marker <= 0xEF) {
        const int n = marker - 0xE0;
        if (n == 1 && startsWith(body, exifHeader)) {
            return "APP1 Exif";
        }
        if (n == 1 && startsWith(body, xmpHeader)) {
            return "APP1 XMP";
        }
        if (n == 1 && startsWith(body, extendedXmpHeader)) {
            return "APP1 extended XMP";
        }
        if (n == 11 && startsWith(body, "JP")) {
            store = true;
            return "JPEG APP11 JUMBF (c2pa manifest store)";
        }
        return "APP" + std::to_string(n);
    }
    if (marker == 0xFE) {
        return "COM";
    }
    char name[16];
    std::snprintf(name, sizeof name, "segment FF%02X", marker);
    return name;
}

// The marker segments of every JPEG stream in the file, passing over the scan data.
std::vector<Region> jpegRegions(ByteView b, const std::vector<Range>& payload) {
    std::vector<Region> regions;
    std::size_t pos = 0;
    const std::size_t n = b.size();
    while (pos < n) {
        if (b[pos] != 0xFF) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < n && b[pos] == 0xFF) {
            ++pos;
        }
        if (pos >= n) {
            break;
        }
        const std::uint8_t marker = b[pos++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            continue; // stands alone
        }
        if (pos + 2 > n) {
            break;
        }
        const std::size_t length = be16(b, pos);
        if (length < 2 || length > n - pos) {
            break;
        }
        Region region{{start, pos + length}, {}, false};
        region.name = segmentName(marker, b.subspan(pos + 2, length - 2), region.store);
        regions.push_back(std::move(region));
        pos += length;
        if (marker == 0xDA) {
            const auto data =
                std::lower_bound(payload.begin(), payload.end(), pos,
                                 [](const Range& r, std::size_t at) { return r.begin < at; });
            if (data != payload.end() && data->begin == pos) {
                pos = data->end;
            }
        }
    }
    return regions;
}

// A PNG text chunk's keyword, quoted: the data up to its zero byte.
std::string keywordOf(ByteView data) {
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data.data(), 0, data.size()));
    const std::size_t size =
        zero == nullptr ? data.size() : static_cast<std::size_t>(zero - data.data());
    return "\"" + excerpt(text(data.first(size)), nameLength) + "\"";
}

std::vector<Region> pngRegions(ByteView b) {
    std::vector<Region> regions;
    forEachPngChunk(b, [&](const PngChunk& chunk) {
        const Range range{chunk.offset, chunk.end()};
        if (chunk.type == "caBX") {
            regions.push_back({range, "PNG caBX", true});
        } else if (chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt") {
            regions.push_back(
                {range, std::string(chunk.type) + " " + keywordOf(chunk.data), false});
        } else {
            regions.push_back({range, excerpt(chunk.type) + " chunk", false});
        }
    });
    return regions;
}

// The top-level boxes of an ISO-BMFF file; C2PA keeps its store in a uuid box there.
std::vector<Region> heifRegions(ByteView b) {
    std::vector<Region> regions;
    std::size_t pos = 0;
    while (pos + 8 <= b.size()) {
        std::uint64_t size = be32(b, pos);
        if (size == 1) {
            if (pos + 16 > b.size()) {
                break;
            }
            size = be64(b, pos + 8);
        } else if (size == 0) {
            size = b.size() - pos;
        }
        if (size < 8 || size > b.size() - pos) {
            break;
        }
        const std::string_view type = text(b.subspan(pos + 4, 4));
        const auto end = pos + static_cast<std::size_t>(size);
        if (type == "uuid") {
            regions.push_back({{pos, end}, "HEIF uuid box", true});
        } else {
            regions.push_back({{pos, end}, excerpt(type) + " box", false});
        }
        pos = end;
    }
    return regions;
}

class Explainer {
public:
    Explainer(ByteView bytes, const Container& c, const PropertyMap& properties,
              const Detection& found, const Clues& clues)
        : b_(bytes), c_(c), properties_(properties), found_(found), clues_(clues) {}

    std::vector<Finding> run() {
        gpsGroup();
        std::vector<Range> skipped = c_.payload;
        xmp(skipped);
        const bool raw = rawProvenance(skipped);
        propertyWords(raw);
        if (c_.type == ContentType::png) {
            promptChunks();
        }
        if (clues_.pixels != nullptr) {
            add(Field::prompt,
                clues_.pixels->alpha ? "pixel bits (alpha)" : "pixel bits (red, green, blue)",
                excerpt(text(clues_.pixels->bytes)));
        }
        std::stable_sort(
            findings_.begin(), findings_.end(),
            [](const Finding& x, const Finding& y) { return rank(x.field) < rank(y.field); });
        return std::move(findings_);
    }

private:
    static std::size_t rank(Field f) {
        return static_cast<std::size_t>(std::find(allFields.begin(), allFields.end(), f) -
                                        allFields.begin());
    }

    // One finding per place: a place met twice (a store over several segments) is told once.
    void add(Field field, std::string where, std::string detail = {}) {
        const bool known = std::any_of(findings_.begin(), findings_.end(), [&](const Finding& f) {
            return f.field == field && f.where == where;
        });
        if (!known) {
            findings_.push_back({field, std::move(where), std::move(detail)});
        }
    }

    void gpsGroup() {
        const PropertyValue* gps = find(properties_, Key::gps);
        const PropertyMap* group = gps == nullptr ? nullptr : gps->map();
        if (group == nullptr || group->empty()) {
            return;
        }
        add(Field::gps, clues_.gpsFromText ? "PNG text exif:GPS tags" : "EXIF GPS group",
            coordinates(*group));
    }

    // The detection's search of the XMP packets, packet by packet, with the encoded values left
    // out in the same way; also gathers where those values lie in the file.
    void xmp(std::vector<Range>& skipped) {
        for (const XmpPacket& packet : c_.xmp) {
            const std::string_view t = text(packet.bytes);
            const XmpText xmp(t);
            placeInFile(packet, xmp.layout().encoded, skipped);
            if (const std::size_t at = xmp.find(locationWords, false); at != std::string::npos) {
                xmpFinding(Field::gps, t, xmp.packetOffset(at));
            }
            if (const std::size_t at = xmp.find(promptWords, true); at != std::string::npos) {
                xmpFinding(Field::prompt, t, xmp.packetOffset(at));
            }
            // A packet stored as it is in the file is covered by the raw search, which names
            // the segment that holds it.
            if (const auto at = xmp.folded().find(provenanceWord);
                at != std::string::npos && packet.pieces.empty()) {
                xmpFinding(Field::c2pa, t, xmp.packetOffset(at));
            }
        }
    }

    // The property that holds a word, with its value as written.
    void xmpFinding(Field field, std::string_view packet, std::size_t at) {
        const XmpPlace place = xmpPlaceAt(packet, at);
        if (place.property.empty()) {
            add(field, "XMP", nameAround(packet, at, 1));
        } else {
            add(field, "XMP " + excerpt(place.property, nameLength), excerpt(place.value));
        }
    }

    // The detection's raw search for the provenance word, naming where each hit lies.
    bool rawProvenance(std::vector<Range>& skipped) {
        std::sort(skipped.begin(), skipped.end(),
                  [](const Range& x, const Range& y) { return x.begin < y.begin; });
        std::vector<Region> regions;
        if (c_.type == ContentType::jpeg) {
            regions = jpegRegions(b_, c_.payload);
        } else if (c_.type == ContentType::png) {
            regions = pngRegions(b_);
            for (const Region& r : regions) {
                if (r.store) {
                    add(Field::c2pa, r.name); // detected by its type, whatever it holds
                }
            }
        } else {
            regions = heifRegions(b_);
        }
        std::size_t hits = 0;
        const auto search = [&](std::size_t begin, std::size_t end) {
            while (begin < end && hits < rawFindingsAtMost) {
                const void* found =
                    memmem(b_.data() + begin, end - begin, provenanceWord.data(), 4);
                if (found == nullptr) {
                    return;
                }
                const auto at =
                    static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - b_.data());
                const auto region =
                    std::find_if(regions.begin(), regions.end(), [&](const Region& r) {
                        return r.range.begin <= at && at < r.range.end;
                    });
                ++hits;
                if (region == regions.end()) {
                    add(Field::c2pa, "bytes \"c2pa\" at offset " + std::to_string(at));
                    begin = at + provenanceWord.size();
                } else {
                    add(Field::c2pa, region->store
                                         ? region->name
                                         : "bytes \"c2pa\" at offset " + std::to_string(at) +
                                               " in " + region->name);
                    begin = std::max(region->range.end, at + 1);
                }
            }
        };
        std::size_t from = 0;
        for (const Range& skip : skipped) {
            if (skip.begin > from) {
                search(from, skip.begin);
            }
            from = std::max(from, skip.end);
        }
        if (from < b_.size()) {
            search(from, b_.size());
        }
        for (std::size_t i = 0; i < c_.searched.size() && hits < rawFindingsAtMost; ++i) {
            const Bytes& block = c_.searched[i];
            const void* found =
                memmem(block.data(), block.size(), provenanceWord.data(), provenanceWord.size());
            if (found != nullptr) {
                ++hits;
                const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) -
                                                         block.data());
                const std::string name =
                    i < c_.searchedNames.size() ? c_.searchedNames[i] : "a metadata block";
                add(Field::c2pa, "bytes \"c2pa\" at offset " + std::to_string(at) + " in " + name);
            }
        }
        return hits > 0;
    }

    // The detection's search of the properties, entry by entry. A provenance word in them
    // usually stands in the file as well, where the raw search has already named its place.
    void propertyWords(bool provenanceNamed) {
        for (const PropertyEntry& entry : properties_) {
            if (const PropertyMap* group = entry.second.map()) {
                for (const PropertyEntry& inner : *group) {
                    property(entry.first, inner, provenanceNamed);
                }
            } else {
                property({}, entry, provenanceNamed);
            }
        }
    }

    void property(std::string_view group, const PropertyEntry& entry, bool provenanceNamed) {
        std::string folded;
        appendFolded(describe(PropertyMap{entry}), folded);
        std::string where = group.empty() ? std::string{} : groupLabel(group) + " ";
        where += excerpt(entry.first, nameLength);
        if (group == Key::exif && entry.first == "UserComment" && !clues_.commentCode.empty()) {
            where += " (" + clues_.commentCode + ")";
        }
        const std::string* value = entry.second.text();
        const auto detail = [&] {
            return value == nullptr ? std::string{} : excerpt(*value);
        };
        // The GPS group is one place, told with its position.
        if (group != Key::gps && earliest(folded, locationWords)) {
            add(Field::gps, where, detail());
        }
        if (earliest(folded, promptWords)) {
            add(Field::prompt, where, detail());
        }
        if (!provenanceNamed && folded.find(provenanceWord) != std::string::npos) {
            add(Field::c2pa, where, detail());
        }
    }

    void promptChunks() {
        std::size_t budget = Limits::inflatedBytes; // apart from the detection's, long spent
        Bytes inflated;
        for (const Bytes& chunk : found_.promptChunks) {
            if (chunk.size() < 12) {
                continue;
            }
            const ByteView whole(chunk);
            const ByteView type = whole.subspan(4, 4);
            const ByteView data = whole.subspan(8, whole.size() - 12);
            const auto* zero =
                static_cast<const std::uint8_t*>(std::memchr(data.data(), 0, data.size()));
            const std::size_t keywordSize =
                zero == nullptr ? data.size() : static_cast<std::size_t>(zero - data.data());
            const std::optional<ByteView> content =
                pngText(text(type), data, keywordSize, budget, inflated);
            // NovelAI's Software chunk holds no prompt; it names the generator, which is why
            // its Description and Comment count.
            const std::string place = "PNG " + excerpt(text(type)) + " " + keywordOf(data);
            add(Field::prompt,
                keywordOf(data) == "\"Software\"" ? "generator named in " + place : place,
                content ? excerpt(text(*content)) : std::string{});
        }
    }

    ByteView b_;
    const Container& c_;
    const PropertyMap& properties_;
    const Detection& found_;
    const Clues& clues_;
    std::vector<Finding> findings_;
};

} // namespace

std::string excerpt(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t shown = 0, at = 0;
    while (at < text.size()) {
        if (shown == limit) {
            out += "\u2026";
            break;
        }
        // A byte that starts no well-formed sequence is read as Latin-1, as PNG's tEXt is.
        const std::optional<std::uint32_t> code = decodeUtf8(text, at);
        appendShown(code ? *code : static_cast<unsigned char>(text[at++]), out);
        ++shown;
    }
    return out;
}

std::vector<Finding> explain(ByteView bytes, const Container& container,
                             const PropertyMap& properties, const Detection& found,
                             const Clues& clues) {
    return Explainer(bytes, container, properties, found, clues).run();
}

} // namespace PhotoAudit::detail

namespace PhotoAudit {

std::string findingLine(const Finding& finding) {
    std::string line = std::string(rawValue(finding.field)) + " \u00b7 " + finding.where;
    if (!finding.detail.empty()) {
        line += " \u00b7 " + finding.detail;
    }
    return line;
}

} // namespace PhotoAudit
