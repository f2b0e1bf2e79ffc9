#include "formats/Scratch.h"

#include "Limits.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace PhotoAudit::Formats::Scratch {
namespace {

// Per thread, so that no lock is needed and no buffer is shared by two images at once.
thread_local std::vector<Bytes> spare;

// A fresh buffer is faulted in page by page on first touch; on virtual machines each 4 KB fault
// is costly enough that 48 MB of them take longer than decoding a JPEG. Transparent huge pages
// cut the faults 512-fold. Only the 2 MB-aligned inside of the buffer can be advised, before
// anything touches it; the advice is only a hint, and its failure changes nothing.
void askForHugePages(std::uint8_t* data, std::size_t size) noexcept {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + size) & ~(huge - 1);
    if (size < 2 * huge || last <= first) {
        return;
    }
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace

Bytes take(std::size_t size) {
    // The smallest spare buffer that holds `size` bytes without wasting much: a buffer handed
    // out may leave this file inside a Rendition, and a one-pixel picture must not carry a
    // 48 MB allocation with it. Photos of one run mostly share a size, so this still reuses.
    const std::size_t mostWorthReusing = size / 2 * 3 + (std::size_t{1} << 20);
    auto best = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it) {
        const std::size_t capacity = it->capacity();
        if (capacity >= size && capacity <= mostWorthReusing &&
            (best == spare.end() || capacity < best->capacity())) {
            best = it;
        }
    }
    Bytes buffer;
    if (best != spare.end()) {
        buffer = std::move(*best);
        spare.erase(best);
    } else {
        buffer.reserve(size);
        askForHugePages(buffer.data(), size);
    }
    buffer.resize(size);
    return buffer;
}

void give(Bytes&& buffer) noexcept {
    // A buffer too large to keep is freed here, so that a 50 MP picture's pixels do not stay
    // beside the next image's.
    if (buffer.capacity() == 0 || buffer.capacity() > Limits::spareBytes) {
        return;
    }
    try {
        spare.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {
        // No room to keep it: the buffer is simply freed, which costs only the next reuse.
        return;
    }
    while (spare.size() > Limits::spareBuffers || keptBytes() > Limits::spareBytes) {
        auto smallest =
            std::min_element(spare.begin(), spare.end(), [](const Bytes& a, const Bytes& b) {
                return a.capacity() < b.capacity();
            });
        spare.erase(smallest);
    }
}

std::size_t keptBytes() noexcept {
    std::size_t bytes = 0;
    for (const Bytes& b : spare) {
        bytes += b.capacity();
    }
    return bytes;
}

} // namespace PhotoAudit::Formats::Scratch
