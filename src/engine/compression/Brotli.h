#pragma once

// The one door to libbrotli's decoder: the compressed boxes of provenance stores ("brob") and of
// other box-based formats hold a bare brotli stream (RFC 7932) of the box they replace.

#include "records/Bytes.h"

#include <cstddef>
#include <optional>

namespace PhotoAudit::Compression {

// The decompressed stream, or none when it is malformed, stops short, has bytes after its end,
// or would exceed `limit` bytes. `work` grows by the output space the attempt used, so that a
// caller can bound what several streams of one file cost together. `overLimit`, when given, says
// whether a failure was the limit rather than a broken stream.
std::optional<Bytes> unbrotli(ByteView stream, std::size_t limit, std::size_t& work,
                              bool* overLimit = nullptr);

} // namespace PhotoAudit::Compression
