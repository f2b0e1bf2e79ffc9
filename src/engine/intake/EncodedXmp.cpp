// An XMP packet is RDF written as XML. A property is either an attribute of an rdf:Description
// (`GDepth:Data="…"`) or an element whose text is the value (`<xmpGImg:image>…</xmpGImg:image>`).
// The scan below reads just enough XML to find those two places: it steps from tag to tag,
// reads a start tag's attributes up to their closing quote, and takes the text after a start tag
// up to the next `<`. Comments, processing instructions and CDATA sections are stepped over.
// Malformed input ends the scan or is read as text; nothing here fails.

#include "EncodedXmp.h"

#include <array>

namespace PhotoAudit::detail {
namespace {

// Properties whose values are binary data written as base64 whatever their length.
constexpr std::array<std::string_view, 4> encodedProperties{
    "GDepth:Data",       // the depth map of a portrait photo, in a phone's extended XMP
    "GDepth:Confidence", // the confidence map that goes with it
    "GImage:Data",       // the unblurred original picture beside a portrait's depth map
    "xmpGImg:image",     // an xmp:Thumbnails entry: a whole JPEG thumbnail
};

// Any other value counts as encoded when it is a run of more base64 characters than this: no
// text that a person wrote is a thousand letters without a space or a stop.
constexpr std::size_t longRun = 1000;

// Line breaks inside base64, as XMP writers escape them in attribute values.
constexpr std::array<std::string_view, 6> lineBreakReferences{"&#xA;", "&#xa;", "&#xD;",
                                                              "&#xd;", "&#10;", "&#13;"};

bool isBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Base64 characters and line breaks only, with more than `longRun` of the former.
bool longBase64(std::string_view value) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (isBase64(c)) {
            ++count;
            ++i;
        } else if (c == '\n' || c == '\r') {
            ++i;
        } else if (c == '&') {
            const std::string_view rest = value.substr(i);
            std::size_t step = 0;
            for (std::string_view reference : lineBreakReferences) {
                if (rest.starts_with(reference)) {
                    step = reference.size();
                    break;
                }
            }
            if (step == 0) {
                return false;
            }
            i += step;
        } else {
            return false;
        }
    }
    return count > longRun;
}

bool encodedByName(std::string_view name) {
    for (std::string_view property : encodedProperties) {
        if (name == property) {
            return true;
        }
    }
    return false;
}

class Scan {
public:
    explicit Scan(std::string_view packet) : p_(packet) {}

    std::vector<Range> run() {
        std::size_t at = 0;
        while ((at = p_.find('<', at)) != std::string_view::npos) {
            at = tag(at);
        }
        return std::move(found_);
    }

private:
    // Reads the markup that starts at `at` (a `<`); returns where the scan goes on.
    std::size_t tag(std::size_t at) {
        const std::string_view rest = p_.substr(at);
        if (rest.starts_with("<!--")) {
            return past(at, "-->");
        }
        if (rest.starts_with("<![CDATA[")) {
            return past(at, "]]>");
        }
        if (rest.starts_with("<?") || rest.starts_with("<!") || rest.starts_with("</")) {
            return past(at, ">");
        }
        std::size_t i = at + 1;
        while (i < p_.size() && !isSpace(p_[i]) && p_[i] != '>' && p_[i] != '/') {
            ++i;
        }
        const std::string_view element = p_.substr(at + 1, i - at - 1);
        for (;;) {
            while (i < p_.size() && isSpace(p_[i])) {
                ++i;
            }
            if (i >= p_.size()) {
                return i;
            }
            if (p_[i] == '/') {
                return i + 1; // an empty element has no text
            }
            if (p_[i] == '>') {
                break;
            }
            const std::size_t equals = p_.find('=', i);
            if (equals == std::string_view::npos) {
                return p_.size();
            }
            std::string_view attribute = p_.substr(i, equals - i);
            while (!attribute.empty() && isSpace(attribute.back())) {
                attribute.remove_suffix(1);
            }
            i = equals + 1;
            while (i < p_.size() && isSpace(p_[i])) {
                ++i;
            }
            if (i >= p_.size() || (p_[i] != '"' && p_[i] != '\'')) {
                return i; // not XML after all: read on as text
            }
            const std::size_t close = p_.find(p_[i], i + 1);
            const std::size_t end = close == std::string_view::npos ? p_.size() : close;
            note(attribute, {i + 1, end});
            i = end + 1;
        }
        const std::size_t textBegin = i + 1;
        const std::size_t next = p_.find('<', textBegin);
        const std::size_t textEnd = next == std::string_view::npos ? p_.size() : next;
        note(element, {textBegin, textEnd});
        return textEnd;
    }

    std::size_t past(std::size_t at, std::string_view closing) const {
        const std::size_t end = p_.find(closing, at + 1);
        return end == std::string_view::npos ? p_.size() : end + closing.size();
    }

    void note(std::string_view name, Range value) {
        if (value.begin < value.end &&
            (encodedByName(name) || longBase64(p_.substr(value.begin, value.end - value.begin)))) {
            found_.push_back(value);
        }
    }

    std::string_view p_;
    std::vector<Range> found_;
};

} // namespace

std::vector<Range> encodedValues(std::string_view packet) {
    return Scan(packet).run();
}

} // namespace PhotoAudit::detail
