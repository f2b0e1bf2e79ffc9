#pragma once

// HEIF files laid out item by item, for the arrangements that phones and editors write and
// libheif's encoder does not: grids, overlays, thumbnails, auxiliary images, gain-map tone maps,
// transforms, crops and image sequences. Every coded image is the same small HEVC picture that
// libheif encoded for us.

#include "imagemaker/ImageMaker.h"
#include "support/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace HeifLayout {

using Bytes = std::vector<std::uint8_t>;
using TestBytes::bytesOf;
using TestBytes::operator+;

inline Bytes be16(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

inline Bytes be32(std::uint32_t v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}

inline Bytes box(std::string_view type, const Bytes& body) {
    return be32(static_cast<std::uint32_t>(body.size() + 8)) + bytesOf(type) + body;
}

inline Bytes fullBox(std::string_view type, std::uint8_t version, std::uint32_t flags,
                     const Bytes& body) {
    return box(type,
               Bytes{version, static_cast<std::uint8_t>(flags >> 16),
                     static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags)} +
                   body);
}

inline Bytes ispe(std::uint32_t width, std::uint32_t height) {
    return fullBox("ispe", 0, 0, be32(width) + be32(height));
}

struct Item {
    std::uint32_t id;
    std::string_view type; // hvc1, grid, iovl, tmap, Exif
    bool hidden = false;
    std::vector<std::uint8_t> properties; // 1-based ipco indexes, see `file`
    Bytes data;                           // descriptors in idat; coded images and Exif in mdat
};

struct Reference {
    std::string_view type; // dimg, thmb, auxl, cdsc
    std::uint32_t from;
    std::vector<std::uint32_t> to;
};

// The coded picture and its decoder configuration, taken from a HEIC that libheif made.
struct Coded {
    Bytes hvcC; // the whole box
    Bytes data; // the media data
};

inline const Coded& coded() {
    static const Coded c = [] {
        ImageMaker::HeicOptions options;
        // libheif's encoder codes a 64 by 48 picture as 64 by 64 and crops it by a derived
        // item; a square one is a single coded item of the size its ispe says.
        options.width = 64;
        options.height = 64;
        const Bytes heic = ImageMaker::heic(options);
        const std::size_t hvcC = TestBytes::offsetOf(heic, "hvcC") - 4;
        const std::size_t mdat = TestBytes::offsetOf(heic, "mdat") - 4;
        const auto size = [&](std::size_t at) {
            return static_cast<std::ptrdiff_t>((std::size_t{heic[at]} << 24) |
                                               (std::size_t{heic[at + 1]} << 16) |
                                               (std::size_t{heic[at + 2]} << 8) | heic[at + 3]);
        };
        const auto at = [&](std::size_t offset) {
            return heic.begin() + static_cast<std::ptrdiff_t>(offset);
        };
        return Coded{Bytes(at(hvcC), at(hvcC) + size(hvcC)),
                     Bytes(at(mdat) + 8, at(mdat) + size(mdat))};
    }();
    return c;
}

// ipco, by the indexes that items name: the decoder configuration, a tile's size (64 by 64), a
// two-tile canvas (128 by 64) and the gain map's type; a file's further properties follow from
// index 5 on.
inline constexpr std::uint8_t hevcConfig = 1, tileSize = 2, gridSize = 3, gainMapType = 4,
                              further = 5;

// A tile: a coded 64 by 64 picture.
inline Item tile(std::uint32_t id, bool hidden) {
    return {id, "hvc1", hidden, {hevcConfig, tileSize}, coded().data};
}

// A grid of two tiles side by side, 128 by 64.
inline Item grid(std::uint32_t id, bool hidden = false) {
    return {id, "grid", hidden, {gridSize}, Bytes{0, 0, 0, 1} + be16(128) + be16(64)};
}

// An overlay of two 64 by 64 layers side by side on a 128 by 64 canvas.
inline Item overlay(std::uint32_t id) {
    return {id,
            "iovl",
            false,
            {gridSize},
            Bytes{0, 0} + Bytes(8, 0) + be16(128) + be16(64) + be16(0) + be16(0) + be16(64) +
                be16(0)};
}

// A whole file: file-type box of `brand` (compatible with mif1 and heic), the meta box, then
// one mdat of the coded images and other media items in item order. `more` are property boxes
// that items name from index `further` on.
inline Bytes file(std::uint32_t primary, const std::vector<Item>& items,
                  const std::vector<Reference>& references, const std::vector<Bytes>& more = {},
                  std::string_view brand = "heic") {
    const Bytes ftyp = box("ftyp", bytesOf(brand) + be32(0) + bytesOf("mif1heic"));
    Bytes ipco =
        coded().hvcC + ispe(64, 64) + ispe(128, 64) +
        fullBox("auxC", 0, 0, bytesOf("urn:com:apple:photo:2020:aux:hdrgainmap") + Bytes{0});
    for (const Bytes& property : more) {
        ipco = ipco + property;
    }
    const auto inIdat = [](const Item& item) {
        return item.type == "grid" || item.type == "iovl" || item.type == "tmap";
    };
    Bytes associations = be32(static_cast<std::uint32_t>(items.size()));
    Bytes infos;
    for (const Item& item : items) {
        associations =
            associations + be16(item.id) + Bytes{static_cast<std::uint8_t>(item.properties.size())};
        for (std::uint8_t index : item.properties) {
            associations.push_back(static_cast<std::uint8_t>(0x80 | index));
        }
        infos = infos + fullBox("infe", 2, item.hidden ? 1 : 0,
                                be16(item.id) + be16(0) + bytesOf(item.type) + Bytes{0});
    }
    Bytes refs;
    for (const Reference& r : references) {
        Bytes body = be16(r.from) + be16(static_cast<std::uint32_t>(r.to.size()));
        for (std::uint32_t to : r.to) {
            body = body + be16(to);
        }
        refs = refs + box(r.type, body);
    }
    // iloc version 1: 4-byte offsets and lengths, no base offset; media items point into mdat
    // (method 0), descriptors into idat (method 1).
    const auto meta = [&](std::uint32_t mdatStart) {
        Bytes locations = Bytes{0x44, 0x00} + be16(static_cast<std::uint32_t>(items.size()));
        std::uint32_t inMdat = 0, idatAt = 0;
        for (const Item& item : items) {
            const bool described = inIdat(item);
            const std::uint32_t offset = described ? idatAt : mdatStart + inMdat;
            locations = locations + be16(item.id) + be16(described ? 1 : 0) + be16(0) + be16(1) +
                        be32(offset) + be32(static_cast<std::uint32_t>(item.data.size()));
            (described ? idatAt : inMdat) += static_cast<std::uint32_t>(item.data.size());
        }
        Bytes descriptors;
        for (const Item& item : items) {
            if (inIdat(item)) {
                descriptors = descriptors + item.data;
            }
        }
        return fullBox(
            "meta", 0, 0,
            fullBox("hdlr", 0, 0, be32(0) + bytesOf("pict") + Bytes(13, 0)) +
                fullBox("pitm", 0, 0, be16(primary)) +
                fullBox("iinf", 0, 0, be16(static_cast<std::uint32_t>(items.size())) + infos) +
                fullBox("iloc", 1, 0, locations) +
                (refs.empty() ? Bytes{} : fullBox("iref", 0, 0, refs)) +
                box("iprp", box("ipco", ipco) + fullBox("ipma", 0, 0, associations)) +
                (descriptors.empty() ? Bytes{} : box("idat", descriptors)));
    };
    const std::size_t metaSize = meta(0).size();
    Bytes media;
    for (const Item& item : items) {
        if (!inIdat(item)) {
            media = media + item.data;
        }
    }
    return ftyp + meta(static_cast<std::uint32_t>(ftyp.size() + metaSize + 8)) + box("mdat", media);
}

// An image sequence as cameras write a burst: a still in the meta box, as `still` lays it out,
// under the sequence brand msf1, and after it a movie of one picture track of `frames` samples
// whose track header says `width` by `height`. The track's samples are not written: the walk
// counts them from the sample-size table alone.
inline Bytes sequence(Bytes still, std::uint32_t frames, std::uint32_t width,
                      std::uint32_t height) {
    const std::size_t major = TestBytes::offsetOf(still, "ftyp") + 4;
    for (std::size_t i = 0; i < 4; ++i) {
        still[major + i] = static_cast<std::uint8_t>("msf1"[i]);
    }
    // tkhd version 0: times, track ID, a reserved word, duration, then 52 bytes of layer,
    // volume and the identity matrix, then width and height in 16.16.
    const Bytes matrix = be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x10000) + be32(0) +
                         be32(0) + be32(0) + be32(0x40000000);
    const Bytes tkhd = fullBox("tkhd", 0, 3,
                               be32(0) + be32(0) + be32(1) + be32(0) + be32(frames) + Bytes(8, 0) +
                                   Bytes(8, 0) + matrix + be32(width << 16) + be32(height << 16));
    const Bytes stbl = box(
        "stbl", fullBox("stsz", 0, 0, be32(0) + be32(frames) + Bytes(std::size_t{frames} * 4, 0)));
    const Bytes mdia = box("mdia", fullBox("hdlr", 0, 0, be32(0) + bytesOf("pict") + Bytes(13, 0)) +
                                       box("minf", stbl));
    const Bytes mvhd = fullBox("mvhd", 0, 0, Bytes(96, 0));
    return still + box("moov", mvhd + box("trak", tkhd + mdia));
}

} // namespace HeifLayout
