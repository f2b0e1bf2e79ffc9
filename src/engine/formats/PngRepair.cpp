// The repair of a damaged PNG: what is left when everything but the picture is taken out of it.

#include "formats/PngRepair.h"

#include "Limits.h"
#include "compression/Deflate.h"
#include "formats/ByteOrder.h"
#include "formats/PngWalk.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace PhotoAudit::Formats {
namespace {

// A PNG keyword: 1 to 79 printable Latin-1 characters, no space at either end or twice.
bool validKeyword(std::string_view keyword) {
    if (keyword.empty() || keyword.size() > 79 || keyword.front() == ' ' || keyword.back() == ' ') {
        return false;
    }
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const auto c = static_cast<unsigned char>(keyword[i]);
        if ((c < 32 || c > 126) && c < 161) {
            return false;
        }
        if (c == ' ' && i > 0 && keyword[i - 1] == ' ') {
            return false;
        }
    }
    return true;
}

// Whether an ancillary chunk that changes how the pixels read is well formed, by the rules
// libspng checks; `colorType` and `paletteEntries` come from IHDR and PLTE.
bool wellFormed(std::string_view type, ByteView data, std::uint8_t colorType,
                std::size_t paletteEntries) {
    if (type == "gAMA") {
        return data.size() == 4 && be32(data, 0) != 0 && be32(data, 0) <= 0x7fff'ffff;
    }
    if (type == "cHRM") {
        if (data.size() != 32) {
            return false;
        }
        for (std::size_t at = 0; at < 32; at += 4) {
            if (be32(data, at) > 0x7fff'ffff) {
                return false;
            }
        }
        return true;
    }
    if (type == "sRGB") {
        return data.size() == 1 && data[0] <= 3;
    }
    if (type == "iCCP") {
        // The keyword, then a compression method byte that must be 0 (zlib).
        const Formats::PngKeyword split = Formats::pngKeyword(data);
        if (!split.ended || !validKeyword(split.keyword) || split.rest.empty() ||
            split.rest[0] != 0) {
            return false;
        }
        std::size_t work = 0;
        return Compression::inflate(split.rest.subspan(1), Limits::profileBytes, work).has_value();
    }
    if (type == "tRNS") {
        switch (colorType) {
        case 0:
            return data.size() == 2;
        case 2:
            return data.size() == 6;
        case 3:
            return !data.empty() && data.size() <= paletteEntries;
        default:
            return false;
        }
    }
    return false;
}

} // namespace

// The chunks that make the picture, and no other: IHDR, the palette of a palette image, the
// well-formed colour and transparency chunks before the image data, the first run of IDAT, and
// an IEND of our own. A lenient viewer shows a file whose damage lies only outside these (a cut
// after the last row, a malformed text or suggested-palette chunk) with the same pixels. Empty
// when the file has no image data at all.
Bytes pictureChunks(ByteView bytes) {
    constexpr std::size_t signature = 8;
    if (bytes.size() < signature) {
        return {};
    }
    Bytes out(bytes.begin(), bytes.begin() + signature);
    std::uint8_t colorType = 0;
    std::size_t paletteEntries = 0;
    bool idat = false;
    bool done = false;
    std::vector<std::string_view> kept;
    // A chunk cut short ends the walk: what it held is lost.
    Formats::forEachPngChunk(bytes, [&](const PngChunk& chunk) {
        done = done || chunk.type == "IEND" || (idat && chunk.type != "IDAT");
        if (done) {
            return;
        }
        const ByteView data = chunk.data;
        bool keep = false;
        if (chunk.type == "IHDR") {
            keep = out.size() == signature && data.size() == 13;
            colorType = keep ? data[9] : colorType;
        } else if (chunk.type == "IDAT") {
            keep = idat = true;
        } else if (chunk.type == "PLTE") {
            // A palette is the picture only in a palette image; elsewhere it is a suggestion.
            keep = colorType == 3;
            paletteEntries = data.size() / 3;
        } else if (std::find(kept.begin(), kept.end(), chunk.type) == kept.end()) {
            keep = Compression::crc32(bytes.subspan(chunk.offset + 4, data.size() + 4)) ==
                       be32(bytes, chunk.end() - 4) &&
                   wellFormed(chunk.type, data, colorType, paletteEntries);
        }
        if (keep) {
            kept.push_back(chunk.type);
            out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(chunk.end()));
        }
    });
    if (!idat) {
        return {};
    }
    constexpr std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    out.insert(out.end(), std::begin(iend), std::end(iend));
    return out;
}

} // namespace PhotoAudit::Formats
