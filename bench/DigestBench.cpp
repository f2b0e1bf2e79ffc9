// Throughput of the file digest over the largest file the intake accepts.

#include "PhotoAudit.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>

namespace {

// The intake's byte limit: every source digest is over at most this much.
constexpr std::size_t largestFile = 80'000'000;

const PhotoAudit::Bytes& photoSizedBuffer() {
    // Filled (and so paged in) once, before timing, so the figure is the hash alone and not the
    // kernel's first-touch page faults. Random bytes, because SHA-256 does not care and a
    // constant buffer would invite a suspicion of shortcuts.
    static const PhotoAudit::Bytes buffer = [] {
        PhotoAudit::Bytes bytes(largestFile);
        std::mt19937_64 generator(20261216);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word = generator();
            for (std::size_t b = 0; b < 8; ++b) {
                bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
            }
        }
        return bytes;
    }();
    return buffer;
}

void digestOfLargestFile(benchmark::State& state) {
    const PhotoAudit::Bytes& buffer = photoSizedBuffer();
    for (auto _ : state) {
        std::string text = PhotoAudit::digest(PhotoAudit::ByteView(buffer));
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(digestOfLargestFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
