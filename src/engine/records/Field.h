#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The three kinds of embedded data that an audit looks for and a copy can remove.
enum class Field { gps, prompt, c2pa };

// Declaration order: the order in which every field is shown to the user and the default
// selection for removal.
inline constexpr std::array<Field, 3> allFields{Field::gps, Field::prompt, Field::c2pa};

// The raw value is the field's only text form, in reports and on the command line.
std::string_view rawValue(Field field) noexcept;

// Exact, case-sensitive conversion: anything but "GPS", "Prompt" or "C2PA" gives no field.
std::optional<Field> fieldFromRawValue(std::string_view text) noexcept;

// The raw values of `fields`, in the order given, with `separator` between them.
std::string joinedRawValues(std::span<const Field> fields, std::string_view separator);

// Fields order by their raw values as text, so sorted lists read C2PA, GPS, Prompt; this is
// not the declaration order, which is why the enum's own integer order is never used.
inline std::strong_ordering operator<=>(Field a, Field b) noexcept {
    return rawValue(a).compare(rawValue(b)) <=> 0;
}
inline bool operator<(Field a, Field b) noexcept {
    return (a <=> b) < 0;
}
inline bool operator>(Field a, Field b) noexcept {
    return (a <=> b) > 0;
}
inline bool operator<=(Field a, Field b) noexcept {
    return (a <=> b) <= 0;
}
inline bool operator>=(Field a, Field b) noexcept {
    return (a <=> b) >= 0;
}
