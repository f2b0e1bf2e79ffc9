/*
 * Turns a property tree into one line of text for searching, and looks up a key in a single group.
 * Rendering is a mutual recursion that appends to one caller-owned string: groups go entry by
 * entry, and each value picks its form by the type it holds.
 */
#include "records/Properties.h"

#include <charconv>

namespace PhotoAudit {
namespace {

void render(const PropertyValue& value, std::string& out);

void renderEntry(const PropertyEntry& entry, std::string& out) {
    out += entry.first;
    out += " = ";
    render(entry.second, out);
    out += "; ";
}

void renderMap(const PropertyMap& map, std::string& out) {
    out += '{';
    for (const PropertyEntry& entry : map) {
        renderEntry(entry, out);
    }
    out += '}';
}

void render(const PropertyValue& value, std::string& out) {
    if (const auto* i = std::get_if<std::int64_t>(&value.value)) {
        // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot
        // run out of room and its error code needs no check.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *i);
        out.append(buffer, result.ptr);
    } else if (const auto* d = std::get_if<double>(&value.value)) {
        char buffer[32];
        // Shortest form that reads back as the same double, at most 24 characters; 1.0 comes out
        // as 1, just like the integer.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
        out.append(buffer, result.ptr);
    } else if (const auto* s = std::get_if<std::string>(&value.value)) {
        out += '"';
        out += *s;
        out += '"';
    } else if (const auto* list = std::get_if<PropertyList>(&value.value)) {
        out += '(';
        for (std::size_t k = 0; k < list->size(); ++k) {
            if (k > 0) {
                out += ", ";
            }
            render((*list)[k], out);
        }
        out += ')';
    } else if (const auto* map = std::get_if<PropertyMap>(&value.value)) {
        renderMap(*map, out);
    }
}

} // namespace

const PropertyValue* find(const PropertyMap& map, std::string_view key) noexcept {
    for (const auto& entry : map) {
        // With duplicate keys the first entry wins. The pointer returned aims into the group, so
        // changing the group can invalidate it.
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

std::string describe(const PropertyMap& map) {
    // Values stand verbatim between delimiters, and the text ends with a closing brace, so a
    // word found in it lies within one key or one value and never spans what follows.
    std::string out;
    renderMap(map, out);
    return out;
}

void describeEntry(const PropertyEntry& entry, std::string& out) {
    out += '{';
    // Orientation holding 6 gives {Orientation = 6; }.
    renderEntry(entry, out);
    out += '}';
}

} // namespace PhotoAudit
