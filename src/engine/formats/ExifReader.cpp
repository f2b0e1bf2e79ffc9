#include "formats/ExifReader.h"

#include "formats/AuditOnlyWalk.h"
#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "formats/Scratch.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <map>
#include <mutex>
#include <unordered_set>

namespace PhotoAudit::Formats {
namespace {

// exiv2 reports damaged metadata on stderr; we treat such metadata as absent instead, and
// a library must not write to a user's terminal.
void silenceExiv2() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Tags that are structure or opaque vendor data, not something a person wrote or a device
// measured: sub-IFD offsets and maker notes.
bool skipped(const Exiv2::Exifdatum& d) {
    switch (d.tag()) {
    case 0x8769: // ExifTag
    case 0x8825: // GPSTag
    case 0xA005: // InteroperabilityTag
    case 0x927C: // MakerNote
        return true;
    default:
        return false;
    }
}

// UserComment belongs in the Exif sub-IFD, yet generators also write it into IFD0, where exiv2
// knows it by number only.
// `group` is the datum's exiv2 group name, asked for once per datum: each asking builds a string.
bool userComment(const Exiv2::Exifdatum& d, std::string_view group) {
    return (group == "Photo" || group == "Image") && d.tag() == 0x9286;
}

bool charsetTag(const Exiv2::Exifdatum& d, std::string_view group) {
    return userComment(d, group) ||
           (group == "GPSInfo" && (d.tag() == 0x001B || d.tag() == 0x001C)); // method, area
}

bool windowsTextTag(const Exiv2::Exifdatum& d, std::string_view group) {
    return group == "Image" && d.tag() >= 0x9C9B && d.tag() <= 0x9C9F;
}

std::string stripNul(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// The 8-byte character code in front of an EXIF comment, when it is plain letters.
std::string commentCode(ByteView raw) {
    if (raw.size() < 8) {
        return {};
    }
    std::string code = stripNul(std::string(text(raw.first(8))));
    for (char c : code) {
        if (c < 'A' || c > 'Z') {
            return {};
        }
    }
    return code;
}

Bytes rawBytes(const Exiv2::Exifdatum& d, Exiv2::ByteOrder order) {
    // A comment value converts its text on copy; its stored form is the file's bytes.
    if (const auto* s = dynamic_cast<const Exiv2::StringValueBase*>(&d.value())) {
        return Bytes(s->value_.begin(), s->value_.end());
    }
    Bytes out(static_cast<std::size_t>(std::max<long>(d.size(), 0)));
    if (!out.empty()) {
        d.copy(out.data(), order);
    }
    return out;
}

bool integral(Exiv2::TypeId t) {
    switch (t) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedLongLong:
    case Exiv2::signedLongLong:
        return true;
    default:
        return false;
    }
}

PropertyValue number(const Exiv2::Exifdatum& d, long i) {
    const Exiv2::TypeId t = d.typeId();
    if (integral(t)) {
        return {std::int64_t{d.toLong(i)}};
    }
    if (t == Exiv2::unsignedRational || t == Exiv2::signedRational) {
        const Exiv2::Rational r = d.toRational(i);
        if (r.second != 0) {
            return {static_cast<double>(r.first) / static_cast<double>(r.second)};
        }
        return {std::to_string(r.first) + "/0"};
    }
    const double v = static_cast<double>(d.toFloat(i));
    if (std::isfinite(v)) {
        return {v};
    }
    return {d.value().toString(i)};
}

constexpr long longestByteList = Limits::exifByteList;
constexpr long longestNumberList = Limits::exifNumberList;

PropertyValue convert(const Exiv2::Exifdatum& d, std::string_view group, Exiv2::ByteOrder order) {
    const bool bigEndian = order == Exiv2::bigEndian;
    if (charsetTag(d, group)) {
        return {commentText(rawBytes(d, order), bigEndian)};
    }
    if (windowsTextTag(d, group)) {
        // Windows Explorer's tags hold UTF-16LE text in a BYTE array.
        return {stripNul(utf16ToUtf8(rawBytes(d, order), false))};
    }
    if (group == "Image" && d.tag() == 0x02BC) { // XMLPacket: XMP text in TIFF
        const Bytes raw = rawBytes(d, order);
        return {std::string(raw.begin(), raw.end())};
    }
    const Exiv2::TypeId t = d.typeId();
    const long count = d.count();
    if (t == Exiv2::asciiString || t == Exiv2::string) {
        return {stripNul(d.toString())};
    }
    if (t == Exiv2::undefined ||
        ((t == Exiv2::unsignedByte || t == Exiv2::signedByte) && count > longestByteList)) {
        if (count > longestByteList) {
            return {std::to_string(count) + " bytes"};
        }
        return {d.toString()};
    }
    if (count == 1) {
        return number(d, 0);
    }
    // Byte arrays up to their own bound stay numbers (a version, a short flag set).
    const bool bytes = t == Exiv2::unsignedByte || t == Exiv2::signedByte;
    if (count > longestNumberList && !bytes) {
        return {std::to_string(count) + " values"};
    }
    PropertyList list;
    list.reserve(static_cast<std::size_t>(std::max<long>(count, 0)));
    for (long i = 0; i < count; ++i) {
        list.push_back(number(d, i));
    }
    return {std::move(list)};
}

// The bytes a property's value takes once it is text, for the budget: its text, and a few bytes
// for each number.
std::size_t weight(const PropertyValue& value) {
    if (const std::string* t = value.text()) {
        return t->size();
    }
    if (const auto* list = std::get_if<PropertyList>(&value.value)) {
        std::size_t total = 0;
        for (const PropertyValue& v : *list) {
            total += weight(v);
        }
        return total;
    }
    return 16;
}

// Adds `key` and `value` to `target` while the budget lasts.
bool spend(MetadataBudget& budget, const std::string& key, const PropertyValue& value) {
    const std::size_t bytes = key.size() + weight(value);
    if (budget.properties == 0 || bytes > budget.propertyBytes) {
        budget.stop(MetadataLimit::properties);
        return false;
    }
    --budget.properties;
    budget.propertyBytes -= bytes;
    return true;
}

// --- What exiv2 would decode --------------------------------------------------------------------
// exiv2 decodes every entry of a structure it is given, and the values of entries that point at
// the same bytes once for each of them. A directory of 256 such entries over a 20 MB block is
// 5 GB of values, so the directories are walked here first, the way exiv2 walks them, and the
// values they declare are counted before any is decoded.

struct ExifCost {
    std::uint64_t bytes = 0;
    std::uint64_t numbers = 0;
};

// Bytes per value of the TIFF field types; exiv2 takes an unknown type as one byte.
std::uint64_t typeSize(std::uint16_t type) {
    switch (type) {
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
    case 16: // LONG8
    case 17: // SLONG8
    case 18: // IFD8
        return 8;
    default: // BYTE, ASCII, SBYTE, UNDEFINED and unknown types
        return 1;
    }
}

bool byteType(std::uint16_t type) {
    return typeSize(type) == 1;
}

// Directories walked per structure. exiv2 reads a fixed set of them (IFD0 to IFD3, the Exif,
// GPS and interoperability directories, nine sub-IFDs, the maker notes); more are never read.
constexpr std::size_t walkedDirectories = 64;
// exiv2 takes a directory of more entries for damage and skips it.
constexpr std::size_t directoryEntries = 256;
// exiv2 skips an entry of this many values or more.
constexpr std::uint32_t entryCount = 0x1000'0000;

// The values that the directories of the TIFF structure at the start of `tiff` declare.
ExifCost exifCost(ByteView tiff) {
    ExifCost cost;
    if (tiff.size() < 8 || (tiff[0] != 'I' && tiff[0] != 'M') || tiff[0] != tiff[1]) {
        return cost;
    }
    const bool big = tiff[0] == 'M';
    const auto u16 = [&](std::size_t at) {
        return big ? be16(tiff, at) : static_cast<std::uint16_t>(tiff[at] | (tiff[at + 1] << 8));
    };
    const auto u32 = [&](std::size_t at) {
        return big ? be32(tiff, at) : le32(tiff, at);
    };
    std::array<std::uint32_t, walkedDirectories> seen{};
    std::size_t walked = 0;
    std::vector<std::uint32_t> pending{u32(4)};
    while (!pending.empty() && walked < walkedDirectories) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0 || std::uint64_t{at} + 2 > tiff.size() ||
            std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(walked), at) !=
                seen.begin() + static_cast<std::ptrdiff_t>(walked)) {
            continue;
        }
        seen[walked++] = at;
        const std::size_t entries = u16(at);
        if (entries > directoryEntries) {
            continue;
        }
        std::size_t e = std::size_t{at} + 2;
        for (std::size_t i = 0; i < entries; ++i, e += 12) {
            if (e + 12 > tiff.size()) {
                break;
            }
            const std::uint16_t tag = u16(e);
            const std::uint16_t type = u16(e + 2);
            const std::uint32_t count = u32(e + 4);
            const std::uint32_t offset = u32(e + 8);
            if (count >= entryCount) {
                continue;
            }
            const std::uint64_t size = count * typeSize(type);
            // A value past the end is read as empty.
            if (size > 4 && (offset >= tiff.size() || size > tiff.size() - offset)) {
                continue;
            }
            cost.bytes += size;
            cost.numbers += byteType(type) ? 0 : count;
            const bool subDirectories = tag == 0x8769 || tag == 0x8825 || tag == 0xA005 ||
                                        tag == 0x014A; // Exif, GPS, interoperability, SubIFDs
            if (subDirectories && (type == 4 || type == 13) && count >= 1) {
                const std::size_t values = size > 4 ? offset : e + 8;
                for (std::uint32_t k = 0; k < count && k < 9; ++k) {
                    pending.push_back(u32(values + 4 * std::size_t{k}));
                }
            }
        }
        if (e + 4 <= tiff.size()) {
            pending.push_back(u32(e));
        }
    }
    return cost;
}

// The TIFF structures of a file read through exiv2 whole: the one that starts a TIFF-based file,
// and those its container keeps elsewhere (CR3 boxes, Photoshop resources, JPEG 2000 boxes,
// previews), found by their byte-order marks. A mark in compressed data that opens no directory
// costs nothing; past this many marks the rest are not looked at.
constexpr std::size_t markedStructures = 10'000;

ExifCost fileExifCost(ByteView bytes, bool tiffHeader) {
    ExifCost total = tiffHeader ? exifCost(bytes) : ExifCost{};
    std::size_t marks = 0;
    for (const std::string_view mark :
         {std::string_view("II*\0", 4), std::string_view("MM\0*", 4)}) {
        std::size_t from = 1;
        while (from < bytes.size() && marks < markedStructures) {
            const void* hit = memmem(bytes.data() + from, bytes.size() - from, mark.data(), 4);
            if (hit == nullptr) {
                break;
            }
            const auto at =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes.data());
            const ExifCost one = exifCost(bytes.subspan(at));
            total.bytes += one.bytes;
            total.numbers += one.numbers;
            ++marks;
            from = at + 1;
        }
    }
    return total;
}

// Spends what decoding `tiff` costs, or says which limit it would pass.
bool affordable(const ExifCost& cost, MetadataBudget& budget) {
    if (cost.bytes > budget.exifValueBytes) {
        budget.stop(MetadataLimit::exifValues);
        return false;
    }
    if (cost.numbers > budget.exifNumbers) {
        budget.stop(MetadataLimit::exifNumbers);
        return false;
    }
    budget.exifValueBytes -= cost.bytes;
    budget.exifNumbers -= cost.numbers;
    return true;
}

// `xmpApart`: the XMP packet of a TIFF's XMLPacket tag is searched as XMP, not again here.
ExifGroups groupsOf(const Exiv2::ExifData& data, Exiv2::ByteOrder order, MetadataBudget& budget,
                    bool xmpApart = false) {
    ExifGroups groups;
    const auto add = [&](PropertyMap& target, std::string key, PropertyValue value) {
        if (spend(budget, key, value)) {
            target.emplace_back(std::move(key), std::move(value));
        }
    };
    for (const Exiv2::Exifdatum& d : data) {
        const std::string group = d.groupName();
        // Text is converted whole, so a text too large for the budget is refused before that.
        const bool text = d.typeId() == Exiv2::asciiString || d.typeId() == Exiv2::string ||
                          d.typeId() == Exiv2::comment || charsetTag(d, group) ||
                          windowsTextTag(d, group) || d.tag() == 0x02BC;
        if (text && static_cast<std::size_t>(std::max<long>(d.size(), 0)) > budget.propertyBytes) {
            budget.stop(MetadataLimit::properties);
        }
        if (budget.stopped == MetadataLimit::properties) {
            break;
        }
        if (skipped(d) || (xmpApart && group == "Image" && d.tag() == 0x02BC)) {
            continue;
        }
        PropertyMap* target = nullptr;
        if (group == "Image") {
            target = &groups.tiff;
            if (d.tag() == 0x0112 && integral(d.typeId()) && d.count() >= 1) {
                groups.orientation = d.toLong(0);
            }
        } else if (group == "Photo" || group == "Iop") {
            target = &groups.exif;
        } else if (group == "GPSInfo") {
            target = &groups.gps;
        } else {
            continue; // thumbnail IFD and maker notes
        }
        if (userComment(d, group)) {
            if (groups.commentCode.empty()) {
                groups.commentCode = commentCode(rawBytes(d, order));
            }
            add(*target, "UserComment", convert(d, group, order));
            continue;
        }
        add(*target, d.tagName(), convert(d, group, order));
    }
    return groups;
}

PropertyMap iptcGroupOf(const Exiv2::IptcData& data, MetadataBudget& budget) {
    PropertyMap out;
    for (const Exiv2::Iptcdatum& d : data) {
        const std::string name = d.tagName();
        std::string value = stripNul(d.toString());
        if (!spend(budget, name, PropertyValue{value})) {
            break;
        }
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const auto& entry) { return entry.first == name; });
        if (same == out.end()) {
            out.emplace_back(name, PropertyValue{std::move(value)});
        } else if (auto* list = std::get_if<PropertyList>(&same->second.value)) {
            list->push_back({std::move(value)});
        } else {
            // Repeatable datasets such as Keywords become a list.
            PropertyList values{same->second, PropertyValue{std::move(value)}};
            same->second = PropertyValue{std::move(values)};
        }
    }
    return out;
}

} // namespace

std::string utf16ToUtf8(ByteView raw, bool bigEndian) {
    std::string out;
    out.reserve(raw.size());
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t{raw[i]} << 8) | raw[i + 1]
                         : (std::uint32_t{raw[i + 1]} << 8) | raw[i];
    };
    constexpr std::uint32_t replacement = 0xFFFD;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < raw.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                Text::appendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                i += 2;
                continue;
            }
        }
        Text::appendUtf8(u >= 0xD800 && u <= 0xDFFF ? replacement : u, out);
    }
    return out;
}

std::string commentText(ByteView raw, bool bigEndianDefault) {
    if (raw.size() < 8) {
        return stripNul(std::string(text(raw)));
    }
    const std::string_view header = text(raw.first(8));
    // Generators that write the comment into IFD0 as plain ASCII put no character code in
    // front: its first eight bytes are text, not a code to drop.
    constexpr std::array<std::string_view, 5> codes{
        std::string_view("ASCII\0\0\0", 8), std::string_view("UNICODE\0", 8),
        std::string_view("JIS\0\0\0\0\0", 8), std::string_view("\0\0\0\0\0\0\0\0", 8),
        std::string_view("        ", 8)};
    if (std::find(codes.begin(), codes.end(), header) == codes.end()) {
        return stripNul(std::string(text(raw)));
    }
    ByteView body = raw.subspan(8);
    if (header == std::string_view("UNICODE\0", 8)) {
        // The byte order is the writer's choice and often not the TIFF's: generators write
        // big-endian into little-endian files. A byte-order mark decides; otherwise the zero
        // high bytes of Latin text show which half of each unit is the high one.
        bool bigEndian = bigEndianDefault;
        if (body.size() >= 2 && body[0] == 0xFE && body[1] == 0xFF) {
            bigEndian = true;
            body = body.subspan(2);
        } else if (body.size() >= 2 && body[0] == 0xFF && body[1] == 0xFE) {
            bigEndian = false;
            body = body.subspan(2);
        } else {
            std::size_t evenZeros = 0, oddZeros = 0;
            for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
                evenZeros += body[i] == 0;
                oddZeros += body[i + 1] == 0;
            }
            if (evenZeros != oddZeros) {
                bigEndian = evenZeros > oddZeros;
            }
        }
        return stripNul(utf16ToUtf8(body, bigEndian));
    }
    // ASCII, JIS (whose ASCII range is ASCII) and the undefined code, which writers fill with
    // UTF-8: the bytes stand as they are.
    return stripNul(std::string(text(body)));
}

std::optional<ExifGroups> readExif(ByteView tiff, MetadataBudget& budget) {
    silenceExiv2();
    if (tiff.size() < 8 || tiff.size() > UINT32_MAX || !affordable(exifCost(tiff), budget)) {
        return std::nullopt;
    }
    try {
        Exiv2::ExifData data;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(data, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
        if (order == Exiv2::invalidByteOrder) {
            return std::nullopt;
        }
        return groupsOf(data, order, budget);
    } catch (const std::exception&) {
        // exiv2 throws for damaged structures (Exiv2::AnyError) and for counts it cannot
        // allocate; either way the block is unusable and therefore absent.
        return std::nullopt;
    }
}

PropertyMap readIptc(ByteView block, MetadataBudget& budget) {
    silenceExiv2();
    PropertyMap out;
    if (block.empty() || block.size() > UINT32_MAX) {
        return out;
    }
    try {
        ByteView iim = block;
        if (block[0] != 0x1C) {
            // Photoshop image resources: find the IPTC-NAA record (resource 0x0404).
            const Exiv2::byte* record = nullptr;
            std::uint32_t header = 0, size = 0;
            if (Exiv2::Photoshop::locateIptcIrb(block.data(), static_cast<long>(block.size()),
                                                &record, &header, &size) != 0 ||
                record == nullptr) {
                return out;
            }
            const auto start = static_cast<std::size_t>(record - block.data()) + header;
            if (start > block.size() || size > block.size() - start) {
                return out;
            }
            iim = block.subspan(start, size);
        }
        Exiv2::IptcData data;
        if (Exiv2::IptcParser::decode(data, iim.data(), static_cast<std::uint32_t>(iim.size())) !=
            0) {
            return out;
        }
        out = iptcGroupOf(data, budget);
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

Bytes encodeGps(const std::vector<std::pair<std::string, std::string>>& tags) {
    silenceExiv2();
    try {
        Exiv2::ExifData data;
        for (const auto& [name, value] : tags) {
            try {
                Exiv2::Exifdatum datum{Exiv2::ExifKey("Exif.GPSInfo." + name)};
                // ImageMagick separates the rationals of a coordinate with commas.
                std::string spaced = value;
                std::replace(spaced.begin(), spaced.end(), ',', ' ');
                if (datum.setValue(spaced) == 0 && datum.count() > 0) {
                    data.add(datum);
                }
            } catch (const std::exception&) {
                // An unknown tag name: not a GPS tag after all.
            }
        }
        if (data.empty()) {
            return {};
        }
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        return Bytes(blob.begin(), blob.end());
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

// The tags of `tiff` that `wanted` picks, added to `into`; the block's byte order, or none when
// it holds no such tag. The intake decoded these very bytes, so exiv2 refusing them now means it
// cannot write them either: `fault` is thrown.
template <class Wanted>
Exiv2::ByteOrder takeTags(ByteView tiff, Wanted wanted, Exiv2::ExifData& into, const char* fault) {
    silenceExiv2();
    if (tiff.size() < 8 || tiff.size() > UINT32_MAX) {
        throw PhotoFault(PhotoFault::Kind::unverified, fault);
    }
    try {
        Exiv2::ExifData all;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(all, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
        bool taken = false;
        for (const Exiv2::Exifdatum& datum : all) {
            if (wanted(datum)) {
                into.add(datum);
                taken = true;
            }
        }
        if (!taken) {
            throw PhotoFault(PhotoFault::Kind::unverified, fault);
        }
        return order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order;
    } catch (const Exiv2::AnyError&) {
        throw PhotoFault(PhotoFault::Kind::unverified, fault);
    }
}

bool isGps(const Exiv2::Exifdatum& datum) {
    return datum.groupName() == "GPSInfo";
}

bool isUserComment(const Exiv2::Exifdatum& datum) {
    return datum.groupName() == "Photo" && datum.tag() == 0x9286;
}

Bytes encoded(const Exiv2::ExifData& data, Exiv2::ByteOrder order, const char* fault) {
    try {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order, data);
        if (blob.empty()) {
            throw PhotoFault(PhotoFault::Kind::unverified, fault);
        }
        return Bytes(blob.begin(), blob.end());
    } catch (const Exiv2::AnyError&) {
        throw PhotoFault(PhotoFault::Kind::unverified, fault);
    }
}

// The XMP toolkit behind exiv2 keeps one registry of namespaces for the process; parsing on
// several threads at once needs the lock that exiv2 then takes around it.
std::recursive_mutex xmpToolkit;

void lockXmp(void*, bool lock) {
    if (lock) {
        xmpToolkit.lock();
    } else {
        xmpToolkit.unlock();
    }
}

void prepareFileReading() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize(&lockXmp, nullptr);
        Exiv2::enableBMFF(true); // Canon's CR3 is an ISO-BMFF container
    });
}

bool standardIfd(const std::string& group) {
    return group.starts_with("Image") || group.starts_with("SubImage") ||
           group.starts_with("SubThumb") || group == "Thumbnail";
}

// The pictures of a TIFF structure that starts the file: each IFD's strips or tiles and its
// JPEG thumbnail, by the offsets and byte counts the IFD gives. Maker notes are left alone:
// their offsets count from wherever the maker chose.
std::vector<Range> pictureData(const Exiv2::ExifData& data, std::size_t fileSize) {
    struct Pieces {
        std::vector<std::uint64_t> offsets, counts;
    };
    std::map<std::pair<std::string, int>, Pieces> byIfd; // (group, which kind of picture)
    for (const Exiv2::Exifdatum& d : data) {
        const std::string group = d.groupName();
        if (!standardIfd(group) || !integral(d.typeId())) {
            continue;
        }
        int kind = 0;
        bool offsets = false;
        switch (d.tag()) {
        case 0x0111: // StripOffsets
            offsets = true;
            [[fallthrough]];
        case 0x0117: // StripByteCounts
            kind = 1;
            break;
        case 0x0144: // TileOffsets
            offsets = true;
            [[fallthrough]];
        case 0x0145: // TileByteCounts
            kind = 2;
            break;
        case 0x0201: // JPEGInterchangeFormat
            offsets = true;
            [[fallthrough]];
        case 0x0202: // JPEGInterchangeFormatLength
            kind = 3;
            break;
        default:
            continue;
        }
        auto& target = offsets ? byIfd[{group, kind}].offsets : byIfd[{group, kind}].counts;
        for (long i = 0; i < d.count(); ++i) {
            target.push_back(static_cast<std::uint32_t>(d.toLong(i)));
        }
    }
    std::vector<Range> ranges;
    for (const auto& [ifd, pieces] : byIfd) {
        const std::size_t n = std::min(pieces.offsets.size(), pieces.counts.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t begin = pieces.offsets[i];
            if (begin >= fileSize || pieces.counts[i] == 0) {
                continue;
            }
            const std::uint64_t end = std::min<std::uint64_t>(begin + pieces.counts[i], fileSize);
            ranges.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& x, const Range& y) { return x.begin < y.begin; });
    return ranges;
}

// A TIFF-structured file is a DNG when IFD0 names the DNG version it follows, and camera raw
// when one of its IFDs holds sensor data (a colour filter array, or linear raw).
std::string_view refinedTiff(const Exiv2::ExifData& data) {
    bool sensorData = false;
    for (const Exiv2::Exifdatum& d : data) {
        const std::string group = d.groupName();
        if (group == "Image" && d.tag() == 0xC612) { // DNGVersion
            return ContentType::dng;
        }
        if (standardIfd(group) && d.tag() == 0x0106 && integral(d.typeId()) && d.count() >= 1) {
            const long photometric = d.toLong(0);
            sensorData = sensorData || photometric == 32803 || photometric == 34892;
        }
    }
    return sensorData ? ContentType::cameraRaw : ContentType::tiff;
}

// Whether the first IFD of a TIFF structure at the start of the file lies whole inside it. exiv2
// reads what it can of a cut directory and says nothing, which would pass a damaged file as one
// without metadata.
bool firstIfdWhole(ByteView b) {
    if (b.size() < 8) {
        return false;
    }
    const bool big = b[0] == 'M';
    const auto u16 = [&](std::size_t at) {
        return big ? be16(b, at) : static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
    };
    const auto u32 = [&](std::size_t at) {
        return big ? be32(b, at)
                   : (std::uint32_t{b[at + 3]} << 24) | (std::uint32_t{b[at + 2]} << 16) |
                         (std::uint32_t{b[at + 1]} << 8) | std::uint32_t{b[at]};
    };
    const std::uint64_t at = u32(4);
    if (at < 8 || at + 2 > b.size()) {
        return false;
    }
    return at + 2 + 12 * std::uint64_t{u16(static_cast<std::size_t>(at))} + 4 <= b.size();
}

// The manifest store of a TIFF (and of the raw formats built on it): the value of tag 0xCD41
// in the first IFD, a JUMBF superbox of type UNDEFINED or BYTE stored at the offset the entry
// gives. None where the first IFD has no such tag or its value lies outside the file.
std::optional<Range> tiffStore(ByteView b) {
    if (!firstIfdWhole(b)) {
        return std::nullopt;
    }
    const bool big = b[0] == 'M';
    const auto u16 = [&](std::size_t at) {
        return big ? be16(b, at) : static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
    };
    const auto u32 = [&](std::size_t at) {
        return big ? be32(b, at) : le32(b, at);
    };
    const std::size_t ifd = u32(4);
    const std::size_t entries = u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (u16(entry) != 0xCD41) {
            continue;
        }
        const std::uint16_t kind = u16(entry + 2);
        const std::uint64_t count = u32(entry + 4);
        if ((kind != 1 && kind != 7) || count <= 4) {
            return std::nullopt; // four bytes cannot hold a superbox's header and description
        }
        const std::uint64_t at = u32(entry + 8);
        if (at > b.size() || count > b.size() - at) {
            return std::nullopt;
        }
        return Range{static_cast<std::size_t>(at), static_cast<std::size_t>(at + count)};
    }
    return std::nullopt;
}

// The directories of a TIFF structure at the start of the file: those of its top-level chain
// (each IFD ends with the offset of the next, 0 after the last), each with the sub-IFDs that its
// tag 330 names. A chain that loops or leaves the file ends there: nothing lies beyond it. One
// that goes on past Limits::tiffPages directories is `cut`.
struct TiffDirectories {
    struct Page {
        std::uint32_t at = 0;
        bool reduced = false; // a reduced-resolution copy of another (bit 0 of NewSubfileType)
        std::vector<std::uint32_t> subIfds;
    };
    std::vector<Page> chain;
    bool cut = false;
};

TiffDirectories tiffDirectories(ByteView b) {
    TiffDirectories d;
    if (b.size() < 8) {
        return d;
    }
    const bool big = b[0] == 'M';
    const auto u16 = [&](std::size_t at) {
        return big ? be16(b, at) : static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
    };
    const auto u32 = [&](std::size_t at) {
        return big ? be32(b, at) : le32(b, at);
    };
    std::unordered_set<std::uint32_t> seen;
    std::size_t directories = 0;
    std::uint32_t at = u32(4);
    while (at != 0 && std::uint64_t{at} + 2 <= b.size() && seen.insert(at).second) {
        const std::uint64_t count = u16(at);
        const std::uint64_t end = std::uint64_t{at} + 2 + 12 * count;
        if (end + 4 > b.size()) {
            break;
        }
        if (directories == Limits::tiffPages) {
            d.cut = true;
            break;
        }
        ++directories;
        TiffDirectories::Page page{at, false, {}};
        for (std::uint64_t e = 0; e < count; ++e) {
            const auto entry = static_cast<std::size_t>(at + 2 + 12 * e);
            const std::uint16_t tag = u16(entry);
            const std::uint16_t type = u16(entry + 2);
            if (tag == 254) {
                page.reduced = (u32(entry + 8) & 1) != 0 && type == 4;
            }
            if (tag != 330 || (type != 4 && type != 13)) {
                continue;
            }
            const std::uint64_t n = u32(entry + 4);
            const std::uint64_t values = n > 1 ? u32(entry + 8) : entry + 8;
            for (std::uint64_t k = 0; k < n && values + 4 * k + 4 <= b.size(); ++k) {
                if (directories == Limits::tiffPages) {
                    d.cut = true;
                    break;
                }
                ++directories;
                page.subIfds.push_back(u32(static_cast<std::size_t>(values + 4 * k)));
            }
        }
        d.chain.push_back(std::move(page));
        if (d.cut) {
            break;
        }
        at = u32(static_cast<std::size_t>(end));
    }
    return d;
}

// The pages of a TIFF: the directories of its top-level chain that are not reduced-resolution
// copies of another.
std::int64_t tiffPages(const TiffDirectories& d) {
    const auto pages = std::count_if(d.chain.begin(), d.chain.end(),
                                     [](const TiffDirectories::Page& p) { return !p.reduced; });
    return std::max<std::int64_t>(pages, 1);
}

// The directories that exiv2 reads no pointers of, each read here as exiv2 reads IFD0: a copy of
// the file whose header names the directory and whose directory names no next one, so that its
// GPS, Exif, XMP and IPTC are found by the same rules as the first page's. `pageWord` names a
// top-level directory for the user ("TIFF page", or "IFD" for a raw file, counted from 0).
void readDirectories(ByteView bytes, const TiffDirectories& d, std::string_view pageWord,
                     bool fromZero, Container& c) {
    const bool any = d.chain.size() > 1 ||
                     std::any_of(d.chain.begin(), d.chain.end(),
                                 [](const TiffDirectories::Page& p) { return !p.subIfds.empty(); });
    if (!any) {
        return;
    }
    // A buffer kept for the thread: a fresh copy of a large file faults in every page of it.
    Bytes copy = Scratch::take(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    const bool big = copy[0] == 'M';
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) {
            copy[at + (big ? 3 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    const auto u16 = [&](std::size_t at) {
        return big ? be16(copy, at) : static_cast<std::uint16_t>(copy[at] | (copy[at + 1] << 8));
    };
    const auto u32 = [&](std::size_t at) {
        return big ? be32(copy, at) : le32(copy, at);
    };
    const auto read = [&](std::uint32_t at, std::string place) {
        if (c.budget.stopped || std::uint64_t{at} + 2 > copy.size()) {
            return;
        }
        const std::uint64_t next = std::uint64_t{at} + 2 + 12 * std::uint64_t{u16(at)};
        if (next + 4 > copy.size()) {
            return; // a directory cut by the end of the file, which exiv2 would not read either
        }
        const auto nextAt = static_cast<std::size_t>(next);
        const std::uint32_t following = u32(nextAt);
        put32(4, at);
        put32(nextAt, 0);
        try {
            if (affordable(exifCost(copy), c.budget)) {
                Exiv2::ExifData data;
                const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(
                    data, copy.data(), static_cast<std::uint32_t>(copy.size()));
                if (order != Exiv2::invalidByteOrder && !data.empty()) {
                    const auto raw = [&](const char* key) {
                        const auto tag = data.findKey(Exiv2::ExifKey(key));
                        return tag == data.end() ? Bytes{} : rawBytes(*tag, order);
                    };
                    const Bytes packet = raw("Exif.Image.XMLPacket");
                    Container::Directory directory{
                        place, groupsOf(data, order, c.budget, !packet.empty()), {}};
                    Bytes iptc = raw("Exif.Image.IPTCNAA");
                    if (iptc.empty()) {
                        iptc = raw("Exif.Image.ImageResources");
                    }
                    if (!iptc.empty()) {
                        directory.iptc = readIptc(iptc, c.budget);
                    }
                    if (!packet.empty()) {
                        c.xmpNames.resize(c.xmp.size());
                        c.xmp.push_back({packet, {}});
                        c.xmpNames.push_back(place);
                    }
                    c.directories.push_back(std::move(directory));
                }
            }
        } catch (const std::exception&) {
            // A damaged directory holds nothing that can be read; the others still count.
        }
        put32(nextAt, following);
    };
    for (std::size_t i = 0; i < d.chain.size() && !c.budget.stopped; ++i) {
        const std::string page =
            std::string(pageWord) + (fromZero ? "" : " ") + std::to_string(fromZero ? i : i + 1);
        if (i > 0) {
            read(d.chain[i].at, page);
        }
        for (std::size_t k = 0; k < d.chain[i].subIfds.size(); ++k) {
            read(d.chain[i].subIfds[k], page + " SubIFD " + std::to_string(k + 1));
        }
    }
    Scratch::give(std::move(copy));
    if (d.cut) {
        c.budget.stop(MetadataLimit::directories);
    }
}

} // namespace

Bytes gpsOnlyTiff(ByteView tiff) {
    Exiv2::ExifData gps;
    // Keeping the source's byte order leaves every tag's stored bytes as they were.
    const Exiv2::ByteOrder order = takeTags(tiff, isGps, gps, Fault::writeFailed);
    return encoded(gps, order, Fault::writeFailed);
}

Bytes copyExif(std::int64_t orientation, ByteView gpsTiff, ByteView commentTiff) {
    constexpr const char* fault = Fault::jpegWriteFailed;
    Exiv2::ExifData data;
    std::optional<Exiv2::ByteOrder> order;
    if (!commentTiff.empty()) {
        // The comment's byte order wins: exiv2 rewrites UTF-16 text into another order, and the
        // comment is then no longer the bytes that the source held.
        order = takeTags(commentTiff, isUserComment, data, fault);
    }
    if (!gpsTiff.empty()) {
        const Exiv2::ByteOrder gpsOrder = takeTags(gpsTiff, isGps, data, fault);
        order = order.value_or(gpsOrder);
    }
    if (orientation >= 2 && orientation <= 8) {
        data["Exif.Image.Orientation"] = static_cast<std::uint16_t>(orientation);
    }
    if (data.empty()) {
        return {};
    }
    return encoded(data, order.value_or(Exiv2::littleEndian), fault);
}

Container walkAuditOnly(ByteView bytes, std::string_view type) {
    // The file layer never reads more; inputs from memory (fuzzing, tests) are held to the
    // same bound, since exiv2 sizes its reads by what the file declares.
    if (bytes.size() > static_cast<std::size_t>(Limits::fileBytes)) {
        throw PhotoFault(Fault::tooLarge, PhotoFault::Cause::fileBytes, type);
    }
    silenceExiv2();
    prepareFileReading();
    Container c;
    c.type = type;
    // A TIFF header starts the file: TIFF, CR2, and the Olympus and Panasonic raw files, which
    // put their own marks where TIFF has 42 and keep the rest of its header. Only then do the
    // offsets in the tags count from the start of the file.
    const bool tiffHeader = (type == ContentType::tiff || type == ContentType::cameraRaw) &&
                            bytes.size() >= 4 && bytes[0] == bytes[1] &&
                            (bytes[0] == 'I' || bytes[0] == 'M') && bytes[2] != 0x1A;
    if (tiffHeader && !firstIfdWhole(bytes)) {
        throw PhotoFault(PhotoFault::Kind::malformed, Fault::damaged(formatName(type)));
    }
    // Judged before exiv2 is given the file: it decodes all it finds at once.
    if (!affordable(fileExifCost(bytes, tiffHeader), c.budget)) {
        throw PhotoFault(PhotoFault::Kind::overLimit, Fault::notReadWhole(type, *c.budget.stopped));
    }
    try {
        // Reads from our buffer in place: exiv2's memory reader copies only when written to.
        // Its factory hands out std::auto_ptr, which this door only holds for the call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
#pragma GCC diagnostic pop
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (tiffHeader && exif.empty()) {
            throw PhotoFault(PhotoFault::Kind::malformed,
                             Fault::damaged(formatName(type))); // not one tag could be read
        }
        const TiffDirectories directories = tiffHeader ? tiffDirectories(bytes) : TiffDirectories{};
        if (type == ContentType::tiff) {
            c.type = refinedTiff(exif);
            // Pages of a plain TIFF are pictures of their own, like an animation's frames; a
            // raw file's further directories are its previews.
            c.frames = c.type == ContentType::tiff && tiffHeader ? tiffPages(directories) : 1;
            if (c.frames > 1) {
                c.type = ContentType::multipageTiff;
            }
        }
        if (tiffHeader) {
            c.payload = pictureData(exif, bytes.size());
            if (const std::optional<Range> store = tiffStore(bytes)) {
                c.jumbf.push_back(
                    {{*store},
                     jumbfLabel(bytes.subspan(store->begin, store->end - store->begin)),
                     {*store}});
            }
        }
        const Exiv2::ByteOrder order = image->byteOrder() == Exiv2::invalidByteOrder
                                           ? Exiv2::littleEndian
                                           : image->byteOrder();
        // Most readers keep the packet they found; the TIFF reader leaves it in its tag.
        std::string packet = image->xmpPacket();
        if (packet.empty()) {
            const auto tag = exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
            if (tag != exif.end()) {
                const Bytes raw = rawBytes(*tag, order);
                packet.assign(raw.begin(), raw.end());
            }
        }
        if (!exif.empty()) {
            c.exifGroups = groupsOf(exif, order, c.budget, !packet.empty());
        }
        c.iptcGroup = iptcGroupOf(image->iptcData(), c.budget);
        if (!packet.empty()) {
            c.xmp.push_back({Bytes(packet.begin(), packet.end()), {}});
        }
        if (tiffHeader) {
            const bool pages = c.type == ContentType::tiff || c.type == ContentType::multipageTiff;
            readDirectories(bytes, directories, pages ? "TIFF page" : "IFD", !pages, c);
        }
        const int width = image->pixelWidth();
        const int height = image->pixelHeight();
        if (width > 0 && height > 0) {
            c.width = width;
            c.height = height;
        }
    } catch (const PhotoFault&) {
        throw;
    } catch (const std::exception&) {
        // exiv2's own errors, and allocations it could not make for sizes a damaged file
        // declares: the file is unreadable either way, and exiv2's words are not for the user.
        throw PhotoFault(PhotoFault::Kind::malformed, Fault::damaged(formatName(c.type)));
    }
    return c;
}

} // namespace PhotoAudit::Formats
