// The audit manifest: a compact JSON array of row objects. Writing puts the members in their
// fixed order and leaves the escaping of unusual text to the JSON library; reading takes the
// library's parser events one element of the array at a time, so that a document is never held
// whole, and checks every member's type by hand, because the library's own conversions are
// lenient in ways a manifest must not be (a number is not a boolean, null is not a list).

#include "Limits.h"
#include "records/AuditRow.h"
#include "records/Field.h"
#include "records/PhotoFault.h"
#include "reports/ManifestRows.h"
#include "reports/Reports.h"
#include "reports/RowText.h"
#include "text/Sentence.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>

namespace PhotoAudit {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// What a row object says of each member the manifest defines, as the parser's events give it:
// only its type, and its value where the row takes it.
struct Member {
    enum class Type { absent, null, boolean, number, string, array, object };
    Type type = Type::absent;
    std::string text;
    bool truth = false;
    std::optional<std::int64_t> integer; // a number that is a whole number, as JSON wrote it
    std::vector<Field> fields;
    bool onlyFieldNames = true; // every element of an array is a field name
};

// The members a row has, in the order the writer writes them.
constexpr std::array<const char*, 9> memberNames{"id",        "originalHash",    "copyHash",
                                                 "pixelHash", "pixelDepth",      "before",
                                                 "after",     "sourceUnchanged", "pixelsMatch"};
enum MemberIndex : std::size_t {
    idMember,
    originalHashMember,
    copyHashMember,
    pixelHashMember,
    pixelDepthMember,
    beforeMember,
    afterMember,
    sourceUnchangedMember,
    pixelsMatchMember
};
using Members = std::array<Member, memberNames.size()>;

class RowReader {
public:
    RowReader(const Members& members, std::size_t number) : members_(members), number_(number) {}

    std::string text(MemberIndex name) const {
        const Member& value = members_[name];
        if (value.type != Member::Type::string) {
            fail(name, "must be a string");
        }
        return value.text;
    }

    std::optional<std::string> optionalText(MemberIndex name) const {
        const Member& value = members_[name];
        if (absent(value)) {
            return std::nullopt;
        }
        if (value.type != Member::Type::string) {
            fail(name, "must be a string or null");
        }
        return value.text;
    }

    std::vector<Field> fields(MemberIndex name) const {
        const Member& value = members_[name];
        if (value.type != Member::Type::array) {
            fail(name, "must be an array of field names");
        }
        return fieldList(name, value);
    }

    std::optional<std::vector<Field>> optionalFields(MemberIndex name) const {
        const Member& value = members_[name];
        if (absent(value)) {
            return std::nullopt;
        }
        if (value.type != Member::Type::array) {
            fail(name, "must be an array of field names or null");
        }
        return fieldList(name, value);
    }

    // A number of bits per sample: a whole number from 1 to 32.
    std::optional<int> optionalBits(MemberIndex name) const {
        const Member& value = members_[name];
        if (absent(value)) {
            return std::nullopt;
        }
        if (value.type != Member::Type::number || !value.integer || *value.integer < 1 ||
            *value.integer > 32) {
            fail(name, "must be a whole number of bits from 1 to 32, or null");
        }
        return static_cast<int>(*value.integer);
    }

    std::optional<bool> optionalTruth(MemberIndex name) const {
        const Member& value = members_[name];
        if (absent(value)) {
            return std::nullopt;
        }
        // Only true and false: 0 and 1 are refused rather than converted.
        if (value.type != Member::Type::boolean) {
            fail(name, "must be true, false or null");
        }
        return value.truth;
    }

    [[noreturn]] void tooLong(MemberIndex name, std::size_t bytes) const {
        fail(name, "is longer than " + std::to_string(bytes) +
                       " bytes, far longer than an item ID Corvale writes");
    }

private:
    static bool absent(const Member& value) {
        return value.type == Member::Type::absent || value.type == Member::Type::null;
    }

    std::vector<Field> fieldList(MemberIndex name, const Member& array) const {
        if (!array.onlyFieldNames) {
            fail(name, "may hold only the field names \"GPS\", \"Prompt\" and \"C2PA\"");
        }
        return array.fields;
    }

    [[noreturn]] void fail(MemberIndex name, const std::string& rule) const {
        throw PhotoFault::about(PhotoFault::Kind::report, "in row " + std::to_string(number_) +
                                                              ", member \"" + memberNames[name] +
                                                              "\" " + rule);
    }

    const Members& members_;
    std::size_t number_;
};

AuditRow readRow(const Members& members, std::size_t number) {
    // A braced list is read in writing order, so the first faulty member in that order is the
    // one reported.
    const RowReader row(members, number);
    auto id = row.text(idMember);
    if (id.size() > Limits::itemIdBytes) {
        row.tooLong(idMember, Limits::itemIdBytes);
    }
    return AuditRow({.id = std::move(id),
                     .originalHash = row.text(originalHashMember),
                     .copyHash = row.optionalText(copyHashMember),
                     .pixelHash = row.optionalText(pixelHashMember),
                     .pixelDepth = row.optionalBits(pixelDepthMember),
                     .before = row.fields(beforeMember),
                     .after = row.optionalFields(afterMember),
                     .sourceUnchanged = row.optionalTruth(sourceUnchangedMember),
                     .pixelsMatch = row.optionalTruth(pixelsMatchMember)});
}

// The events of one element of the top-level array. For a row to be built, the members the
// manifest defines are taken as they pass, without building a tree; once a row of the wrong
// shape was found, elements are only looked at for what could still fail the document (their
// syntax, and a member named twice).
class ElementCollector {
public:
    using Fail = std::function<void(std::size_t position)>;
    ElementCollector(bool build, Fail fail) : build_(build), fail_(std::move(fail)) {}

    bool null() { return note(Member::Type::null); }
    bool boolean(bool value) {
        if (Member* member = scalar(Member::Type::boolean)) {
            member->truth = value;
        }
        return true;
    }
    bool number_integer(json::number_integer_t value) {
        if (Member* member = scalar(Member::Type::number)) {
            member->integer = value;
        }
        return true;
    }
    bool number_unsigned(json::number_unsigned_t value) {
        if (Member* member = scalar(Member::Type::number)) {
            // Beyond any bit depth either way; only its being a whole number matters.
            member->integer = static_cast<std::int64_t>(std::min<json::number_unsigned_t>(
                value, static_cast<json::number_unsigned_t>(INT64_MAX)));
        }
        return true;
    }
    bool number_float(json::number_float_t, const std::string&) {
        return note(Member::Type::number);
    }
    bool string(std::string& value) {
        if (inFieldList()) {
            if (const auto field = fieldFromRawValue(value)) {
                current_->fields.push_back(*field);
            } else {
                current_->onlyFieldNames = false;
            }
        } else if (Member* member = scalar(Member::Type::string)) {
            member->text = std::move(value);
        }
        return true;
    }
    bool binary(json::binary_t&) { return note(Member::Type::string); } // not raised for JSON

    bool start_object(std::size_t) {
        open(Member::Type::object);
        // The library accepts a member name twice and keeps the last value. A manifest that
        // says two things about one row is ambiguous, so it is refused instead of half-read.
        names_.emplace_back();
        return true;
    }

    bool key(std::string& name) {
        if (!names_.back().insert(name)) {
            duplicate_ = true;
            throw PhotoFault::about(PhotoFault::Kind::report,
                                    "it names one member twice in the same object");
        }
        if (build_ && depth_ == 1) {
            const auto known = std::find_if(memberNames.begin(), memberNames.end(),
                                            [&](const char* n) { return name == n; });
            current_ = known == memberNames.end()
                           ? nullptr
                           : &members_[static_cast<std::size_t>(known - memberNames.begin())];
        }
        return true;
    }

    bool end_object() {
        names_.pop_back();
        close();
        return true;
    }

    bool start_array(std::size_t) {
        open(Member::Type::array);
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
        fail_(position);
        return false;
    }

    const Members& members() const { return members_; }
    bool duplicate() const { return duplicate_; }

private:
    bool note(Member::Type type) {
        scalar(type);
        return true;
    }

    // The member a value directly inside the row is the value of, or nothing.
    Member* scalar(Member::Type type) {
        if (inFieldList()) {
            current_->onlyFieldNames = false;
            return nullptr;
        }
        if (build_ && depth_ == 1 && current_ != nullptr) {
            current_->type = type;
            return current_;
        }
        return nullptr;
    }

    bool inFieldList() const {
        return build_ && depth_ == 2 && current_ != nullptr &&
               current_->type == Member::Type::array;
    }

    void open(Member::Type type) {
        if (inFieldList()) {
            current_->onlyFieldNames = false;
        } else if (build_ && depth_ == 1 && current_ != nullptr) {
            current_->type = type;
        }
        ++depth_;
    }

    void close() { --depth_; }

    bool build_;
    Fail fail_;
    std::size_t depth_ = 0;
    // The member names of an object so far. Objects hold a handful of members, which a linear
    // look finds faster than a tree; one with many gets a tree.
    struct Names {
        std::vector<std::string> few;
        std::set<std::string> many;
        bool insert(const std::string& name) {
            constexpr std::size_t linear = 16;
            if (many.empty() && few.size() < linear) {
                if (std::find(few.begin(), few.end(), name) != few.end()) {
                    return false;
                }
                few.push_back(name);
                return true;
            }
            if (many.empty()) {
                many.insert(few.begin(), few.end());
            }
            return many.insert(name).second;
        }
    };
    std::vector<Names> names_; // one per open object, at any depth
    Members members_;
    Member* current_ = nullptr; // the member whose value comes next, inside the row
    bool duplicate_ = false;
};

bool isWhiteSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsNumber(int c) {
    return c == '-' || (c >= '0' && c <= '9');
}

bool inNumber(int c) {
    return startsNumber(c) || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A file is read in blocks of this size; a row longer than a block makes the buffer grow to
// hold it, up to the bound on a row.
constexpr std::size_t blockBytes = std::size_t{64} << 10;

} // namespace

// The bytes of the document as far as they are held: all of them for a document in memory, a
// window that slides over a file. Every byte of the element being read stays in the window, so
// a fault inside it can be placed and explained.
struct ManifestRows::State {
    Files::Descriptor file;
    std::string storage;
    std::string_view data;   // the window: bytes [base, base + data.size()) of the document
    std::uint64_t base = 0;  // offset of data[0] in the document
    std::size_t pos = 0;     // the next byte, in data
    std::size_t keep = 0;    // bytes from here on stay when the window slides
    bool end = false;        // nothing after the window
    std::uint64_t lines = 0; // line breaks before the window
    std::optional<std::uint64_t> lastBreak; // offset of the last line break before the window

    enum class Stage { start, first, next, after, done } stage = Stage::start;
    std::size_t number = 0; // elements of the array met so far
    std::optional<PhotoFault> shape;
    std::size_t elementStart = 0; // in data, while an element is read
    // Whether the element being read is a row to be built, which stays whole in the window and
    // is bounded; anything else is only looked at as it passes.
    bool retain = false;

    bool fill() {
        if (end) {
            return false;
        }
        if (!file) {
            end = true;
            return false;
        }
        // Slide the window: what comes before `keep` is counted and dropped. What is only looked
        // at is dropped as it passes, back to the start of a character, so that a fault is still
        // explained from a whole character on; the bytes before it were sound.
        if (!retain) {
            keep = characterStart(pos);
        }
        const std::string_view dropped = data.substr(0, keep);
        lines += static_cast<std::uint64_t>(std::count(dropped.begin(), dropped.end(), '\n'));
        if (const auto at = dropped.rfind('\n'); at != std::string_view::npos) {
            lastBreak = base + at;
        }
        storage.erase(0, keep);
        base += keep;
        pos -= keep;
        elementStart -= std::min(elementStart, keep);
        keep = 0;
        const std::size_t held = storage.size();
        storage.resize(held + blockBytes);
        ssize_t got = 0;
        do {
            got = ::read(file.get(), storage.data() + held, blockBytes);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            const int error = errno;
            storage.resize(held);
            data = storage;
            throw std::system_error(error, std::generic_category());
        }
        storage.resize(held + static_cast<std::size_t>(got));
        data = storage;
        if (got == 0) {
            end = true;
            return false;
        }
        return true;
    }

    // `at`, or the start of a character that began in the three bytes before it and is not
    // finished by it.
    std::size_t characterStart(std::size_t at) const {
        for (std::size_t back = 1; back <= 3 && back <= at - std::min(at, elementStart); ++back) {
            const auto byte = static_cast<unsigned char>(data[at - back]);
            if (byte < 0x80) {
                return at;
            }
            if (byte >= 0xc0) {
                const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
                return length > back ? at - back : at;
            }
        }
        return at;
    }

    int peek() {
        while (pos == data.size()) {
            if (!fill()) {
                return -1;
            }
        }
        return static_cast<unsigned char>(data[pos]);
    }

    std::uint64_t offset() const { return base + pos; }

    // "line 2, column 7" of the byte at `at`, both counted from 1 as an editor counts them;
    // columns count bytes, which is what the parser stops at.
    std::string place(std::uint64_t at) const {
        const auto inWindow = data.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                 at - std::min(at, base), data.size())));
        const auto breaks =
            lines + static_cast<std::uint64_t>(std::count(inWindow.begin(), inWindow.end(), '\n'));
        std::optional<std::uint64_t> last = lastBreak;
        if (const auto found = inWindow.rfind('\n'); found != std::string_view::npos) {
            last = base + found;
        }
        const std::uint64_t column = last ? at - *last - 1 : at;
        return "line " + std::to_string(1 + breaks) + ", column " + std::to_string(column + 1);
    }

    [[noreturn]] void notJson(const std::string& where) const {
        throw PhotoFault::about(PhotoFault::Kind::report,
                                "it is not a JSON document (" + where + ")");
    }

    // Why the bytes are not JSON, from where the parser gave up: `position` counts the bytes
    // read, the byte it stopped at included, so it is one more than the document's length when
    // the document ended first. The window from `from` (a byte that starts a character) holds
    // everything read since the last byte known to be sound. A zero byte anywhere from there on,
    // or a byte that is not UTF-8 before the stop, is the likelier cause and the one a person can
    // look for; a zero byte counts even past the stop, since the parser that reads a document
    // whole takes it for the document's end.
    [[noreturn]] void syntax(std::uint64_t position, std::size_t from) {
        const std::uint64_t stop = position == 0 ? 0 : position - 1;
        const auto upTo = static_cast<std::size_t>(
            std::min<std::uint64_t>(stop + 1 - std::min(stop + 1, base), data.size()));
        const std::string_view read = data.substr(from, upTo - std::min(upTo, from));
        const std::size_t zero = read.find('\0');
        const std::size_t utf8 = Text::utf8Prefix(read);
        if (zero != std::string_view::npos && zero <= utf8) {
            notJson("it holds a zero byte at " + place(base + from + zero));
        }
        if (utf8 < read.size()) {
            notJson("it is not UTF-8 text at " + place(base + from + utf8));
        }
        const bool endedFirst = end && stop >= base + data.size();
        const std::string stopPlace = place(endedFirst ? base + data.size() : stop);
        if (const auto later = zeroAfter(upTo)) {
            notJson("it holds a zero byte at " + *later);
        }
        notJson(endedFirst ? "it ends early at " + stopPlace : "at " + stopPlace);
    }

    // The place of the first zero byte at or after `from` in data, reading to the end.
    std::optional<std::string> zeroAfter(std::size_t from) {
        for (;;) {
            if (const auto zero = data.find('\0', std::min(from, data.size()));
                zero != std::string_view::npos) {
                return place(base + zero);
            }
            keep = pos = data.size();
            if (!fill()) {
                return std::nullopt;
            }
            from = pos;
        }
    }

    // A member named twice is said as it is, unless a zero byte comes later.
    [[noreturn]] void rethrowDuplicate(const PhotoFault& fault) {
        if (const auto zero = zeroAfter(pos)) {
            notJson("it holds a zero byte at " + *zero);
        }
        throw fault;
    }

    // What the parser reads: the document's bytes from `pos`, behind an optional text that is
    // not in the document (the brackets around a lone number).
    class Cursor {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        Cursor() = default;
        explicit Cursor(State* state) : state_(state) {}
        char operator*() const { return state_->data[state_->pos]; }
        Cursor& operator++() {
            ++state_->pos;
            if (state_->retain && state_->pos - state_->keep > Limits::manifestRowBytes) {
                state_->rowTooLong();
            }
            return *this;
        }
        Cursor operator++(int) {
            Cursor before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Cursor& other) const { return atEnd() == other.atEnd(); }
        bool operator!=(const Cursor& other) const { return !(*this == other); }

    private:
        bool atEnd() const { return state_ == nullptr || state_->peek() < 0; }
        State* state_ = nullptr;
    };

    [[noreturn]] void rowTooLong() const {
        throw PhotoFault::about(PhotoFault::Kind::report,
                                "row " + std::to_string(number) + " is longer than " +
                                    std::to_string(Limits::manifestRowBytes) +
                                    " bytes, which no row of a manifest is");
    }

    // Parses one JSON value from `pos` with `collector`; `strict`: the value must be all that is
    // left. `shift` is subtracted from the parser's positions (the text in front that is not in
    // the document).
    void parseValue(ElementCollector& collector, bool strict) {
        try {
            json::sax_parse(Cursor(this), Cursor(), &collector,
                            nlohmann::json::input_format_t::json, strict);
        } catch (const PhotoFault& fault) {
            if (collector.duplicate()) {
                rethrowDuplicate(fault);
            }
            throw;
        }
    }

    // A number as an element of the array: the parser reads one byte past a number and would
    // take it from the document, so the number is cut out and parsed inside brackets of its own.
    void parseNumber() {
        retain = true; // the number is cut out of the window whole
        while (inNumber(peek())) {
            if (++pos - elementStart > Limits::manifestRowBytes) {
                rowTooLong();
            }
        }
        retain = false;
        const std::string bracketed =
            "[" + std::string(data.substr(elementStart, pos - elementStart)) + "]";
        const std::uint64_t startOffset = base + elementStart;
        ElementCollector collector(false, [&](std::size_t position) {
            // Within the brackets: the opening one is not in the document, and a stop at the
            // closing one is a stop at the byte after the number.
            syntax(startOffset + position - 1, elementStart);
        });
        json::sax_parse(bracketed.begin(), bracketed.end(), &collector);
    }

    // Reads element `number` at `pos`: a row when the document is sound so far.
    std::optional<AuditRow> element() {
        ++number;
        elementStart = keep = pos;
        const int first = peek();
        const std::uint64_t startOffset = offset();
        const std::size_t from = pos;
        const bool object = first == '{';
        if (!object && !shape) {
            shape = PhotoFault::about(PhotoFault::Kind::report,
                                      "row " + std::to_string(number) + " is not a JSON object");
        }
        if (startsNumber(first)) {
            parseNumber();
            return std::nullopt;
        }
        if (first != '{' && first != '[' && first != '"' && first != 't' && first != 'f' &&
            first != 'n') {
            // Not the start of any value (the parser would also take a byte-order mark here).
            syntax(startOffset + 1, from);
        }
        retain = object && !shape;
        ElementCollector collector(
            retain, [&](std::size_t position) { syntax(startOffset + position, elementStart); });
        parseValue(collector, false);
        retain = false;
        if (!object || shape) {
            return std::nullopt;
        }
        try {
            return readRow(collector.members(), number);
        } catch (const PhotoFault& fault) {
            shape = fault;
            return std::nullopt;
        }
    }

    void skipWhiteSpace() {
        while (isWhiteSpace(peek())) {
            ++pos;
        }
        keep = pos;
    }

    // A document whose top level is not an array: looked at whole for its syntax first.
    [[noreturn]] void notAnArray() {
        const std::uint64_t startOffset = offset();
        elementStart = keep = pos;
        ElementCollector collector(
            false, [&](std::size_t position) { syntax(startOffset + position, elementStart); });
        parseValue(collector, true);
        throw PhotoFault::about(PhotoFault::Kind::report, "it is not a JSON array of rows");
    }

    std::optional<AuditRow> next() {
        for (;;) {
            switch (stage) {
            case Stage::start: {
                if (peek() == 0xef) {
                    // A UTF-8 byte-order mark, which the parser skips, at the very start only.
                    for (const int expected : {0xef, 0xbb, 0xbf}) {
                        if (peek() != expected) {
                            syntax(offset() + 1, 0);
                        }
                        ++pos;
                    }
                }
                const bool marked = pos > 0;
                skipWhiteSpace();
                const int first = peek();
                if (first < 0) {
                    if (!marked) {
                        notJson(base + data.size() == 0 ? "it is empty"
                                                        : "it holds only white space");
                    }
                    syntax(offset() + 1, 0);
                }
                if (first != '[') {
                    notAnArray();
                }
                ++pos;
                stage = Stage::first;
                break;
            }
            case Stage::first:
            case Stage::next: {
                skipWhiteSpace();
                const int c = peek();
                if (c == ']' && stage == Stage::first) {
                    ++pos;
                    stage = Stage::after;
                    break;
                }
                if (stage == Stage::next) {
                    if (c == ']') {
                        ++pos;
                        stage = Stage::after;
                        break;
                    }
                    if (c != ',') {
                        syntax(offset() + 1, pos);
                    }
                    ++pos;
                    skipWhiteSpace();
                }
                stage = Stage::next;
                if (peek() < 0) {
                    syntax(offset() + 1, pos);
                }
                if (auto row = element()) {
                    return row;
                }
                break;
            }
            case Stage::after:
                skipWhiteSpace();
                if (peek() >= 0) {
                    syntax(offset() + 1, pos);
                }
                stage = Stage::done;
                if (shape) {
                    throw *shape;
                }
                return std::nullopt;
            case Stage::done:
                return std::nullopt;
            }
        }
    }
};

ManifestRows::ManifestRows(std::string_view bytes) : state_(std::make_unique<State>()) {
    state_->data = bytes;
}

ManifestRows::ManifestRows(Files::Descriptor file) : state_(std::make_unique<State>()) {
    state_->file = std::move(file);
}

ManifestRows::~ManifestRows() = default;
ManifestRows::ManifestRows(ManifestRows&&) noexcept = default;
ManifestRows& ManifestRows::operator=(ManifestRows&&) noexcept = default;

std::optional<AuditRow> ManifestRows::next() {
    return state_->next();
}

std::size_t ManifestRows::number() const noexcept {
    return state_->number;
}

namespace {} // namespace

namespace {

// A text as the library writes it in compact JSON. The texts of a row are digests and IDs,
// which go out as they are; anything that needs an escape, or is not ASCII, goes through the
// library, so both ways give the library's bytes. Writing must not fail, so a byte sequence that
// is not UTF-8 (only possible in rows built by hand) becomes U+FFFD instead of aborting the
// export or producing a file no JSON reader accepts.
void appendText(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    out += ordered_json(text).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Order and duplicates are kept as given: the list is data, not a set.
void appendFields(std::string& out, const std::vector<Field>& fields) {
    out += '[';
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += '"';
        out += rawValue(fields[i]);
        out += '"';
    }
    out += ']';
}

} // namespace

void appendManifestRow(std::string& text, const AuditRow& row) {
    // The members in their fixed order, optional ones only when present, no white space.
    text += "{\"id\":";
    appendText(text, row.id());
    text += ",\"originalHash\":";
    appendText(text, row.originalHash());
    if (row.copyHash()) {
        text += ",\"copyHash\":";
        appendText(text, *row.copyHash());
    }
    if (row.pixelHash()) {
        text += ",\"pixelHash\":";
        appendText(text, *row.pixelHash());
    }
    if (row.pixelDepth()) {
        text += ",\"pixelDepth\":" + std::to_string(*row.pixelDepth());
    }
    text += ",\"before\":";
    appendFields(text, row.before());
    if (row.after()) {
        text += ",\"after\":";
        appendFields(text, *row.after());
    }
    if (row.sourceUnchanged()) {
        text += *row.sourceUnchanged() ? ",\"sourceUnchanged\":true" : ",\"sourceUnchanged\":false";
    }
    if (row.pixelsMatch()) {
        text += *row.pixelsMatch() ? ",\"pixelsMatch\":true" : ",\"pixelsMatch\":false";
    }
    text += '}';
}

std::string writeManifest(Rows rows) {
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
    ManifestRows reader(bytes);
    std::vector<AuditRow> rows;
    while (auto row = reader.next()) {
        rows.push_back(std::move(*row));
    }
    return rows;
}

} // namespace PhotoAudit
