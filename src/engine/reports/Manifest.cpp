// The audit manifest: a compact JSON array of row objects. Writing goes through the JSON
// library's insertion-ordered form so the member order is fixed; reading parses with the
// library and then checks every member's type by hand, because the library's own conversions
// are lenient in ways a manifest must not be (a number is not a boolean, null is not a list).

#include "reports/Manifest.h"

#include "PhotoAudit.h"

#include <set>
#include <string>

namespace PhotoAudit {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

ordered_json fieldNames(const std::vector<Field>& fields) {
    // Order and duplicates are kept as given: the list is data, not a set.
    ordered_json names = ordered_json::array();
    for (Field field : fields) {
        names.push_back(std::string(rawValue(field)));
    }
    return names;
}

// The library accepts a member name twice and keeps the last value. A manifest that says two
// things about one row is ambiguous, so it is refused instead of half-read.
json parseRefusingRepeatedNames(std::string_view bytes) {
    std::vector<std::set<std::string>> openObjects;
    const json::parser_callback_t watch = [&openObjects](int, json::parse_event_t event,
                                                         json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
            openObjects.emplace_back();
            break;
        case json::parse_event_t::object_end:
            openObjects.pop_back();
            break;
        case json::parse_event_t::key:
            if (!openObjects.back().insert(parsed.get<std::string>()).second) {
                throw ManifestFault("The manifest names one member twice in the same object.");
            }
            break;
        default:
            break;
        }
        return true;
    };
    return json::parse(bytes.begin(), bytes.end(), watch);
}

class RowReader {
public:
    RowReader(const json& object, std::size_t number) : object_(object), number_(number) {}

    std::string text(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || !value->is_string()) {
            fail(name, "must be a string.");
        }
        return value->get<std::string>();
    }

    std::optional<std::string> optionalText(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            fail(name, "must be a string or null.");
        }
        return value->get<std::string>();
    }

    std::vector<Field> fields(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || !value->is_array()) {
            fail(name, "must be an array of field names.");
        }
        return fieldList(name, *value);
    }

    std::optional<std::vector<Field>> optionalFields(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        if (!value->is_array()) {
            fail(name, "must be an array of field names or null.");
        }
        return fieldList(name, *value);
    }

    std::optional<bool> optionalTruth(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        // is_boolean() is false for numbers, so 0 and 1 are refused rather than converted.
        if (!value->is_boolean()) {
            fail(name, "must be true, false or null.");
        }
        return value->get<bool>();
    }

private:
    const json* find(const char* name) const {
        const auto it = object_.find(name);
        return it == object_.end() ? nullptr : &*it;
    }

    std::vector<Field> fieldList(const char* name, const json& array) const {
        std::vector<Field> fields;
        fields.reserve(array.size());
        for (const json& element : array) {
            const std::optional<Field> field =
                element.is_string() ? fieldFromRawValue(element.get_ref<const std::string&>())
                                    : std::nullopt;
            if (!field) {
                fail(name, "may hold only the field names \"GPS\", \"Prompt\" and \"C2PA\".");
            }
            fields.push_back(*field);
        }
        return fields;
    }

    [[noreturn]] void fail(const char* name, const char* rule) const {
        throw ManifestFault("Manifest row " + std::to_string(number_) + ": member \"" + name +
                            "\" " + rule);
    }

    const json& object_;
    std::size_t number_;
};

} // namespace

std::string writeManifest(const std::vector<AuditRow>& rows) {
    ordered_json document = ordered_json::array();
    for (const AuditRow& row : rows) {
        ordered_json object = ordered_json::object();
        object["id"] = row.id();
        object["originalHash"] = row.originalHash();
        if (row.copyHash()) {
            object["copyHash"] = *row.copyHash();
        }
        if (row.pixelHash()) {
            object["pixelHash"] = *row.pixelHash();
        }
        object["before"] = fieldNames(row.before());
        if (row.after()) {
            object["after"] = fieldNames(*row.after());
        }
        if (row.sourceUnchanged()) {
            object["sourceUnchanged"] = *row.sourceUnchanged();
        }
        if (row.pixelsMatch()) {
            object["pixelsMatch"] = *row.pixelsMatch();
        }
        document.push_back(std::move(object));
    }
    // Indent -1 is the compact form. Text stays UTF-8 rather than \u escapes. Writing must not
    // fail, so a byte sequence that is not UTF-8 (only possible in rows built by hand) becomes
    // U+FFFD instead of aborting the export or producing a file no JSON reader accepts.
    return document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::vector<AuditRow> readManifest(std::string_view bytes) {
    const json document = parseRefusingRepeatedNames(bytes);
    if (!document.is_array()) {
        throw ManifestFault("The manifest is not a JSON array of rows.");
    }
    std::vector<AuditRow> rows;
    rows.reserve(document.size());
    std::size_t number = 0;
    for (const json& element : document) {
        ++number; // counted from 1, as a person reading the file would
        if (!element.is_object()) {
            throw ManifestFault("Manifest row " + std::to_string(number) +
                                " is not a JSON object.");
        }
        // One statement per member, so the first faulty member in writing order is the one
        // reported; argument evaluation order would leave that to the compiler.
        const RowReader row(element, number);
        std::string id = row.text("id");
        std::string originalHash = row.text("originalHash");
        std::optional<std::string> copyHash = row.optionalText("copyHash");
        std::optional<std::string> pixelHash = row.optionalText("pixelHash");
        std::vector<Field> before = row.fields("before");
        std::optional<std::vector<Field>> after = row.optionalFields("after");
        const std::optional<bool> sourceUnchanged = row.optionalTruth("sourceUnchanged");
        const std::optional<bool> pixelsMatch = row.optionalTruth("pixelsMatch");
        rows.emplace_back(std::move(id), std::move(originalHash), std::move(copyHash),
                          std::move(pixelHash), std::move(before), std::move(after),
                          sourceUnchanged, pixelsMatch);
    }
    return rows;
}

} // namespace PhotoAudit
