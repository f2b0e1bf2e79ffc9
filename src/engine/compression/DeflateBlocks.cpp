#include "compression/DeflateBlocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace PhotoAudit::Compression {
namespace {

constexpr unsigned longestCode = 15;

// Deflate packs its bits from the least significant end of each byte. The reader keeps up to 63
// of them in a register and refills it eight bytes at a time; bits past the end read as zero,
// and `overrun` tells whether any were taken.
class BitReader {
public:
    explicit BitReader(ByteView in) : in_(in) {}

    // After a refill at least 56 bits are ready: enough for a length code and a distance code
    // with both their extra bits.
    void refill() {
        if (at_ + 8 <= in_.size()) {
            std::uint64_t v = 0;
            std::memcpy(&v, in_.data() + at_, 8);
            if constexpr (std::endian::native == std::endian::big) {
                v = __builtin_bswap64(v);
            }
            buffer_ |= v << count_;
            // Whole bytes only: the part of the next byte already ORed in is ORed in again,
            // unchanged, by the next refill.
            at_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = at_ < in_.size() ? in_[at_] : 0;
            buffer_ |= byte << count_;
            ++at_;
            count_ += 8;
        }
    }
    std::uint64_t peek() const { return buffer_; }
    void skip(unsigned bits) {
        buffer_ >>= bits;
        count_ -= bits;
    }
    // At most 32 bits, and no more than a refill made ready.
    std::uint32_t take(unsigned bits) {
        const auto v = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << bits) - 1));
        skip(bits);
        return v;
    }
    std::size_t position() const { return at_ * 8 - count_; }
    void seek(std::size_t bit) {
        at_ = bit / 8;
        buffer_ = 0;
        count_ = 0;
        refill();
        skip(static_cast<unsigned>(bit % 8));
    }
    bool overrun() const { return position() > in_.size() * 8; }

private:
    ByteView in_;
    std::size_t at_ = 0;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// Extra bits after each length symbol 257..285, and after each distance symbol 0..29.
constexpr std::array<std::uint8_t, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> distanceExtra{0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// What a code means to a reader that only passes over it: how many bits it takes with its
// extra bits, and what follows.
enum Kind : std::uint16_t {
    literal = 0,     // for the distance code: a distance
    length = 1 << 5, // a distance code follows
    endOfBlock = 2 << 5,
    elsewhere = 3 << 5, // longer than the quick table, or no code at all: decode it bit by bit
};
constexpr std::uint16_t bitsMask = 31;
constexpr std::uint16_t kindMask = 3 << 5;

// A canonical Huffman code (RFC 1951, 3.2.2). A quick table indexed by the next few bits, small
// enough to stay in the first-level cache and to fill anew for every block, says how far to
// skip for the common short codes; the rare longer ones are decoded a bit at a time from the
// count of codes of each length. Passing over literals needs only their lengths, so one entry
// of the literal table covers every literal whose code ends within its bits: photographs
// filtered with Up make literals of four to six bits.
class Code {
public:
    enum class Alphabet { literals, distances, lengths };

    explicit Code(Alphabet alphabet)
        : alphabet_(alphabet), quickBits_(alphabet == Alphabet::literals ? 12u : 10u) {}

    bool build(const std::uint8_t* lengths, unsigned symbols) {
        count_.fill(0);
        for (unsigned s = 0; s < symbols; ++s) {
            ++count_[lengths[s]];
        }
        count_[0] = 0;
        // More codes of a length than the lengths before leave room for is not a prefix code.
        int left = 1;
        for (unsigned len = 1; len <= longestCode; ++len) {
            left = 2 * left - static_cast<int>(count_[len]);
            if (left < 0) {
                return false;
            }
        }
        // Symbols in code order: by length, then by value.
        std::array<unsigned, longestCode + 1> offset{};
        for (unsigned len = 1; len < longestCode; ++len) {
            offset[len + 1] = offset[len] + count_[len];
        }
        for (unsigned s = 0; s < symbols; ++s) {
            if (lengths[s] != 0) {
                sorted_[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
            }
        }
        if (alphabet_ == Alphabet::lengths) {
            return true;
        }

        const unsigned size = 1u << quickBits_;
        std::fill_n(quick_.begin(), size, std::uint16_t{elsewhere});
        unsigned code = 0;
        unsigned at = 0;
        for (unsigned len = 1; len <= quickBits_; ++len) {
            for (unsigned n = 0; n < count_[len]; ++n, ++code) {
                // Codes are sent most significant bit first, so the table is indexed reversed.
                unsigned reversed = 0;
                for (unsigned b = 0; b < len; ++b) {
                    reversed |= ((code >> b) & 1u) << (len - 1 - b);
                }
                const std::uint16_t entry = quickEntry(sorted_[at++], len);
                for (unsigned i = reversed; i < size; i += 1u << len) {
                    quick_[i] = entry;
                }
            }
            code <<= 1;
        }
        if (alphabet_ == Alphabet::literals) {
            joinLiterals();
        }
        return true;
    }

    // Passes over the next code and its extra bits; returns its kind, or `elsewhere` for bits
    // that begin no code or a symbol the alphabet does not have.
    Kind skip(BitReader& in) const {
        std::uint16_t entry = quick_[in.peek() & ((1u << quickBits_) - 1)];
        if ((entry & kindMask) == elsewhere) {
            unsigned len = 0;
            const int symbol = slowDecode(in.peek(), len);
            if (symbol < 0) {
                return elsewhere;
            }
            entry = quickEntry(static_cast<unsigned>(symbol), len);
            if ((entry & kindMask) == elsewhere) {
                return elsewhere;
            }
        }
        in.skip(entry & bitsMask);
        return static_cast<Kind>(entry & kindMask);
    }

    // The next symbol, for the code-length alphabet, whose symbols have meanings of their own;
    // -1 for bits that begin no code.
    int decode(BitReader& in) const {
        unsigned len = 0;
        const int symbol = slowDecode(in.peek(), len);
        if (symbol >= 0) {
            in.skip(len);
        }
        return symbol;
    }

private:
    // The symbol whose code begins `bits`, and the code's length.
    int slowDecode(std::uint64_t bits, unsigned& len) const {
        int code = 0;
        int first = 0;
        int index = 0;
        for (len = 1; len <= longestCode; ++len) {
            code |= static_cast<int>(bits & 1u);
            bits >>= 1;
            const int count = static_cast<int>(count_[len]);
            if (code - first < count) {
                return sorted_[static_cast<std::size_t>(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    std::uint16_t quickEntry(unsigned symbol, unsigned len) const {
        if (alphabet_ == Alphabet::distances) {
            return symbol < distanceExtra.size()
                       ? static_cast<std::uint16_t>(literal | (len + distanceExtra[symbol]))
                       : std::uint16_t{elsewhere};
        }
        if (symbol < 256) {
            return static_cast<std::uint16_t>(literal | len);
        }
        if (symbol == 256) {
            return static_cast<std::uint16_t>(endOfBlock | len);
        }
        return symbol - 257 < lengthExtra.size()
                   ? static_cast<std::uint16_t>(length | (len + lengthExtra[symbol - 257]))
                   : std::uint16_t{elsewhere};
    }

    void joinLiterals() {
        const unsigned size = 1u << quickBits_;
        const auto single = quick_;
        for (unsigned i = 0; i < size; ++i) {
            if ((single[i] & kindMask) != literal) {
                continue;
            }
            unsigned taken = single[i] & bitsMask;
            // The bits after the first code are known only up to the table's width; a code that
            // ends within them reads the same whatever follows.
            for (;;) {
                const std::uint16_t next = single[i >> taken];
                const unsigned len = next & bitsMask;
                if ((next & kindMask) != literal || taken + len > quickBits_) {
                    break;
                }
                taken += len;
            }
            quick_[i] = static_cast<std::uint16_t>(literal | taken);
        }
    }

    Alphabet alphabet_;
    unsigned quickBits_;
    std::array<std::uint16_t, 1u << 12> quick_{};
    std::array<unsigned, longestCode + 1> count_{};
    std::array<std::uint16_t, 288> sorted_{};
};

bool skipCodes(BitReader& reader, const Code& literals, const Code& distances) {
    // A copy of the reader's state that no pointer reaches, so that it stays in registers: the
    // input bytes may alias anything, which would otherwise send every step through memory.
    BitReader in = reader;
    for (;;) {
        in.refill();
        const Kind kind = literals.skip(in);
        if (kind == literal) {
            // Past the end the reader gives zeros, which may well spell a literal for ever.
            if (in.overrun()) {
                return false;
            }
            continue;
        }
        if (kind == endOfBlock) {
            reader = in;
            return !in.overrun();
        }
        if (kind != length || distances.skip(in) != literal || in.overrun()) {
            return false;
        }
    }
}

struct Codes {
    Code literals{Code::Alphabet::literals};
    Code distances{Code::Alphabet::distances};
};

struct FixedCodes : Codes {
    FixedCodes() {
        std::array<std::uint8_t, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        literals.build(lengths.data(), 288);
        lengths.fill(5);
        distances.build(lengths.data(), 32);
    }
};

// The code lengths of a dynamic block's two codes, themselves sent in a code of their own.
bool readDynamicCodes(BitReader& in, Code& literals, Code& distances) {
    in.refill();
    const unsigned literalCount = in.take(5) + 257;
    const unsigned distanceCount = in.take(5) + 1;
    const unsigned lengthCodeCount = in.take(4) + 4;
    if (literalCount > 286 || distanceCount > 30) {
        return false;
    }
    static constexpr std::array<std::uint8_t, 19> order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> lengthCodeLengths{};
    for (unsigned i = 0; i < lengthCodeCount; ++i) {
        in.refill();
        lengthCodeLengths[order[i]] = static_cast<std::uint8_t>(in.take(3));
    }
    Code lengthCode(Code::Alphabet::lengths);
    if (!lengthCode.build(lengthCodeLengths.data(), 19)) {
        return false;
    }
    std::array<std::uint8_t, 286 + 30> lengths{};
    const unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        in.refill();
        const int symbol = lengthCode.decode(in);
        if (symbol < 0 || in.overrun()) {
            return false;
        }
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        unsigned times = 0;
        if (symbol == 16) {
            if (i == 0) {
                return false;
            }
            repeated = lengths[i - 1];
            times = 3 + in.take(2);
        } else if (symbol == 17) {
            times = 3 + in.take(3);
        } else {
            times = 11 + in.take(7);
        }
        if (i + times > total) {
            return false;
        }
        std::fill_n(lengths.begin() + i, times, repeated);
        i += times;
    }
    // A block with no end-of-block code could never end.
    return lengths[256] != 0 && literals.build(lengths.data(), literalCount) &&
           distances.build(lengths.data() + literalCount, distanceCount);
}

} // namespace

std::optional<DeflateBlocks> deflateBlocks(ByteView raw) {
    static const FixedCodes fixed;
    Codes dynamic;
    BitReader in(raw);
    for (;;) {
        in.refill();
        const std::size_t header = in.position();
        const bool last = in.take(1) != 0;
        const unsigned type = in.take(2);
        if (type == 0) {
            in.seek((in.position() + 7) / 8 * 8);
            const std::uint32_t length = in.take(16);
            const std::uint32_t complement = in.take(16);
            if ((length ^ complement) != 0xffff) {
                return std::nullopt;
            }
            in.seek(in.position() + std::size_t{8} * length);
        } else if (type == 1) {
            if (!skipCodes(in, fixed.literals, fixed.distances)) {
                return std::nullopt;
            }
        } else if (type == 2) {
            if (!readDynamicCodes(in, dynamic.literals, dynamic.distances) ||
                !skipCodes(in, dynamic.literals, dynamic.distances)) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
        if (in.overrun()) {
            return std::nullopt;
        }
        if (last) {
            return DeflateBlocks{header, in.position()};
        }
    }
}

} // namespace PhotoAudit::Compression
