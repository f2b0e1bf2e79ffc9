#pragma once

#include "Limits.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace PhotoAudit {

// Room for one use at a time, never zeroed, for a caller that reads only bytes it wrote and keeps
// nothing of them past its use. Each site of use holds one per thread, so that its pages stay
// mapped from one file to the next where a fresh buffer would be faulted in and zeroed again.
class Room {
public:
    std::uint8_t* atLeast(std::size_t size) {
        if (size > capacity_) {
            // Grown by at least half, so that files of slowly rising sizes do not each fault in
            // fresh room; pages never written cost nothing.
            const std::size_t grown = capacity_ + capacity_ / 2;
            const std::size_t wanted = size > grown ? size : grown;
            data_.reset();
            capacity_ = 0;
            data_.reset(new std::uint8_t[wanted]);
            capacity_ = wanted;
        }
        return data_.get();
    }
    // Room grown past Limits::keptRoomBytes goes, so that one large file does not hold it for the
    // rest of a run.
    void trim() noexcept {
        if (capacity_ > Limits::keptRoomBytes) {
            data_.reset();
            capacity_ = 0;
        }
    }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
};

} // namespace PhotoAudit
