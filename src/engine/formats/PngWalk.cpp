// A PNG file is an 8-byte signature and a sequence of chunks: a 4-byte big-endian data length,
// a 4-byte type, the data and a CRC-32 over type and data. IHDR comes first and fixes size and
// sample format. An animated PNG announces its frame count in an acTL chunk before the first
// IDAT. Text lives in tEXt (keyword, zero, Latin-1 text), zTXt (keyword, zero, method, zlib
// stream) and iTXt (keyword, zero, compression flag, method, language, zero, translated
// keyword, zero, UTF-8 text, zlib-compressed when the flag is set).

#include "formats/PngWalk.h"

#include "Limits.h"
#include "compression/Deflate.h"
#include "formats/ByteOrder.h"
#include "formats/Container.h"

#include <algorithm>
#include <cstring>

namespace PhotoAudit::Formats {
namespace {

constexpr std::size_t signatureSize = 8;
constexpr std::string_view xmpKeyword = "XML:com.adobe.xmp";
constexpr std::string_view rawProfilePrefix = "Raw profile type ";
constexpr std::string_view gpsPrefix = "exif:GPS";

bool validSampleFormat(std::uint8_t colorType, std::uint8_t depth) {
    switch (colorType) {
    case 0: // grey
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: // palette
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// Inflates within what is left of the file's budget, which every attempt spends by the work it
// did, failed or not: many small chunks that each inflate to just under the bound cannot
// multiply the work.
std::optional<Bytes> inflateWithin(ByteView zlib, std::size_t& budget) {
    std::size_t work = 0;
    std::optional<Bytes> out = Compression::inflate(zlib, budget, work);
    budget -= std::min(budget, work);
    return out;
}

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// ImageMagick's "Raw profile type …" text: a newline, the profile name, a newline, the decimal
// byte count padded with spaces, a newline, then the bytes as hexadecimal lines.
std::optional<Bytes> rawProfile(ByteView t) {
    std::size_t at = 0;
    int lines = 0;
    while (at < t.size() && lines < 2) {
        if (t[at++] == '\n') {
            ++lines;
        }
    }
    while (at < t.size() && t[at] == ' ') {
        ++at;
    }
    std::size_t declared = 0;
    bool digits = false;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
        declared = declared * 10 + static_cast<std::size_t>(t[at++] - '0');
        digits = true;
        if (declared > Limits::inflatedBytes) {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    Bytes out;
    out.reserve(std::min(declared, (t.size() - at) / 2));
    int high = -1;
    for (; at < t.size() && out.size() < declared; ++at) {
        const int digit = hexDigit(t[at]);
        if (digit < 0) {
            continue; // line breaks and spaces
        }
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

void textChunk(Container& c, std::string_view type, ByteView data, std::size_t at) {
    const PngKeyword split = pngKeyword(data);
    const std::string_view keyword = split.keyword;
    if (!split.ended || !isMetadataKeyword(keyword)) {
        return;
    }
    Bytes inflated;
    const std::optional<ByteView> content = pngText(type, split.rest, c.inflateBudget, inflated);
    if (!content) {
        if (c.inflateBudget == 0) {
            c.budget.stop(MetadataLimit::inflatedText); // spent: this chunk and the rest unread
        }
        return;
    }
    if (keyword == xmpKeyword) {
        XmpPacket packet{Bytes(content->begin(), content->end()), {}};
        if (!content->empty() && content->data() != inflated.data()) { // stored plainly
            const auto begin = at + static_cast<std::size_t>(content->data() - data.data());
            packet.pieces.push_back({begin, begin + content->size()});
        }
        c.xmp.push_back(std::move(packet));
    } else if (keyword.starts_with(gpsPrefix)) {
        c.gpsText.emplace_back(std::string(keyword.substr(5)), std::string(text(*content)));
    } else if (std::optional<Bytes> profile = rawProfile(*content)) {
        const std::string_view kind = keyword.substr(rawProfilePrefix.size());
        if (kind == "exif") {
            // ImageMagick keeps the APP1 header in front of the TIFF structure.
            if (startsWith(*profile, exifHeader)) {
                profile->erase(profile->begin(), profile->begin() + exifHeader.size());
            }
            c.exif.push_back(*profile);
        } else if (kind == "xmp") {
            // Searched as XMP text, which leaves encoded payloads out; no raw search of it.
            c.xmp.push_back({std::move(*profile), {}});
            return;
        } else if (kind == "iptc" || kind == "8bim") {
            c.iptc.push_back(*profile);
        }
        c.searched.push_back(std::move(*profile));
        c.searchedNames.push_back("PNG raw profile " + std::string(kind));
    }
}

// The chunks that hold metadata: a C2PA store, EXIF and text. True for one of them.
bool metadataChunk(Container& c, const PngChunk& chunk) {
    const std::string_view type = chunk.type;
    if (type == "caBX") {
        c.jumbf.push_back({{{chunk.offset, chunk.end()}},
                           jumbfLabel(chunk.data),
                           {{chunk.offset + 8, chunk.offset + 8 + chunk.data.size()}}});
    } else if (type == "eXIf") {
        c.exif.emplace_back(chunk.data.begin(), chunk.data.end());
    } else if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
        textChunk(c, type, chunk.data, chunk.offset + 8);
    } else {
        return false;
    }
    return true;
}

// Chunks after IEND are no part of the picture, but tools that read a file's metadata still
// find them: they are walked the same way until one does not fit, which ends the walk quietly.
void trailingChunks(ByteView b, std::size_t end, Container& c) {
    c.trailingExif = c.exif.size();
    c.trailingXmp = c.xmp.size();
    std::vector<Range> read;
    forEachTrailingPngChunk(b, end, [&](const PngChunk& chunk) {
        if (metadataChunk(c, chunk)) {
            read.push_back({chunk.offset, chunk.end()});
        }
    });
    readTrailing(b, end, read, c);
}

} // namespace

bool isMetadataKeyword(std::string_view keyword) {
    return keyword == xmpKeyword || keyword.starts_with(rawProfilePrefix) ||
           keyword.starts_with(gpsPrefix);
}

PngKeyword pngKeyword(ByteView data) {
    const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
    const auto size = static_cast<std::size_t>(zero - data.begin());
    if (zero == data.end()) {
        return {text(data), false, {}};
    }
    return {text(data.first(size)), true, data.subspan(size + 1)};
}

std::optional<ByteView> pngText(std::string_view type, ByteView afterKeyword, std::size_t& budget,
                                Bytes& inflated) {
    const auto inflateInto = [&](ByteView zlib) -> std::optional<ByteView> {
        std::optional<Bytes> out = inflateWithin(zlib, budget);
        if (!out) {
            return std::nullopt;
        }
        inflated = std::move(*out);
        return ByteView(inflated);
    };
    ByteView rest = afterKeyword;
    if (type == "tEXt") {
        return rest;
    }
    if (type == "zTXt") {
        if (rest.empty() || rest[0] != 0) {
            return std::nullopt;
        }
        return inflateInto(rest.subspan(1));
    }
    // iTXt: compression flag and method, then language tag and translated keyword.
    if (rest.size() < 2) {
        return std::nullopt;
    }
    const bool compressed = rest[0] != 0;
    rest = rest.subspan(2);
    for (int skip = 0; skip < 2; ++skip) {
        const PngKeyword field = pngKeyword(rest); // ended by a zero byte like the keyword
        if (!field.ended) {
            return std::nullopt;
        }
        rest = field.rest;
    }
    if (compressed) {
        return inflateInto(rest);
    }
    return rest;
}

Container walkPng(ByteView b) {
    // IHDR must be the first chunk, 13 bytes long, with a correct CRC: a damaged header means
    // that no decoder can be trusted with the rest.
    if (b.size() < signatureSize + 25 || be32(b, 8) != 13 || !startsWith(b.subspan(12), "IHDR") ||
        Compression::crc32(b.subspan(12, 17)) != be32(b, 29)) {
        refuse(Cause::badHeader, ContentType::png);
    }
    const std::uint8_t depth = b[24], colorType = b[25];
    if (!validSampleFormat(colorType, depth) || b[26] != 0 || b[27] != 0 || b[28] > 1) {
        refuse(Cause::badHeader, ContentType::png);
    }
    Container c;
    c.type = ContentType::png;
    c.exactPixels = true;
    c.width = be32(b, 16);
    c.height = be32(b, 20);
    c.depth = depth;

    // A lenient pass: the strict walk of the detection reports truncation later, after the
    // frame and size checks have had their say.
    bool imageData = false, animation = false;
    std::size_t end = b.size();
    forEachPngChunk(b, [&](const PngChunk& chunk) {
        const std::string_view type = chunk.type;
        const ByteView data = chunk.data;
        const std::size_t length = data.size();
        if (type == "IDAT" || type == "fdAT") {
            imageData = imageData || type == "IDAT";
            if (length > 0) {
                c.payload.push_back({chunk.offset + 8, chunk.offset + 8 + length});
            }
        } else if (type == "acTL" && !imageData && !animation && length >= 8) {
            animation = true;
            c.frames = be32(data, 0);
        } else {
            metadataChunk(c, chunk);
        }
        if (type == "IEND") {
            end = chunk.end();
        }
    });
    if (end < b.size()) {
        trailingChunks(b, end, c);
    }
    return c;
}

} // namespace PhotoAudit::Formats
