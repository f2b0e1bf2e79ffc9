// The one door to libwebp: decoding a WebP's picture for the copy, from the bytes the intake
// read. The intake walked the chunks itself and judged the sizes and the frame count; libwebp
// (its demuxer) is asked only for what it needs to decode: the layout, the ICCP profile, and
// for an animation its one frame placed on the canvas.

#include "Limits.h"
#include "formats/Pixels.h"
#include "formats/Scratch.h"
#include "records/Room.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

namespace PhotoAudit::Formats {
namespace {

// Every failure past the intake's walk is the picture data's: the layout was judged there.
[[noreturn]] void refuse() {
    throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition,
                     PhotoFault::Cause::damagedData, ContentType::webp);
}

struct DemuxDelete {
    void operator()(WebPDemuxer* d) const noexcept { WebPDemuxDelete(d); }
};
struct AnimDecoderDelete {
    void operator()(WebPAnimDecoder* d) const noexcept { WebPAnimDecoderDelete(d); }
};

class ChunkIterator {
public:
    ChunkIterator() = default;
    ~ChunkIterator() { WebPDemuxReleaseChunkIterator(&iterator); }
    ChunkIterator(const ChunkIterator&) = delete;
    ChunkIterator& operator=(const ChunkIterator&) = delete;
    WebPChunkIterator iterator{};
};

// libwebp decodes straight into our buffer: rows of width * 4 bytes, red, green, blue and
// straight alpha, as every decoder hands its pixels over.
VP8StatusCode decodeInto(ByteView bytes, WebPDecoderConfig& config, Decoded& image) {
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels.data();
    config.output.u.RGBA.stride = image.width * static_cast<int>(bytesPerPixel);
    config.output.u.RGBA.size = image.pixels.size();
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output); // frees nothing of ours: the memory is external
    return status;
}

void decodeStill(ByteView bytes, Decoded& image) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK ||
        config.input.width != image.width || config.input.height != image.height) {
        refuse();
    }
    if (decodeInto(bytes, config, image) != VP8_STATUS_OK) {
        refuse();
    }
    image.opaque = config.input.has_alpha == 0;
}

// The first frame of an animation is drawn onto a canvas cleared to transparent black, with no
// blending, whatever the file's background colour says: the picture a viewer shows first. The
// intake admits an animation of exactly one frame, so that is the whole picture.
void decodeFrame(const WebPData& data, Decoded& image) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        refuse();
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(
        WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        info.canvas_width != static_cast<std::uint32_t>(image.width) ||
        info.canvas_height != static_cast<std::uint32_t>(image.height)) {
        refuse();
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr) {
        refuse();
    }
    std::memcpy(image.pixels.data(), canvas, image.pixels.size());
    image.opaque = false; // the canvas around a frame is transparent
}

} // namespace

std::optional<Decoded> decodeWebpTop(ByteView bytes, std::uint32_t rows) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK ||
        config.input.has_animation != 0 || config.input.width < 1 || config.input.height < 1 ||
        config.input.width > Limits::side || config.input.height > Limits::side) {
        return std::nullopt;
    }
    Decoded image;
    image.width = config.input.width;
    image.height =
        static_cast<int>(std::min(rows, static_cast<std::uint32_t>(config.input.height)));
    if (image.height < config.input.height) {
        // libwebp stops decoding below the crop: the top rows cost what they hold.
        config.options.use_cropping = 1;
        config.options.crop_width = image.width;
        config.options.crop_height = image.height;
    }
    image.pixels.resize(pixelBytes(static_cast<std::uint64_t>(image.width),
                                   static_cast<std::uint64_t>(image.height)));
    if (decodeInto(bytes, config, image) != VP8_STATUS_OK) {
        return std::nullopt;
    }
    return image;
}

struct IncrementalDelete {
    void operator()(WebPIDecoder* d) const noexcept { WebPIDelete(d); }
};

bool decodeWebpRows(ByteView bytes, RowSink& sink) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK ||
        config.input.has_animation != 0 || config.input.width < 1 || config.input.height < 1 ||
        config.input.width > Limits::side || config.input.height > Limits::side) {
        return false;
    }
    const auto width = static_cast<std::uint32_t>(config.input.width);
    const auto height = static_cast<std::uint32_t>(config.input.height);
    // A lossy picture without an ALPH chunk decodes every alpha byte to 255. A lossless one may
    // store alpha whatever its header's hint says, so its alpha is read.
    const TopLayout layout{.width = width,
                           .height = height,
                           .alphaVaries = config.input.has_alpha != 0 || config.input.format != 1,
                           .colourVaries = true};
    const std::uint32_t wanted = std::min(sink.begin(layout), height);
    if (wanted == 0) {
        return true;
    }
    if (wanted < height) {
        // libwebp stops decoding below the crop: the top rows cost what they hold.
        config.options.use_cropping = 1;
        config.options.crop_width = config.input.width;
        config.options.crop_height = static_cast<int>(wanted);
    }
    const std::size_t rowBytes = std::size_t{width} * bytesPerPixel;
    // Only the rows that libwebp reports decoded are handed on, so the room needs no zeroing.
    thread_local Room room;
    struct Trim {
        ~Trim() { room.trim(); }
    } trim;
    const std::size_t size = pixelBytes(width, wanted);
    std::uint8_t* pixels = room.atLeast(size);
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(rowBytes);
    config.output.u.RGBA.size = size;
    bool decoded = false;
    {
        const std::unique_ptr<WebPIDecoder, IncrementalDelete> decoder(
            WebPIDecode(nullptr, 0, &config));
        if (decoder) {
            // The file is handed over in growing prefixes, in place, and each prefix decodes the
            // rows its bytes complete; decoding stops with the first prefix after which the sink
            // wants no more. Doubling the prefix keeps the bytes looked at within twice those
            // the rows need.
            std::size_t given = std::min<std::size_t>(bytes.size(), std::size_t{64} << 10);
            std::uint32_t handed = 0;
            for (bool more = true; more;) {
                const VP8StatusCode status = WebPIUpdate(decoder.get(), bytes.data(), given);
                if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) {
                    break;
                }
                int lastY = 0;
                if (WebPIDecGetRGB(decoder.get(), &lastY, nullptr, nullptr, nullptr) != nullptr) {
                    for (; more && handed < static_cast<std::uint32_t>(lastY); ++handed) {
                        more = sink.row(
                            handed, ByteView(pixels + std::size_t{handed} * rowBytes, rowBytes));
                    }
                }
                if (status == VP8_STATUS_OK || !more) {
                    decoded = status == VP8_STATUS_OK || !more;
                    break;
                }
                if (given == bytes.size()) {
                    break; // the file ends before the rows do
                }
                given = bytes.size() - given < given ? bytes.size() : given * 2;
            }
        }
    }
    WebPFreeDecBuffer(&config.output); // frees nothing of ours: the memory is external
    return decoded;
}

Decoded decodeWebp(ByteView bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
    if (!demux) {
        refuse();
    }
    const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(Limits::side) ||
        height > static_cast<std::uint32_t>(Limits::side) ||
        WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT) != Limits::frames) {
        refuse();
    }

    Decoded image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.kind = PixelKind::rgba;
    {
        ChunkIterator icc;
        if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &icc.iterator) &&
            icc.iterator.chunk.size <= Limits::profileBytes) {
            image.colour.profile.assign(icc.iterator.chunk.bytes,
                                        icc.iterator.chunk.bytes + icc.iterator.chunk.size);
        }
    }
    image.pixels = Scratch::take(pixelBytes(width, height));
    try {
        if ((flags & ANIMATION_FLAG) != 0) {
            decodeFrame(data, image);
        } else {
            decodeStill(bytes, image);
        }
    } catch (...) {
        Scratch::give(std::move(image.pixels));
        throw;
    }
    return image;
}

} // namespace PhotoAudit::Formats
