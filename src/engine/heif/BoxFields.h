#pragma once

// Big-endian fields read one after another from a stretch of an ISO-BMFF file, the way every box
// stores them. The HEIF walk (intake/HeifWalk.cpp) and the scan's view for libheif
// (heif/Libheif.cpp) both read their boxes with it.

#include "records/Bytes.h"

#include <cstddef>
#include <cstdint>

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
};

// The fields of all of `body`.
inline BoxFields fieldsOf(ByteView body) {
    return {body, 0, body.size()};
}

} // namespace PhotoAudit::Heif
