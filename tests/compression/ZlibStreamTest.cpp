// The copy's zlib stream is compressed in pieces and joined by hand. The join is checked
// against libdeflate's own decoder here, and against libpng's (zlib) in the writer's tests.

#include "compression/Deflate.h"
#include "compression/DeflateBlocks.h"
#include "support/CaseName.h"

#include <atomic>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <memory>
#include <random>
#include <thread>

namespace {

using PhotoAudit::Bytes;
using PhotoAudit::ByteView;
using PhotoAudit::Compression::ZlibCompressor;

enum class Content { zeros, noise, photo };

// Zeros make long matches, noise makes stored blocks, and "photo" makes what a filtered
// photograph makes: small differences with now and then a run.
Bytes content(Content kind, std::size_t size) {
    Bytes bytes(size, 0);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < size; ++i) {
        if (kind == Content::noise) {
            bytes[i] = static_cast<std::uint8_t>(random());
        } else if (kind == Content::photo) {
            const unsigned r = random() % 64;
            bytes[i] = r < 40
                           ? static_cast<std::uint8_t>(r % 7 - 3)
                           : (r < 56 ? bytes[i >= 12 ? i - 12 : 0] : static_cast<std::uint8_t>(r));
        }
    }
    return bytes;
}

Bytes rawDeflate(ByteView input, int level) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    Bytes out(libdeflate_deflate_compress_bound(c.get(), input.size()));
    out.resize(
        libdeflate_deflate_compress(c.get(), input.data(), input.size(), out.data(), out.size()));
    return out;
}

// An input to compress: what it holds and how long it is.
struct InputCase {
    const char* name;
    Content kind;
    std::size_t size;
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class Walk : public testing::TestWithParam<InputCase> {};

// Every level libdeflate has, from stored blocks only (0) through fixed and dynamic codes: the
// walk must end exactly where the stream does, on a block that carries the final flag.
TEST_P(Walk, FindsTheFinalBlockAndTheEndOfEveryLevelsStream) {
    const Bytes input = content(GetParam().kind, GetParam().size);
    for (const int level : {0, 1, 2, 6, 12}) {
        SCOPED_TRACE(level);
        const Bytes raw = rawDeflate(input, level);
        ASSERT_FALSE(raw.empty());
        const auto blocks = PhotoAudit::Compression::deflateBlocks(raw);
        ASSERT_TRUE(blocks.has_value());
        EXPECT_EQ((blocks->end + 7) / 8, raw.size());
        EXPECT_LT(blocks->lastHeader, blocks->end);
        EXPECT_EQ((raw[blocks->lastHeader / 8] >> (blocks->lastHeader % 8)) & 1, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, Walk,
                         testing::Values(InputCase{"Empty", Content::zeros, 0},
                                         InputCase{"FewBytes", Content::photo, 40},
                                         InputCase{"Zeros", Content::zeros, 300'000},
                                         InputCase{"Noise", Content::noise, 300'000},
                                         InputCase{"Photo", Content::photo, 1'500'000}),
                         CaseName());

TEST(Walk, RefusesStreamsThatAreCutShortOrMalformed) {
    const Bytes raw = rawDeflate(content(Content::photo, 200'000), 6);
    for (const std::size_t keep :
         {std::size_t{0}, std::size_t{1}, raw.size() / 2, raw.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_FALSE(PhotoAudit::Compression::deflateBlocks(ByteView(raw.data(), keep)));
    }
    const Bytes zeros(64, 0x00); // a stored block whose length and complement disagree
    const Bytes reserved{0x07};  // block type 3
    const Bytes ones(64, 0xff);
    for (const Bytes* bad : {&zeros, &reserved, &ones}) {
        EXPECT_FALSE(PhotoAudit::Compression::deflateBlocks(*bad));
    }
}

class Stream : public testing::TestWithParam<InputCase> {};

// The joined stream must inflate to its input, and must not depend on whether a second thread
// helped: a copy's digest is the same however busy the run was.
TEST_P(Stream, InflatesToItsInputAndIsTheSameOnOneOrTwoThreads) {
    const Bytes input = content(GetParam().kind, GetParam().size);
    const ZlibCompressor compressor;
    Bytes one(compressor.bound(input.size()));
    one.resize(compressor.compress(input, one.data(), one.size()));
    ASSERT_FALSE(one.empty());
    PhotoAudit::Threads::Cores cores(2);
    const PhotoAudit::Threads::Cores::Seat seat(cores);
    Bytes two(compressor.bound(input.size()));
    two.resize(compressor.compress(input, two.data(), two.size(), &cores));
    EXPECT_EQ(one, two);
    // A helper that stands back midway, as when a preview takes a seat meanwhile: wherever it
    // stops, the stream is the same.
    Bytes partly(compressor.bound(input.size()));
    std::atomic<bool> compressing{true};
    std::thread preview([&] {
        const PhotoAudit::Threads::Cores::Seat crowding(cores);
        while (compressing.load()) {
            std::this_thread::yield();
        }
    });
    partly.resize(compressor.compress(input, partly.data(), partly.size(), &cores));
    compressing = false;
    preview.join();
    EXPECT_EQ(one, partly);

    Bytes back(input.size());
    EXPECT_TRUE(PhotoAudit::Compression::inflateExactly(one, back.data(), back.size()));
    EXPECT_EQ(back, input);
}

constexpr std::size_t piece = ZlibCompressor::pieceBytes;

INSTANTIATE_TEST_SUITE_P(
    Sizes, Stream,
    testing::Values(InputCase{"Empty", Content::zeros, 0},
                    InputCase{"OnePieceLessAByte", Content::photo, piece - 1},
                    InputCase{"OnePiece", Content::photo, piece},
                    InputCase{"OnePieceAndAByte", Content::photo, piece + 1},
                    InputCase{"ThreePiecesOfZeros", Content::zeros, 2 * piece + 999},
                    InputCase{"ThreePiecesOfNoise", Content::noise, 2 * piece + 999},
                    InputCase{"ThreePiecesOfPhoto", Content::photo, 2 * piece + 999}),
    CaseName());

TEST(Stream, RefusesAnOutputBelowItsBound) {
    const Bytes input = content(Content::photo, 1000);
    const ZlibCompressor compressor;
    Bytes out(compressor.bound(input.size()) - 1);
    EXPECT_EQ(compressor.compress(input, out.data(), out.size()), 0u);
}

} // namespace
