#pragma once

// The WebP walk and its RIFF chunks (WebpWalk.cpp): the iterator that every reader of a WebP's
// chunks shares.

#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "records/Bytes.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace PhotoAudit::Formats {

// One chunk of a WebP file: `offset` is where its four-character code starts.
struct WebpChunk {
    std::size_t offset = 0;
    std::string_view type;
    ByteView data;
    std::size_t end() const noexcept { return offset + 8 + data.size(); } // before any padding
};

// The RIFF header of a WebP file: "RIFF", the little-endian size of what follows it, "WEBP".
inline constexpr std::size_t webpHeaderSize = 12;

// Calls `visit` with each chunk in `b[pos, end)` (the RIFF body, or the chunks inside an
// animation frame), in file order. A chunk's data of odd length is followed by one padding
// byte, which the last chunk of a file may lack. Fewer than 8 bytes after the last chunk end
// the walk quietly, as in a PNG. Returns false when a chunk's length runs past `end`, which
// then ends the walk.
template <class Visit>
bool forEachWebpChunk(ByteView b, std::size_t pos, std::size_t end, Visit&& visit) {
    while (pos + 8 <= end) {
        const std::size_t length = le32(b, pos + 4);
        if (length > end - pos - 8) {
            return false;
        }
        const WebpChunk chunk{pos, text(b.subspan(pos, 4)), b.subspan(pos + 8, length)};
        visit(chunk);
        pos = chunk.end() + (length & 1);
    }
    return true;
}

// Where the RIFF body of a WebP file ends: the size its header declares, which must lie within
// the file; bytes after it are no part of the picture. None for a header that cannot be right.
std::optional<std::size_t> webpEnd(ByteView b);

// Checks the RIFF header and throws PhotoFault for a file it refuses.
Container walkWebp(ByteView bytes);

} // namespace PhotoAudit::Formats
