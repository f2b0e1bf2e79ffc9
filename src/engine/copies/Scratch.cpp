#include "copies/Scratch.h"

#include "copies/CopyLimits.h"

#include <algorithm>
#include <new>
#include <vector>

namespace PhotoAudit::Scratch {
namespace {

// Per thread, so that no lock is needed and no buffer is shared by two images at once.
thread_local std::vector<Bytes> spare;

} // namespace

Bytes take(std::size_t size) {
    // The smallest spare buffer that already holds `size` bytes, so a big one stays for a big
    // request; otherwise the biggest, which grows least.
    auto best = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it) {
        const bool fits = it->capacity() >= size;
        if (best == spare.end()) {
            best = it;
        } else if (fits && (best->capacity() < size || it->capacity() < best->capacity())) {
            best = it;
        } else if (!fits && best->capacity() < size && it->capacity() > best->capacity()) {
            best = it;
        }
    }
    Bytes buffer;
    if (best != spare.end()) {
        buffer = std::move(*best);
        spare.erase(best);
    }
    buffer.resize(size);
    return buffer;
}

void give(Bytes&& buffer) noexcept {
    if (buffer.capacity() == 0) {
        return;
    }
    try {
        spare.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {
        // No room to keep it: the buffer is simply freed, which costs only the next reuse.
        return;
    }
    if (spare.size() > CopyLimits::scratchBuffers) {
        auto smallest =
            std::min_element(spare.begin(), spare.end(), [](const Bytes& a, const Bytes& b) {
                return a.capacity() < b.capacity();
            });
        spare.erase(smallest);
    }
}

} // namespace PhotoAudit::Scratch
