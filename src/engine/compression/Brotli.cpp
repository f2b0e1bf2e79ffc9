#include "compression/Brotli.h"

#include <algorithm>
#include <brotli/decode.h>
#include <memory>
#include <new>

namespace PhotoAudit::Compression {
namespace {

struct FreeDecoder {
    void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};

} // namespace

std::optional<Bytes> unbrotli(ByteView stream, std::size_t limit, std::size_t& work,
                              bool* overLimit) {
    if (overLimit != nullptr) {
        *overLimit = false;
    }
    const std::unique_ptr<BrotliDecoderState, FreeDecoder> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        throw std::bad_alloc();
    }
    // The stream is decoded in pieces into a buffer that grows only as output arrives, so a
    // small box that declares a huge window costs nothing until it really produces bytes, and
    // the limit is checked before each piece is granted.
    Bytes out;
    const std::uint8_t* next_in = stream.data();
    std::size_t available_in = stream.size();
    for (;;) {
        const std::size_t piece = std::min<std::size_t>(
            limit - out.size(), std::max<std::size_t>(out.size(), std::size_t{64} << 10));
        const std::size_t used = out.size();
        out.resize(used + piece);
        work += piece;
        std::uint8_t* next_out = out.data() + used;
        std::size_t available_out = piece;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.resize(used + piece - available_out);
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (available_in != 0) {
                return std::nullopt;
            }
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            if (out.size() >= limit) {
                if (overLimit != nullptr) {
                    *overLimit = true;
                }
                return std::nullopt;
            }
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        case BROTLI_DECODER_RESULT_ERROR:
            return std::nullopt;
        }
    }
}

} // namespace PhotoAudit::Compression
