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
// Only the signature is read first, and each of its bits as soon as the row that holds it is
// decoded: random low bits match it with a chance of 2^-120, and a picture that does not start
// with it costs the decoding of the rows up to its first wrong bit, mostly its first row. A
// channel that the header shows to be constant (no alpha, or red = green = blue) cannot spell a
// signature and is not decoded for one.

#include "intake/PixelBits.h"

#include "Limits.h"
#include "compression/Deflate.h"
#include "formats/ByteOrder.h"
#include "formats/Pixels.h"

#include <array>

namespace PhotoAudit::Intake {
namespace {

constexpr std::size_t signatureBytes = 15;
constexpr std::size_t signatureBits = signatureBytes * 8;
constexpr std::size_t lengthBits = 32;

enum class Channels { alpha, rgb };

// The low bits of a decoded picture in the order the generators write them. Rows beyond those
// decoded read as absent.
class BitStream {
public:
    BitStream(const Formats::Decoded& image, std::uint32_t height, Channels channels)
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

private:
    const Formats::Decoded& image_;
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

std::size_t perPixel(Channels channels) {
    return channels == Channels::alpha ? 1 : 3;
}

// The signatures' bits as the rows arrive. Bit `i` of a stream is in pixel i / perPixel, which
// lies in column pixel / height: a bit in the first column is known once its row is decoded, a
// bit in a later one (a picture lower than the signature is long) only with every row.
class SignatureWatch final : public Formats::RowSink {
public:
    std::uint32_t begin(const Formats::TopLayout& layout) override {
        width_ = layout.width;
        height_ = layout.height;
        std::size_t pixels = 0; // of the longest signature still possible
        for (std::size_t i = 0; i < signatures.size(); ++i) {
            const Channels channels = signatures[i].channels;
            const bool varies =
                channels == Channels::alpha ? layout.alphaVaries : layout.colourVaries;
            const std::size_t bits = std::size_t{width_} * height_ * perPixel(channels);
            state_[i] = varies && bits >= signatureBits ? State::open : State::ruledOut;
            if (state_[i] == State::open) {
                pixels = std::max(pixels, signatureBits / perPixel(channels));
            }
        }
        if (pixels == 0 || height_ == 0) {
            return 0;
        }
        columns_ = static_cast<std::uint32_t>(
            std::min<std::size_t>(width_, (pixels + height_ - 1) / height_));
        const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(pixels, height_));
        strip_.resize(std::size_t{columns_} * rows * Formats::bytesPerPixel);
        return rows;
    }

    bool row(std::uint32_t y, ByteView rgba) override {
        const std::size_t stripRow = std::size_t{columns_} * Formats::bytesPerPixel;
        std::copy_n(rgba.begin(), stripRow,
                    strip_.begin() + static_cast<std::ptrdiff_t>(y * stripRow));
        rows_ = y + 1;
        bool open = false;
        for (std::size_t i = 0; i < signatures.size(); ++i) {
            if (state_[i] == State::open) {
                advance(i);
                open = open || state_[i] == State::open;
            }
        }
        return open;
    }

    // The first of the signatures, in the table's order, that the rows spell.
    std::optional<Signature> found() const {
        for (std::size_t i = 0; i < signatures.size(); ++i) {
            if (state_[i] == State::found) {
                return signatures[i];
            }
        }
        return std::nullopt;
    }

    std::uint32_t rowsSeen() const { return rows_; }

private:
    enum class State { open, ruledOut, found };

    void advance(std::size_t i) {
        const Signature& s = signatures[i];
        const std::size_t each = perPixel(s.channels);
        for (std::size_t& bit = next_[i]; bit < signatureBits; ++bit) {
            const std::size_t pixel = bit / each;
            const std::size_t x = pixel / height_;
            const std::size_t y = pixel % height_;
            if (y >= rows_ || (x > 0 && rows_ != height_)) {
                return;
            }
            const std::size_t channel = s.channels == Channels::alpha ? 3 : bit % each;
            const std::uint8_t value =
                strip_[(y * columns_ + x) * Formats::bytesPerPixel + channel];
            const auto letter = static_cast<std::uint8_t>(s.text[bit / 8]);
            if ((value & 1) != ((letter >> (7 - bit % 8)) & 1)) {
                state_[i] = State::ruledOut;
                return;
            }
        }
        state_[i] = State::found;
    }

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t columns_ = 0; // kept of each row: those that the signatures reach
    std::uint32_t rows_ = 0;    // decoded so far
    Bytes strip_;               // the kept columns of the decoded rows
    std::array<State, signatures.size()> state_{};
    std::array<std::size_t, signatures.size()> next_{};
};

std::optional<Formats::Decoded> topRows(ByteView bytes, std::string_view type, std::uint32_t rows) {
    return type == ContentType::webp ? Formats::decodeWebpTop(bytes, rows)
                                     : Formats::decodePngTop(bytes, rows);
}

// The signature the picture starts with, and how many rows it took to know.
SignatureScan watch(ByteView bytes, std::string_view type, std::optional<Signature>& signature) {
    SignatureWatch watcher;
    const bool decoded = type == ContentType::webp ? Formats::decodeWebpRows(bytes, watcher)
                                                   : Formats::decodePngRows(bytes, watcher);
    signature = decoded ? watcher.found() : std::nullopt;
    return SignatureScan{.rows = watcher.rowsSeen(), .found = signature.has_value()};
}

} // namespace

SignatureScan signatureScan(ByteView bytes, std::string_view type) {
    std::optional<Signature> signature;
    return watch(bytes, type, signature);
}

std::optional<Intake::PixelPayload> pixelPrompt(ByteView bytes, std::string_view type,
                                                std::uint32_t height) {
    if (height == 0) {
        return std::nullopt;
    }
    std::optional<Signature> signature;
    watch(bytes, type, signature);
    if (!signature) {
        return std::nullopt;
    }

    // The payload runs on through the columns: it needs the whole picture.
    const std::optional<Formats::Decoded> whole = topRows(bytes, type, height);
    if (!whole || static_cast<std::uint32_t>(whole->height) != height) {
        return std::nullopt;
    }
    const BitStream bits(*whole, height, signature->channels);
    if (bits.available() < signatureBits + lengthBits) {
        return std::nullopt;
    }
    const Bytes length = bits.bytes(signatureBits, 4);
    const std::size_t payloadBits = Formats::be32(length, 0);
    if (payloadBits == 0 || payloadBits > bits.available() - signatureBits - lengthBits) {
        return std::nullopt;
    }
    Bytes payload = bits.bytes(signatureBits + lengthBits, payloadBits / 8);
    const bool alpha = signature->channels == Channels::alpha;
    if (!signature->compressed) {
        return PixelPayload{std::move(payload), alpha};
    }
    std::size_t work = 0;
    std::optional<Bytes> inflated = Compression::gunzip(payload, Limits::inflatedBytes, work);
    if (!inflated) {
        return std::nullopt;
    }
    return PixelPayload{std::move(*inflated), alpha};
}

} // namespace PhotoAudit::Intake
