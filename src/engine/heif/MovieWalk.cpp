// The metadata of a movie in the ISO base media file format: QuickTime (MOV), MPEG-4 (MP4,
// M4V), 3GP, and the HEIF and AVIF image sequences, which are movies of pictures. The boxes are
// those of a HEIF file (heif/BoxFields.h); the media data (`mdat`) is never read, and nothing is
// decoded. Where metadata lives:
//   - `moov/udta` (and a track's `trak/udta`): QuickTime's user data, one box per tag. Tags
//     named with a leading © (0xA9) hold text: a 16-bit length, a 16-bit language, the text.
//     `©xyz` is the place of recording as ISO 6709 text ("+48.8584+002.2945+035.000/"). `XMP_`
//     holds an XMP packet, 3GPP's `loci` a place in fixed-point degrees, `dscp` and `titl` text.
//   - `moov/meta` and `moov/udta/meta`: a handler, then either iTunes-style items (`ilst` of
//     boxes named like the tags above, each with `data` boxes) or QuickTime's keyed metadata
//     (`keys` names every key, `ilst` holds boxes whose type is the key's 1-based index), among
//     them `com.apple.quicktime.location.ISO6709`. Front ends that render video from a prompt
//     graph write it into `©cmt` or under keys named "prompt" and "workflow".
//   - top-level `uuid` boxes: an XMP packet (BE7ACFCB-97A9-42E8-9C71-999491E3AFAC) or a C2PA
//     manifest store (D8FEC3D6-1B0E-483C-9297-5828877EC481), and others of cameras' own.
//   - a top-level `meta` with a `pict` handler: a sequence's still part, whose Exif and XMP
//     items are read as a HEIF file's are.

#include "Limits.h"
#include "formats/ByteOrder.h"
#include "heif/BoxFields.h"
#include "heif/HeifWalk.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace PhotoAudit::Heif {
namespace {

constexpr std::array<std::uint8_t, 16> xmpUuid{0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                               0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

constexpr std::string_view locationKey = "com.apple.quicktime.location.ISO6709";

// A box type as a person reads it: QuickTime's © is byte 0xA9, which is no UTF-8 on its own.
std::string shownType(std::string_view type) {
    if (!type.empty() && static_cast<std::uint8_t>(type[0]) == 0xA9) {
        return "\u00a9" + std::string(type.substr(1));
    }
    return std::string(type);
}

// A place in 3GPP's loci form, in ISO 6709's text: degrees with sign, as ©xyz writes them.
std::string iso6709(double latitude, double longitude) {
    std::array<char, 48> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%+08.4f%+09.4f/", latitude, longitude);
    return buffer.data();
}

class Walk {
public:
    Walk(ByteView bytes, Formats::Container& c)
        : b_(bytes), c_(c), prefix_(std::string(formatName(c.type)) + " ") {}

    void run() {
        forEachBox(b_, [&](const Box& box) {
            if (box.type == "mdat" && !box.body.empty()) {
                c_.payload.push_back({box.offset, box.offset + box.body.size()});
            } else if (box.type == "moov") {
                movie(box.body);
            } else if (box.type == "meta") {
                topMeta(box);
            } else if (box.type == "uuid") {
                uuid(box);
            }
        });
        if (frames_ > 0) {
            c_.frames = frames_;
        }
    }

private:
    std::size_t at(const Box& box, ByteView within) const {
        return static_cast<std::size_t>(within.data() - b_.data()) + box.offset;
    }

    void uuid(const Box& box) {
        const ByteView type = box.extendedType;
        if (std::equal(type.begin(), type.end(), xmpUuid.begin())) {
            c_.xmp.push_back({Bytes(box.body.begin(), box.body.end()),
                              {{box.offset, box.offset + box.body.size()}}});
            return;
        }
        // C2PA keeps its manifest store in a uuid box; the detection tells it by its label.
        c_.jumbf.push_back({{{box.offset, box.offset + box.body.size()}},
                            Formats::jumbfLabel(box.body),
                            storeIn(box)});
    }

public:
    // The handler of a meta box: "pict" for a sequence's still part.
    static std::string_view handler(ByteView body) {
        std::string_view found;
        forEachBox(children(body), [&](const Box& box) {
            if (box.type == "hdlr" && box.body.size() >= 12) {
                found = Formats::text(box.body.subspan(8, 4));
            }
        });
        return found;
    }

private:
    void topMeta(const Box& box) {
        if (handler(box.body) == "pict") {
            readMetaItems(b_, box.body, c_);
        } else {
            meta(box.body);
        }
    }

    void movie(ByteView moov) {
        forEachBox(moov, [&](const Box& box) {
            if (box.type == "udta") {
                userData(box.body);
            } else if (box.type == "meta") {
                meta(box.body);
            } else if (box.type == "trak") {
                track(box.body);
            } else if (box.type == "uuid") {
                uuidWithin(box, moov);
            }
        });
    }

    void uuidWithin(const Box& box, ByteView within) {
        const std::size_t offset = at(box, within);
        const ByteView type = box.extendedType;
        if (std::equal(type.begin(), type.end(), xmpUuid.begin())) {
            c_.xmp.push_back(
                {Bytes(box.body.begin(), box.body.end()), {{offset, offset + box.body.size()}}});
        }
    }

    // A track's own tags, and the number of samples of a picture or video track, which is its
    // number of frames: read from the sample sizes' table header, never from the samples.
    void track(ByteView trak) {
        std::int64_t width = 0, height = 0;
        forEachBox(trak, [&](const Box& box) {
            if (box.type == "tkhd" && !box.body.empty()) {
                // After version and flags: times, the track's ID and its duration (32 bits
                // each, 64 for the times and duration in version 1), then 52 bytes of layer,
                // volume and matrix, then width and height as 16.16 fixed-point numbers.
                const std::size_t at = 4 + (box.body[0] == 1 ? 32 : 20) + 52;
                if (at + 8 <= box.body.size()) {
                    width = Formats::be32(box.body, at) >> 16;
                    height = Formats::be32(box.body, at + 4) >> 16;
                }
            } else if (box.type == "udta") {
                userData(box.body);
            } else if (box.type == "meta") {
                meta(box.body);
            } else if (box.type == "mdia") {
                std::string_view kind;
                std::int64_t samples = 0;
                forEachBox(box.body, [&](const Box& part) {
                    if (part.type == "hdlr" && part.body.size() >= 12) {
                        kind = Formats::text(part.body.subspan(8, 4));
                    } else if (part.type == "minf") {
                        samples = sampleCount(part.body);
                    }
                });
                if (kind == "pict" || kind == "vide") {
                    frames_ = std::max(frames_, samples);
                    if (c_.width == 0 && width > 0 && height > 0) {
                        c_.width = width;
                        c_.height = height;
                    }
                }
            }
        });
    }

    static std::int64_t sampleCount(ByteView minf) {
        std::int64_t count = 0;
        forEachBox(minf, [&](const Box& stbl) {
            if (stbl.type != "stbl") {
                return;
            }
            forEachBox(stbl.body, [&](const Box& table) {
                // stsz: version and flags, a sample size for all, then the count; stz2 keeps
                // the count in the same place.
                if ((table.type == "stsz" || table.type == "stz2") && table.body.size() >= 12) {
                    count = Formats::be32(table.body, 8);
                }
            });
        });
        return count;
    }

    void userData(ByteView udta) {
        forEachBox(udta, [&](const Box& box) {
            const std::string name = shownType(box.type);
            if (box.type == "XMP_") {
                const std::size_t offset = at(box, udta);
                c_.xmp.push_back({Bytes(box.body.begin(), box.body.end()),
                                  {{offset, offset + box.body.size()}}});
            } else if (box.type == "meta") {
                meta(box.body);
            } else if (box.type == "loci") {
                location(box.body);
            } else if (box.type == "dscp" || box.type == "titl" || box.type == "auth" ||
                       box.type == "kywd") {
                // 3GPP text: version and flags, a 16-bit language, the text.
                if (box.body.size() > 6) {
                    textTag("udta " + name, Formats::text(box.body.subspan(6)));
                }
            } else if (!box.type.empty() && static_cast<std::uint8_t>(box.type[0]) == 0xA9) {
                quickTimeText("udta " + name, box.body, box.type == "\xA9xyz");
            }
        });
    }

    // QuickTime's text tags: entries of a 16-bit length, a 16-bit language and the text. An
    // iTunes-style tag keeps a `data` box instead.
    void quickTimeText(const std::string& name, ByteView body, bool place) {
        if (body.size() >= 8 && Formats::text(body.subspan(4, 4)) == "data") {
            items(name, body, place);
            return;
        }
        std::size_t pos = 0;
        while (pos + 4 <= body.size()) {
            const std::size_t length = Formats::be16(body, pos);
            if (length > body.size() - pos - 4) {
                break;
            }
            const std::string_view value = Formats::text(body.subspan(pos + 4, length));
            place ? position(name, value) : textTag(name, value);
            pos += 4 + length;
        }
    }

    // 3GPP loci: version and flags, a language, a name up to its zero byte, a role byte, then
    // longitude, latitude and altitude as signed 16.16 fixed-point numbers.
    void location(ByteView body) {
        if (body.size() < 6) {
            return;
        }
        const std::string_view rest = Formats::text(body.subspan(6));
        const std::size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) {
            return;
        }
        const std::size_t numbers = 6 + zero + 2;
        if (numbers + 12 > body.size()) {
            return;
        }
        const auto fixed = [&](std::size_t at) {
            return static_cast<double>(static_cast<std::int32_t>(Formats::be32(body, at))) /
                   65536.0;
        };
        position("udta loci", iso6709(fixed(numbers + 4), fixed(numbers)));
    }

    // The handler type of a meta box's hdlr: after version, flags and a pre-defined word.
    // An ISO meta box is a full box (version and flags first); QuickTime's is not, and starts
    // with its first child.
    static ByteView children(ByteView meta) {
        if (meta.size() >= 8 && Formats::text(meta.subspan(4, 4)) == "hdlr") {
            return meta;
        }
        return meta.size() >= 4 ? meta.subspan(4) : ByteView{};
    }

    void meta(ByteView body) {
        const ByteView inside = children(body);
        std::vector<std::string> keys;
        forEachBox(inside, [&](const Box& box) {
            if (box.type != "keys") {
                return;
            }
            BoxFields f = fieldsOf(box.body);
            f.take(4);
            const std::uint32_t count = f.take32(4);
            for (std::uint32_t i = 0; i < count && f.ok; ++i) {
                const std::size_t size = f.take(4);
                if (size < 8 || size - 4 > box.body.size() - f.at) {
                    break;
                }
                // A key names a tag: more keys than tags kept would name tags never read.
                if (keys.size() == Limits::containerTags) {
                    c_.budget.stop(MetadataLimit::containerTags);
                    break;
                }
                keys.emplace_back(Formats::text(box.body.subspan(f.at + 4, size - 8)));
                f.at += size - 4;
            }
        });
        forEachBox(inside, [&](const Box& box) {
            if (box.type != "ilst") {
                return;
            }
            forEachBox(box.body, [&](const Box& item) {
                // A keyed item's type is the 1-based index of its key, as a 32-bit number.
                const auto type = reinterpret_cast<const std::uint8_t*>(item.type.data());
                const std::uint32_t index = Formats::be32(ByteView(type, 4), 0);
                std::string name;
                if (index >= 1 && index <= keys.size()) {
                    name = "key " + keys[index - 1];
                } else {
                    name = "ilst " + shownType(item.type);
                }
                const bool place =
                    name == "key " + std::string(locationKey) || item.type == "\xA9xyz";
                items(name, item.body, place);
            });
        });
    }

    // The `data` boxes of an item: a type indicator (1 for UTF-8 text), a locale, the value. A
    // freeform item (`----`) names itself in a `name` box.
    void items(std::string name, ByteView body, bool place) {
        forEachBox(body, [&](const Box& box) {
            if (box.type == "name" && box.body.size() >= 4) {
                name = "ilst " + std::string(Formats::text(box.body.subspan(4)));
            }
        });
        forEachBox(body, [&](const Box& box) {
            if (box.type != "data" || box.body.size() < 8) {
                return;
            }
            const std::uint32_t kind = Formats::be32(box.body, 0) & 0xFFFFFF;
            if (kind != 1 && kind != 0) {
                return; // numbers and pictures hold no words
            }
            const std::string_view value = Formats::text(box.body.subspan(8));
            place ? position(name, value) : textTag(name, value);
        });
    }

    void position(const std::string& name, std::string_view value) {
        Formats::keepTag(c_, c_.positions, prefix_ + name, value);
    }

    void textTag(const std::string& name, std::string_view value) {
        Formats::keepTag(c_, c_.textTags, prefix_ + name, value);
    }

    ByteView b_;
    Formats::Container& c_;
    std::string prefix_;
    std::int64_t frames_ = 0;
};

} // namespace

bool holdsStillPart(ByteView boxes) {
    bool found = false;
    forEachBox(boxes, [&](const Box& box) {
        found = found || (box.type == "meta" && Walk::handler(box.body) == "pict");
    });
    return found;
}

Formats::Container walkMovie(ByteView bytes, std::string_view type) {
    Formats::Container c;
    c.type = type;
    Walk(bytes, c).run();
    return c;
}

} // namespace PhotoAudit::Heif
