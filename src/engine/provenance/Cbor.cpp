#include "provenance/Cbor.h"

#include "Limits.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace PhotoAudit::Provenance {
namespace {

using nlohmann::json;

// Each item starts with a byte whose top three bits are its major type and whose low five bits
// hold its argument or say how many bytes after it do (24: one, 25: two, 26: four, 27: eight;
// 31: an indefinite length, ended by the break byte 0xFF).
class Reader {
public:
    Reader(ByteView b, std::size_t& items) : b_(b), items_(items) {}

    CborOutcome run(json& out) {
        if (!item(out, 0)) {
            return outcome_;
        }
        return at_ == b_.size() ? CborOutcome::read : CborOutcome::malformed;
    }

private:
    bool fail(CborOutcome why = CborOutcome::malformed) {
        outcome_ = why;
        return false;
    }

    bool take(std::size_t n, std::uint64_t& value) {
        if (n > b_.size() - at_) {
            return fail();
        }
        value = 0;
        for (std::size_t i = 0; i < n; ++i) {
            value = (value << 8) | b_[at_++];
        }
        return true;
    }

    // The argument of an item whose low five bits are `info`; `indefinite` for 31.
    bool argument(unsigned info, std::uint64_t& value, bool& indefinite) {
        indefinite = false;
        if (info < 24) {
            value = info;
            return true;
        }
        if (info <= 27) {
            return take(std::size_t{1} << (info - 24), value);
        }
        if (info == 31) {
            indefinite = true;
            return true;
        }
        return fail();
    }

    // A length must fit in what is left: every byte of a string and every element of an array
    // or map takes at least one byte, so a larger count is a lie told to make us allocate.
    bool fits(std::uint64_t count) const { return count <= b_.size() - at_; }

    bool strings(unsigned major, std::uint64_t length, bool indefinite, std::string& out) {
        if (!indefinite) {
            if (!fits(length)) {
                return fail();
            }
            out.append(reinterpret_cast<const char*>(b_.data() + at_), length);
            at_ += length;
            return true;
        }
        // An indefinite string is a run of definite strings of the same major type.
        for (;;) {
            if (at_ >= b_.size()) {
                return fail();
            }
            const std::uint8_t head = b_[at_++];
            if (head == 0xFF) {
                return true;
            }
            std::uint64_t n = 0;
            bool more = false;
            if ((head >> 5) != major || !argument(head & 31u, n, more) || more) {
                return fail();
            }
            if (!strings(major, n, false, out)) {
                return false;
            }
        }
    }

    bool key(std::string& out, int depth) {
        json k;
        if (!item(k, depth)) {
            return false;
        }
        if (k.is_string()) {
            out = k.get<std::string>();
        } else if (k.is_number_integer()) {
            out = k.is_number_unsigned() ? std::to_string(k.get<std::uint64_t>())
                                         : std::to_string(k.get<std::int64_t>());
        } else {
            out.clear(); // a key of another kind names nothing we look up
        }
        return true;
    }

    bool item(json& out, int depth) {
        if (depth > Limits::cborDepth) {
            return fail(CborOutcome::overLimit);
        }
        if (items_ == 0) {
            return fail(CborOutcome::overLimit);
        }
        --items_;
        if (at_ >= b_.size()) {
            return fail();
        }
        const std::uint8_t head = b_[at_++];
        const unsigned major = head >> 5;
        const unsigned info = head & 31u;
        std::uint64_t n = 0;
        bool indefinite = false;
        if (major == 7) {
            return simple(info, out);
        }
        if (!argument(info, n, indefinite)) {
            return false;
        }
        switch (major) {
        case 0:
            if (indefinite) {
                return fail();
            }
            out = n;
            return true;
        case 1:
            if (indefinite) {
                return fail();
            }
            if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                out = -1.0 - static_cast<double>(n);
            } else {
                out = -1 - static_cast<std::int64_t>(n);
            }
            return true;
        case 2: {
            std::string bytes;
            if (!strings(major, n, indefinite, bytes)) {
                return false;
            }
            out = json::binary(json::binary_t::container_type(bytes.begin(), bytes.end()));
            return true;
        }
        case 3: {
            std::string textValue;
            if (!strings(major, n, indefinite, textValue)) {
                return false;
            }
            out = std::move(textValue);
            return true;
        }
        case 4: {
            out = json::array();
            if (!indefinite && !fits(n)) {
                return fail();
            }
            for (std::uint64_t i = 0; indefinite || i < n; ++i) {
                if (indefinite && at_ < b_.size() && b_[at_] == 0xFF) {
                    ++at_;
                    return true;
                }
                json element;
                if (!item(element, depth + 1)) {
                    return false;
                }
                out.push_back(std::move(element));
            }
            return true;
        }
        case 5: {
            out = json::object();
            std::unordered_map<std::string, std::uint64_t> repeats;
            if (!indefinite && (n > (b_.size() - at_) / 2)) {
                return fail();
            }
            for (std::uint64_t i = 0; indefinite || i < n; ++i) {
                if (indefinite && at_ < b_.size() && b_[at_] == 0xFF) {
                    ++at_;
                    return true;
                }
                std::string name;
                json value;
                if (!key(name, depth + 1) || !item(value, depth + 1)) {
                    return false;
                }
                if (out.contains(name)) {
                    // A NUL, the repeat's number and a NUL before the key: no key of a real
                    // store starts so, and a colliding one only moves on to the next number.
                    // Counted per key, so that a map of one key many times costs no search.
                    std::uint64_t& k = repeats[name];
                    std::string repeated;
                    do {
                        repeated = std::string(1, '\0') + std::to_string(++k) + '\0' + name;
                    } while (out.contains(repeated));
                    name = std::move(repeated);
                }
                out[name] = std::move(value);
            }
            return true;
        }
        default: // 6: a tag, whose meaning we do not need; the tagged item follows
            if (indefinite) {
                return fail();
            }
            return item(out, depth + 1);
        }
    }

    bool simple(unsigned info, json& out) {
        std::uint64_t bits = 0;
        switch (info) {
        case 20:
            out = false;
            return true;
        case 21:
            out = true;
            return true;
        case 24:
            out = nullptr;
            return take(1, bits);
        case 25: {
            if (!take(2, bits)) {
                return false;
            }
            // Half precision: 1 sign bit, 5 exponent bits, 10 fraction bits.
            const int exponent = static_cast<int>((bits >> 10) & 0x1F);
            const double fraction = static_cast<double>(bits & 0x3FF);
            double value = exponent == 0    ? std::ldexp(fraction, -24)
                           : exponent == 31 ? (fraction == 0 ? INFINITY : NAN)
                                            : std::ldexp(fraction + 1024, exponent - 25);
            out = (bits & 0x8000) != 0 ? -value : value;
            return true;
        }
        case 26: {
            if (!take(4, bits)) {
                return false;
            }
            const auto word = static_cast<std::uint32_t>(bits);
            float value = 0;
            std::memcpy(&value, &word, sizeof value);
            out = static_cast<double>(value);
            return true;
        }
        case 27: {
            if (!take(8, bits)) {
                return false;
            }
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            out = value;
            return true;
        }
        case 28:
        case 29:
        case 30:
        case 31: // a break outside an indefinite item
            return fail();
        default: // null, undefined and unassigned simple values
            out = nullptr;
            return true;
        }
    }

    ByteView b_;
    std::size_t at_ = 0;
    std::size_t& items_;
    CborOutcome outcome_ = CborOutcome::malformed;
};

} // namespace

std::string_view cborKeyName(std::string_view key) {
    if (key.size() < 3 || key[0] != '\0') {
        return key;
    }
    const std::size_t end = key.find('\0', 1);
    if (end == std::string_view::npos || end == 1 ||
        key.find_first_not_of("0123456789", 1) != end) {
        return key;
    }
    return key.substr(end + 1);
}

CborResult readCbor(ByteView bytes, std::size_t& items) {
    CborResult result;
    const CborOutcome outcome = Reader(bytes, items).run(result.value);
    result.outcome = outcome;
    if (outcome != CborOutcome::read) {
        result.value = nullptr;
    }
    return result;
}

} // namespace PhotoAudit::Provenance
