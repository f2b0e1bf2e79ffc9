#include "provenance/ManifestStore.h"

#include "Limits.h"
#include "compression/Brotli.h"
#include "crypto/Certificate.h"
#include "provenance/Cbor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <string_view>

namespace PhotoAudit::Provenance {

StoreBudget::StoreBudget()
    : boxes(Limits::jumbfBoxes), items(Limits::storeValues), inflated(Limits::storeInflatedBytes),
      jsonBytes(Limits::storeJsonBytes) {}

namespace {

using nlohmann::json;

std::string_view textOf(ByteView b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::uint32_t big32(ByteView b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

std::string folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return out;
}

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A superbox ("jumb") read into its description and its boxes. The description ("jumd") holds a
// 16-byte type, whose first four bytes name what the superbox is in a C2PA store ("c2pa" the
// store, "c2ma" a manifest, "c2as" its assertions, "c2cl" its claim, "c2cs" its signature,
// "json" or "cbor" an assertion's content), a toggle byte, and the label when bit 1 is set.
struct Superbox {
    std::string kind;
    std::string label;
    std::vector<std::pair<std::string, ByteView>> contents; // box type and body, in order
    std::vector<Superbox> children;
};

class Walker {
public:
    explicit Walker(StoreBudget& budget) : budget_(budget) {}

    StoreOutcome outcome = StoreOutcome::read;

    // A whole box (header included) that must be a superbox filling `box`.
    bool top(ByteView box, Superbox& out) {
        std::size_t at = 0;
        std::string type;
        ByteView body;
        if (!next(box, at, type, body) || type != "jumb" || at != box.size()) {
            return fail();
        }
        return superbox(body, 1, out);
    }

private:
    bool fail(StoreOutcome why = StoreOutcome::malformed) {
        if (outcome == StoreOutcome::read) {
            outcome = why;
        }
        return false;
    }

    // One box of `in` at `at`: a 4-byte size (1: an 8-byte size follows the type; 0: the box
    // runs to the end of its parent; 2 to 7 cannot hold the header), the 4-byte type, the body.
    bool next(ByteView in, std::size_t& at, std::string& type, ByteView& body) {
        if (budget_.boxes == 0) {
            return fail(StoreOutcome::overLimit);
        }
        --budget_.boxes;
        if (in.size() - at < 8) {
            return fail();
        }
        std::uint64_t size = big32(in, at);
        std::size_t header = 8;
        if (size == 1) {
            if (in.size() - at < 16) {
                return fail();
            }
            size = (std::uint64_t{big32(in, at + 8)} << 32) | big32(in, at + 12);
            header = 16;
        } else if (size == 0) {
            size = in.size() - at;
        }
        if (size < header || size > in.size() - at) {
            return fail();
        }
        type.assign(textOf(in.subspan(at + 4, 4)));
        body = in.subspan(at + header, static_cast<std::size_t>(size) - header);
        at += static_cast<std::size_t>(size);
        return true;
    }

    bool superbox(ByteView body, int depth, Superbox& out) {
        if (depth > Limits::jumbfDepth) {
            return fail(StoreOutcome::overLimit);
        }
        std::size_t at = 0;
        std::string type;
        ByteView inner;
        if (!next(body, at, type, inner) || type != "jumd" || inner.size() < 17) {
            return fail();
        }
        out.kind.assign(textOf(inner.first(4)));
        if ((inner[16] & 0x02) != 0) {
            const ByteView rest = inner.subspan(17);
            const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
            out.label.assign(textOf(rest.first(static_cast<std::size_t>(zero - rest.begin()))));
        }
        while (at < body.size()) {
            if (!next(body, at, type, inner)) {
                return false;
            }
            if (type == "brob" && !unpack(inner, type)) {
                return false;
            }
            if (type == "jumb") {
                out.children.emplace_back();
                if (!superbox(inner, depth + 1, out.children.back())) {
                    return false;
                }
            } else {
                out.contents.emplace_back(type, inner);
            }
        }
        return true;
    }

    // A compressed box ("brob"): the type of the box it stands for, then that box's body as a
    // brotli stream. `body` and `type` become the box it stands for.
    bool unpack(ByteView& body, std::string& type) {
        if (body.size() < 4) {
            return fail();
        }
        std::size_t work = 0;
        bool tooLarge = false;
        std::optional<Bytes> out =
            Compression::unbrotli(body.subspan(4), budget_.inflated, work, &tooLarge);
        if (!out) {
            // A failed stream is charged what it took to find out, so that a file of many
            // broken or oversized boxes cannot make us decompress up to the limit again and
            // again.
            budget_.inflated -= std::min(budget_.inflated, work);
            return fail(tooLarge ? StoreOutcome::overLimit : StoreOutcome::malformed);
        }
        budget_.inflated -= out->size();
        type.assign(textOf(body.first(4)));
        body = unpacked_.emplace_back(std::move(*out));
        return true;
    }

    StoreBudget& budget_;
    // Decompressed bodies, which the tree points into: the walker outlives the tree's reading.
    std::deque<Bytes> unpacked_;
};

std::string baseLabel(std::string_view label) {
    // An instance suffix tells apart assertions of one kind: "stds.exif__1".
    const std::size_t at = label.find("__");
    return std::string(at == std::string_view::npos ? label : label.substr(0, at));
}

bool isKind(const Superbox& box, std::string_view kind, std::string_view labelEnd) {
    return box.kind == kind || endsWith(box.label, labelEnd);
}

// Nesting of JSON text, counted before it is parsed: nlohmann-json's parser recurses once per
// level, and a store of brackets must not run it out of stack.
bool shallowJson(std::string_view t) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > Limits::cborDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// A value read as a coordinate: a number, a decimal string, XMP's "DDD,MM.mmk" or "DDD,MM,SSk",
// degrees, minutes and seconds ("43° 9' 7.5\" N", "43 deg 9' 7.5\" N"), or a list of up to
// three numbers. The letter S or W makes it negative.
std::optional<double> coordinate(const json& v) {
    if (v.is_number()) {
        return v.get<double>();
    }
    if (v.is_array() && !v.empty() && v.size() <= 3) {
        double total = 0, scale = 1;
        for (const json& part : v) {
            if (!part.is_number()) {
                return std::nullopt;
            }
            total += part.get<double>() / scale;
            scale *= 60;
        }
        return total;
    }
    if (!v.is_string()) {
        return std::nullopt;
    }
    const std::string& s = v.get_ref<const std::string&>();
    double parts[3] = {0, 0, 0};
    int count = 0;
    bool negative = false, lettered = false;
    const char* p = s.c_str();
    const char* end = p + s.size();
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == ',' || c == '\'' || c == '"' || c == ':' || c == '\t' || c == '+') {
            ++p;
        } else if (std::strncmp(p, "\xC2\xB0", 2) == 0 || std::strncmp(p, "\xE2\x80\xB2", 3) == 0 ||
                   std::strncmp(p, "\xE2\x80\xB3", 3) == 0) {
            p += (c == '\xC2') ? 2 : 3; // degree sign, prime, double prime
        } else if (std::strncmp(p, "deg", 3) == 0) {
            p += 3;
        } else if (std::strchr("NSEWnsew", c) != nullptr && c != '\0') {
            if (lettered) {
                return std::nullopt;
            }
            lettered = true;
            negative = negative || c == 'S' || c == 's' || c == 'W' || c == 'w';
            ++p;
        } else {
            if (count == 3) {
                return std::nullopt;
            }
            // from_chars, not strtod: a locale with a decimal comma, as a window may set, would
            // read "43.152094" as 43.
            double number = 0;
            const auto [stop, error] = std::from_chars(p, end, number);
            if (error != std::errc{}) {
                return std::nullopt;
            }
            parts[count++] = number;
            p = stop;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    double degrees = std::fabs(parts[0]) + parts[1] / 60 + parts[2] / 3600;
    if (parts[0] < 0 || negative) {
        degrees = -degrees;
    }
    return degrees;
}

bool southOrWest(const json& ref) {
    if (!ref.is_string()) {
        return false;
    }
    const std::string& s = ref.get_ref<const std::string&>();
    return !s.empty() && (s[0] == 'S' || s[0] == 's' || s[0] == 'W' || s[0] == 'w');
}

// A byte string that holds UTF-8 text, as a writer may store a string it did not mean to type:
// its text, or none for binary data.
std::optional<std::string> bytesText(const json& v) {
    if (!v.is_binary() || v.get_binary().empty()) {
        return std::nullopt;
    }
    const auto& b = v.get_binary();
    for (std::size_t i = 0; i < b.size();) {
        const std::uint8_t c = b[i];
        std::size_t n = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
        if (n == 0 || b.size() - i < n || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
            c == 0x7F || (n == 2 && c < 0xC2)) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < n; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) {
                return std::nullopt;
            }
        }
        i += n;
    }
    return std::string(b.begin(), b.end());
}

// A value with a byte string of text read as that text.
json plain(const json& v) {
    if (std::optional<std::string> t = bytesText(v)) {
        return std::move(*t);
    }
    return v;
}

bool holdsSomething(const json& v) {
    if (v.is_null()) {
        return false;
    }
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        return s.find_first_not_of(" \t\r\n") != std::string::npos;
    }
    return !v.is_binary() && !(v.is_structured() && v.empty());
}

std::string written(const json& v) {
    if (v.is_string()) {
        return v.get<std::string>();
    }
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

class Reader {
public:
    Reader(StoreBudget& budget, StoreReading& out, bool claims)
        : budget_(budget), out_(out), claims_(claims) {}

    void manifest(const Superbox& box) {
        ManifestClaim claim;
        claim.label = box.label;
        for (const Superbox& part : box.children) {
            if (isKind(part, "c2cl", ".claim") || part.label.rfind("c2pa.claim", 0) == 0) {
                if (claims_) {
                    readClaim(part, claim);
                }
            } else if (isKind(part, "c2cs", "signature")) {
                if (claims_) {
                    readSignature(part, claim.signer);
                }
            } else if (isKind(part, "c2as", "assertions")) {
                for (const Superbox& assertion : part.children) {
                    readAssertion(assertion, claim);
                }
            }
        }
        out_.manifests.push_back(std::move(claim));
    }

private:
    // What the content box of an assertion, claim or signature holds.
    struct Content {
        enum class Kind {
            none,      // no content box
            decoded,   // CBOR or JSON, in `value`
            undecoded, // CBOR or JSON that is broken, or over a limit (which `fault` says)
            xmp,       // an XML box, or a UUID box of XML text: the packet in `bytes`
            embedded,  // an embedded file (a thumbnail), which holds no fields of its own
            unknown,   // a box of a kind we do not read
        } kind = Kind::none;
        json value;
        ByteView bytes;
        StoreOutcome fault = StoreOutcome::read;
    };

    void fault(StoreOutcome why) {
        if (out_.outcome == StoreOutcome::read) {
            out_.outcome = why;
        }
    }

    // The first content box of `box`, decoded where it is CBOR or JSON.
    Content content(const Superbox& box) {
        Content c;
        for (const auto& [type, body] : box.contents) {
            c.bytes = body;
            if (type == "cbor") {
                CborResult r = readCbor(body, budget_.items);
                if (r.outcome == CborOutcome::read) {
                    c.kind = Content::Kind::decoded;
                    c.value = std::move(r.value);
                } else {
                    c.kind = Content::Kind::undecoded;
                    c.fault = r.outcome == CborOutcome::overLimit ? StoreOutcome::overLimit
                                                                  : StoreOutcome::malformed;
                }
                return c;
            }
            if (type == "json") {
                const std::string_view t = textOf(body);
                c.kind = Content::Kind::undecoded;
                if (t.size() > budget_.jsonBytes || !shallowJson(t)) {
                    c.fault = StoreOutcome::overLimit;
                    return c;
                }
                budget_.jsonBytes -= t.size();
                json value = json::parse(t.begin(), t.end(), nullptr, false);
                if (value.is_discarded()) {
                    c.fault = StoreOutcome::malformed;
                } else {
                    c.kind = Content::Kind::decoded;
                    c.value = std::move(value);
                }
                return c;
            }
            if (type == "xml ") {
                c.kind = Content::Kind::xmp;
                return c;
            }
            if (type == "uuid") {
                // A 16-byte identifier, then the data; XMP is the one kind written this way.
                const ByteView data = body.size() >= 16 ? body.subspan(16) : ByteView{};
                const std::string_view t = textOf(data);
                const std::size_t start = t.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
                c.kind = start != std::string_view::npos && t[start] == '<'
                             ? Content::Kind::xmp
                             : Content::Kind::unknown;
                c.bytes = data;
                return c;
            }
            if (type == "bfdb" || type == "bidb") {
                c.kind = Content::Kind::embedded;
                if (type == "bidb") {
                    return c;
                }
                continue; // the description of an embedded file; its data follows
            }
            if (type == "c2sh") {
                continue; // the salt that a hashed assertion may carry
            }
            c.kind = Content::Kind::unknown;
            return c;
        }
        return c;
    }

    void readClaim(const Superbox& box, ManifestClaim& claim) {
        const Content c = content(box);
        if (c.fault == StoreOutcome::overLimit) {
            fault(c.fault);
        }
        const json& value = c.value;
        if (!value.is_object()) {
            return;
        }
        claim.claimRead = true;
        const auto info = value.find("claim_generator_info");
        if (info != value.end()) {
            const json& first = info->is_array() && !info->empty() ? info->front() : *info;
            if (first.is_object()) {
                const auto name = first.find("name");
                const auto version = first.find("version");
                if (name != first.end() && name->is_string()) {
                    claim.generator = name->get<std::string>();
                    if (version != first.end() && version->is_string()) {
                        claim.generator += " " + version->get<std::string>();
                    }
                }
            }
        }
        const auto generator = value.find("claim_generator");
        if (claim.generator.empty() && generator != value.end() && generator->is_string()) {
            claim.generator = generator->get<std::string>();
        }
    }

    // A COSE_Sign1 (RFC 9052): [protected header as a CBOR byte string, unprotected header map,
    // payload, signature]. The certificate chain is header 33 (x5chain), a byte string or a list
    // of them with the signing certificate first; early writers used the text key "x5chain".
    // Every place is tried in turn: a chain that is not a certificate in one does not hide one
    // in the next.
    void readSignature(const Superbox& box, ManifestSigner& signer) {
        signer.state = ManifestSigner::State::unreadable;
        const Content c = content(box);
        if (c.fault == StoreOutcome::overLimit) {
            fault(c.fault);
        }
        const json& cose = c.value;
        if (!cose.is_array() || cose.size() != 4) {
            return;
        }
        json headers[2];
        if (cose[0].is_binary()) {
            const auto& bytes = cose[0].get_binary();
            CborResult r = readCbor(ByteView(bytes.data(), bytes.size()), budget_.items);
            if (r.outcome == CborOutcome::read) {
                headers[0] = std::move(r.value);
            } else if (r.outcome == CborOutcome::overLimit) {
                fault(StoreOutcome::overLimit);
            }
        }
        headers[1] = cose[1];
        for (const json& header : headers) {
            if (!header.is_object()) {
                continue;
            }
            for (const char* key : {"33", "x5chain"}) {
                const auto chain = header.find(key);
                if (chain == header.end()) {
                    continue;
                }
                const json& first = chain->is_array() && !chain->empty() ? chain->front() : *chain;
                if (!first.is_binary()) {
                    continue;
                }
                const auto& der = first.get_binary();
                if (const auto subject = certificateSubject(ByteView(der.data(), der.size()))) {
                    signer.state = ManifestSigner::State::read;
                    signer.organisation = subject->organisation;
                    signer.commonName = subject->commonName;
                    return;
                }
            }
        }
    }

    void readAssertion(const Superbox& box, ManifestClaim& claim) {
        const std::string base = baseLabel(box.label);
        if (base.rfind("c2pa.ingredient", 0) == 0) {
            ++claim.ingredients;
        }
        const Content c = content(box);
        switch (c.kind) {
        case Content::Kind::none:
            return;
        case Content::Kind::decoded:
            break;
        case Content::Kind::xmp:
            out_.xmp.push_back({box.label, std::string(textOf(c.bytes))});
            return;
        case Content::Kind::embedded:
            // A thumbnail's words are searched, though it is no reason to call the store unread.
            undecoded(box.label, c.bytes);
            return;
        case Content::Kind::undecoded:
            fault(c.fault);
            undecoded(box.label, c.bytes);
            return;
        case Content::Kind::unknown:
            fault(StoreOutcome::malformed);
            undecoded(box.label, c.bytes);
            return;
        }
        if (claims_ && (base == "c2pa.actions" || base == "c2pa.actions.v2")) {
            actions(c.value, claim);
        }
        walk(c.value, box.label, {}, false, 0);
    }

    // Content that could not be decoded may still name a location key or hold a prompt in its
    // bytes; the prompt words are the intake's, which searches them.
    void undecoded(const std::string& label, ByteView bytes) {
        // Folded into a buffer kept for the thread: a thumbnail runs to megabytes, and a fresh
        // copy of each would fault in its pages.
        thread_local std::string lowered;
        lowered.assign(textOf(bytes));
        // Without a branch, so that the loop runs many bytes at a time.
        for (char& c : lowered) {
            const auto u = static_cast<unsigned char>(c);
            c = static_cast<char>(u + (static_cast<unsigned char>(u - 'A') < 26 ? 'a' - 'A' : 0));
        }
        const bool location = lowered.find("gpslatitude") != std::string::npos ||
                              lowered.find("gpslongitude") != std::string::npos;
        if (location) {
            out_.unreadableLocations.push_back(label);
        }
        out_.undecoded.push_back({label, std::string(textOf(bytes))});
    }

    void actions(const json& value, ManifestClaim& claim) {
        const auto list = value.find("actions");
        if (list == value.end() || !list->is_array()) {
            return;
        }
        for (const json& entry : *list) {
            if (!entry.is_object()) {
                continue;
            }
            const auto action = entry.find("action");
            if (action == entry.end() || !action->is_string()) {
                continue;
            }
            ManifestAction a{action->get<std::string>(), {}};
            const auto type = entry.find("digitalSourceType");
            if (type != entry.end() && type->is_string()) {
                const std::string& url = type->get_ref<const std::string&>();
                a.sourceType = url.substr(url.rfind('/') + 1);
            }
            claim.actions.push_back(std::move(a));
        }
    }

    // Every map and list of an assertion: positions where a map holds a latitude or longitude,
    // and every text value for the prompt search. `geo` says the map stands under a schema.org
    // "geo" key, whose latitude and longitude are a position without any GPS in their names.
    void walk(const json& v, const std::string& label, const std::string& key, bool geo,
              int depth) {
        if (depth > Limits::cborDepth) {
            return;
        }
        if (v.is_string()) {
            out_.texts.push_back({label, key, v.get<std::string>()});
            return;
        }
        if (std::optional<std::string> t = bytesText(v)) {
            out_.texts.push_back({label, key, std::move(*t)});
            return;
        }
        if (v.is_array()) {
            for (const json& element : v) {
                walk(element, label, {}, false, depth + 1);
            }
            return;
        }
        if (!v.is_object()) {
            return;
        }
        position(v, label, geo);
        for (const auto& [marked, element] : v.items()) {
            const std::string name(cborKeyName(marked));
            walk(element, label, name, endsWith(folded(name), "geo"), depth + 1);
        }
    }

    // The positions a map states. A map may repeat a key (CBOR does not forbid it): the n-th
    // latitude is paired with the n-th longitude, and one left over is told alone.
    void position(const json& map, const std::string& label, bool geo) {
        std::vector<std::pair<std::string, json>> latitudes, longitudes;
        const json* latitudeRef = nullptr;
        const json* longitudeRef = nullptr;
        bool coordinates = geo;
        for (const auto& [marked, value] : map.items()) {
            const std::string name(cborKeyName(marked));
            const std::string f = folded(name);
            if (endsWith(f, "gpslatitude")) {
                latitudes.emplace_back(name, plain(value));
            } else if (endsWith(f, "gpslongitude")) {
                longitudes.emplace_back(name, plain(value));
            } else if (endsWith(f, "gpslatituderef")) {
                latitudeRef = latitudeRef != nullptr ? latitudeRef : &value;
            } else if (endsWith(f, "gpslongituderef")) {
                longitudeRef = longitudeRef != nullptr ? longitudeRef : &value;
            } else if (f == "@type" && value.is_string() &&
                       folded(value.get<std::string>()).find("geocoordinates") !=
                           std::string::npos) {
                coordinates = true;
            }
        }
        if (coordinates && latitudes.empty() && longitudes.empty()) {
            for (const auto& [marked, value] : map.items()) {
                const std::string name(cborKeyName(marked));
                const std::string f = folded(name);
                if (f == "latitude" || endsWith(f, ":latitude")) {
                    latitudes.emplace_back(name, plain(value));
                } else if (f == "longitude" || endsWith(f, ":longitude")) {
                    longitudes.emplace_back(name, plain(value));
                }
            }
        }
        const auto filled = [](std::vector<std::pair<std::string, json>>& list) {
            std::erase_if(list, [](const auto& entry) { return !holdsSomething(entry.second); });
        };
        filled(latitudes);
        filled(longitudes);
        const std::size_t count = std::max(latitudes.size(), longitudes.size());
        for (std::size_t i = 0; i < count; ++i) {
            const json* latitude = i < latitudes.size() ? &latitudes[i].second : nullptr;
            const json* longitude = i < longitudes.size() ? &longitudes[i].second : nullptr;
            ManifestPosition p;
            p.assertion = label;
            p.key = latitude != nullptr ? latitudes[i].first : longitudes[i].first;
            std::optional<double> y = latitude ? coordinate(*latitude) : std::nullopt;
            std::optional<double> x = longitude ? coordinate(*longitude) : std::nullopt;
            if (y && x && std::isfinite(*y) && std::isfinite(*x) && std::fabs(*y) <= 90 &&
                std::fabs(*x) <= 180) {
                if (latitudeRef != nullptr && southOrWest(plain(*latitudeRef))) {
                    y = -std::fabs(*y);
                }
                if (longitudeRef != nullptr && southOrWest(plain(*longitudeRef))) {
                    x = -std::fabs(*x);
                }
                p.latitude = y;
                p.longitude = x;
            } else {
                p.value = written(latitude != nullptr ? *latitude : *longitude);
            }
            out_.positions.push_back(std::move(p));
        }
    }

    StoreBudget& budget_;
    StoreReading& out_;
    const bool claims_;
};

} // namespace

StoreReading readManifestStore(ByteView store, StoreBudget& budget, StoreDetail detail) {
    StoreReading reading;
    Walker walker(budget);
    Superbox root;
    if (!walker.top(store, root)) {
        reading.outcome = walker.outcome;
        return reading;
    }
    Reader reader(budget, reading, detail == StoreDetail::claims);
    for (const Superbox& manifest : root.children) {
        reader.manifest(manifest);
    }
    return reading;
}

} // namespace PhotoAudit::Provenance
