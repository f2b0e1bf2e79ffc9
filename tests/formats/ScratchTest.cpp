// What a thread keeps between images is part of a job's memory bound: a 50 MP picture's pixels
// must not stay beside the next image's, nor many medium buffers add up past the bound.

#include "formats/Scratch.h"

#include "Limits.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

namespace Scratch = PhotoAudit::Formats::Scratch;
using PhotoAudit::Limits::spareBytes;

TEST(Scratch, KeepsNoMoreThanTheBoundBetweenImages) {
    // A thread of its own, so that no other test's buffers are counted.
    std::thread([] {
        Scratch::give(Scratch::take(spareBytes + 1));
        EXPECT_EQ(Scratch::keptBytes(), 0u);

        Scratch::give(Scratch::take(spareBytes / 2));
        Scratch::give(Scratch::take(spareBytes / 2 + 4096)); // the first is in use no more
        const auto medium = spareBytes / 3;
        auto a = Scratch::take(medium);
        auto b = Scratch::take(medium);
        auto c = Scratch::take(medium);
        Scratch::give(std::move(a));
        Scratch::give(std::move(b));
        Scratch::give(std::move(c));
        EXPECT_LE(Scratch::keptBytes(), spareBytes);
        EXPECT_GT(Scratch::keptBytes(), 0u);
    }).join();
}

} // namespace
