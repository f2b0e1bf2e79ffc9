// HEIF and AVIF copies that keep their source's coded picture. A HEIF file is boxes: `ftyp`
// names the brands, `meta` describes items and `mdat` holds their data. Inside `meta`, `iinf`
// has one `infe` entry per item (its ID and type: hvc1, av01, grid, Exif, mime…), `iloc` says
// where each item's bytes lie (extents in the file, or in the `idat` box), `iref` links items
// (`dimg`: a grid and its tiles, in tile order; `auxl`: an alpha, depth or gain-map image and
// the image it belongs to; `thmb`: a thumbnail; `cdsc`: metadata that describes an image),
// `iprp` holds the properties (`ipco`, in order: hvcC or av1C, ispe, colr, irot, imir, clap,
// pixi, auxC…) and which item has which (`ipma`, by 1-based index), and `pitm` names the
// primary item.
//
// The copy is rebuilt, not edited: its items are the picture's (the primary, the tiles it is
// made from, its alpha image and that image's tiles), each with its infe entry, its data and its
// picture properties exactly as they stand; every other item, every other property (a udes
// holds free text), every property no kept item uses, and
// every top-level box but ftyp go, so that nothing of what was dropped survives in a corner of
// mdat. iinf, iloc, iref, ipma and mdat are written anew around what is kept; item IDs stay.
//
// Thumbnails, depth maps and gain maps are dropped on purpose: each is a picture of its own
// that the copy's pixel check never sees, so keeping one would carry pixels nobody verified (a
// thumbnail made before a crop shows what the crop took away), and a gain map comes with
// metadata of its own. The copy shows the primary picture as the source does.

#include "copies/KeptFormat.h"
#include "formats/ByteOrder.h"
#include "heif/BoxFields.h"
#include "text/Sentence.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace PhotoAudit::Copies {
namespace {

using Heif::BoxFields;

struct Box {
    std::string_view type;
    std::size_t start = 0; // of its header
    std::size_t body = 0;  // of its content
    std::size_t end = 0;
};

// The boxes of file[from, to), as the one walk of boxes reads them (heif/BoxFields.h); `ok`
// false when bytes that are no whole box follow the last of them.
std::vector<Box> boxesOf(ByteView file, std::size_t from, std::size_t to, bool& ok) {
    std::vector<Box> boxes;
    const bool whole = Heif::forEachBox(file.subspan(from, to - from), [&](const Heif::Box& box) {
        boxes.push_back(
            {box.type, from + box.start, from + box.offset, from + box.offset + box.body.size()});
    });
    if (!whole) {
        ok = false;
    }
    return boxes;
}

struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Item {
    std::uint32_t id = 0;
    std::string type;
    ByteView entry;  // the whole infe box
    int method = -1; // -1: no iloc entry
    std::vector<Extent> extents;
    std::vector<std::pair<bool, std::uint16_t>> properties; // essential, 1-based ipco index
    bool dropsEssential = false; // an essential property that is not the picture's was left out
};

struct Reference {
    std::string type;
    std::uint32_t from = 0;
    std::vector<std::uint32_t> to;
};

struct Heif {
    ByteView ftyp;
    std::vector<Box> top;
    ByteView hdlr;
    ByteView dinf;
    std::uint32_t primary = 0;
    std::map<std::uint32_t, Item> items;
    std::vector<Reference> references;
    std::vector<ByteView> properties; // whole ipco children
    ByteView idat;
    bool ok = true;
};

void readItems(ByteView file, const Box& iinf, Heif& h) {
    BoxFields f{file, iinf.body, iinf.end};
    const std::uint64_t version = f.take(1);
    f.take(3);
    f.take(version == 0 ? 2 : 4);
    if (!f.ok) {
        h.ok = false;
        return;
    }
    for (const Box& infe : boxesOf(file, f.at, iinf.end, h.ok)) {
        if (infe.type != "infe") {
            continue;
        }
        BoxFields e{file, infe.body, infe.end};
        const std::uint64_t v = e.take(1);
        e.take(3);
        const auto id = static_cast<std::uint32_t>(e.take(v == 3 ? 4 : 2));
        e.take(2); // protection index
        std::string type;
        if (v >= 2 && e.ok && e.end - e.at >= 4) {
            type = std::string(Formats::text(file.subspan(e.at, 4)));
        }
        if (!e.ok || h.items.count(id) != 0) {
            h.ok = false;
            return;
        }
        Item& item = h.items[id];
        item.id = id;
        item.type = std::move(type);
        item.entry = file.subspan(infe.start, infe.end - infe.start);
    }
}

void readLocations(ByteView file, const Box& iloc, Heif& h) {
    BoxFields f{file, iloc.body, iloc.end};
    const std::uint64_t version = f.take(1);
    f.take(3);
    const std::uint64_t sizes = f.take(2);
    const std::size_t offsetSize = (sizes >> 12) & 15;
    const std::size_t lengthSize = (sizes >> 8) & 15;
    const std::size_t baseSize = (sizes >> 4) & 15;
    const std::size_t indexSize = version == 1 || version == 2 ? sizes & 15 : 0;
    // Each field is 0, 4 or 8 bytes wide; any other width is a file we do not know how to read.
    const auto width = [](std::size_t bytes) {
        return bytes == 0 || bytes == 4 || bytes == 8;
    };
    if (version > 2 || !width(offsetSize) || !width(lengthSize) || !width(baseSize) ||
        !width(indexSize)) {
        h.ok = false;
        return;
    }
    const std::uint64_t count = f.take(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < count && f.ok; ++i) {
        const auto id = static_cast<std::uint32_t>(f.take(version < 2 ? 2 : 4));
        const int method = version == 1 || version == 2 ? static_cast<int>(f.take(2) & 15) : 0;
        const std::uint64_t reference = f.take(2);
        const std::uint64_t base = f.take(baseSize);
        const std::uint64_t extents = f.take(2);
        std::vector<Extent> list;
        bool fits = true;
        for (std::uint64_t e = 0; e < extents && f.ok && fits; ++e) {
            f.take(indexSize);
            const std::uint64_t offset = f.take(offsetSize);
            const std::uint64_t length = f.take(lengthSize);
            // An offset that wraps past 2^64 would land on other bytes of the file; a length of
            // 0 means "to the end", which only the item's one extent can say: repeated, it
            // would copy the rest of the file once per extent, and with field widths of 0 each
            // of 65,535 extents takes no byte of the box.
            fits = offset <= UINT64_MAX - base && (length != 0 || extents == 1);
            list.push_back({base + offset, length});
        }
        auto found = h.items.find(id);
        if (!f.ok || !fits || found == h.items.end() || found->second.method != -1) {
            h.ok = false;
            return;
        }
        // Data in another file, or built from other items' bytes, cannot be carried over.
        found->second.method = reference != 0 ? 99 : method;
        found->second.extents = std::move(list);
    }
    h.ok = h.ok && f.ok;
}

void readReferences(ByteView file, const Box& iref, Heif& h) {
    BoxFields f{file, iref.body, iref.end};
    const std::size_t idSize = f.take(1) == 0 ? 2 : 4;
    f.take(3);
    if (!f.ok) {
        h.ok = false;
        return;
    }
    for (const Box& box : boxesOf(file, f.at, iref.end, h.ok)) {
        BoxFields r{file, box.body, box.end};
        Reference ref;
        ref.type = std::string(box.type);
        ref.from = static_cast<std::uint32_t>(r.take(idSize));
        const std::uint64_t count = r.take(2);
        for (std::uint64_t i = 0; i < count && r.ok; ++i) {
            ref.to.push_back(static_cast<std::uint32_t>(r.take(idSize)));
        }
        if (!r.ok) {
            h.ok = false;
            return;
        }
        h.references.push_back(std::move(ref));
    }
}

// The properties that say how the coded picture is decoded and shown: its decoder's
// configuration, size, colour, pixel layout, turn, mirror, crop, auxiliary kind, light levels,
// aspect, layers and place in a grid. Any other (a udes with a free-text name, description and
// tags, or one we do not know) may carry text the copy must not keep, so it is left out.
bool pictureProperty(ByteView property) {
    static constexpr std::array<std::string_view, 23> kept{
        "hvcC", "av1C", "avcC", "vvcC", "jpgC", "ispe", "colr", "pixi",
        "irot", "imir", "clap", "auxC", "clli", "mdcv", "cclv", "amve",
        "pasp", "lsel", "a1op", "a1lx", "rloc", "iscl", "cmin"};
    return property.size() >= 8 &&
           std::find(kept.begin(), kept.end(), Formats::text(property.subspan(4, 4))) != kept.end();
}

void readAssociations(ByteView file, const Box& ipma, Heif& h) {
    BoxFields f{file, ipma.body, ipma.end};
    const std::uint64_t version = f.take(1);
    const std::uint64_t flags = f.take(3);
    const std::uint64_t entries = f.take(4);
    for (std::uint64_t e = 0; e < entries && f.ok; ++e) {
        const auto id = static_cast<std::uint32_t>(f.take(version < 1 ? 2 : 4));
        const std::uint64_t count = f.take(1);
        auto found = h.items.find(id);
        for (std::uint64_t a = 0; a < count && f.ok; ++a) {
            std::uint64_t index = 0;
            bool essential = false;
            if ((flags & 1) != 0) {
                const std::uint64_t v = f.take(2);
                essential = (v & 0x8000) != 0;
                index = v & 0x7FFF;
            } else {
                const std::uint64_t v = f.take(1);
                essential = (v & 0x80) != 0;
                index = v & 0x7F;
            }
            if (found == h.items.end() || index == 0) {
                continue;
            }
            // An association with no property behind it is kept, for the writer to refuse.
            if (index <= h.properties.size() && !pictureProperty(h.properties[index - 1u])) {
                // A description changes no pixel, whatever its flag says; a property we do not
                // know, marked essential, may.
                const ByteView p = h.properties[index - 1u];
                const bool description = p.size() >= 8 && Formats::text(p.subspan(4, 4)) == "udes";
                found->second.dropsEssential =
                    found->second.dropsEssential || (essential && !description);
                continue;
            }
            found->second.properties.emplace_back(essential, static_cast<std::uint16_t>(index));
        }
    }
    h.ok = h.ok && f.ok;
}

Heif readHeif(ByteView file) {
    Heif h;
    h.top = boxesOf(file, 0, file.size(), h.ok);
    const Box* meta = nullptr;
    for (const Box& box : h.top) {
        if (box.type == "ftyp" && h.ftyp.empty()) {
            h.ftyp = file.subspan(box.start, box.end - box.start);
        } else if (box.type == "meta" && meta == nullptr) {
            meta = &box;
        }
    }
    if (meta == nullptr || h.ftyp.empty() || meta->end - meta->body < 4) {
        h.ok = false;
        return h;
    }
    const std::vector<Box> children = boxesOf(file, meta->body + 4, meta->end, h.ok);
    std::optional<Box> iloc;
    std::vector<Box> ipmas;
    for (const Box& box : children) {
        if (box.type == "hdlr") {
            h.hdlr = file.subspan(box.start, box.end - box.start);
        } else if (box.type == "dinf") {
            h.dinf = file.subspan(box.start, box.end - box.start);
        } else if (box.type == "pitm") {
            BoxFields f{file, box.body, box.end};
            const std::uint64_t version = f.take(1);
            f.take(3);
            h.primary = static_cast<std::uint32_t>(f.take(version == 0 ? 2 : 4));
            h.ok = h.ok && f.ok;
        } else if (box.type == "iinf") {
            readItems(file, box, h);
        } else if (box.type == "iloc") {
            iloc = box;
        } else if (box.type == "iref") {
            readReferences(file, box, h);
        } else if (box.type == "idat") {
            h.idat = file.subspan(box.body, box.end - box.body);
        } else if (box.type == "iprp") {
            for (const Box& part : boxesOf(file, box.body, box.end, h.ok)) {
                if (part.type == "ipco") {
                    for (const Box& p : boxesOf(file, part.body, part.end, h.ok)) {
                        h.properties.push_back(file.subspan(p.start, p.end - p.start));
                    }
                } else if (part.type == "ipma") {
                    ipmas.push_back(part);
                }
            }
        }
    }
    // Items first, then where they lie and what they have: the entries name every item.
    if (iloc) {
        readLocations(file, *iloc, h);
    }
    for (const Box& ipma : ipmas) {
        readAssociations(file, ipma, h);
    }
    h.ok = h.ok && h.items.count(h.primary) != 0;
    return h;
}

// The 1-based property, or empty.
ByteView property(const Heif& h, std::uint16_t index) {
    return index >= 1 && index <= h.properties.size() ? h.properties[index - 1u] : ByteView{};
}

// Whether `item` is an alpha plane: its auxC names the alpha channel, in the MPEG-B or the
// older HEVC form.
bool isAlpha(const Heif& h, const Item& item) {
    for (const auto& [essential, index] : item.properties) {
        const ByteView p = property(h, index);
        if (p.size() < 12 || Formats::text(p.subspan(4, 4)) != "auxC") {
            continue;
        }
        const std::string_view urn = Formats::text(p.subspan(12));
        const std::string_view name = urn.substr(0, urn.find('\0'));
        return name == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha" ||
               name == "urn:mpeg:hevc:2015:auxid:1";
    }
    return false;
}

// The picture's items: the primary, what it is derived from, its alpha, and their inputs.
std::set<std::uint32_t> pictureItems(const Heif& h) {
    // What each item leads to: the inputs of its derivation, and the alpha planes that belong
    // to it. Walked once from the primary, so a long chain of derivations costs no more than
    // its length.
    std::map<std::uint32_t, std::vector<std::uint32_t>> leadsTo;
    for (const Reference& ref : h.references) {
        if (ref.type == "dimg") {
            auto& next = leadsTo[ref.from];
            next.insert(next.end(), ref.to.begin(), ref.to.end());
        } else if (ref.type == "auxl") {
            const auto item = h.items.find(ref.from);
            if (item != h.items.end() && isAlpha(h, item->second)) {
                for (const std::uint32_t to : ref.to) {
                    leadsTo[to].push_back(ref.from);
                }
            }
        }
    }
    std::set<std::uint32_t> kept{h.primary};
    std::vector<std::uint32_t> open{h.primary};
    while (!open.empty()) {
        const std::uint32_t id = open.back();
        open.pop_back();
        const auto next = leadsTo.find(id);
        if (next == leadsTo.end()) {
            continue;
        }
        for (const std::uint32_t to : next->second) {
            if (kept.insert(to).second) {
                open.push_back(to);
            }
        }
    }
    return kept;
}

// An item's bytes, joined from its extents; none when they do not lie where they say.
std::optional<Bytes> dataOf(ByteView file, const Heif& h, const Item& item) {
    if (item.method == -1) {
        return Bytes{}; // an item without data, such as a derivation that needs none
    }
    if (item.method != 0 && item.method != 1) {
        return std::nullopt;
    }
    const ByteView from = item.method == 1 ? h.idat : file;
    // Extents that overlap would hand out the same bytes more than once: 65,535 extents over
    // one stretch make an item far larger than the file it came from.
    std::vector<Extent> sorted = item.extents;
    std::sort(sorted.begin(), sorted.end(),
              [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].offset - sorted[i - 1].offset < sorted[i - 1].length) {
            return std::nullopt;
        }
    }
    Bytes out;
    for (const Extent& e : item.extents) {
        if (e.offset > from.size()) {
            return std::nullopt;
        }
        const std::uint64_t left = from.size() - e.offset;
        const std::uint64_t length = e.length == 0 ? left : e.length;
        if (length > left) {
            return std::nullopt;
        }
        const ByteView part =
            from.subspan(static_cast<std::size_t>(e.offset), static_cast<std::size_t>(length));
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The references among `kept` items, each list of targets cut to the kept ones, in order.
std::vector<Reference> keptReferences(const Heif& h, const std::set<std::uint32_t>& kept) {
    std::vector<Reference> out;
    for (const Reference& ref : h.references) {
        if (kept.count(ref.from) == 0) {
            continue;
        }
        Reference r{ref.type, ref.from, {}};
        for (const std::uint32_t to : ref.to) {
            if (kept.count(to) != 0) {
                r.to.push_back(to);
            }
        }
        if (!r.to.empty()) {
            out.push_back(std::move(r));
        }
    }
    return out;
}

// ---- Writing ----

void put(Bytes& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = bytes; i-- > 0;) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void append(Bytes& out, ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::size_t open(Bytes& out, std::string_view type) {
    const std::size_t at = out.size();
    put(out, 0, 4);
    out.insert(out.end(), type.begin(), type.end());
    return at;
}

std::size_t openFull(Bytes& out, std::string_view type, std::uint8_t version,
                     std::uint32_t flags = 0) {
    const std::size_t at = open(out, type);
    put(out, version, 1);
    put(out, flags, 3);
    return at;
}

void close(Bytes& out, std::size_t at) {
    const std::size_t size = out.size() - at;
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(size >> (8 * (3 - i)));
    }
}

// The copy's ftyp: the source's, less the brand of a tone-mapped (gain-map) picture when the
// tone-map item is not kept, since that brand promises one. ftyp is the major brand, a minor
// version, then compatible brands, four bytes each.
Bytes keptFtyp(ByteView ftyp, const Heif& h, const std::set<std::uint32_t>& kept) {
    const bool toneMap = std::any_of(kept.begin(), kept.end(), [&h](std::uint32_t id) {
        const auto item = h.items.find(id);
        return item != h.items.end() && item->second.type == "tmap";
    });
    const ByteView head = ftyp.first(std::min<std::size_t>(ftyp.size(), 16));
    Bytes out(head.begin(), head.end());
    for (std::size_t at = 16; at + 4 <= ftyp.size(); at += 4) {
        if (toneMap || Formats::text(ftyp.subspan(at, 4)) != "tmap") {
            out.insert(out.end(), ftyp.begin() + static_cast<std::ptrdiff_t>(at),
                       ftyp.begin() + static_cast<std::ptrdiff_t>(at + 4));
        }
    }
    for (std::size_t i = 0; i < 4 && out.size() >= 4; ++i) {
        out[i] = static_cast<std::uint8_t>(out.size() >> (8 * (3 - i)));
    }
    return out;
}

[[noreturn]] void cannotWrite() {
    throw PhotoFault(PhotoFault::Kind::unverified, Fault::keptWriteFailed("HEIF"));
}

} // namespace

Bytes keptHeif(ByteView source, ByteView exif) {
    const Heif h = readHeif(source);
    if (!h.ok) {
        cannotWrite();
    }
    const std::set<std::uint32_t> kept = pictureItems(h);
    std::vector<Reference> references = keptReferences(h, kept);

    struct Placed {
        const Item* item;
        Bytes data;
    };
    std::vector<Placed> placed;
    std::uint64_t placedBytes = 0;
    for (const std::uint32_t id : kept) {
        const auto item = h.items.find(id);
        if (item == h.items.end()) {
            cannotWrite();
        }
        std::optional<Bytes> data = dataOf(source, h, item->second);
        // Each item's bytes lie once in the file; items that share them would let the copy
        // outgrow its source many times over.
        placedBytes += data ? data->size() : 0;
        if (!data || placedBytes > source.size()) {
            cannotWrite();
        }
        placed.push_back({&item->second, std::move(*data)});
    }

    // The new Exif item: an ID after every kept one, its data a 4-byte offset to the TIFF
    // header (0: right after it) and the TIFF structure, described as the primary's.
    const std::uint32_t exifId = *kept.rbegin() + 1;
    Bytes exifData;
    if (!exif.empty()) {
        if (exifId == 0) {
            cannotWrite();
        }
        put(exifData, 0, 4);
        append(exifData, exif);
        references.push_back({"cdsc", exifId, {h.primary}});
    }
    const std::uint32_t largestId = exif.empty() ? *kept.rbegin() : exifId;
    const bool wideIds = largestId > 0xFFFF;
    const std::size_t idSize = wideIds ? 4 : 2;

    // The properties the kept items use, in their order, and each one's new index.
    // Taken from the associations rather than by walking ipco, which may hold far more boxes
    // than an index of 15 bits can name.
    std::set<std::uint16_t> used;
    for (const Placed& p : placed) {
        if (p.item->dropsEssential) {
            cannotWrite(); // the picture may not decode as the source's without it
        }
        for (const auto& [essential, index] : p.item->properties) {
            if (index > h.properties.size()) {
                cannotWrite(); // an association with no property behind it
            }
            used.insert(index);
        }
    }
    std::map<std::uint16_t, std::uint16_t> newIndex;
    std::vector<ByteView> properties;
    for (const std::uint16_t index : used) {
        properties.push_back(h.properties[index - 1u]);
        newIndex[index] = static_cast<std::uint16_t>(properties.size());
    }

    Bytes meta;
    const std::size_t metaAt = openFull(meta, "meta", 0);
    if (!h.hdlr.empty()) {
        append(meta, h.hdlr);
    }
    {
        const std::size_t at = openFull(meta, "pitm", h.primary > 0xFFFF ? 1 : 0);
        put(meta, h.primary, h.primary > 0xFFFF ? 4 : 2);
        close(meta, at);
    }

    // iloc with 4-byte offsets and lengths and no base offset; each offset into mdat is patched
    // once the size of meta, and so where mdat starts, is known. The extents of each item stay
    // as they were, only moved.
    std::vector<std::size_t> patches;
    Bytes idat;
    std::uint64_t mdatData = 0;
    {
        const std::size_t located = static_cast<std::size_t>(std::count_if(
                                        placed.begin(), placed.end(),
                                        [](const Placed& p) { return p.item->method != -1; })) +
                                    (exif.empty() ? 0 : 1);
        // Version 1 counts its entries in 16 bits: 65,536 items with IDs from 0 need version 2.
        const bool wideIloc = wideIds || located > 0xFFFF;
        const std::size_t at = openFull(meta, "iloc", wideIloc ? 2 : 1);
        put(meta, 0x4400, 2); // offset size 4, length size 4, base offset size 0, index size 0
        put(meta, located, wideIloc ? 4 : 2);
        const auto entry = [&](std::uint32_t id, int method, std::span<const Extent> extents,
                               ByteView data) {
            put(meta, id, wideIloc ? 4 : 2);
            put(meta, static_cast<std::uint64_t>(method), 2);
            put(meta, 0, 2); // data reference: this file
            put(meta, extents.size(), 2);
            std::uint64_t taken = 0;
            for (const Extent& e : extents) {
                const std::uint64_t length = e.length == 0 ? data.size() - taken : e.length;
                if (method == 0) {
                    patches.push_back(meta.size());
                    put(meta, mdatData + taken, 4);
                } else {
                    put(meta, idat.size() + taken, 4);
                }
                put(meta, length, 4);
                taken += length;
            }
            if (method == 0) {
                mdatData += data.size();
            } else {
                append(idat, data);
            }
        };
        for (const Placed& p : placed) {
            if (p.item->method != -1) {
                entry(p.item->id, p.item->method, p.item->extents, p.data);
            }
        }
        if (!exif.empty()) {
            const Extent whole{0, exifData.size()};
            entry(exifId, 0, std::span<const Extent>(&whole, 1), exifData);
        }
        close(meta, at);
    }
    {
        const std::size_t count = placed.size() + (exif.empty() ? 0 : 1);
        const bool wideCount = count > 0xFFFF;
        const std::size_t at = openFull(meta, "iinf", wideCount ? 1 : 0);
        put(meta, count, wideCount ? 4 : 2);
        for (const Placed& p : placed) {
            append(meta, p.item->entry);
        }
        if (!exif.empty()) {
            const std::size_t infe = openFull(meta, "infe", wideIds ? 3 : 2);
            put(meta, exifId, idSize);
            put(meta, 0, 2); // protection index
            const std::string_view type = "Exif";
            meta.insert(meta.end(), type.begin(), type.end());
            meta.push_back(0); // an empty item name
            close(meta, infe);
        }
        close(meta, at);
    }
    if (!references.empty()) {
        const std::size_t at = openFull(meta, "iref", wideIds ? 1 : 0);
        for (const Reference& ref : references) {
            const std::size_t box = open(meta, ref.type);
            put(meta, ref.from, idSize);
            put(meta, ref.to.size(), 2);
            for (const std::uint32_t to : ref.to) {
                put(meta, to, idSize);
            }
            close(meta, box);
        }
        close(meta, at);
    }
    {
        const std::size_t at = open(meta, "iprp");
        const std::size_t ipco = open(meta, "ipco");
        for (const ByteView p : properties) {
            append(meta, p);
        }
        close(meta, ipco);
        const bool wideIndex = properties.size() > 0x7F;
        const std::size_t ipma = openFull(meta, "ipma", wideIds ? 1 : 0, wideIndex ? 1 : 0);
        const std::size_t entries = static_cast<std::size_t>(
            std::count_if(placed.begin(), placed.end(),
                          [](const Placed& p) { return !p.item->properties.empty(); }));
        put(meta, entries, 4);
        for (const Placed& p : placed) { // in increasing item ID order, as ipma must be
            if (p.item->properties.empty()) {
                continue;
            }
            if (p.item->properties.size() > 0xFF) {
                cannotWrite();
            }
            put(meta, p.item->id, idSize);
            put(meta, p.item->properties.size(), 1);
            for (const auto& [essential, index] : p.item->properties) {
                const std::uint16_t i = newIndex[index];
                if (wideIndex) {
                    put(meta, (essential ? 0x8000u : 0u) | i, 2);
                } else {
                    put(meta, (essential ? 0x80u : 0u) | i, 1);
                }
            }
        }
        close(meta, ipma);
        close(meta, at);
    }
    if (!idat.empty()) {
        const std::size_t at = open(meta, "idat");
        append(meta, idat);
        close(meta, at);
    }
    if (!h.dinf.empty()) {
        append(meta, h.dinf);
    }
    close(meta, metaAt);

    const Bytes ftyp = keptFtyp(h.ftyp, h, kept);
    const std::uint64_t dataStart = ftyp.size() + meta.size() + 8;
    if (dataStart + mdatData > 0xFFFFFFFFu) {
        cannotWrite();
    }
    for (const std::size_t at : patches) {
        const std::uint64_t offset =
            dataStart + ((std::uint64_t{meta[at]} << 24) | (std::uint64_t{meta[at + 1]} << 16) |
                         (std::uint64_t{meta[at + 2]} << 8) | meta[at + 3]);
        for (std::size_t i = 0; i < 4; ++i) {
            meta[at + i] = static_cast<std::uint8_t>(offset >> (8 * (3 - i)));
        }
    }

    Bytes out;
    out.reserve(static_cast<std::size_t>(dataStart + mdatData));
    append(out, ftyp);
    append(out, meta);
    const std::size_t mdat = open(out, "mdat");
    for (const Placed& p : placed) {
        if (p.item->method == 0) {
            append(out, p.data);
        }
    }
    if (!exif.empty()) {
        append(out, exifData);
    }
    close(out, mdat);
    return out;
}

bool heifKeepsPicture(ByteView source, ByteView copy, ByteView exif) {
    const Heif s = readHeif(source);
    const Heif c = readHeif(copy);
    if (!s.ok || !c.ok || s.primary != c.primary ||
        keptFtyp(s.ftyp, s, pictureItems(s)) != Bytes(c.ftyp.begin(), c.ftyp.end())) {
        return false;
    }
    // ftyp, meta and one mdat, back to back and nothing after them.
    std::vector<std::string_view> layout;
    for (const Box& box : c.top) {
        layout.push_back(box.type);
    }
    if (layout != std::vector<std::string_view>{"ftyp", "meta", "mdat"} ||
        c.top.back().end != copy.size()) {
        return false;
    }
    const std::set<std::uint32_t> kept = pictureItems(s);
    std::optional<std::uint32_t> exifItem;
    std::uint64_t inMdat = 0;
    std::set<std::uint16_t> usedProperties;
    for (const auto& [id, item] : c.items) {
        const std::optional<Bytes> data = dataOf(copy, c, item);
        if (!data) {
            return false;
        }
        inMdat += item.method == 0 ? data->size() : 0;
        if (kept.count(id) == 0) {
            // Only the new Exif item, with no property of its own: a 4-byte offset of 0, then
            // the TIFF structure.
            if (item.type != "Exif" || exifItem || !item.properties.empty() || exif.empty() ||
                data->size() != exif.size() + 4 ||
                !std::equal(exif.begin(), exif.end(), data->begin() + 4) || (*data)[0] != 0 ||
                (*data)[1] != 0 || (*data)[2] != 0 || (*data)[3] != 0) {
                return false;
            }
            exifItem = id;
            continue;
        }
        const Item& original = s.items.at(id);
        const std::optional<Bytes> originalData = dataOf(source, s, original);
        if (!originalData || *data != *originalData ||
            !std::equal(item.entry.begin(), item.entry.end(), original.entry.begin(),
                        original.entry.end()) ||
            item.properties.size() != original.properties.size()) {
            return false;
        }
        for (std::size_t i = 0; i < item.properties.size(); ++i) {
            const ByteView a = property(c, item.properties[i].second);
            const ByteView b = property(s, original.properties[i].second);
            if (item.properties[i].first != original.properties[i].first || a.empty() ||
                !std::equal(a.begin(), a.end(), b.begin(), b.end())) {
                return false;
            }
            usedProperties.insert(item.properties[i].second);
        }
    }
    const Box& mdat = c.top.back();
    if (c.items.size() != kept.size() + (exifItem ? 1 : 0) ||
        exifItem.has_value() == exif.empty() || usedProperties.size() != c.properties.size() ||
        mdat.end - mdat.body != inMdat) {
        return false;
    }
    // The same links among the picture's items, in the same order (a grid's tiles are in the
    // order of its dimg list), and for the Exif item only that it describes the primary.
    std::vector<Reference> links;
    for (const Reference& ref : c.references) {
        if (exifItem && ref.from == *exifItem) {
            if (ref.type != "cdsc" || ref.to != std::vector<std::uint32_t>{s.primary}) {
                return false;
            }
            continue;
        }
        links.push_back(ref);
    }
    const std::vector<Reference> expected = keptReferences(s, kept);
    return links.size() == expected.size() &&
           std::equal(links.begin(), links.end(), expected.begin(),
                      [](const Reference& a, const Reference& b) {
                          return a.type == b.type && a.from == b.from && a.to == b.to;
                      });
}

} // namespace PhotoAudit::Copies
