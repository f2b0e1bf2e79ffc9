/*
 * One switch spells the fields; parsing and joining both go through it.
 */
#include "records/Field.h"

std::string_view rawValue(Field field) noexcept {
    switch (field) {
    case Field::gps:
        return "GPS";
    case Field::prompt:
        return "Prompt";
    case Field::c2pa:
        return "C2PA";
    }
    return {};
}

std::optional<Field> fieldFromRawValue(std::string_view text) noexcept {
    for (Field field : allFields) {
        if (rawValue(field) == text) {
            return field;
        }
    }
    return std::nullopt;
}

std::string joinedRawValues(std::span<const Field> fields, std::string_view separator) {
    std::string text;
    for (const Field field : fields) {
        // The text is empty only before the first field, since each enumerator's raw value is
        // non-empty: GPS and C2PA joined by "+" give "GPS+C2PA".
        if (!text.empty()) {
            text += separator;
        }
        text += rawValue(field);
    }
    return text;
}
