// The few boxes of an ISO-BMFF file that we read ourselves, beside what libheif reads of it
// (heif/Libheif.cpp): the primary item's transforms and a derived image's canvas.
//
// A HEIF file is a sequence of boxes (32-bit size, 4-character type; size 1 means a 64-bit
// size follows, size 0 means "to the end"). `ftyp` names the brands, `meta` describes items
// (images, Exif, XMP) and `mdat` holds their coded data. Inside `meta`: `pitm` names the
// primary item, `iref` links items (`dimg`: a derived image such as a grid, an overlay or a
// gain-map tone map and the images it is built from; `auxl`: an auxiliary image such as alpha,
// depth or a gain map and the image it belongs to; `thmb`: a thumbnail), `iprp` holds the
// properties (`ipco`, in order) and which item has which (`ipma`), among them the transforms
// `irot` and `imir` that turn the picture.

#include "heif/HeifWalk.h"

#include "Limits.h"
#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "heif/BoxFields.h"
#include "heif/Libheif.h"
#include "records/Orientation.h"

#include <algorithm>
#include <array>
#include <set>

namespace PhotoAudit::Heif {
namespace {

using Orientation::Matrix;

Matrix times(const Matrix& a, const Matrix& b) {
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3]};
}

// Where an item's data lies: in the file (construction method 0) or in the idat box (1).
struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0; // 0: to the end
};
struct Location {
    int method = 0;
    std::vector<Extent> extents;
};

struct Meta {
    std::uint32_t primary = 0;
    std::string primaryType;               // the primary item's infe type: hvc1, grid, iovl…
    std::set<std::uint32_t> derivedInputs; // images that feed a grid, overlay or other derivation
    std::set<std::uint32_t> auxiliary;     // alpha, depth and gain-map images of another image
    std::vector<std::pair<std::uint32_t, std::uint32_t>> derivations; // derived image, input
    std::vector<Box> properties; // ipco children; ipma index 1 is the first
    std::vector<std::uint16_t> primaryAssociations;
    std::vector<std::pair<std::uint32_t, std::string>> itemTypes;    // from iinf
    std::vector<std::pair<std::uint32_t, std::string>> contentTypes; // of the mime items
    std::vector<std::pair<std::uint32_t, Location>> locations;       // from iloc
    ByteView idat;
};

void readReferences(ByteView body, Meta& meta) {
    if (body.size() < 4) {
        return;
    }
    const std::size_t idSize = body[0] == 0 ? 2 : 4;
    forEachBox(body.subspan(4), [&](const Box& ref) {
        const bool derived = ref.type == "dimg";
        if (!derived && ref.type != "auxl") {
            return;
        }
        BoxFields c = fieldsOf(ref.body);
        const std::uint32_t from = c.take32(idSize);
        const std::uint32_t count = c.take32(2);
        if (c.ok && !derived) {
            meta.auxiliary.insert(from);
        }
        for (std::uint32_t i = 0; i < count && c.ok; ++i) {
            const std::uint32_t input = c.take32(idSize);
            if (c.ok && derived) {
                meta.derivedInputs.insert(input);
                meta.derivations.emplace_back(from, input);
            }
        }
    });
}

void readAssociations(ByteView body, Meta& meta) {
    BoxFields c = fieldsOf(body);
    const std::uint32_t version = c.take32(1);
    const std::uint32_t flags = c.take32(3);
    const std::uint32_t entries = c.take32(4);
    for (std::uint32_t e = 0; e < entries && c.ok; ++e) {
        const std::uint32_t item = c.take32(version < 1 ? 2 : 4);
        const std::uint32_t count = c.take32(1);
        for (std::uint32_t a = 0; a < count && c.ok; ++a) {
            // The top bit marks an essential property; the rest is the 1-based ipco index.
            const std::uint32_t index =
                (flags & 1) != 0 ? c.take32(2) & 0x7FFF : c.take32(1) & 0x7F;
            if (c.ok && item == meta.primary) {
                meta.primaryAssociations.push_back(static_cast<std::uint16_t>(index));
            }
        }
    }
}

// iinf lists one infe per item; from version 2 on, infe names the item's type.
void readItemTypes(ByteView body, Meta& meta) {
    if (body.size() < 4) {
        return;
    }
    const std::size_t countSize = body[0] == 0 ? 2 : 4;
    if (body.size() < 4 + countSize) {
        return;
    }
    forEachBox(body.subspan(4 + countSize), [&](const Box& entry) {
        if (entry.type != "infe") {
            return;
        }
        BoxFields c = fieldsOf(entry.body);
        const std::uint32_t version = c.take32(1);
        c.take(3);
        if (version < 2) {
            return;
        }
        const std::uint32_t id = c.take32(version == 2 ? 2 : 4);
        c.take(2); // protection index
        if (c.ok && c.at + 4 <= entry.body.size()) {
            const std::string type(Formats::text(entry.body.subspan(c.at, 4)));
            if (type == "mime") {
                // The item's name, then its content type, each up to a zero byte.
                const std::string_view rest = Formats::text(entry.body.subspan(c.at + 4));
                const std::size_t name = rest.find('\0');
                if (name != std::string_view::npos) {
                    const std::string_view after = rest.substr(name + 1);
                    meta.contentTypes.emplace_back(id,
                                                   std::string(after.substr(0, after.find('\0'))));
                }
            }
            meta.itemTypes.emplace_back(id, type);
        }
    });
}

// iloc: per item, a construction method and extents whose field widths the header sets.
void readLocations(ByteView body, Meta& meta) {
    BoxFields c = fieldsOf(body);
    const std::uint32_t version = c.take32(1);
    c.take(3);
    const std::uint32_t sizes = c.take32(2);
    const std::size_t offsetSize = (sizes >> 12) & 15;
    const std::size_t lengthSize = (sizes >> 8) & 15;
    const std::size_t baseSize = (sizes >> 4) & 15;
    const std::size_t indexSize = version == 1 || version == 2 ? sizes & 15 : 0;
    const std::uint32_t items = c.take32(version < 2 ? 2 : 4);
    for (std::uint32_t i = 0; i < items && c.ok; ++i) {
        const std::uint32_t id = c.take32(version < 2 ? 2 : 4);
        Location location;
        if (version == 1 || version == 2) {
            location.method = static_cast<int>(c.take32(2) & 15);
        }
        c.take(2); // data reference
        const std::uint64_t base = c.take(baseSize);
        const std::uint32_t extents = c.take32(2);
        for (std::uint32_t e = 0; e < extents && c.ok; ++e) {
            c.take(indexSize);
            const std::uint64_t offset = c.take(offsetSize);
            const std::uint64_t length = c.take(lengthSize);
            if (c.ok && location.extents.size() < Limits::heifItemExtents) {
                location.extents.push_back({base + offset, length});
            }
        }
        if (c.ok) {
            meta.locations.emplace_back(id, std::move(location));
        }
    }
}

// The first bytes of an item's data, joined from its extents; the descriptors of derived
// images are a few bytes long.
Bytes itemHead(const Meta& meta, ByteView file, std::uint32_t item, std::size_t wanted) {
    Bytes out;
    for (const auto& [id, location] : meta.locations) {
        if (id != item) {
            continue;
        }
        const ByteView from = location.method == 1 ? meta.idat : file;
        if (location.method > 1) {
            return {};
        }
        for (const Extent& e : location.extents) {
            if (e.offset >= from.size() || out.size() >= wanted) {
                break;
            }
            const std::size_t available = from.size() - static_cast<std::size_t>(e.offset);
            std::size_t length = e.length == 0 || e.length > available
                                     ? available
                                     : static_cast<std::size_t>(e.length);
            length = std::min(length, wanted - out.size());
            const ByteView part = from.subspan(static_cast<std::size_t>(e.offset), length);
            out.insert(out.end(), part.begin(), part.end());
        }
        break;
    }
    return out;
}

// The canvas a grid or overlay is decoded into, which its descriptor sets, whatever its ispe
// says: a decoder allocates this size before a single tile is decoded.
std::optional<std::pair<std::int64_t, std::int64_t>> canvasOf(const Meta& meta, ByteView file) {
    if (meta.primaryType != "grid" && meta.primaryType != "iovl") {
        return std::nullopt;
    }
    const Bytes head = itemHead(meta, file, meta.primary, 16);
    BoxFields c = fieldsOf(head);
    c.take(1); // version
    const std::uint32_t flags = c.take32(1);
    if (meta.primaryType == "grid") {
        c.take(2); // rows and columns, less one each
    } else {
        c.take(8); // the canvas fill colour, four 16-bit values
    }
    const std::size_t field = (flags & 1) != 0 ? 4 : 2;
    const auto width = static_cast<std::int64_t>(c.take(field));
    const auto height = static_cast<std::int64_t>(c.take(field));
    if (!c.ok) {
        return std::nullopt; // not decodable either; libheif's own bound still holds
    }
    return std::pair{width, height};
}

Meta readMeta(ByteView meta) {
    Meta out;
    if (meta.size() < 4) {
        return out;
    }
    const ByteView children = meta.subspan(4); // meta is a full box: version and flags first
    ByteView associations;
    forEachBox(children, [&](const Box& box) {
        if (box.type == "pitm") {
            BoxFields c = fieldsOf(box.body);
            const std::uint32_t version = c.take32(1);
            c.take(3);
            const std::uint32_t id = c.take32(version == 0 ? 2 : 4);
            if (c.ok) {
                out.primary = id;
            }
        } else if (box.type == "iref") {
            readReferences(box.body, out);
        } else if (box.type == "iinf") {
            readItemTypes(box.body, out);
        } else if (box.type == "iloc") {
            readLocations(box.body, out);
        } else if (box.type == "idat" && out.idat.empty()) {
            out.idat = box.body;
        } else if (box.type == "iprp") {
            forEachBox(box.body, [&](const Box& part) {
                if (part.type == "ipco") {
                    forEachBox(part.body,
                               [&](const Box& property) { out.properties.push_back(property); });
                } else if (part.type == "ipma" && associations.empty()) {
                    associations = part.body;
                }
            });
        }
    });
    // ipma may come before pitm in a file; read it once the primary item is known.
    readAssociations(associations, out);
    for (const auto& [id, type] : out.itemTypes) {
        if (id == out.primary) {
            out.primaryType = type;
            break;
        }
    }
    return out;
}

// The primary image's irot and imir, in the order in which they are associated.
std::vector<Transform> transformsOf(const Meta& meta) {
    std::vector<Transform> out;
    for (const std::uint16_t index : meta.primaryAssociations) {
        if (index == 0 || index > meta.properties.size()) {
            continue;
        }
        const Box& property = meta.properties[index - 1u];
        if (property.body.empty()) {
            continue;
        }
        if (property.type == "irot") {
            out.push_back({false, property.body[0] & 3});
        } else if (property.type == "imir") {
            out.push_back({true, property.body[0] & 1});
        }
    }
    return out;
}

// The TIFF structure inside a HEIF Exif item: a 4-byte offset to the TIFF header, which some
// writers precede with the JPEG "Exif\0\0" marker.
ByteView tiffOf(ByteView item) {
    if (item.size() < 4) {
        return {};
    }
    const std::size_t skip = Formats::be32(item, 0);
    if (skip > item.size() - 4) {
        return {};
    }
    ByteView tiff = item.subspan(4 + skip);
    if (Formats::startsWith(tiff, Formats::exifHeader)) {
        tiff = tiff.subspan(Formats::exifHeader.size());
    }
    return tiff;
}

// Whether the primary image is AV1-coded: itself, or the tiles or layers it is derived from.
bool av1Coded(const Meta& meta) {
    if (meta.primaryType == "av01") {
        return true;
    }
    if (meta.primaryType != "grid" && meta.primaryType != "iovl") {
        return false;
    }
    return std::any_of(meta.itemTypes.begin(), meta.itemTypes.end(), [&](const auto& item) {
        return item.second == "av01" && meta.derivedInputs.count(item.first) != 0;
    });
}

void readMetadata(std::vector<Heif::MetadataBlock>& blocks, Formats::Container& c) {
    const std::string format = c.type == ContentType::avif ? "AVIF " : "HEIF ";
    for (Heif::MetadataBlock& block : blocks) {
        Bytes& data = block.data;
        if (block.type == "Exif") {
            const ByteView tiff = tiffOf(data);
            if (!tiff.empty()) {
                c.exif.emplace_back(tiff.begin(), tiff.end());
            }
        } else if (block.type == "mime" && block.contentType == "application/rdf+xml") {
            // Searched as XMP text, which leaves encoded payloads out; no raw search of it.
            c.xmp.push_back({std::move(data), {}});
            continue;
        } else if (block.type == "iptc") {
            c.iptc.push_back(data);
        }
        // Metadata items usually sit in mdat, whose contents the raw search leaves out.
        c.searched.push_back(std::move(data));
        c.searchedNames.push_back(format + block.type + " item");
    }
}

// The pictures a viewer shows: the primary image, and any other image that libheif lists at the
// top level and that is a picture of its own. libheif lists every image item that is not hidden,
// and writers often leave the tiles of a grid and the layers of an overlay unhidden although
// they are parts of one picture; the inputs of a derived image are therefore never counted,
// except the primary itself, which a phone's gain-map tone map (`tmap`) takes as an input.
// Auxiliary images (alpha, depth, a gain map) belong to another image, and a derived image
// built on the primary (the tone map) is the same picture shown another way.
std::int64_t framesOf(const Meta& meta, const std::vector<std::uint32_t>& topLevel) {
    std::set<std::uint32_t> notPictures = meta.derivedInputs;
    notPictures.insert(meta.auxiliary.begin(), meta.auxiliary.end());
    for (const auto& [derived, input] : meta.derivations) {
        if (input == meta.primary) {
            notPictures.insert(derived);
        }
    }
    std::int64_t frames = 1;
    for (const std::uint32_t id : topLevel) {
        frames += id != meta.primary && notPictures.count(id) == 0 ? 1 : 0;
    }
    return frames;
}

} // namespace

// Where the manifest store lies in a C2PA uuid box: after its 16-byte type, a version and flags
// (4 bytes), the purpose as text up to its zero byte, and for the purpose "manifest" the 8-byte
// offset of a later Merkle box. Empty for another UUID or purpose.
std::vector<Formats::Range> storeIn(const Heif::Box& box) {
    static constexpr std::uint8_t c2paUuid[16] = {0xd8, 0xfe, 0xc3, 0xd6, 0x1b, 0x0e, 0x48, 0x3c,
                                                  0x92, 0x97, 0x58, 0x28, 0x87, 0x7e, 0xc4, 0x81};
    const ByteView b = box.body;
    if (box.extendedType.size() != 16 ||
        !std::equal(box.extendedType.begin(), box.extendedType.end(), c2paUuid) || b.size() < 4) {
        return {};
    }
    const auto zero = std::find(b.begin() + 4, b.end(), std::uint8_t{0});
    if (zero == b.end()) {
        return {};
    }
    const auto purposeEnd = static_cast<std::size_t>(zero - b.begin());
    if (Formats::text(b.subspan(4, purposeEnd - 4)) != "manifest") {
        return {};
    }
    const std::size_t start = purposeEnd + 1 + 8;
    if (start > b.size()) {
        return {};
    }
    return {{box.offset + start, box.offset + b.size()}};
}

void readMetaItems(ByteView file, ByteView metaBody, Formats::Container& c) {
    const Meta meta = readMeta(metaBody);
    std::vector<Heif::MetadataBlock> blocks;
    for (const auto& [id, type] : meta.itemTypes) {
        if (type != "Exif" && type != "mime") {
            continue;
        }
        Heif::MetadataBlock block;
        block.type = type;
        for (const auto& [item, contentType] : meta.contentTypes) {
            if (item == id) {
                block.contentType = contentType;
            }
        }
        if (type == "mime" && block.contentType != "application/rdf+xml") {
            continue;
        }
        block.data = itemHead(meta, file, id, file.size());
        if (block.data.empty()) {
            continue;
        }
        // What the items past the limit hold is not known to be absent.
        if (blocks.size() == Limits::metadataBlocks) {
            c.budget.stop(MetadataLimit::blocks);
            break;
        }
        blocks.push_back(std::move(block));
    }
    readMetadata(blocks, c);
}

std::int64_t orientationCode(std::span<const Transform> transforms) {
    Matrix total{1, 0, 0, 1};
    for (const Transform& t : transforms) {
        if (t.mirror) {
            total =
                times(t.value == 0 ? Orientation::matrices[1] : Orientation::matrices[3], total);
        } else {
            for (int turn = 0; turn < (t.value & 3); ++turn) {
                total = times(Orientation::matrices[7], total);
            }
        }
    }
    for (std::size_t code = 0; code < Orientation::matrices.size(); ++code) {
        if (Orientation::matrices[code] == total) {
            return static_cast<std::int64_t>(code + 1);
        }
    }
    return 1; // unreachable: the eight codes are the whole group of turns and mirrors
}

// A user description property (udes): after its version and flags, four NUL-ended UTF-8
// strings, the language, a name, a description and tags, which any item may carry. They are
// free text that a writer fills as it likes, so they are searched like a container's own tags.
void readDescriptions(const Meta& meta, Formats::Container& c) {
    for (const Box& property : meta.properties) {
        if (property.type != "udes" || property.body.size() < 4) {
            continue;
        }
        const std::string_view text(reinterpret_cast<const char*>(property.body.data()) + 4,
                                    property.body.size() - 4);
        std::size_t at = 0;
        for (const char* part : {"lang", "name", "description", "tags"}) {
            const std::size_t end = std::min(text.find('\0', at), text.size());
            const std::string_view value = text.substr(at, end - at);
            if (std::string_view(part) != "lang" &&
                !Formats::keepTag(c, c.textTags, std::string("HEIF udes ") + part, value)) {
                return;
            }
            if (end == text.size()) {
                break;
            }
            at = end + 1;
        }
    }
}

Formats::Container walkHeif(ByteView bytes, std::string_view type, bool scanOnly) {
    Formats::Container c;
    c.type = type;
    Meta meta;
    std::size_t lastBoxEnd = 0;
    forEachBox(bytes, [&](const Box& box) {
        lastBoxEnd = box.offset + box.body.size();
        if (box.type == "mdat" && !box.body.empty()) {
            c.payload.push_back({box.offset, box.offset + box.body.size()});
        } else if (box.type == "meta") {
            meta = readMeta(box.body);
        } else if (box.type == "uuid") {
            // C2PA keeps its manifest store in a top-level uuid box.
            c.jumbf.push_back({{{box.offset, box.offset + box.body.size()}},
                               Formats::jumbfLabel(box.body),
                               storeIn(box)});
        }
    });

    if (c.type == ContentType::heif && av1Coded(meta)) {
        c.type = ContentType::avif;
    }
    if (const auto canvas = canvasOf(meta, bytes)) {
        c.canvasWidth = canvas->first;
        c.canvasHeight = canvas->second;
    }

    // Input may be copied and outlive the caller's buffer, so libheif keeps its own copy
    // unless the caller only scans.
    Heif::Primary primary;
    std::shared_ptr<const HeifImage> file = Heif::open(bytes, scanOnly, primary);
    if (!file) {
        Formats::refuse(primary.failure, c.type);
    }

    c.frames = framesOf(meta, primary.topLevelImages);

    const std::int64_t orientation = orientationCode(transformsOf(meta));
    c.orientation = orientation;
    // libheif reports the displayed size, cropped and turned; the stored size is before the
    // turn, so a quarter turn swaps the sides back.
    c.width = primary.width;
    c.height = primary.height;
    if (orientation >= 5) {
        std::swap(c.width, c.height);
    }
    if (primary.lumaBits > 0) {
        c.depth = primary.lumaBits;
    }
    readMetadata(primary.metadata, c);
    readDescriptions(meta, c);
    // What follows the last box that the walk could read is in no box libheif reads.
    c.trailingExif = c.exif.size();
    c.trailingXmp = c.xmp.size();
    Formats::readTrailing(bytes, lastBoxEnd, {}, c);
    c.heif = std::move(file);
    return c;
}

} // namespace PhotoAudit::Heif
