#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace PhotoAudit {

// The properties of image 0 as a small tree of our own: numbers, texts, lists and nested
// groups (EXIF, TIFF, GPS, IPTC). Groups keep their entries in insertion order.
struct PropertyValue;
struct PropertyEntry;
using PropertyList = std::vector<PropertyValue>;
using PropertyMap = std::vector<PropertyEntry>;

struct PropertyValue {
    std::variant<std::int64_t, double, std::string, PropertyList, PropertyMap> value;

    const PropertyMap* map() const noexcept;
    const std::string* text() const noexcept;
    const std::int64_t* integer() const noexcept;
};

// A key and its value. Not a std::pair: a pair of a type that holds vectors of the same pair
// cannot be instantiated with clang and libstdc++ (its constructor constraints ask whether the
// value type is constructible while the pair itself is still incomplete). The member names
// stay those of a pair, so structured bindings and `.first` read the same.
struct PropertyEntry {
    PropertyEntry(std::string key, PropertyValue entryValue);
    std::string first;
    PropertyValue second;
};

inline PropertyEntry::PropertyEntry(std::string key, PropertyValue entryValue)
    : first(std::move(key)), second(std::move(entryValue)) {}

inline const PropertyMap* PropertyValue::map() const noexcept {
    return std::get_if<PropertyMap>(&value);
}
inline const std::string* PropertyValue::text() const noexcept {
    return std::get_if<std::string>(&value);
}
inline const std::int64_t* PropertyValue::integer() const noexcept {
    return std::get_if<std::int64_t>(&value);
}

// The entry with this key in a group, or null.
const PropertyValue* find(const PropertyMap& map, std::string_view key) noexcept;

// Keys of the top-level entries that the intake and the copy rely on.
namespace Key {
inline constexpr std::string_view pixelWidth = "PixelWidth";
inline constexpr std::string_view pixelHeight = "PixelHeight";
inline constexpr std::string_view orientation = "Orientation";
inline constexpr std::string_view gps = "GPS";
inline constexpr std::string_view exif = "Exif";
inline constexpr std::string_view tiff = "TIFF";
inline constexpr std::string_view iptc = "IPTC";
} // namespace Key

// Every key and every value at every depth, so that a word is found wherever it occurs.
std::string describe(const PropertyMap& map);
// describe() of a group of this one entry, appended to `out`: what a search of one entry reads,
// without copying the entry into a group of its own.
void describeEntry(const PropertyEntry& entry, std::string& out);

} // namespace PhotoAudit
