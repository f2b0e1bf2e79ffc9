// The audit manifest: a compact JSON array of row objects. Writing goes through the JSON
// library's insertion-ordered form so the member order is fixed; reading takes the library's
// parser events, builds one row at a time and checks every member's type by hand, because the
// library's own conversions are lenient in ways a manifest must not be (a number is not a
// boolean, null is not a list).

#include "records/AuditRow.h"
#include "records/Field.h"
#include "records/PhotoFault.h"
#include "reports/Reports.h"
#include "reports/RowText.h"
#include "text/Unicode.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace PhotoAudit {
namespace {

// "line 2, column 7" of the byte at `offset`, both counted from 1 as an editor counts them;
// columns count bytes, which is what the parser stops at.
std::string place(std::string_view bytes, std::size_t offset) {
    const auto before = bytes.substr(0, std::min(offset, bytes.size()));
    const auto lineStart = before.rfind('\n');
    const auto column = lineStart == std::string_view::npos ? offset : offset - lineStart - 1;
    return "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) +
           ", column " + std::to_string(column + 1);
}

// Why `bytes` are not JSON, from where the parser gave up. `position` is the parser's count of
// bytes read, the byte it stopped at included, so one more than the input's length when the
// input ended first. A zero byte or a byte that is not UTF-8 at or before that point is the
// likelier cause, and the one a person can look for.
PhotoFault notJson(std::string_view bytes, std::size_t position) {
    std::string where;
    const std::size_t stop = position == 0 ? 0 : position - 1;
    const std::string_view read = bytes.substr(0, std::min(stop + 1, bytes.size()));
    const std::size_t zero = read.find('\0');
    const std::size_t utf8 = unicode::utf8Prefix(read);
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        where = bytes.empty() ? "it is empty" : "it holds only white space";
    } else if (zero != std::string_view::npos && zero <= utf8) {
        where = "it holds a zero byte at " + place(bytes, zero);
    } else if (utf8 < read.size()) {
        where = "it is not UTF-8 text at " + place(bytes, utf8);
    } else if (stop >= bytes.size()) {
        where = "it ends early at " + place(bytes, bytes.size());
    } else {
        where = "at " + place(bytes, stop);
    }
    return PhotoFault::about(PhotoFault::Kind::report, "it is not a JSON document (" + where + ")");
}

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

class RowReader {
public:
    RowReader(const json& object, std::size_t number) : object_(object), number_(number) {}

    std::string text(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || !value->is_string()) {
            fail(name, "must be a string");
        }
        return value->get<std::string>();
    }

    std::optional<std::string> optionalText(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            fail(name, "must be a string or null");
        }
        return value->get<std::string>();
    }

    std::vector<Field> fields(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || !value->is_array()) {
            fail(name, "must be an array of field names");
        }
        return fieldList(name, *value);
    }

    std::optional<std::vector<Field>> optionalFields(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        if (!value->is_array()) {
            fail(name, "must be an array of field names or null");
        }
        return fieldList(name, *value);
    }

    // A number of bits per sample: a whole number from 1 to 32.
    std::optional<int> optionalBits(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        if (!value->is_number_integer() || value->get<std::int64_t>() < 1 ||
            value->get<std::int64_t>() > 32) {
            fail(name, "must be a whole number of bits from 1 to 32, or null");
        }
        return static_cast<int>(value->get<std::int64_t>());
    }

    std::optional<bool> optionalTruth(const char* name) const {
        const json* value = find(name);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        // is_boolean() is false for numbers, so 0 and 1 are refused rather than converted.
        if (!value->is_boolean()) {
            fail(name, "must be true, false or null");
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
                fail(name, "may hold only the field names \"GPS\", \"Prompt\" and \"C2PA\"");
            }
            fields.push_back(*field);
        }
        return fields;
    }

    [[noreturn]] void fail(const char* name, const char* rule) const {
        throw PhotoFault::about(PhotoFault::Kind::report, "in row " + std::to_string(number_) +
                                                              ", member \"" + name + "\" " + rule);
    }

    const json& object_;
    std::size_t number_;
};

AuditRow readRow(const json& element, std::size_t number) {
    // A braced list is read in writing order, so the first faulty member in that order is the
    // one reported.
    const RowReader row(element, number);
    return AuditRow({.id = row.text("id"),
                     .originalHash = row.text("originalHash"),
                     .copyHash = row.optionalText("copyHash"),
                     .pixelHash = row.optionalText("pixelHash"),
                     .pixelDepth = row.optionalBits("pixelDepth"),
                     .before = row.fields("before"),
                     .after = row.optionalFields("after"),
                     .sourceUnchanged = row.optionalTruth("sourceUnchanged"),
                     .pixelsMatch = row.optionalTruth("pixelsMatch")});
}

// Takes the parser's events for the whole document in one pass. Each row object is built as a
// small value of its own, read into an AuditRow and dropped, so the document's tree is never
// held whole and nothing is walked twice. A fault of shape is kept until the end of the input:
// bytes that are not JSON at all, or that name a member twice, are reported as such even when
// an earlier row has the wrong shape, as a reader that parses first and looks second would.
class RowCollector {
public:
    explicit RowCollector(std::string_view input) : input_(input) {}

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(json::number_integer_t value) { return scalar(value); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(value); }
    bool number_float(json::number_float_t value, const std::string&) { return scalar(value); }
    bool string(std::string& value) { return scalar(value); }
    bool binary(json::binary_t& value) { return scalar(value); } // not raised for JSON text

    bool start_object(std::size_t) {
        open(json::value_t::object);
        // The library accepts a member name twice and keeps the last value. A manifest that
        // says two things about one row is ambiguous, so it is refused instead of half-read.
        names_.emplace_back();
        return true;
    }

    bool key(std::string& name) {
        if (!names_.back().insert(name).second) {
            throw PhotoFault::about(PhotoFault::Kind::report,
                                    "it names one member twice in the same object");
        }
        if (!open_.empty()) {
            member_ = &(*open_.back())[name];
        }
        return true;
    }

    bool end_object() {
        names_.pop_back();
        close();
        return true;
    }

    bool start_array(std::size_t) {
        open(json::value_t::array);
        return true;
    }

    bool end_array() {
        close();
        return true;
    }

    // Every way the bytes fail to be JSON (syntax, bad UTF-8, a number out of range) ends
    // here; the library's message stays out of it.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception&) {
        throw notJson(input_, position);
    }

    std::vector<AuditRow> rows() && {
        if (!array_) {
            throw PhotoFault::about(PhotoFault::Kind::report, "it is not a JSON array of rows");
        }
        if (fault_) {
            throw *fault_;
        }
        return std::move(rows_);
    }

private:
    // A value that begins directly inside the top-level array is a row.
    bool atRow() const { return depth_ == 1 && array_; }

    template <class Value>
    bool scalar(Value&& value) {
        if (depth_ == 0) {
            array_ = false;
        } else if (atRow()) {
            ++number_;
            notAnObject();
        } else if (!open_.empty()) {
            place(json(std::forward<Value>(value)));
        }
        return true;
    }

    void open(json::value_t type) {
        if (depth_ == 0) {
            array_ = type == json::value_t::array;
        } else if (atRow()) {
            ++number_; // counted from 1, as a person reading the file would
            if (type != json::value_t::object) {
                notAnObject();
            } else if (!fault_) {
                row_ = json(type);
                open_.push_back(&row_);
            }
        } else if (!open_.empty()) {
            open_.push_back(place(json(type)));
        }
        ++depth_;
    }

    void close() {
        --depth_;
        if (open_.empty()) {
            return;
        }
        open_.pop_back();
        if (open_.empty()) {
            try {
                rows_.push_back(readRow(row_, number_));
            } catch (const PhotoFault& fault) {
                fault_.emplace(fault);
                rows_.clear();
            }
            row_ = json();
        }
    }

    // Only the innermost open value grows, and no pointer on the stack points into it, so
    // growing it leaves the pointers valid.
    json* place(json&& value) {
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    void notAnObject() {
        if (!fault_) {
            fault_.emplace(
                PhotoFault::about(PhotoFault::Kind::report,
                                  "row " + std::to_string(number_) + " is not a JSON object"));
        }
    }

    std::string_view input_;
    std::size_t depth_ = 0;
    bool array_ = false;
    std::size_t number_ = 0;
    std::vector<std::set<std::string>> names_; // one per open object, at any depth
    json row_;
    std::vector<json*> open_; // the row being built and its open values, outermost first
    json* member_ = nullptr;  // where the value after the last member name goes
    std::optional<PhotoFault> fault_;
    std::vector<AuditRow> rows_;
};

} // namespace

void appendManifestRow(std::string& text, const AuditRow& row) {
    ordered_json object = ordered_json::object();
    object["id"] = row.id();
    object["originalHash"] = row.originalHash();
    if (row.copyHash()) {
        object["copyHash"] = *row.copyHash();
    }
    if (row.pixelHash()) {
        object["pixelHash"] = *row.pixelHash();
    }
    if (row.pixelDepth()) {
        object["pixelDepth"] = *row.pixelDepth();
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
    // Indent -1 is the compact form. Text stays UTF-8 rather than \u escapes. Writing must not
    // fail, so a byte sequence that is not UTF-8 (only possible in rows built by hand) becomes
    // U+FFFD instead of aborting the export or producing a file no JSON reader accepts.
    text += object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string writeManifest(const std::vector<AuditRow>& rows) {
    // The compact form of an array: its elements' own compact forms between brackets, one
    // comma apart. Writing row by row lets a merge produce the same bytes one row at a time.
    std::string text(1, manifestStart);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            text += manifestSeparator;
        }
        appendManifestRow(text, rows[i]);
    }
    text += manifestEnd;
    return text;
}

std::vector<AuditRow> readManifest(std::string_view bytes) {
    // The parser takes a zero byte for the end of its input, so "[]", a zero byte and anything
    // at all would read as an empty manifest. JSON text holds no raw zero byte anywhere.
    if (const auto zero = bytes.find('\0'); zero != std::string_view::npos) {
        throw notJson(bytes, zero + 1);
    }
    RowCollector collector(bytes);
    json::sax_parse(bytes.begin(), bytes.end(), &collector);
    return std::move(collector).rows();
}

} // namespace PhotoAudit
