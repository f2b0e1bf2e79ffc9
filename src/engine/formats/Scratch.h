#pragma once

#include "records/Bytes.h"

#include <cstddef>

// Large pixel and PNG buffers reused from one image to the next on the same thread. A fresh
// 48 MB buffer costs more in page faults than decoding a 12-megapixel JPEG; a reused one has
// its pages already mapped. Reuse never changes a result: every byte a caller reads is one
// it wrote first, and `take` hands out buffers of the exact size asked for.
namespace PhotoAudit::Formats::Scratch {

// A buffer of `size` bytes whose content is unspecified.
Bytes take(std::size_t size);

// Hands a buffer back for a later `take` on this thread, or frees it where keeping it would
// hold more than `Limits::spareBytes` between images.
void give(Bytes&& buffer) noexcept;

// What this thread keeps for later `take`s, in bytes of capacity.
std::size_t keptBytes() noexcept;

} // namespace PhotoAudit::Formats::Scratch
