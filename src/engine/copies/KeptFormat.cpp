// PNG and WebP copies that keep their source's coded picture. In both formats the picture sits
// in chunks of its own, apart from the metadata, so a copy is the source's picture chunks
// written again in a new file around them, never decoded and encoded again; the one question for
// each chunk is whether the decoder reads it to make the picture.
//
// PNG: IHDR fixes size and sample format, PLTE and tRNS the colours and transparency of a
// palette or a single colour, the IDAT chunks together one zlib stream of filtered rows, and
// iCCP, sRGB, gAMA, cHRM and cICP what the samples' colours mean. Everything else is for people
// or programs: text, eXIf, the C2PA store caBX, private chunks.
//
// WebP: the coded picture is one VP8 (lossy) or VP8L (lossless) chunk; a lossy picture's alpha
// plane is its own ALPH chunk, and ICCP gives the colours their meaning. VP8X, first in an
// extended file, carries the canvas size and flags that announce ICCP, alpha, EXIF, XMP and
// animation: a reader trusts the flags, so they must say exactly what the copy holds.

#include "copies/KeptFormat.h"

#include "compression/Deflate.h"
#include "formats/ByteOrder.h"
#include "formats/PngWalk.h"
#include "formats/WebpWalk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace PhotoAudit::Copies {
namespace {

using Formats::be32;
using Formats::le32;
using Formats::startsWith;
using Formats::text;

// Through resize and memcpy rather than insert: GCC 12 at -O3 takes the insert into a vector
// it has just reserved for an overflow (-Wstringop-overflow), which fails the optimised build.
void append(Bytes& out, ByteView bytes) {
    if (bytes.empty()) {
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

void append(Bytes& out, std::string_view s) {
    append(out, ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

bool equal(ByteView a, ByteView b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

[[noreturn]] void cannotWrite(const char* format) {
    throw PhotoFault(PhotoFault::Kind::unverified, Fault::keptWriteFailed(format));
}

// ---- PNG ----

constexpr std::string_view pngSignature{"\x89PNG\r\n\x1a\n", 8};

bool isPicture(std::string_view type) {
    static constexpr std::array<std::string_view, 9> kept{"IHDR", "PLTE", "tRNS", "IDAT", "iCCP",
                                                          "sRGB", "gAMA", "cHRM", "cICP"};
    for (const std::string_view k : kept) {
        if (type == k) {
            return true;
        }
    }
    return false;
}

// The whole chunks (length, type, data, CRC) that the decoder reads, in file order, and whether
// the walk reached IEND with every chunk whole. A source may end early, after image data that
// is complete; its copy ends with an IEND of its own.
struct PngPicture {
    std::vector<ByteView> chunks;
    bool whole = false;
    std::size_t end = 0; // just after IEND
};

PngPicture pngPicture(ByteView b) {
    PngPicture p;
    if (!startsWith(b, pngSignature)) {
        return p;
    }
    Formats::forEachPngChunk(b, [&](const Formats::PngChunk& chunk) {
        if (isPicture(chunk.type)) {
            p.chunks.push_back(b.subspan(chunk.offset, chunk.end() - chunk.offset));
        }
        if (chunk.type == "IEND") {
            p.whole = true;
            p.end = chunk.end();
        }
    });
    return p;
}

void pngChunk(Bytes& out, std::string_view type, ByteView data) {
    const std::size_t start = out.size();
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::uint8_t length[4] = {
        static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
        static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    append(out, ByteView(length, 4));
    append(out, type);
    append(out, data);
    const std::uint32_t crc = Compression::crc32(ByteView(out).subspan(start + 4));
    const std::uint8_t check[4] = {
        static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
        static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    append(out, ByteView(check, 4));
}

// ---- WebP ----

// VP8X feature flags.
constexpr std::uint8_t iccFlag = 0x20, alphaFlag = 0x10, exifFlag = 0x08, xmpFlag = 0x04,
                       animationFlag = 0x02;

struct WebpPicture {
    std::optional<ByteView> vp8x; // its data
    std::optional<ByteView> iccp;
    std::optional<ByteView> alph;
    std::string_view bitstreamType;
    ByteView bitstream;
    bool found = false;
};

// The chunks of a still WebP that make its picture, the first of each kind, as decoders take
// them. Nothing found for an animation, whose frames are another matter.
WebpPicture webpPicture(ByteView b) {
    WebpPicture p;
    const std::optional<std::size_t> end = Formats::webpEnd(b);
    if (!end) {
        return p;
    }
    bool first = true;
    bool animated = false;
    Formats::forEachWebpChunk(b, Formats::webpHeaderSize, *end, [&](const Formats::WebpChunk& c) {
        if (first && c.type == "VP8X" && c.data.size() >= 10) {
            p.vp8x = c.data;
            animated = (c.data[0] & animationFlag) != 0;
        } else if (c.type == "ICCP" && !p.iccp && p.vp8x) {
            p.iccp = c.data; // a profile counts only in an extended file
        } else if (c.type == "ALPH" && !p.alph && !p.found) {
            p.alph = c.data;
        } else if ((c.type == "VP8 " || c.type == "VP8L") && !p.found) {
            p.bitstreamType = c.type;
            p.bitstream = c.data;
            p.found = true;
        }
        first = false;
    });
    if (animated) {
        p.found = false;
    }
    // An alpha plane belongs to a lossy picture; a lossless one carries its own alpha.
    if (p.bitstreamType != "VP8 ") {
        p.alph.reset();
    }
    return p;
}

// The canvas of a simple file, from its bitstream: VP8's 14-bit sides after the start code,
// VP8L's 14-bit sides less one after the signature byte. Six bytes, the VP8X layout.
std::optional<std::array<std::uint8_t, 6>> canvasOf(const WebpPicture& p) {
    std::uint32_t width = 0, height = 0;
    const ByteView d = p.bitstream;
    if (p.bitstreamType == "VP8 " && d.size() >= 10) {
        width = (d[6] | (d[7] << 8)) & 0x3FFF;
        height = (d[8] | (d[9] << 8)) & 0x3FFF;
    } else if (p.bitstreamType == "VP8L" && d.size() >= 5) {
        const std::uint32_t bits = le32(d, 1);
        width = (bits & 0x3FFF) + 1;
        height = ((bits >> 14) & 0x3FFF) + 1;
    }
    if (width == 0 || height == 0) {
        return std::nullopt;
    }
    const std::uint32_t w = width - 1, h = height - 1;
    return std::array<std::uint8_t, 6>{
        static_cast<std::uint8_t>(w),       static_cast<std::uint8_t>(w >> 8),
        static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(h),
        static_cast<std::uint8_t>(h >> 8),  static_cast<std::uint8_t>(h >> 16)};
}

// Whether the picture has alpha: the source's own flag, or an alpha plane, or a lossless
// bitstream whose header says its alpha is used.
bool hasAlpha(const WebpPicture& p) {
    if (p.vp8x) {
        return ((*p.vp8x)[0] & alphaFlag) != 0;
    }
    if (p.bitstreamType == "VP8L" && p.bitstream.size() >= 5) {
        return ((le32(p.bitstream, 1) >> 28) & 1) != 0;
    }
    return p.alph.has_value();
}

void webpChunk(Bytes& out, std::string_view type, ByteView data) {
    append(out, type);
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::uint8_t length[4] = {
        static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
        static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
    append(out, ByteView(length, 4));
    append(out, data);
    if ((data.size() & 1) != 0) {
        out.push_back(0);
    }
}

} // namespace

Bytes keptPng(ByteView source, ByteView exif, const std::vector<Bytes>& promptChunks) {
    const PngPicture picture = pngPicture(source);
    const bool hasData = std::any_of(picture.chunks.begin(), picture.chunks.end(),
                                     [](ByteView c) { return text(c.subspan(4, 4)) == "IDAT"; });
    if (picture.chunks.empty() || text(picture.chunks[0].subspan(4, 4)) != "IHDR" || !hasData) {
        cannotWrite("PNG");
    }
    Bytes out;
    std::size_t size = pngSignature.size() + 12 + (exif.empty() ? 0 : exif.size() + 12);
    for (const ByteView c : picture.chunks) {
        size += c.size();
    }
    for (const Bytes& c : promptChunks) {
        size += c.size();
    }
    out.reserve(size);
    append(out, pngSignature);
    append(out, picture.chunks[0]);
    // eXIf must come before the image data; right after IHDR it is where readers look first.
    if (!exif.empty()) {
        pngChunk(out, "eXIf", exif);
    }
    // The prompt chunks go in unchanged ahead of the image data, where every reader looks for
    // text; some ignore text that follows it.
    bool promptsPlaced = false;
    for (std::size_t i = 1; i < picture.chunks.size(); ++i) {
        if (!promptsPlaced && text(picture.chunks[i].subspan(4, 4)) == "IDAT") {
            for (const Bytes& c : promptChunks) {
                append(out, c);
            }
            promptsPlaced = true;
        }
        append(out, picture.chunks[i]);
    }
    pngChunk(out, "IEND", {});
    return out;
}

bool pngKeepsPicture(ByteView source, ByteView copy, ByteView exif) {
    const PngPicture expected = pngPicture(source);
    const PngPicture found = pngPicture(copy);
    if (!found.whole || found.end != copy.size() || found.chunks.size() != expected.chunks.size()) {
        return false;
    }
    bool onlyKnown = true;
    int exifChunks = 0;
    Formats::forEachPngChunk(copy, [&](const Formats::PngChunk& chunk) {
        const std::string_view t = chunk.type;
        if (t == "eXIf") {
            ++exifChunks;
            onlyKnown = onlyKnown && equal(chunk.data, exif);
        }
        onlyKnown = onlyKnown && (isPicture(t) || t == "eXIf" || t == "tEXt" || t == "zTXt" ||
                                  t == "iTXt" || t == "IEND");
    });
    if (!onlyKnown || exifChunks != (exif.empty() ? 0 : 1)) {
        return false;
    }
    for (std::size_t i = 0; i < expected.chunks.size(); ++i) {
        if (!equal(expected.chunks[i], found.chunks[i])) {
            return false;
        }
    }
    return true;
}

Bytes keptWebp(ByteView source, ByteView exif) {
    const WebpPicture picture = webpPicture(source);
    if (!picture.found) {
        cannotWrite("WebP");
    }
    const bool extended = picture.vp8x || !exif.empty();
    std::array<std::uint8_t, 10> header{};
    if (extended) {
        if (picture.vp8x) {
            std::memcpy(header.data() + 4, picture.vp8x->data() + 4, 6);
        } else if (const auto canvas = canvasOf(picture)) {
            std::memcpy(header.data() + 4, canvas->data(), 6);
        } else {
            cannotWrite("WebP");
        }
        header[0] = static_cast<std::uint8_t>((picture.iccp ? iccFlag : 0) |
                                              (hasAlpha(picture) ? alphaFlag : 0) |
                                              (!exif.empty() ? exifFlag : 0));
    }

    Bytes out;
    out.reserve(Formats::webpHeaderSize + 18 + (picture.iccp ? picture.iccp->size() + 9 : 0) +
                (picture.alph ? picture.alph->size() + 9 : 0) + picture.bitstream.size() + 9 +
                exif.size() + 9);
    append(out, std::string_view("RIFF\0\0\0\0WEBP", 12));
    if (extended) {
        webpChunk(out, "VP8X", header);
        if (picture.iccp) {
            webpChunk(out, "ICCP", *picture.iccp);
        }
        if (picture.alph) {
            webpChunk(out, "ALPH", *picture.alph);
        }
    }
    webpChunk(out, picture.bitstreamType, picture.bitstream);
    if (!exif.empty()) {
        webpChunk(out, "EXIF", exif);
    }
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    out[4] = static_cast<std::uint8_t>(riff);
    out[5] = static_cast<std::uint8_t>(riff >> 8);
    out[6] = static_cast<std::uint8_t>(riff >> 16);
    out[7] = static_cast<std::uint8_t>(riff >> 24);
    return out;
}

bool webpKeepsPicture(ByteView source, ByteView copy, ByteView exif) {
    const WebpPicture expected = webpPicture(source);
    const WebpPicture found = webpPicture(copy);
    const std::optional<std::size_t> end = Formats::webpEnd(copy);
    if (!expected.found || !found.found || !end || *end != copy.size()) {
        return false;
    }
    // Nothing in the copy but the picture's chunks, VP8X first, and at most one EXIF.
    bool onlyKnown = true;
    bool first = true;
    int exifChunks = 0;
    Formats::forEachWebpChunk(
        copy, Formats::webpHeaderSize, *end, [&](const Formats::WebpChunk& c) {
            const std::string_view t = c.type;
            if (t == "EXIF") {
                ++exifChunks;
                onlyKnown = onlyKnown && equal(c.data, exif);
            }
            onlyKnown = onlyKnown && ((t == "VP8X" && first) || t == "ICCP" || t == "ALPH" ||
                                      t == "VP8 " || t == "VP8L" || t == "EXIF");
            first = false;
        });
    if (!onlyKnown || exifChunks != (exif.empty() ? 0 : 1) ||
        found.bitstreamType != expected.bitstreamType ||
        !equal(found.bitstream, expected.bitstream) ||
        found.iccp.has_value() != expected.iccp.has_value() ||
        (found.iccp && !equal(*found.iccp, *expected.iccp)) ||
        found.alph.has_value() != expected.alph.has_value() ||
        (found.alph && !equal(*found.alph, *expected.alph))) {
        return false;
    }
    if (!found.vp8x) {
        return !expected.vp8x && exifChunks == 0;
    }
    const std::uint8_t flags = (*found.vp8x)[0];
    const std::optional<std::array<std::uint8_t, 6>> canvas =
        expected.vp8x ? std::optional<std::array<std::uint8_t, 6>>{} : canvasOf(expected);
    const ByteView expectedCanvas = expected.vp8x ? expected.vp8x->subspan(4, 6)
                                    : canvas      ? ByteView(*canvas)
                                                  : ByteView{};
    return equal(found.vp8x->subspan(4, 6), expectedCanvas) &&
           ((flags & iccFlag) != 0) == found.iccp.has_value() &&
           ((flags & alphaFlag) != 0) == hasAlpha(expected) &&
           ((flags & exifFlag) != 0) == (exifChunks == 1) && (flags & xmpFlag) == 0 &&
           (flags & animationFlag) == 0;
}

} // namespace PhotoAudit::Copies
