#pragma once

// Big-endian fields read one after another from a stretch of an ISO-BMFF file, the way every box
// stores them. The HEIF walk (intake/HeifWalk.cpp) and the scan's view for libheif
// (heif/Libheif.cpp) both read their boxes with it.

#include "records/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace PhotoAudit::Heif {

struct BoxFields {
    ByteView file;
    std::size_t at = 0;  // the next field
    std::size_t end = 0; // where the stretch ends
    bool ok = true;      // false from the first field that ran past `end` on

    // The next `bytes` bytes (at most 8) as one number; 0 when they run past the end.
    std::uint64_t take(std::size_t bytes) {
        if (!ok || bytes > 8 || bytes > end - at) {
            ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value = (value << 8) | file[at + i];
        }
        at += bytes;
        return value;
    }
    std::uint32_t take32(std::size_t bytes) { return static_cast<std::uint32_t>(take(bytes)); }

    // Steps over `bytes` bytes of any length, such as a uuid box's 16-byte extended type, which
    // is no number and longer than `take` reads.
    void skip(std::size_t bytes) {
        if (!ok || bytes > end - at) {
            ok = false;
            return;
        }
        at += bytes;
    }
};

// One box of an ISO-BMFF file: its type, its body after the header (and after the extended type
// of a uuid box) and where that body starts within the walked view.
struct Box {
    std::string_view type;
    ByteView body;
    std::size_t offset;         // of the body within the walked view
    ByteView extendedType = {}; // a uuid box's 16-byte type
    std::size_t start = 0;      // of the box's header within the walked view
};

// Calls `visit` for each well-formed box in `v`; stops quietly at the first malformed one. A box
// is a 32-bit size and a 4-character type; size 1 means a 64-bit size follows, size 0 "to the
// end"; a uuid box has a 16-byte extended type after its header. A `visit` that returns bool
// stops the walk by returning false. Returns false when the walk met bytes that are no whole box
// (a box that runs past the end, or a few bytes too short for a header), true when every byte of
// `v` was a box or `visit` stopped it. The one walk of boxes for every ISO-BMFF reader: the
// audit's, the movies', JPEG XL's, the libheif door's and the copies'.
template <class Visit>
bool forEachBox(ByteView v, Visit visit) {
    std::size_t pos = 0;
    while (pos < v.size()) {
        if (v.size() - pos < 8) {
            return false;
        }
        std::uint64_t size = (std::uint64_t{v[pos]} << 24) | (std::uint64_t{v[pos + 1]} << 16) |
                             (std::uint64_t{v[pos + 2]} << 8) | std::uint64_t{v[pos + 3]};
        std::size_t header = 8;
        if (size == 1) {
            if (pos + 16 > v.size()) {
                return false;
            }
            size = 0;
            for (std::size_t i = 0; i < 8; ++i) {
                size = (size << 8) | v[pos + 8 + i];
            }
            header = 16;
        } else if (size == 0) {
            size = v.size() - pos;
        }
        if (size < header || size > v.size() - pos) {
            return false;
        }
        const std::string_view type(reinterpret_cast<const char*>(v.data() + pos + 4), 4);
        if (type == "uuid") {
            header += 16; // the extended type
            if (size < header) {
                return false;
            }
        }
        const auto length = static_cast<std::size_t>(size);
        const Box box{type, v.subspan(pos + header, length - header), pos + header,
                      type == "uuid" ? v.subspan(pos + header - 16, 16) : ByteView{}, pos};
        if constexpr (std::is_same_v<decltype(visit(box)), bool>) {
            if (!visit(box)) {
                return true;
            }
        } else {
            visit(box);
        }
        pos += length;
    }
    return true;
}

// The fields of all of `body`.
inline BoxFields fieldsOf(ByteView body) {
    return {body, 0, body.size()};
}

} // namespace PhotoAudit::Heif
