#pragma once

// The block structure of a raw deflate stream (RFC 1951), found by decoding every code without
// producing any output. Streams compressed apart can then be joined into one: the last block of
// each but the last loses its final flag, and an empty stored block brings the join to a byte.

#include "records/Bytes.h"

#include <cstddef>
#include <optional>

namespace PhotoAudit::Compression {

struct DeflateBlocks {
    // Bit offset of the last block's header, whose first bit is the final flag.
    std::size_t lastHeader = 0;
    // Bit offset just past the last block's end-of-block code (or stored data).
    std::size_t end = 0;
};

// None when the stream is malformed, runs past its bytes, or has no final block.
std::optional<DeflateBlocks> deflateBlocks(ByteView raw);

} // namespace PhotoAudit::Compression
