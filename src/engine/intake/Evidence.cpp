/*
 * Words the evidence for a person: where in the file a finding lies, what stands there, and a cut
 * of the text itself. Strings that come from the file, such as property names, PNG keywords and
 * manifest fields, pass through excerpt, which decodes them character by character, escapes
 * control characters and ends an overlong one with an ellipsis. FileParts answers which segment,
 * chunk or box holds a byte offset; it walks the container on the first question and searches the
 * stored regions on later ones. At the end findingText joins field, place and detail, and
 * findingLine puts that on a single line.
 */
#include "intake/Evidence.h"

#include "Limits.h"
#include "formats/ByteOrder.h"
#include "formats/PngWalk.h"
#include "formats/WebpWalk.h"
#include "intake/FindingText.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace PhotoAudit::Intake {
namespace {

// Counted in characters where it is passed to excerpt, but in bytes where nameAround widens a
// match.
constexpr std::size_t nameLength = Limits::evidenceNameCharacters;

// The code point of the UTF-8 sequence at `at`, which is then passed; none for a byte that does
// not start a well-formed sequence.
std::optional<std::uint32_t> decodeUtf8(std::string_view s, std::size_t& at) {
    // Needs `at` below the size of `s`; an empty rest has to be ruled out by the caller, as the
    // loop in excerpt does.
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII, and leads
    // above F4 because they would pass U+10FFFF.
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
    // Refuses a sequence cut off by the end of the text before the loop below reads its missing
    // bytes.
    if (length > s.size() - at) {
        return std::nullopt;
    }
    // Each continuation byte adds six bits. For E2 82 AC the lead leaves 2, then 82 makes 0x82 and
    // AC makes 0x20AC, the euro sign.
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[at + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    // The lead byte alone does not rule out overlong three- and four-byte forms, values past
    // U+10FFFF or surrogates: E0 80 80 would otherwise decode as 0.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    // `at` moves only on success. After a refusal it still points at the bad byte, and the caller
    // has to step over it or it would loop forever.
    at += length;
    return code;
}

// Makes control characters visible, so that a value from the file cannot steer a terminal or
// vanish from view. The C1 range 7F to 9F is escaped as well as the codes below 20.
void appendShown(std::uint32_t code, std::string& out) {
    if (code == '\n') {
        out += '\n'; // kept: each view decides how to show a line break
    } else if (code == '\r') {
        out += "\\r";
    } else if (code == '\t') {
        out += "\\t";
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
        out += escape;
    } else {
        Text::appendUtf8(code, out);
    }
}

// The colon keeps a namespace prefix with its name, as in exif:GPSLatitude. Only ASCII counts, so
// a byte of a multi-byte character ends a name.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '-' || c == '.';
}

// Gives none for a value that is neither a double nor an integer, which makes degreesOf give up on
// the whole coordinate rather than sum part of it.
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
        // The scale grows by 60 with each part, so 48, 51, 30.24 gives 48 + 0.85 + 0.0084 =
        // 48.8584. Parts after the third are ignored, and an empty list gives none instead of 0
        // degrees.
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

} // namespace

// Both coordinates must be present and finite; one alone, or a NaN or infinity, counts as no
// position, and gpsDetail then lists the keys instead.
std::optional<Coordinates> coordinates(const PropertyMap& gps) {
    std::optional<double> latitude = degreesOf(find(gps, "GPSLatitude"));
    std::optional<double> longitude = degreesOf(find(gps, "GPSLongitude"));
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude)) {
        return std::nullopt;
    }
    const auto southOrWest = [&](std::string_view key, char negative) {
        const PropertyValue* ref = find(gps, key);
        const std::string* t = ref == nullptr ? nullptr : ref->text();
        return t != nullptr && !t->empty() && (*t)[0] == negative;
    };
    // Negating the absolute value keeps a coordinate that is already negative in the south or
    // west: -33.5 with S stays -33.5. Without a matching letter the sign is left as stored, so a
    // missing reference does not discard the position.
    if (southOrWest("GPSLatitudeRef", 'S')) {
        latitude = -std::fabs(*latitude);
    }
    if (southOrWest("GPSLongitudeRef", 'W')) {
        longitude = -std::fabs(*longitude);
    }
    return Coordinates{*latitude, *longitude};
}

namespace {

// "48.858400 N, 2.294500 E", or nothing when the group holds no usable position.
std::string position(const PropertyMap& gps) {
    const auto place = coordinates(gps);
    return place ? positionText(place->latitude, place->longitude) : std::string();
}

// `body` is the segment's data after its length field. APP1 is shared by several kinds of
// metadata, so it is told apart by the header the data starts with; one with an unknown header
// falls through to its plain number, E1 becoming "APP1".
std::string segmentName(std::uint8_t marker, ByteView body) {
    if (marker >= 0xE0 && marker <= 0xEF) {
        const int n = marker - 0xE0;
        if (n == 1 && Formats::startsWith(body, Formats::exifHeader)) {
            return "APP1 Exif";
        }
        if (n == 1 && Formats::startsWith(body, Formats::xmpHeader)) {
            return "APP1 XMP";
        }
        if (n == 1 && Formats::startsWith(body, Formats::extendedXmpHeader)) {
            return "APP1 extended XMP";
        }
        if (n == 11 && Formats::startsWith(body, "JP")) {
            return "APP11 JUMBF";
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

// A PNG text chunk's keyword, quoted: the data up to its zero byte.
std::string keywordOf(ByteView data) {
    // The keyword comes from the file, so it is escaped and cut before it is put between the
    // quotes.
    return "\"" + excerpt(Formats::pngKeyword(data).keyword, nameLength) + "\"";
}

} // namespace

// Widens a match to the whole name around it: a hit on GPSLatitude in `<exif:GPSLatitude="48"`
// grows back to the `<` and forward to the `=`, giving exif:GPSLatitude. Both directions are
// bounded from `at`, so a long run of name characters is not walked to its end. The match itself
// must lie within `text`.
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

std::string gpsDetail(const PropertyMap& gps) {
    if (std::string p = position(gps); !p.empty()) {
        return p;
    }
    // Cameras write the group without a fix: only the version, or a void measurement. Say so,
    // or a person reads the place and looks in vain for the location.
    if (gps.size() == 1 && gps.front().first == "GPSVersionID") {
        return "no position (version only)";
    }
    // Names at most four keys; a fifth or later one shows only as the ellipsis added below.
    std::string held;
    for (std::size_t i = 0; i < gps.size() && i < 4; ++i) {
        held += (i == 0 ? "" : ", ") + excerpt(gps[i].first, nameLength);
    }
    return "no position (" + held + (gps.size() > 4 ? ", \u2026)" : ")");
}

// The TIFF and Exif groups share the prefix "EXIF", other named groups stand under their own name,
// and an empty group leaves the key alone.
std::string propertyPlace(std::string_view group, std::string_view key,
                          std::string_view commentCode) {
    std::string where;
    if (group == Key::exif || group == Key::tiff) {
        where = "EXIF ";
    } else if (group == Key::gps) {
        where = "EXIF GPS ";
    } else if (!group.empty()) {
        where = std::string(group) + " ";
    }
    where += excerpt(key, nameLength);
    // The character code says how the comment's bytes were read, so it is attached to that one
    // property.
    if (key == "UserComment" && !commentCode.empty()) {
        where += " (" + std::string(commentCode) + ")";
    }
    return where;
}

// The type is also passed through excerpt, since its four bytes are whatever the file holds.
std::string chunkPlace(const Formats::PngChunk& chunk) {
    return "PNG " + excerpt(chunk.type) + " " + keywordOf(chunk.data);
}

// The last branch has no test of its own: a content type that matches none above it is told as
// TIFF, so a newly supported container needs a branch before it.
std::string storePlace(std::string_view contentType, std::string_view label) {
    std::string where = contentType == ContentType::jpeg     ? "JPEG APP11 JUMBF"
                        : contentType == ContentType::png    ? "PNG caBX"
                        : contentType == ContentType::webp   ? "WebP C2PA chunk"
                        : contentType == ContentType::avif   ? "AVIF uuid box"
                        : contentType == ContentType::jpegXl ? "JPEG XL jumb box"
                        : video(contentType) || animation(contentType)
                            ? std::string(formatName(contentType)) + " uuid box"
                        : contentType == ContentType::heic || contentType == ContentType::heif
                            ? "HEIF uuid box"
                            : "TIFF tag 0xCD41";
    // The c2pa label is spelled out for JPEG only, while cai is named in any container.
    if (label == "c2pa" && contentType == ContentType::jpeg) {
        where += " (c2pa manifest store)";
    } else if (label == "cai") {
        where += " (cai manifest store)";
    }
    return where;
}

// The sign moves into the letter and the number is printed without it: -33.5, 151.25 becomes
// "33.500000 S, 151.250000 E". Zero counts as N and E.
std::string positionText(double latitude, double longitude) {
    char line[96];
    std::snprintf(line, sizeof line, "%.6f %c, %.6f %c", std::fabs(latitude),
                  latitude < 0 ? 'S' : 'N', std::fabs(longitude), longitude < 0 ? 'W' : 'E');
    return line;
}

// The code must match exactly, letter case included. An unknown one gives an empty view, and
// manifestDetail then shows the code without an explanation. The views point at string literals,
// so callers may keep them.
std::string_view sourceTypeMeaning(std::string_view type) {
    static constexpr std::pair<std::string_view, std::string_view> meanings[] = {
        {"trainedAlgorithmicMedia", "made by a generative AI model"},
        {"compositeWithTrainedAlgorithmicMedia",
         "combined with content made by a generative AI model"},
        {"algorithmicMedia", "made by an algorithm without a trained model"},
        {"compositeSynthetic", "combined with synthetic content"},
        {"algorithmicallyEnhanced", "enhanced by an algorithm"},
        {"digitalCapture", "captured by a digital camera or sensor"},
        {"computationalCapture", "captured with computational processing"},
        {"negativeFilm", "scanned from a film negative"},
        {"positiveFilm", "scanned from film"},
        {"print", "scanned from a print"},
        {"humanEdits", "edited by a person"},
        {"minorHumanEdits", "edited a little by a person"},
        {"compositeCapture", "combined from captured pictures"},
        {"composite", "combined from several pictures"},
        {"digitalArt", "drawn or painted by a person with digital tools"},
        {"screenCapture", "captured from a screen"},
        {"virtualRecording", "recorded in a virtual environment"},
        {"dataDrivenMedia", "made from data"},
    };
    for (const auto& [name, meaning] : meanings) {
        if (name == type) {
            return meaning;
        }
    }
    return {};
}

std::string manifestDetail(const Provenance::ManifestClaim& m) {
    std::string detail;
    // Puts the separator before every part but the first, so the parts below can be left out
    // independently.
    const auto part = [&](const std::string& text) {
        detail += (detail.empty() ? "" : "; ") + text;
    };
    // An unreadable claim takes the place of the generator only; signer, actions and ingredients
    // are still reported.
    if (!m.claimRead) {
        part("its claim could not be read");
    } else if (!m.generator.empty()) {
        part("claim generator " + excerpt(m.generator, nameLength));
    }
    switch (m.signer.state) {
    case Provenance::ManifestSigner::State::none:
        part("no signature");
        break;
    case Provenance::ManifestSigner::State::unreadable:
        part("its signing certificate could not be read");
        break;
    case Provenance::ManifestSigner::State::read: {
        std::string names;
        if (!m.signer.organisation.empty()) {
            names = "O " + excerpt(m.signer.organisation, nameLength);
        }
        // With both names present this reads "O Example, CN Signer"; with only the common name the
        // comma is dropped.
        if (!m.signer.commonName.empty()) {
            names += (names.empty() ? "CN " : ", CN ") + excerpt(m.signer.commonName, nameLength);
        }
        // What the certificate says of its holder, and only that: whether the signature holds
        // and whether anyone vouches for the certificate is not judged here.
        part(names.empty() ? std::string("signer not named in its certificate")
                           : "signer " + names +
                                 " (as its certificate states; not checked against a trust list)");
        break;
    }
    }
    if (!m.actions.empty()) {
        std::string actions;
        constexpr std::size_t shown = 8;
        for (std::size_t i = 0; i < m.actions.size() && i < shown; ++i) {
            const Provenance::ManifestAction& a = m.actions[i];
            std::string_view name = a.action;
            if (name.rfind("c2pa.", 0) == 0) {
                name.remove_prefix(5);
            }
            std::string one = excerpt(name, nameLength);
            if (!a.sourceType.empty()) {
                one += " \u00B7 " + excerpt(a.sourceType, nameLength);
                if (const std::string_view meaning = sourceTypeMeaning(a.sourceType);
                    !meaning.empty()) {
                    one += ": " + std::string(meaning);
                }
            }
            actions += (i == 0 ? "" : ", ") + one;
        }
        if (m.actions.size() > shown) {
            actions += ", \u2026";
        }
        part("actions " + actions);
    }
    part(m.ingredients == 1 ? std::string("1 ingredient")
                            : std::to_string(m.ingredients) + " ingredients");
    return detail;
}

// `folded` must already be lowered, as appendFolded does: the codes below are in lower case and
// the search is exact. One match is enough, and an empty result means there is nothing to note.
std::string generatedNote(std::string_view folded) {
    // IPTC's digital source types are written as the URIs of its vocabulary, in any letter case
    // once folded; the slash keeps algorithmicMedia from matching inside the others.
    static constexpr std::array<std::string_view, 3> generated{
        "/digitalsourcetype/trainedalgorithmicmedia",
        "/digitalsourcetype/compositewithtrainedalgorithmicmedia",
        "/digitalsourcetype/algorithmicmedia"};
    for (std::string_view code : generated) {
        if (folded.find(code) != std::string_view::npos) {
            return "made with generative AI, says XMP Iptc4xmpExt:DigitalSourceType";
        }
    }
    return {};
}

// Any outcome other than overLimit is worded as unreadable, so this fits only a store whose
// reading failed.
std::string unreadStore(Provenance::StoreOutcome outcome) {
    return outcome == Provenance::StoreOutcome::overLimit
               ? "its contents were not read: they go beyond our limits"
               : "its contents could not be read";
}

// Starts with a space because it is meant to be appended to the name of a place. Types without a
// branch are described by their last box.
std::string afterEnd(std::string_view contentType) {
    if (contentType == ContentType::webp) {
        return " after the end of the WebP container";
    }
    if (contentType == ContentType::png) {
        return " after the end of the PNG (after IEND)";
    }
    if (contentType == ContentType::jpeg) {
        return " after the end of the JPEG (after EOI)";
    }
    return " after the last box of the " + std::string(shownFormat(contentType)) + " file";
}

// Only keeps what it is given; the file is not walked until a place is asked for.
FileParts::FileParts(ByteView bytes, const Formats::Container& container)
    : b_(bytes), c_(container) {}

FileParts::Part FileParts::at(std::size_t offset) {
    if (!built_) {
        // Set before the walk, so the walk is not repeated even when it finds no regions.
        built_ = true;
        if (c_.type == ContentType::jpeg) {
            jpeg();
        } else if (c_.type == ContentType::png) {
            Formats::forEachPngChunk(b_, [&](const Formats::PngChunk& chunk) {
                // Text chunks are named by type and keyword, because a file may hold several of
                // one type and the keyword tells them apart.
                const bool text =
                    chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt";
                regions_.push_back({{chunk.offset, chunk.end()},
                                    text ? std::string(chunk.type) + " " + keywordOf(chunk.data)
                                         : excerpt(chunk.type) + " chunk"});
            });
        } else if (c_.type == ContentType::webp) {
            webp();
        } else if (!auditOnly(c_.type)) {
            boxes(); // an audit-only file's hits are told by their offset alone
        }
    }
    // Ranges are half open: a region from 20 to 50 holds offset 49 but not 50. An offset in no
    // region, such as one in a PNG's signature, yields an empty part.
    const auto region = std::find_if(regions_.begin(), regions_.end(), [&](const Region& r) {
        return r.range.begin <= offset && offset < r.range.end;
    });
    if (region == regions_.end()) {
        return {};
    }
    return {region->name, region->range.end};
}

// The marker segments of every JPEG stream in the file, passing over the scan data.
void FileParts::jpeg() {
    std::size_t pos = 0;
    const std::size_t n = b_.size();
    while (pos < n) {
        // Bytes between segments are passed over one at a time, which is how the walk reaches a
        // further JPEG stream after the end of the first.
        if (b_[pos] != 0xFF) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        // Any number of FF fill bytes may precede a marker; the region starts at the first of
        // them.
        while (pos < n && b_[pos] == 0xFF) {
            ++pos;
        }
        if (pos >= n) {
            break;
        }
        const std::uint8_t marker = b_[pos++];
        // Stuffed zeros, TEM, restart markers, SOI and EOI have no length field. Reading one here
        // would take unrelated bytes for a length and lose step with the file.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            continue; // stands alone
        }
        if (pos + 2 > n) {
            break;
        }
        const std::size_t length = Formats::be16(b_, pos);
        // The length counts its own two bytes, so less than 2 is malformed. With the marker at 2
        // and length 16 at 4, the region is 2 to 20 and the body is the 14 bytes from 6. A bad
        // length ends the walk, and the regions found so far stay.
        if (length < 2 || length > n - pos) {
            break;
        }
        regions_.push_back(
            {{start, pos + length}, segmentName(marker, b_.subspan(pos + 2, length - 2))});
        pos += length;
        // Entropy-coded data follows the SOS header. If a payload range begins exactly there, the
        // walk jumps to its end; otherwise it goes on byte by byte. The binary search relies on
        // the payload ranges being in ascending order.
        if (marker == 0xDA) {
            const auto data = std::lower_bound(
                c_.payload.begin(), c_.payload.end(), pos,
                [](const Formats::Range& r, std::size_t at) { return r.begin < at; });
            if (data != c_.payload.end() && data->begin == pos) {
                pos = data->end;
            }
        }
    }
}

// The chunks of a WebP file.
void FileParts::webp() {
    // Without a usable end no region is recorded, and offsets in the file get no name.
    const std::optional<std::size_t> end = Formats::webpEnd(b_);
    if (!end) {
        return;
    }
    Formats::forEachWebpChunk(
        b_, Formats::webpHeaderSize, *end, [&](const Formats::WebpChunk& chunk) {
            std::string_view type = chunk.type; // "XMP " and "VP8 " are padded with a space
            while (type.ends_with(' ')) {
                type.remove_suffix(1);
            }
            regions_.push_back({{chunk.offset, chunk.end()}, "WebP " + excerpt(type) + " chunk"});
        });
}

// The top-level boxes of an ISO-BMFF file.
void FileParts::boxes() {
    std::size_t pos = 0;
    while (pos + 8 <= b_.size()) {
        // The size covers the box's header too. A value of 1 means that the real size is the
        // 64-bit number after the type, and 0 that the box runs to the end of the file.
        std::uint64_t size = Formats::be32(b_, pos);
        if (size == 1) {
            if (pos + 16 > b_.size()) {
                break;
            }
            size = Formats::be64(b_, pos + 8);
        } else if (size == 0) {
            size = b_.size() - pos;
        }
        // A size below the eight header bytes could stop the walk from advancing. Comparing with
        // the bytes that remain avoids overflow in the sum below and keeps the cast to size_t
        // lossless.
        if (size < 8 || size > b_.size() - pos) {
            break;
        }
        const auto end = pos + static_cast<std::size_t>(size);
        regions_.push_back({{pos, end}, excerpt(Formats::text(b_.subspan(pos + 4, 4))) + " box"});
        pos = end;
    }
}

std::string excerpt(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t shown = 0, at = 0;
    while (at < text.size()) {
        if (shown == limit) {
            out += "\u2026";
            break;
        }
        // A line ended the Windows way is one line break, not a stray CR before it.
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;
            continue;
        }
        // A byte that starts no well-formed sequence is read as Latin-1, as PNG's tEXt is.
        const std::optional<std::uint32_t> code = decodeUtf8(text, at);
        // decodeUtf8 has already advanced `at` on success, and the increment here does so on
        // failure, so each pass consumes input. A lone byte E9 is shown as é.
        appendShown(code ? *code : static_cast<unsigned char>(text[at++]), out);
        ++shown;
    }
    return out;
}

} // namespace PhotoAudit::Intake

namespace PhotoAudit {

// An empty detail drops its separator too. Line breaks kept by excerpt can still be in the result.
std::string findingText(const Finding& finding) {
    std::string line = std::string(rawValue(finding.field)) + " \u00b7 " + finding.where;
    if (!finding.detail.empty()) {
        line += " \u00b7 " + finding.detail;
    }
    return line;
}

// For output that gives each finding one line: a break is shown as a visible return sign. Going
// byte by byte does not split characters, since the newline byte never occurs inside a multi-byte
// UTF-8 sequence.
std::string findingLine(const Finding& finding) {
    std::string line;
    for (const char c : findingText(finding)) {
        if (c == '\n') {
            line += "\u23ce";
        } else {
            line += c;
        }
    }
    return line;
}

} // namespace PhotoAudit
