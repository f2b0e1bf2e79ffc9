// A JPEG file is a sequence of marker segments: 0xFF, a marker byte, and for most markers a
// two-byte big-endian length that counts itself. Metadata lives in APPn segments; the frame
// header (SOFn) gives the size; each SOS header is followed by entropy-coded data that runs
// until the next marker that is neither a stuffed 0xFF00 nor a restart marker. The image ends
// at EOI; cameras append more complete JPEG streams after it (MPF secondary images, gain
// maps), which are not further frames of the picture.

#include "formats/JpegWalk.h"

#include "formats/ByteOrder.h"
#include "formats/Container.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace PhotoAudit::Formats {
namespace {

constexpr std::string_view photoshopHeader{"Photoshop 3.0\0", 14};

constexpr std::uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, TEM = 0x01;
constexpr std::uint8_t APP1 = 0xE1, APP11 = 0xEB, APP13 = 0xED;

bool isFrameHeader(std::uint8_t m) {
    // C4 (DHT), C8 (reserved) and CC (DAC) share the range but carry no frame.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool standsAlone(std::uint8_t m) {
    return m == TEM || m == SOI || m == EOI || (m >= 0xD0 && m <= 0xD7) || m == 0x00;
}

struct ExtendedPart {
    std::uint32_t offset;
    ByteView data;
};

class Walk {
public:
    Walk(ByteView bytes, Container& c) : b_(bytes), c_(c) {}

    // Walks one JPEG stream from its SOI at `start`; returns the offset after its EOI (or the
    // file's end). Only image 0 (`primary`) contributes size and metadata.
    std::size_t stream(std::size_t start, bool primary) {
        const std::size_t n = b_.size();
        std::size_t pos = start + 2;
        while (pos < n) {
            if (b_[pos] != 0xFF) {
                // Stray bytes between segments: decoders skip to the next marker, so do we.
                ++pos;
                continue;
            }
            while (pos < n && b_[pos] == 0xFF) {
                ++pos;
            }
            if (pos >= n) {
                break;
            }
            const std::uint8_t marker = b_[pos++];
            if (marker == EOI) {
                return pos;
            }
            if (standsAlone(marker)) {
                continue;
            }
            if (pos + 2 > n) {
                break;
            }
            const std::size_t length = be16(b_, pos);
            if (length < 2 || length > n - pos) {
                // A segment that runs past the end: before the frame header nothing can be
                // decoded, after it the picture is merely cut short.
                if (primary && !frame_) {
                    refuse(Cause::cutShort, ContentType::jpeg);
                }
                break;
            }
            const ByteView body = b_.subspan(pos + 2, length - 2);
            pos += length;
            if (isFrameHeader(marker)) {
                if (primary && !frame_) {
                    frame(body);
                }
            } else if (marker == SOS) {
                if (primary && !frame_) {
                    refuse(Cause::badHeader, ContentType::jpeg); // a scan before its frame
                }
                const std::size_t end = jpegScanEnd(b_, pos);
                if (end > pos) {
                    c_.payload.push_back({pos, end});
                }
                pos = end;
            } else if (primary) {
                segment(marker, body);
            } else {
                appendedSegment(marker, body);
            }
        }
        if (primary && !frame_) {
            refuse(Cause::noPicture, ContentType::jpeg);
        }
        return n;
    }

    void finish() {
        for (auto& [guid, parts] : extended_) {
            std::sort(parts.begin(), parts.end(), [](const ExtendedPart& a, const ExtendedPart& b) {
                return a.offset < b.offset;
            });
            XmpPacket whole;
            for (const ExtendedPart& part : parts) {
                whole.bytes.insert(whole.bytes.end(), part.data.begin(), part.data.end());
                whole.pieces.push_back(placeOf(part.data));
            }
            c_.xmp.push_back(std::move(whole));
        }
        if (!photoshop_.empty()) {
            c_.iptc.push_back(std::move(photoshop_));
        }
        for (auto& [instance, pieces] : pieces_) {
            std::stable_sort(
                pieces.begin(), pieces.end(),
                [](const JumbfPiece& a, const JumbfPiece& b) { return a.sequence < b.sequence; });
            Jumbf& store = c_.jumbf[jumbf_.at(instance)];
            // The description box, and so the label, opens the first piece by number, which a
            // writer need not have put first in the file.
            const Range first = pieces.front().place;
            store.label = jumbfLabel(b_.subspan(first.begin, first.end - first.begin));
            std::vector<Range>& box = store.box;
            for (const JumbfPiece& piece : pieces) {
                Range r = piece.place;
                if (!box.empty()) {
                    // Every segment repeats the box's header: its size and type, and the 8-byte
                    // size when the first says 1.
                    const std::size_t header =
                        r.end - r.begin >= 8 && be32(b_, r.begin) == 1 ? 16 : 8;
                    r.begin = std::min(r.end, r.begin + header);
                }
                box.push_back(r);
            }
        }
    }

private:
    // Where a view into the file lies in it.
    Range placeOf(ByteView part) const {
        const auto begin = static_cast<std::size_t>(part.data() - b_.data());
        return {begin, begin + part.size()};
    }

    // The metadata of a stream after the picture's EOI (a camera's secondary image, or one
    // appended by hand), read by the rules of the first: it is in the file that gets published.
    void appendedSegment(std::uint8_t marker, ByteView body) {
        if (marker == APP1 && startsWith(body, exifHeader)) {
            const ByteView tiff = body.subspan(exifHeader.size());
            c_.exif.emplace_back(tiff.begin(), tiff.end());
        } else if (marker == APP1 && startsWith(body, xmpHeader)) {
            const ByteView packet = body.subspan(xmpHeader.size());
            c_.xmp.push_back({Bytes(packet.begin(), packet.end()), {placeOf(packet)}});
        }
    }

    void frame(ByteView body) {
        if (body.size() < 6) {
            refuse(Cause::badHeader, ContentType::jpeg);
        }
        // A height of 0 is given later, by a DNL marker after the first scan: libjpeg does not
        // read such files, so neither can a copy be verified nor the size be judged.
        if (be16(body, 1) == 0 && be16(body, 3) != 0) {
            refuse(Cause::dnl, ContentType::jpeg);
        }
        frame_ = true;
        c_.depth = body[0];
        c_.height = be16(body, 1);
        c_.width = be16(body, 3);
    }

    void segment(std::uint8_t marker, ByteView body) {
        if (marker == APP1 && startsWith(body, exifHeader)) {
            const ByteView tiff = body.subspan(exifHeader.size());
            c_.exif.emplace_back(tiff.begin(), tiff.end());
        } else if (marker == APP1 && startsWith(body, xmpHeader)) {
            const ByteView packet = body.subspan(xmpHeader.size());
            c_.xmp.push_back({Bytes(packet.begin(), packet.end()), {placeOf(packet)}});
        } else if (marker == APP1 && startsWith(body, extendedXmpHeader)) {
            // Extended XMP: a 32-digit GUID, the full length, this part's offset, the part.
            const ByteView rest = body.subspan(extendedXmpHeader.size());
            if (rest.size() >= 40) {
                extended_[std::string(text(rest.first(32)))].push_back(
                    {be32(rest, 36), rest.subspan(40)});
            }
        } else if (marker == APP11 && startsWith(body, "JP") && body.size() >= 8) {
            // JUMBF in APP11: "JP", a 2-byte box instance, a 4-byte sequence number, then the
            // box, split over as many segments as it needs; each segment repeats the box header.
            const std::uint16_t instance = be16(body, 2);
            auto [store, fresh] = jumbf_.try_emplace(instance, c_.jumbf.size());
            if (fresh) {
                c_.jumbf.push_back({{}, {}, {}});
            }
            c_.jumbf[store->second].parts.push_back(placeOf(body));
            pieces_[instance].push_back({be32(body, 4), placeOf(body.subspan(8))});
        } else if (marker == APP13 && startsWith(body, photoshopHeader)) {
            // Photoshop image resources may continue over several APP13 segments.
            const ByteView resources = body.subspan(photoshopHeader.size());
            photoshop_.insert(photoshop_.end(), resources.begin(), resources.end());
        }
    }

    ByteView b_;
    Container& c_;
    bool frame_ = false;
    std::map<std::string, std::vector<ExtendedPart>> extended_;
    std::map<std::uint16_t, std::size_t> jumbf_; // box instance: index in c_.jumbf
    struct JumbfPiece {
        std::uint32_t sequence;
        Range place; // the segment after its "JP", instance and sequence number
    };
    std::map<std::uint16_t, std::vector<JumbfPiece>> pieces_; // box instance: its segments
    Bytes photoshop_;
};

bool startsStream(ByteView b, std::size_t at) {
    return at + 3 <= b.size() && b[at] == 0xFF && b[at + 1] == SOI && b[at + 2] == 0xFF;
}

} // namespace

std::size_t jpegScanEnd(ByteView b, std::size_t at) {
    const std::size_t n = b.size();
    while (at < n) {
        const void* hit = std::memchr(b.data() + at, 0xFF, n - at);
        if (hit == nullptr) {
            return n;
        }
        const auto ff = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - b.data());
        if (ff + 1 >= n) {
            return n;
        }
        const std::uint8_t next = b[ff + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            at = ff + 2; // stuffed zero or restart marker: still scan data
        } else if (next == 0xFF) {
            at = ff + 1; // fill byte before a marker
        } else {
            return ff;
        }
    }
    return n;
}

Container walkJpeg(ByteView bytes) {
    Container c;
    c.type = ContentType::jpeg;
    c.frames = 1;
    Walk walk(bytes, c);
    const std::size_t primaryEnd = walk.stream(0, true);
    walk.finish();
    // Streams appended after EOI: their scan data stays out of the search, their metadata is
    // read, and whatever follows them is searched as it stands.
    c.trailingExif = c.exif.size();
    c.trailingXmp = c.xmp.size();
    std::size_t end = primaryEnd;
    while (startsStream(bytes, end)) {
        end = walk.stream(end, false);
    }
    readTrailing(bytes, primaryEnd, {{primaryEnd, end}}, c);
    return c;
}

} // namespace PhotoAudit::Formats
