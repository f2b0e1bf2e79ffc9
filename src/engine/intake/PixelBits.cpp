// Generation data hidden in the least significant bits of a PNG's pixels, as image generators
// write it when text chunks would be stripped: NovelAI by default, Stable Diffusion web UIs and
// ComfyUI through their "stealth" extensions. NovelAI keeps doing it in the alpha of the
// lossless WebPs it saves.
//
// The bits are read column by column (x outer, y inner), from the alpha channel (one bit a
// pixel) or from red, green and blue (three bits a pixel, in that order), each byte's high bit
// first. They spell a 15-character signature that names the channel and whether the payload is
// gzip-compressed, then a 32-bit big-endian count of payload bits, then the payload itself:
//
//   "stealth_pnginfo"  alpha, plain      "stealth_rgbinfo"  red, green, blue, plain
//   "stealth_pngcomp"  alpha, gzip       "stealth_rgbcomp"  red, green, blue, gzip
//
// Only the signature is read first: random low bits match it with a chance of 2^-120, and a
// picture that does not start with it costs the decoding of its first 120 rows.

#include "intake/PixelBits.h"

#include "Limits.h"
#include "compression/Deflate.h"
#include "formats/Container.h"
#include "formats/Pixels.h"

#include <array>

namespace PhotoAudit::detail {
namespace {

constexpr std::size_t signatureBytes = 15;
constexpr std::size_t signatureBits = signatureBytes * 8;
constexpr std::size_t lengthBits = 32;

enum class Channels { alpha, rgb };

// The low bits of a decoded picture in the order the generators write them. Rows beyond those
// decoded read as absent.
class BitStream {
public:
    BitStream(const Copies::Decoded& image, std::uint32_t height, Channels channels)
        : image_(image), height_(height), perPixel_(channels == Channels::alpha ? 1 : 3),
          channels_(channels) {}

    std::size_t available() const {
        return std::size_t{static_cast<std::uint32_t>(image_.width)} * height_ * perPixel_;
    }

    // Bit `index` of the stream; the caller keeps it below available().
    bool at(std::size_t index) const {
        const std::size_t pixel = index / perPixel_;
        const std::size_t x = pixel / height_;
        const std::size_t y = pixel % height_;
        const std::size_t offset = (y * static_cast<std::size_t>(image_.width) + x) * 4;
        const std::size_t channel = channels_ == Channels::alpha ? 3 : index % perPixel_;
        return (image_.pixels[offset + channel] & 1) != 0;
    }

    // `count` whole bytes from bit `first`.
    Bytes bytes(std::size_t first, std::size_t count) const {
        Bytes out(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t value = 0;
            for (std::size_t bit = 0; bit < 8; ++bit) {
                value = static_cast<std::uint8_t>((value << 1) | (at(first + i * 8 + bit) ? 1 : 0));
            }
            out[i] = value;
        }
        return out;
    }

    // Whether the decoded rows hold bit `index`: with the top rows only, a column is complete
    // only when all of the picture's rows were decoded.
    bool covers(const Copies::Decoded& top, std::size_t index) const {
        const std::size_t pixel = index / perPixel_;
        return pixel < static_cast<std::size_t>(top.height) ||
               static_cast<std::uint32_t>(top.height) == height_;
    }

private:
    const Copies::Decoded& image_;
    std::uint32_t height_;
    std::size_t perPixel_;
    Channels channels_;
};

struct Signature {
    std::string_view text;
    Channels channels;
    bool compressed;
};

constexpr std::array<Signature, 4> signatures{{
    {"stealth_pnginfo", Channels::alpha, false},
    {"stealth_pngcomp", Channels::alpha, true},
    {"stealth_rgbinfo", Channels::rgb, false},
    {"stealth_rgbcomp", Channels::rgb, true},
}};

std::optional<Signature> signatureIn(const Copies::Decoded& top, std::uint32_t height) {
    for (const Signature& s : signatures) {
        const BitStream bits(top, height, s.channels);
        if (!bits.covers(top, signatureBits - 1) || bits.available() < signatureBits) {
            continue;
        }
        const Bytes read = bits.bytes(0, signatureBytes);
        if (std::string_view(reinterpret_cast<const char*>(read.data()), read.size()) == s.text) {
            return s;
        }
    }
    return std::nullopt;
}

std::optional<Copies::Decoded> topRows(ByteView bytes, std::string_view type, std::uint32_t rows) {
    return type == ContentType::webp ? Copies::decodeWebpTop(bytes, rows)
                                     : Copies::decodePngTop(bytes, rows);
}

} // namespace

std::optional<PixelPayload> pixelPrompt(ByteView bytes, std::string_view type,
                                        std::uint32_t height) {
    if (height == 0) {
        return std::nullopt;
    }
    // The alpha signature ends in pixel 120 of the first column, the RGB one in pixel 40.
    const std::optional<Copies::Decoded> top =
        topRows(bytes, type, static_cast<std::uint32_t>(signatureBits));
    if (!top) {
        return std::nullopt;
    }
    const std::optional<Signature> signature = signatureIn(*top, height);
    if (!signature) {
        return std::nullopt;
    }

    // The payload runs on through the columns: it needs the whole picture.
    std::optional<Copies::Decoded> whole =
        static_cast<std::uint32_t>(top->height) == height ? top : topRows(bytes, type, height);
    if (!whole || static_cast<std::uint32_t>(whole->height) != height) {
        return std::nullopt;
    }
    const BitStream bits(*whole, height, signature->channels);
    if (bits.available() < signatureBits + lengthBits) {
        return std::nullopt;
    }
    const Bytes length = bits.bytes(signatureBits, 4);
    const std::size_t payloadBits = be32(length, 0);
    if (payloadBits == 0 || payloadBits > bits.available() - signatureBits - lengthBits) {
        return std::nullopt;
    }
    Bytes payload = bits.bytes(signatureBits + lengthBits, payloadBits / 8);
    const bool alpha = signature->channels == Channels::alpha;
    if (!signature->compressed) {
        return PixelPayload{std::move(payload), alpha};
    }
    std::size_t work = 0;
    std::optional<Bytes> inflated = gunzip(payload, Limits::inflatedBytes, work);
    if (!inflated) {
        return std::nullopt;
    }
    return PixelPayload{std::move(*inflated), alpha};
}

} // namespace PhotoAudit::detail
