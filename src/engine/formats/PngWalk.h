#pragma once

// The PNG walk and its chunks (PngWalk.cpp): the iterators that every reader of a PNG's chunks
// shares, the text chunks' keywords and text.

#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "records/Bytes.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace PhotoAudit::Formats {

// One chunk of a PNG file: `offset` is where its length field starts.
struct PngChunk {
    std::size_t offset = 0;
    std::string_view type;
    ByteView data;
    std::size_t end() const noexcept { return offset + data.size() + 12; }
};

// Calls `visit` with each whole chunk after the signature, in file order, up to and including
// IEND. CRCs are not checked. Returns false when a chunk's length runs past the end of `b`,
// which then ends the walk.
template <class Visit>
bool forEachPngChunk(ByteView b, Visit&& visit) {
    std::size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const std::size_t length = be32(b, pos);
        if (length > b.size() - pos - 12) {
            return false;
        }
        const PngChunk chunk{pos, text(b.subspan(pos + 4, 4)), b.subspan(pos + 8, length)};
        visit(chunk);
        pos += length + 12;
        if (chunk.type == "IEND") {
            break;
        }
    }
    return true;
}

// Calls `visit` with each whole chunk from `pos` on (after IEND), until one runs past the end
// of `b`, which ends the walk quietly: what follows a PNG's end need not be chunks at all.
template <class Visit>
void forEachTrailingPngChunk(ByteView b, std::size_t pos, Visit&& visit) {
    while (pos + 12 <= b.size()) {
        const std::size_t length = be32(b, pos);
        if (length > b.size() - pos - 12) {
            return;
        }
        visit(PngChunk{pos, text(b.subspan(pos + 4, 4)), b.subspan(pos + 8, length)});
        pos += length + 12;
    }
}

// PNG text chunks whose keyword makes them metadata stores that the walk reads (XMP, ImageMagick's
// raw profiles and GPS text) rather than free text.
bool isMetadataKeyword(std::string_view keyword);

// The data of a PNG text or profile chunk (tEXt, zTXt, iTXt, iCCP) split where its keyword ends:
// each opens with "keyword\0". Without a zero byte the keyword is all of the data and nothing
// follows it.
struct PngKeyword {
    std::string_view keyword;
    bool ended = false; // a zero byte ends the keyword
    ByteView rest;      // what follows the zero byte
};
PngKeyword pngKeyword(ByteView data);

// The text of a tEXt, zTXt or iTXt chunk from what follows its keyword (`PngKeyword::rest`): a
// view into it when the text is stored plainly, else inflated into `inflated` within `budget`,
// which the attempt spends. None when it cannot be read.
std::optional<ByteView> pngText(std::string_view type, ByteView afterKeyword, std::size_t& budget,
                                Bytes& inflated);

// Checks the signature and throws PhotoFault for a file it refuses.
Container walkPng(ByteView bytes);

} // namespace PhotoAudit::Formats
