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
//   - a timed metadata track (handler `meta`): a camera's telemetry, one sample per stretch of
//     time. Its sample description says what it carries: GoPro's `gpmd` (GPMF, whose streams
//     GPS5 and GPS9 are positions), QuickTime's `mebx` (boxed items under keys such as the
//     location key above), ISO's `mett` and `metx` (text or XML of a named MIME type or
//     namespace). Only the description and, where it does not say enough, the first sample's
//     stream headers are read; no sample is decoded.
// A movie is never held whole: gatherMovie reads its top-level boxes other than the media data,
// and the first samples of its telemetry tracks, and the walk reads those as it would the file.

#include "Limits.h"
#include "formats/ByteOrder.h"
#include "heif/BoxFields.h"
#include "heif/HeifWalk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace PhotoAudit::Heif {

using Formats::be16;
using Formats::be32;
using Formats::be64;
using Formats::Container;
using Formats::FileMap;
using Formats::Gathered;
using Formats::jumbfLabel;
using Formats::keepTag;
using Formats::ReadAt;
using Formats::text;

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

// A timed metadata track: the type and body of its first sample description, and where its first
// sample lies in the file, from the first chunk's offset and the first sample's size.
struct MetadataTrack {
    std::string_view entry;
    ByteView description; // after the sample entry's header
    std::uint64_t firstSample = 0;
    std::uint64_t firstSize = 0;
};

std::optional<MetadataTrack> metadataTrack(ByteView mdia) {
    std::string_view kind;
    std::optional<MetadataTrack> track;
    forEachBox(mdia, [&](const Box& part) {
        if (part.type == "hdlr" && part.body.size() >= 12) {
            kind = text(part.body.subspan(8, 4));
        } else if (part.type == "minf") {
            forEachBox(part.body, [&](const Box& stbl) {
                if (stbl.type != "stbl") {
                    return;
                }
                MetadataTrack t;
                forEachBox(stbl.body, [&](const Box& table) {
                    const ByteView b = table.body;
                    // stsd: version and flags, a count, then sample entries of a size and a type.
                    if (table.type == "stsd" && b.size() >= 16) {
                        const std::size_t size = be32(b, 8);
                        if (size >= 8 && size <= b.size() - 8) {
                            t.entry = text(b.subspan(12, 4));
                            t.description = b.subspan(16, size - 8);
                        }
                    } else if (table.type == "stco" && b.size() >= 12 && be32(b, 4) > 0) {
                        t.firstSample = be32(b, 8);
                    } else if (table.type == "co64" && b.size() >= 16 && be32(b, 4) > 0) {
                        t.firstSample = be64(b, 8);
                    } else if (table.type == "stsz" && b.size() >= 12) {
                        // One size for every sample, or 0 and a size per sample.
                        t.firstSize = be32(b, 4);
                        if (t.firstSize == 0 && b.size() >= 16 && be32(b, 8) > 0) {
                            t.firstSize = be32(b, 12);
                        }
                    }
                });
                track = t;
            });
        }
    });
    if (kind != "meta" || !track || track->entry.empty()) {
        return std::nullopt;
    }
    return track;
}

// Calls `visit` with each timed metadata track of the movie's top-level boxes.
template <class Visit>
void forEachMetadataTrack(ByteView boxes, Visit&& visit) {
    forEachBox(boxes, [&](const Box& moov) {
        if (moov.type != "moov") {
            return;
        }
        forEachBox(moov.body, [&](const Box& trak) {
            if (trak.type != "trak") {
                return;
            }
            forEachBox(trak.body, [&](const Box& mdia) {
                if (mdia.type == "mdia") {
                    if (const auto track = metadataTrack(mdia.body)) {
                        visit(*track);
                    }
                }
            });
        });
    });
}

std::string lowered(std::string_view value) {
    std::string out(value);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

// A MIME type or an XML namespace that names positions: NMEA sentences, GPX, a location.
bool namesPositions(std::string_view name) {
    const std::string folded = lowered(name);
    for (const std::string_view word : {"gps", "nmea", "gpx", "location", "geo"}) {
        if (folded.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The zero-ended strings of a sample description, in order.
std::vector<std::string_view> zeroEnded(ByteView body) {
    std::vector<std::string_view> strings;
    std::string_view rest = text(body);
    for (std::size_t zero = rest.find('\0'); zero != std::string_view::npos && strings.size() < 4;
         zero = rest.find('\0')) {
        strings.push_back(rest.substr(0, zero));
        rest.remove_prefix(zero + 1);
    }
    return strings;
}

// GPMF, GoPro's telemetry: entries of a four-character key, a type byte (0 for entries nested
// in this one), the size of one value, a 16-bit count, then the values, padded to four bytes.
// Streams (STRM) within a device (DEVC) each hold one kind of reading; GPS5 and GPS9 are
// positions, their first two values latitude and longitude as 32-bit integers to be divided by
// the stream's SCAL. The first sample may be cut short by the bounded read: a key seen is enough.
struct GpmfPosition {
    std::string key;
    std::optional<std::pair<double, double>> first; // when the first reading has a fix
};

void gpmf(ByteView b, int depth, std::optional<GpmfPosition>& found) {
    std::array<double, 2> scale{1, 1};
    for (std::size_t pos = 0; pos + 8 <= b.size() && !found;) {
        const std::string_view key = text(b.subspan(pos, 4));
        const std::uint8_t type = b[pos + 4];
        const std::size_t length = std::size_t{b[pos + 5]} * be16(b, pos + 6);
        const ByteView data = b.subspan(pos + 8, std::min(length, b.size() - pos - 8));
        if (type == 0 && depth < 8) {
            gpmf(data, depth + 1, found);
        } else if (key == "SCAL" && (type == 'l' || type == 'L') && b[pos + 5] == 4 &&
                   data.size() >= 4) {
            scale[0] = static_cast<std::int32_t>(be32(data, 0));
            scale[1] = data.size() >= 8 ? static_cast<std::int32_t>(be32(data, 4)) : scale[0];
        } else if (key == "GPS5" || key == "GPS9") {
            GpmfPosition position{std::string(key), std::nullopt};
            if (data.size() >= 8 && scale[0] != 0 && scale[1] != 0) {
                const double latitude = static_cast<std::int32_t>(be32(data, 0)) / scale[0];
                const double longitude = static_cast<std::int32_t>(be32(data, 4)) / scale[1];
                if ((latitude != 0 || longitude != 0) && std::abs(latitude) <= 90 &&
                    std::abs(longitude) <= 180) {
                    position.first = std::pair{latitude, longitude};
                }
            }
            found = std::move(position);
        }
        if (length > b.size() - pos - 8) {
            return;
        }
        pos += 8 + ((length + 3) & ~std::size_t{3});
    }
}

class Walk {
public:
    Walk(ByteView bytes, Container& c)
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
        c_.jumbf.push_back(
            {{{box.offset, box.offset + box.body.size()}}, jumbfLabel(box.body), storeIn(box)});
    }

public:
    // The handler of a meta box: "pict" for a sequence's still part.
    static std::string_view handler(ByteView body) {
        std::string_view found;
        forEachBox(children(body), [&](const Box& box) {
            if (box.type == "hdlr" && box.body.size() >= 12) {
                found = text(box.body.subspan(8, 4));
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
                    width = be32(box.body, at) >> 16;
                    height = be32(box.body, at + 4) >> 16;
                }
            } else if (box.type == "udta") {
                userData(box.body);
            } else if (box.type == "meta") {
                meta(box.body);
            } else if (box.type == "mdia") {
                ++tracks_;
                if (const auto telemetry = metadataTrack(box.body)) {
                    metadata(*telemetry);
                }
                std::string_view kind;
                std::int64_t samples = 0;
                forEachBox(box.body, [&](const Box& part) {
                    if (part.type == "hdlr" && part.body.size() >= 12) {
                        kind = text(part.body.subspan(8, 4));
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

    // A telemetry track that states positions is a GPS finding of its own, named by its track and
    // its sample description, with the first position where the first sample gives one.
    void metadata(const MetadataTrack& t) {
        const std::string name = "track " + std::to_string(tracks_) + " " + std::string(t.entry);
        const auto firstSample = [&] {
            return c_.fileMap.view(b_, t.firstSample,
                                   static_cast<std::size_t>(std::min<std::uint64_t>(
                                       t.firstSize, Limits::telemetrySampleBytes)));
        };
        if (t.entry == "mett" || t.entry == "metx") {
            // After the reserved bytes and the data reference: the content encoding, then the
            // MIME type (mett) or the namespace (metx).
            if (t.description.size() <= 8) {
                return;
            }
            const std::vector<std::string_view> names = zeroEnded(t.description.subspan(8));
            if (names.size() >= 2 && namesPositions(names[1])) {
                position(name, "timed positions (" + std::string(names[1]) + ")");
            }
        } else if (t.entry == "mebx") {
            mebx(t, name, firstSample());
        } else if (t.entry == "gpmd") {
            std::optional<GpmfPosition> found;
            gpmf(firstSample(), 0, found);
            if (found) {
                position(name + " " + found->key,
                         found->first ? iso6709(found->first->first, found->first->second)
                                      : "timed positions, none fixed in the first sample");
            }
        }
    }

    // QuickTime's boxed metadata: the description's `keys` box holds a box per key, whose type is
    // the key's local ID and whose `keyd` names it; a sample holds a box per value, of the type of
    // its key's ID, with the value itself or in a `data` box.
    void mebx(const MetadataTrack& t, const std::string& name, ByteView sample) {
        if (t.description.size() <= 8) {
            return;
        }
        std::optional<std::string_view> located;
        forEachBox(t.description.subspan(8), [&](const Box& keys) {
            if (keys.type != "keys") {
                return;
            }
            forEachBox(keys.body, [&](const Box& key) {
                forEachBox(key.body, [&](const Box& keyd) {
                    // The key's namespace ("mdta"), then its name.
                    if (!located && keyd.type == "keyd" && keyd.body.size() > 4 &&
                        lowered(text(keyd.body.subspan(4))).find("location") != std::string::npos) {
                        located = key.type;
                    }
                });
            });
        });
        if (!located) {
            return;
        }
        std::string value = "timed positions";
        forEachBox(sample, [&](const Box& item) {
            if (item.type != *located) {
                return;
            }
            ByteView said = item.body;
            if (said.size() >= 16 && text(said.subspan(4, 4)) == "data") {
                said = said.subspan(16);
            }
            if (!said.empty() && (said[0] == '+' || said[0] == '-')) {
                value = std::string(text(said));
            }
        });
        position(name + " location", value);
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
                    count = be32(table.body, 8);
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
                    textTag("udta " + name, text(box.body.subspan(6)));
                }
            } else if (!box.type.empty() && static_cast<std::uint8_t>(box.type[0]) == 0xA9) {
                quickTimeText("udta " + name, box.body, box.type == "\xA9xyz");
            }
        });
    }

    // QuickTime's text tags: entries of a 16-bit length, a 16-bit language and the text. An
    // iTunes-style tag keeps a `data` box instead.
    void quickTimeText(const std::string& name, ByteView body, bool place) {
        if (body.size() >= 8 && text(body.subspan(4, 4)) == "data") {
            items(name, body, place);
            return;
        }
        std::size_t pos = 0;
        while (pos + 4 <= body.size()) {
            const std::size_t length = be16(body, pos);
            if (length > body.size() - pos - 4) {
                break;
            }
            const std::string_view value = text(body.subspan(pos + 4, length));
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
        const std::string_view rest = text(body.subspan(6));
        const std::size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) {
            return;
        }
        const std::size_t numbers = 6 + zero + 2;
        if (numbers + 12 > body.size()) {
            return;
        }
        const auto fixed = [&](std::size_t at) {
            return static_cast<double>(static_cast<std::int32_t>(be32(body, at))) / 65536.0;
        };
        position("udta loci", iso6709(fixed(numbers + 4), fixed(numbers)));
    }

    // The handler type of a meta box's hdlr: after version, flags and a pre-defined word.
    // An ISO meta box is a full box (version and flags first); QuickTime's is not, and starts
    // with its first child.
    static ByteView children(ByteView meta) {
        if (meta.size() >= 8 && text(meta.subspan(4, 4)) == "hdlr") {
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
                keys.emplace_back(text(box.body.subspan(f.at + 4, size - 8)));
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
                const std::uint32_t index = be32(ByteView(type, 4), 0);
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
                name = "ilst " + std::string(text(box.body.subspan(4)));
            }
        });
        forEachBox(body, [&](const Box& box) {
            if (box.type != "data" || box.body.size() < 8) {
                return;
            }
            const std::uint32_t kind = be32(box.body, 0) & 0xFFFFFF;
            if (kind != 1 && kind != 0) {
                return; // numbers and pictures hold no words
            }
            const std::string_view value = text(box.body.subspan(8));
            place ? position(name, value) : textTag(name, value);
        });
    }

    void position(const std::string& name, std::string_view value) {
        keepTag(c_, c_.positions, prefix_ + name, value);
    }

    void textTag(const std::string& name, std::string_view value) {
        keepTag(c_, c_.textTags, prefix_ + name, value);
    }

    ByteView b_;
    Container& c_;
    std::string prefix_;
    std::int64_t frames_ = 0;
    std::size_t tracks_ = 0;
};

} // namespace

Gathered gatherMovie(const ReadAt& read, std::uint64_t size) {
    // The top-level boxes by their headers alone: a 32-bit size and a type, a 64-bit size after
    // them when the first is 1, and 0 for a box that runs to the end of the file. The media data
    // and the padding boxes are left out.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept; // offset, length
    std::uint64_t keptBytes = 0;
    std::size_t boxes = 0;
    std::optional<MetadataLimit> stopped;
    // Padding and what follows the last box that can be read hold no field of their own, but the
    // provenance word may stand in them as the whole file would show it: read while they fit the
    // bound, else the file is said to be read in part.
    const auto keepIfRoom = [&](std::uint64_t at, std::uint64_t length) {
        if (keptBytes + length > Limits::movieBoxBytes) {
            stopped = MetadataLimit::besideMedia;
            return;
        }
        keptBytes += length;
        kept.emplace_back(at, length);
    };
    std::uint64_t at = 0;
    while (at + 8 <= size) {
        if (++boxes > Limits::movieTopBoxes) {
            throw PhotoFault(PhotoFault::Kind::notAudited, Fault::movieBoxesTooMany());
        }
        std::array<std::uint8_t, 16> header{};
        if (!read(at, header.data(), at + 16 <= size ? 16 : 8)) {
            break;
        }
        std::uint64_t length = be32(header, 0);
        if (length == 1 && at + 16 <= size) {
            length = be64(header, 8);
        } else if (length == 0) {
            length = size - at;
        }
        if (length < 8 || length > size - at) {
            break; // the walker stops at the same box
        }
        const std::string_view kind = text(ByteView(header).subspan(4, 4));
        if (kind == "free" || kind == "skip" || kind == "wide") {
            keepIfRoom(at, length);
        } else if (kind != "mdat") {
            keptBytes += length;
            if (keptBytes > Limits::movieBoxBytes) {
                throw PhotoFault(PhotoFault::Kind::notAudited, Fault::movieBoxesTooLarge);
            }
            kept.emplace_back(at, length);
        }
        at += length;
    }
    if (at < size) {
        keepIfRoom(at, size - at);
    }
    Gathered g;
    g.stopped = stopped;
    g.bytes.resize(static_cast<std::size_t>(keptBytes));
    std::size_t filled = 0;
    for (const auto& [offset, length] : kept) {
        const auto bytes = static_cast<std::size_t>(length);
        if (!read(offset, g.bytes.data() + filled, bytes)) {
            // The file was cut short since its boxes were listed.
            Formats::refuse(PhotoFault::Cause::cutShort, {});
        }
        // A box "to the end of the file" is no longer the last of what was gathered.
        if (be32(g.bytes, filled) == 0 && length <= 0xFFFF'FFFF) {
            for (int i = 0; i < 4; ++i) {
                g.bytes[filled + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(length >> (24 - 8 * i));
            }
        }
        g.map.runs.push_back({filled, offset, bytes});
        filled += bytes;
    }
    // The first sample of each telemetry track, inside the media data: gathered as a media data
    // box of its own, which the walk finds through the map and never searches.
    std::vector<std::pair<std::uint64_t, std::size_t>> samples;
    forEachMetadataTrack(g.bytes, [&](const MetadataTrack& t) {
        if (t.firstSample < size && samples.size() < 16 &&
            (t.entry == "gpmd" || t.entry == "mebx")) {
            samples.emplace_back(t.firstSample, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                    {t.firstSize, Limits::telemetrySampleBytes,
                                                     size - t.firstSample})));
        }
    });
    for (const auto& [offset, length] : samples) {
        if (length == 0 || !g.map.view(g.bytes, offset, 1).empty()) {
            continue;
        }
        const std::size_t start = g.bytes.size();
        g.bytes.resize(start + 8 + length);
        const auto box = static_cast<std::uint32_t>(8 + length);
        const std::uint8_t header[8] = {static_cast<std::uint8_t>(box >> 24),
                                        static_cast<std::uint8_t>(box >> 16),
                                        static_cast<std::uint8_t>(box >> 8),
                                        static_cast<std::uint8_t>(box),
                                        'm',
                                        'd',
                                        'a',
                                        't'};
        std::copy(std::begin(header), std::end(header), g.bytes.begin() + static_cast<long>(start));
        if (!read(offset, g.bytes.data() + start + 8, length)) {
            g.bytes.resize(start);
            continue;
        }
        g.map.runs.push_back({start + 8, offset, length});
    }
    return g;
}

bool holdsStillPart(ByteView boxes) {
    bool found = false;
    forEachBox(boxes, [&](const Box& box) {
        found = found || (box.type == "meta" && Walk::handler(box.body) == "pict");
    });
    return found;
}

Container walkMovie(ByteView bytes, std::string_view type, const FileMap& map) {
    Container c;
    c.type = type;
    c.fileMap = map;
    Walk(bytes, c).run();
    return c;
}

} // namespace PhotoAudit::Heif
