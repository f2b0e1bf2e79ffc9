// The brotli door is given streams from hostile files: it must stop at its output bound and
// refuse streams that stop short or carry bytes after their end, checked against libbrotli's
// own encoder.

#include "compression/Brotli.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace {

using PhotoAudit::Bytes;
using PhotoAudit::Compression::unbrotli;

Bytes compress(const Bytes& input) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    Bytes out(size);
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                      BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

TEST(Brotli, DecompressesWithinTheBoundAndCountsTheWork) {
    const Bytes text(300'000, 'a');
    std::size_t work = 0;
    const auto out = unbrotli(compress(text), text.size(), work);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, text);
    EXPECT_GE(work, text.size());
    EXPECT_TRUE(unbrotli(compress({}), 0, work).has_value());
}

TEST(Brotli, RefusesOutputOverTheBound) {
    // A few hundred bytes that would become a megabyte: the door must stop at the bound
    // instead of growing its buffer to whatever the stream makes.
    const Bytes bomb = compress(Bytes(1u << 20, 0));
    std::size_t work = 0;
    EXPECT_FALSE(unbrotli(bomb, 100'000, work));
    EXPECT_LE(work, 100'000u);
}

TEST(Brotli, RefusesStreamsThatStopShortOrRunOn) {
    Bytes stream = compress(Bytes(5000, 'x'));
    std::size_t work = 0;
    Bytes cut(stream.begin(), stream.end() - 2);
    EXPECT_FALSE(unbrotli(cut, 1u << 20, work));
    stream.push_back(0);
    EXPECT_FALSE(unbrotli(stream, 1u << 20, work));
    EXPECT_FALSE(unbrotli(Bytes{0xff, 0xff, 0xff, 0xff}, 1u << 20, work));
}

} // namespace
