// An XMP packet is RDF written as XML. A property is either an attribute of an rdf:Description
// (`GDepth:Data="…"`) or an element whose text is the value (`<xmpGImg:image>…</xmpGImg:image>`);
// structured values nest further elements (`<dc:description><rdf:Alt><rdf:li>…`), whose `rdf:`
// names are RDF's own and no properties. The scan below reads just enough XML to find those
// places: it steps from tag to tag, reads a start tag's attributes up to their closing quote,
// takes the text after a start tag up to the next `<`, and keeps the open elements on a stack.
// Comments, processing instructions and CDATA sections are stepped over. Malformed input ends
// the scan or is read as text; nothing here fails.

#include "intake/XmpScan.h"

#include "intake/Detection.h"

#include <algorithm>
#include <array>

namespace PhotoAudit::Intake {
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

// Edit history, which Photoshop, Lightroom and Camera Raw write into every photo they save: one
// `stEvt:` entry per step under `xmpMM:History`, such as stEvt:action "converted" with
// stEvt:parameters "from image/x-canon-cr2 to image/jpeg, saved to new location". What an
// editor did to a photo is not generative text, yet its words (parameters above all) are the
// prompt words, so the prompt search passes over these names and their values. Only the
// prompt search: a location or a provenance word there is still what it says.
constexpr std::string_view historyElement = "xmpMM:History";
constexpr std::string_view historyPrefix = "stEvt:";

bool isHistory(std::string_view name) {
    return name == historyElement || name.starts_with(historyPrefix);
}

// Camera Raw's and Lightroom's develop settings, which every photo they export carries: the
// look's parameters (crs:Parameters), its tone curves, the lens profile by name. They are an
// editor's settings, not generative text, and their names hold the prompt words.
constexpr std::string_view cameraRawPrefix = "crs:";

// A name by itself says only what kind of value follows; a word in it counts when the property
// holds text of its own (sd:prompt="…") or when its namespace is a generator's (comfyui:…).
bool generatorNamespace(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    // Without allocating: the search runs once per element of a packet.
    char folded[64];
    const std::size_t n = std::min(colon, sizeof folded);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = name[i];
        folded[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    const std::string_view prefix(folded, n);
    return std::any_of(promptWords.begin(), promptWords.end(), [&](std::string_view w) {
        return prefix.find(w) != std::string_view::npos;
    });
}

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isSpace);
}

// Names of RDF's and XML's own, which structure a value or say its language.
bool isStructure(std::string_view name) {
    return name.starts_with("rdf:") || name.starts_with("xml:") || name.starts_with("x:");
}

bool encodedByName(std::string_view name) {
    for (std::string_view property : encodedProperties) {
        if (name == property) {
            return true;
        }
    }
    return false;
}

// Calls the visitor for each name and value of the packet: `visit(property, place)` with the
// range a name or a value occupies and the property it belongs to.
class Scan {
public:
    explicit Scan(std::string_view packet) : p_(packet) {}

    template <class Visit>
    void run(Visit&& visit) {
        std::size_t at = 0;
        while ((at = p_.find('<', at)) != std::string_view::npos) {
            at = tag(at, visit);
        }
        // An element left open runs to the end: its history is history to the end.
        while (!open_.empty()) {
            close(p_.size(), visit);
        }
    }

private:
    struct Open {
        std::string_view name;
        std::size_t start; // of its start tag
    };

    // The innermost open element that is a property, not RDF's structure.
    std::string_view property() const {
        for (auto e = open_.rbegin(); e != open_.rend(); ++e) {
            if (!isStructure(e->name)) {
                return e->name;
            }
        }
        return {};
    }

    template <class Visit>
    void close(std::size_t end, Visit& visit) {
        const Open e = open_.back();
        open_.pop_back();
        visit.element(e.name, Formats::Range{e.start, end});
    }

    template <class Visit>
    void endTag(std::size_t at, Visit& visit) {
        std::size_t i = at + 2;
        while (i < p_.size() && !isSpace(p_[i]) && p_[i] != '>') {
            ++i;
        }
        const std::string_view name = p_.substr(at + 2, i - at - 2);
        const std::size_t end = past(at, ">");
        visit.value(name, Formats::Range{at + 2, i}, Formats::Range{});
        const auto match = std::find_if(open_.rbegin(), open_.rend(),
                                        [&](const Open& e) { return e.name == name; });
        if (match != open_.rend()) {
            while (open_.size() > static_cast<std::size_t>(open_.rend() - match)) {
                close(at, visit); // elements that the writer never closed end here
            }
            close(end, visit);
        }
    }

    // Reads the markup that starts at `at` (a `<`); returns where the scan goes on.
    template <class Visit>
    std::size_t tag(std::size_t at, Visit& visit) {
        const std::string_view rest = p_.substr(at);
        if (rest.starts_with("<!--")) {
            return past(at, "-->");
        }
        if (rest.starts_with("<![CDATA[")) {
            return past(at, "]]>");
        }
        if (rest.starts_with("</")) {
            endTag(at, visit);
            return past(at, ">");
        }
        if (rest.starts_with("<?") || rest.starts_with("<!")) {
            return past(at, ">");
        }
        std::size_t i = at + 1;
        while (i < p_.size() && !isSpace(p_[i]) && p_[i] != '>' && p_[i] != '/') {
            ++i;
        }
        const std::string_view element = p_.substr(at + 1, i - at - 1);
        const Formats::Range elementName{at + 1, i};
        open_.push_back({element, at});
        const std::string_view owner = property();
        for (;;) {
            while (i < p_.size() && isSpace(p_[i])) {
                ++i;
            }
            if (i >= p_.size()) {
                return i;
            }
            if (p_[i] == '/') {
                visit.value(owner, elementName, {});
                close(past(i, ">"), visit); // an empty element has no text
                return i + 1;
            }
            if (p_[i] == '>') {
                break;
            }
            const std::size_t equals = p_.find('=', i);
            if (equals == std::string_view::npos) {
                return p_.size();
            }
            const std::size_t nameBegin = i;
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
            const std::size_t quote = p_.find(p_[i], i + 1);
            const std::size_t end = quote == std::string_view::npos ? p_.size() : quote;
            const Formats::Range name{nameBegin, nameBegin + attribute.size()};
            const Formats::Range value{i + 1, end};
            visit.value(isStructure(attribute) && !owner.empty() ? owner : attribute, name, value);
            visit.attribute(attribute, Formats::Range{nameBegin, std::min(end + 1, p_.size())});
            i = end + 1;
        }
        const std::size_t textBegin = i + 1;
        const std::size_t next = p_.find('<', textBegin);
        const std::size_t textEnd = next == std::string_view::npos ? p_.size() : next;
        visit.value(owner, elementName, Formats::Range{std::min(textBegin, textEnd), textEnd});
        return textEnd;
    }

    std::size_t past(std::size_t at, std::string_view closing) const {
        const std::size_t end = p_.find(closing, at + 1);
        return end == std::string_view::npos ? p_.size() : end + closing.size();
    }

    std::string_view p_;
    std::vector<Open> open_;
};

// Gathers the encoded values and what the prompt search passes over.
class Layout {
public:
    explicit Layout(std::string_view packet) : p_(packet) {}

    void value(std::string_view property, Formats::Range name, Formats::Range value) {
        const std::string_view text = p_.substr(value.begin, value.end - value.begin);
        if (value.begin < value.end && (encodedByName(property) || longBase64(text))) {
            found.encoded.push_back(value);
        }
        if (name.begin < name.end && blank(text) &&
            !generatorNamespace(p_.substr(name.begin, name.end - name.begin))) {
            found.promptless.push_back(name);
        }
        if (value.begin < value.end && isPathOrAddress(text)) {
            found.promptless.push_back(value);
        }
    }
    void attribute(std::string_view name, Formats::Range whole) {
        if (isHistory(name) || name.starts_with(cameraRawPrefix)) {
            found.promptless.push_back(whole);
        }
    }
    void element(std::string_view name, Formats::Range whole) {
        if (isHistory(name) || name.starts_with(cameraRawPrefix)) {
            found.promptless.push_back(whole);
        }
    }

    // The ranges came in scan order, elements after what they hold: sorted and joined where
    // they overlap, for the search's binary lookup.
    void finish() {
        std::vector<Formats::Range>& r = found.promptless;
        std::sort(r.begin(), r.end(), [](const Formats::Range& a, const Formats::Range& b) {
            return a.begin < b.begin;
        });
        std::vector<Formats::Range> joined;
        for (const Formats::Range& range : r) {
            if (!joined.empty() && range.begin <= joined.back().end) {
                joined.back().end = std::max(joined.back().end, range.end);
            } else {
                joined.push_back(range);
            }
        }
        r = std::move(joined);
    }

    XmpLayout found;

private:
    std::string_view p_;
};

// Finds the property at one offset.
class Finder {
public:
    Finder(std::string_view packet, std::size_t at) : p_(packet), at_(at) {}

    void value(std::string_view property, Formats::Range name, Formats::Range value) {
        const bool inName = name.begin <= at_ && at_ < name.end;
        if (found.property.empty() && !property.empty() &&
            (inName || (value.begin <= at_ && at_ < value.end))) {
            std::string_view v = p_.substr(value.begin, value.end - value.begin);
            // The text of a structured value is the line break before its first nested element.
            while (!v.empty() && isSpace(v.front())) {
                v.remove_prefix(1);
            }
            while (!v.empty() && isSpace(v.back())) {
                v.remove_suffix(1);
            }
            found = {property, v, inName ? name.end : value.end};
        }
    }
    void attribute(std::string_view, Formats::Range) {}
    void element(std::string_view, Formats::Range) {}

    XmpPlace found;

private:
    std::string_view p_;
    std::size_t at_;
};

} // namespace

XmpLayout xmpLayout(std::string_view packet) {
    Layout layout(packet);
    Scan(packet).run(layout);
    layout.finish();
    return std::move(layout.found);
}

XmpPlace xmpPlaceAt(std::string_view packet, std::size_t at) {
    Finder finder(packet, at);
    Scan(packet).run(finder);
    return finder.found;
}

bool isPathOrAddress(std::string_view v) {
    const std::size_t first = v.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    v = v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
    if (v.find('\n') != std::string_view::npos) {
        return false;
    }
    const bool spaced = v.find(' ') != std::string_view::npos;
    if (v.rfind("self#jumbf=", 0) == 0 || (!spaced && v.find("://") != std::string_view::npos)) {
        return true;
    }
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    if (v.size() >= 3 && letter(v[0]) && v[1] == ':' && (v[2] == '\\' || v[2] == '/')) {
        return true; // a drive letter
    }
    if (v.rfind("\\\\", 0) == 0) {
        return true; // a network share
    }
    const bool rooted =
        v[0] == '/' || v.rfind("~/", 0) == 0 || v.rfind("./", 0) == 0 || v.rfind("../", 0) == 0;
    return rooted && std::count(v.begin(), v.end(), '/') >= 2;
}

} // namespace PhotoAudit::Intake
