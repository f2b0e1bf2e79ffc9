// A WebP file is a RIFF container: "RIFF", a 32-bit little-endian size of the rest, "WEBP",
// then chunks of a four-character code, a 32-bit little-endian length, the data and one
// padding byte after data of odd length. Three layouts exist:
//   - simple lossy: one "VP8 " chunk, a VP8 key frame;
//   - simple lossless: one "VP8L" chunk;
//   - extended: "VP8X" first (feature flags and the canvas size), then optional "ICCP", an
//     "ALPH" (the alpha plane of a lossy picture) and the "VP8 " or "VP8L" of the picture, or
//     for an animation "ANIM" and one "ANMF" per frame; "EXIF" and "XMP " metadata come after
//     the picture. Programs add chunks of their own, such as "C2PA" for a manifest store.
// The sizes live in the bitstreams' first bytes and, for an extended file, in VP8X as well;
// both are read here, before any pixel is decoded, and must agree.

#include "formats/WebpWalk.h"

#include "formats/ByteOrder.h"
#include "formats/Container.h"

#include <optional>

namespace PhotoAudit::Formats {
namespace {

// VP8X feature flags.
constexpr std::uint8_t animationFlag = 0x02;

struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

std::uint32_t le24(ByteView b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16);
}

// A VP8 key frame: a 3-byte frame tag (bit 0 clear for a key frame, which is the only kind a
// still picture can be), the start code 9D 01 2A, then width and height as 14 bits each with
// two bits of upscaling hint above them, which decoders ignore.
std::optional<Size> lossySize(ByteView data) {
    if (data.size() < 10 || (data[0] & 1) != 0 || data[3] != 0x9D || data[4] != 0x01 ||
        data[5] != 0x2A) {
        return std::nullopt;
    }
    return Size{(data[6] | (data[7] << 8)) & 0x3FFF, (data[8] | (data[9] << 8)) & 0x3FFF};
}

// A VP8L stream: the signature byte 0x2F, then 14 bits of width less one, 14 of height less
// one, the alpha hint and a 3-bit version that must be 0.
std::optional<Size> losslessSize(ByteView data) {
    if (data.size() < 5 || data[0] != 0x2F) {
        return std::nullopt;
    }
    const std::uint32_t bits = le32(data, 1);
    if ((bits >> 29) != 0) {
        return std::nullopt;
    }
    return Size{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
}

std::optional<Size> bitstreamSize(const WebpChunk& chunk) {
    if (chunk.type == "VP8 ") {
        return lossySize(chunk.data);
    }
    if (chunk.type == "VP8L") {
        return losslessSize(chunk.data);
    }
    return std::nullopt;
}

bool isBitstream(std::string_view type) {
    return type == "VP8 " || type == "VP8L";
}

// Compressed picture data: random-looking bytes that the raw search must not read.
bool isCompressed(std::string_view type) {
    return isBitstream(type) || type == "ALPH" || type == "ANMF";
}

// The metadata chunks: EXIF, XMP and a C2PA manifest store. True for one of them.
bool metadataChunk(const WebpChunk& chunk, Container& c) {
    const std::string_view type = chunk.type;
    if (type == "EXIF") {
        // The chunk holds a TIFF structure; some writers keep JPEG's "Exif\0\0" before it.
        ByteView tiff = chunk.data;
        if (startsWith(tiff, exifHeader)) {
            tiff = tiff.subspan(exifHeader.size());
        }
        c.exif.emplace_back(tiff.begin(), tiff.end());
    } else if (type == "XMP ") {
        c.xmp.push_back(
            {Bytes(chunk.data.begin(), chunk.data.end()), {{chunk.offset + 8, chunk.end()}}});
    } else if (type == "C2PA") {
        c.jumbf.push_back({{{chunk.offset, chunk.end()}},
                           jumbfLabel(chunk.data),
                           {{chunk.end() - chunk.data.size(), chunk.end()}}});
    } else {
        return false;
    }
    return true;
}

// Chunks after the RIFF size are no part of the picture, but viewers and tools that read a
// file's metadata still find them: they are walked the same way until one does not fit.
void trailingChunks(ByteView b, std::size_t end, Container& c) {
    c.trailingExif = c.exif.size();
    c.trailingXmp = c.xmp.size();
    std::vector<Range> read;
    std::size_t pos = end;
    while (pos + 8 <= b.size()) {
        const std::size_t length = le32(b, pos + 4);
        if (length > b.size() - pos - 8) {
            break;
        }
        const WebpChunk chunk{pos, text(b.subspan(pos, 4)), b.subspan(pos + 8, length)};
        if (metadataChunk(chunk, c)) {
            read.push_back({chunk.offset, chunk.end()});
        }
        pos = chunk.end() + (length & 1);
    }
    readTrailing(b, end, read, c);
}

class Walk {
public:
    Walk(ByteView bytes, Container& c) : b_(bytes), c_(c) {}

    void run(std::size_t riffEnd) {
        const bool whole =
            forEachWebpChunk(b_, webpHeaderSize, riffEnd, [&](const WebpChunk& chunk) {
                visit(chunk);
                first_ = false;
            });
        // A chunk that runs past the end: the picture or its metadata was cut off, and nothing
        // that follows it can be found.
        if (!whole) {
            refuse(Cause::cutShort, ContentType::webp);
        }
        if (animated_) {
            c_.frames = frames_;
            // The picture is the canvas; each frame must lie inside it.
            if (!canvas_) {
                refuse(Cause::badHeader, ContentType::animatedWebp);
            }
            if (!framesFit_) {
                refuse(Cause::frameOutside, ContentType::animatedWebp);
            }
            c_.width = canvas_->width;
            c_.height = canvas_->height;
            return;
        }
        if (!picture_) {
            // No picture at all, or one whose header cannot be read.
            refuse(seenPicture_ ? Cause::badHeader : Cause::noPicture, ContentType::webp);
        }
        // A still's canvas and bitstream must agree; a decoder would refuse the file, and a
        // limit judged on one of them could be passed by lying in the other.
        if (canvas_ && *canvas_ != *picture_) {
            refuse(Cause::sizesDiffer, ContentType::webp);
        }
        c_.width = picture_->width;
        c_.height = picture_->height;
        c_.exactPixels = exact_;
    }

private:
    void visit(const WebpChunk& chunk) {
        const std::string_view type = chunk.type;
        if (isCompressed(type) && !chunk.data.empty()) {
            c_.payload.push_back({chunk.offset + 8, chunk.end()});
        }
        if (first_) {
            // The first chunk fixes the layout: VP8X for the extended one, else the picture.
            if (type == "VP8X") {
                extendedHeader(chunk.data);
                return;
            }
            if (!isBitstream(type)) {
                refuse(Cause::badHeader, ContentType::webp);
            }
        }
        if (isBitstream(type)) {
            // Only the first picture counts; decoders ignore any later one.
            if (!seenPicture_ && !animated_) {
                seenPicture_ = true;
                picture_ = bitstreamSize(chunk);
                exact_ = exact_ || type == "VP8L";
            }
        } else if (type == "ALPH" && !chunk.data.empty()) {
            // The alpha plane's header: two bits of pre-processing (1: levels reduced, which
            // loses the low bits), two of filtering, two of compression.
            exact_ = exact_ || ((chunk.data[0] >> 4) & 3) == 0;
        } else if (type == "ANMF" && animated_) {
            frame(chunk);
        } else {
            metadataChunk(chunk, c_);
        }
    }

    // VP8X: a flags byte, three reserved bytes, then the canvas width and height less one, 24
    // bits each.
    void extendedHeader(ByteView data) {
        if (data.size() < 10) {
            refuse(Cause::badHeader, ContentType::webp);
        }
        animated_ = (data[0] & animationFlag) != 0;
        canvas_ = Size{std::int64_t{le24(data, 4)} + 1, std::int64_t{le24(data, 7)} + 1};
    }

    // ANMF: the frame's offset on the canvas (in units of two pixels) and its size less one,
    // 24 bits each, then 4 bytes of duration and flags, then the frame's own chunks: ALPH and
    // VP8, or VP8L, whose size must be the frame's.
    void frame(const WebpChunk& chunk) {
        ++frames_;
        const ByteView data = chunk.data;
        if (data.size() < 16 || !canvas_) {
            framesFit_ = false;
            return;
        }
        const Size offset{std::int64_t{le24(data, 0)} * 2, std::int64_t{le24(data, 3)} * 2};
        const Size size{std::int64_t{le24(data, 6)} + 1, std::int64_t{le24(data, 9)} + 1};
        if (offset.width + size.width > canvas_->width ||
            offset.height + size.height > canvas_->height) {
            framesFit_ = false;
        }
        std::optional<Size> coded;
        const std::size_t begin = chunk.offset + 8 + 16;
        const bool whole = forEachWebpChunk(b_, begin, chunk.end(), [&](const WebpChunk& inner) {
            if (!coded && isBitstream(inner.type)) {
                coded = bitstreamSize(inner);
            }
        });
        if (!whole || coded != size) {
            framesFit_ = false;
        }
    }

    ByteView b_;
    Container& c_;
    bool first_ = true;
    bool animated_ = false;
    bool seenPicture_ = false;
    bool framesFit_ = true;
    bool exact_ = false;
    std::int64_t frames_ = 0;
    std::optional<Size> canvas_;
    std::optional<Size> picture_;
};

} // namespace

std::optional<std::size_t> webpEnd(ByteView b) {
    if (b.size() < webpHeaderSize || !startsWith(b, "RIFF") || text(b.subspan(8, 4)) != "WEBP") {
        return std::nullopt;
    }
    // The size counts "WEBP" and at least one chunk header.
    const std::size_t declared = le32(b, 4);
    if (declared < 12 || declared > b.size() - 8) {
        return std::nullopt;
    }
    return 8 + declared;
}

Container walkWebp(ByteView bytes) {
    const std::optional<std::size_t> end = webpEnd(bytes);
    if (!end) {
        refuse(Cause::cutShort, ContentType::webp); // a RIFF size beyond the file
    }
    Container c;
    c.type = ContentType::webp;
    c.depth = 8;
    Walk(bytes, c).run(*end);
    trailingChunks(bytes, *end, c);
    return c;
}

} // namespace PhotoAudit::Formats
