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
using PropertyList = std::vector<PropertyValue>;
using PropertyMap = std::vector<std::pair<std::string, PropertyValue>>;

struct PropertyValue {
    std::variant<std::int64_t, double, std::string, PropertyList, PropertyMap> value;

    const PropertyMap* map() const noexcept { return std::get_if<PropertyMap>(&value); }
    const std::string* text() const noexcept { return std::get_if<std::string>(&value); }
    const std::int64_t* integer() const noexcept { return std::get_if<std::int64_t>(&value); }
};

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

} // namespace PhotoAudit
