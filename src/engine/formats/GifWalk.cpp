// A GIF file is a header ("GIF87a" or "GIF89a"), the logical screen (its width and height, 16
// bits little-endian each, and a flags byte that announces a global colour table of 3 * 2^(n+1)
// bytes), then blocks until the trailer 0x3B:
//   - 0x2C an image: its place and size on the screen, a flags byte for a local colour table,
//     then LZW data in sub-blocks. Every image is a frame of the animation;
//   - 0x21 an extension: a label byte, then sub-blocks. 0xF9 holds a frame's delay, 0xFE a
//     comment, 0x01 text drawn on the screen (after a first sub-block of 12 bytes that places
//     it), 0xFF an application's data, named by its first sub-block of 11 bytes ("NETSCAPE2.0"
//     for looping, "XMP DataXMP" for an XMP packet). Comments, drawn text and every
//     application's data but XMP are searched as text; XMP is read as a packet.
// A sub-block is a length byte and that many bytes; a zero length ends the chain. An XMP packet
// is stored as it is, not cut into sub-blocks: its own bytes read as lengths, and a "magic
// trailer" of 257 bytes that counts down from 0xFF to 0 brings any such walk to the chain's end.

#include "formats/GifWalk.h"

#include "formats/ByteOrder.h"
#include "formats/Container.h"

#include <algorithm>
#include <cstring>

namespace PhotoAudit::Formats {
namespace {

constexpr std::string_view xmpApplication = "XMP DataXMP";

class Walk {
public:
    Walk(ByteView bytes, Container& c) : b_(bytes), c_(c) {}

    void run() {
        if (b_.size() < 13) {
            damaged();
        }
        c_.width = b_[6] | (b_[7] << 8);
        c_.height = b_[8] | (b_[9] << 8);
        std::size_t pos = 13 + colourTable(b_[10]);
        if (pos >= b_.size()) {
            damaged();
        }
        std::int64_t frames = 0;
        // A file cut short, or with bytes that start no block, may have lost what it held after
        // that point: refused as damaged rather than passed with what was read before it.
        while (b_[pos] != 0x3B) {
            const std::uint8_t introducer = b_[pos];
            if (introducer == 0x2C) {
                if (pos + 11 > b_.size()) {
                    damaged();
                }
                ++frames;
                pos += 10 + colourTable(b_[pos + 9]) + 1; // and the LZW code size
                const std::size_t data = pos;
                pos = subBlocks(pos);
                if (pos > data) {
                    c_.payload.push_back({data, std::min(pos, b_.size())});
                }
            } else if (introducer == 0x21 && pos + 2 <= b_.size()) {
                pos = extension(b_[pos + 1], pos + 2);
            } else {
                damaged();
            }
            if (pos >= b_.size()) {
                damaged(); // no trailer
            }
        }
        // A file with no image at all still shows its screen, blank.
        c_.frames = std::max<std::int64_t>(frames, 1);
        if (c_.frames > 1) {
            c_.type = ContentType::animatedGif;
        }
    }

private:
    [[noreturn]] static void damaged() {
        throw PhotoFault(PhotoFault::Kind::malformed, Fault::damaged("GIF"));
    }

    // The colour table that a flags byte announces.
    static std::size_t colourTable(std::uint8_t flags) {
        return (flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0;
    }

    // Where the chain of sub-blocks at `pos` ends, after its zero length; past the end of the
    // file when it is cut short.
    std::size_t subBlocks(std::size_t pos) const {
        while (pos < b_.size()) {
            const std::size_t length = b_[pos];
            pos += 1 + length;
            if (length == 0) {
                return pos;
            }
        }
        return b_.size() + 1;
    }

    std::size_t extension(std::uint8_t label, std::size_t pos) {
        const std::size_t end = subBlocks(pos);
        const std::size_t last = std::min(end, b_.size());
        if (label == 0xFE) {
            textTag("GIF comment", pos, last);
        } else if (label == 0x01 && pos + 13 <= last && b_[pos] == 12) {
            textTag("GIF text", pos + 13, last);
        } else if (label == 0xFF && pos + 12 <= last && b_[pos] == 11) {
            const std::string_view application = text(b_.subspan(pos + 1, 11));
            if (application == xmpApplication) {
                xmp(pos + 12, last);
            } else {
                textTag("GIF application " + std::string(application), pos + 12, last);
            }
        }
        return end;
    }

    // The sub-blocks' bytes from `pos` joined, without their lengths, kept as a text tag.
    void textTag(std::string name, std::size_t pos, std::size_t last) {
        if (c_.budget.stopped) {
            return; // the tags are spent: joining more would only cost memory
        }
        std::string joined;
        // Joined no further than one byte past what may be kept, which keepTag then refuses.
        for (std::size_t at = pos; at < last && b_[at] != 0 && joined.size() <= c_.tagBytesLeft;) {
            const std::size_t length = std::min<std::size_t>(b_[at], last - at - 1);
            joined.append(text(b_.subspan(at + 1, length)));
            at += 1 + length;
        }
        keepTag(c_, c_.textTags, std::move(name), joined);
    }

    // The packet runs from after the application's name to its closing processing instruction;
    // the magic trailer after it is no text.
    void xmp(std::size_t begin, std::size_t end) {
        const std::string_view stored = text(b_.subspan(begin, end - begin));
        std::size_t close = stored.rfind("<?xpacket end");
        if (close != std::string_view::npos) {
            const std::size_t mark = stored.find("?>", close);
            close = mark == std::string_view::npos ? std::string_view::npos : mark + 2;
        }
        if (close == std::string_view::npos) {
            const std::size_t meta = stored.rfind("</x:xmpmeta>");
            close = meta == std::string_view::npos ? stored.size() : meta + 12;
        }
        const ByteView packet = b_.subspan(begin, close);
        c_.xmp.push_back({Bytes(packet.begin(), packet.end()), {{begin, begin + close}}});
    }

    ByteView b_;
    Container& c_;
};

} // namespace

Container walkGif(ByteView bytes) {
    Container c;
    c.type = ContentType::gif;
    c.depth = 8;
    Walk(bytes, c).run();
    return c;
}

Container walkXmpSidecar(ByteView bytes) {
    Container c;
    c.type = ContentType::xmpSidecar;
    // The whole file is the packet: what a raw converter would apply to the raw file beside it.
    c.xmp.push_back({Bytes(bytes.begin(), bytes.end()), {{0, bytes.size()}}});
    return c;
}

} // namespace PhotoAudit::Formats
