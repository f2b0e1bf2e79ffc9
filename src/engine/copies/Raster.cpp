// The standard display rendition: decode image 0, bring it into sRGB, turn it upright,
// premultiply alpha, digest the bytes.

#include "copies/Raster.h"

#include "Limits.h"
#include "copies/Alpha.h"
#include "copies/Copies.h"
#include "crypto/Digest.h"
#include "formats/Scratch.h"
#include "heif/Libheif.h"
#include "records/ContentType.h"
#include "records/Orientation.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace PhotoAudit {
namespace Copies {

Formats::Decoded decode(const Input& input) {
    const std::string_view type = input.source.type;
    if (type == ContentType::jpeg) {
        return Formats::decodeJpeg(input.bytes);
    }
    if (type == ContentType::png) {
        return Formats::decodePng(input.bytes);
    }
    if (type == ContentType::webp) {
        return Formats::decodeWebp(input.bytes);
    }
    if (ContentType::decodedByLibheif(type) && input.source.heif) {
        try {
            return Heif::decodeHeif(*input.source.heif);
        } catch (const PhotoFault& fault) {
            throw fault.ofType(type);
        }
    }
    if (auditOnly(type)) {
        throw PhotoFault(PhotoFault::Kind::notRebuilt, Fault::notDecoded(formatName(type)));
    }
    // A HEIF whose read kept no decoder for it, or a type no decoder takes.
    throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition,
                     PhotoFault::Cause::unsupported, type);
}

namespace {

// Where the displayed pixel (x, y) of a W' x H' picture comes from in the stored W x H one,
// for the eight EXIF orientations. 5 to 8 swap the sides. Any other value, 0 included, is
// treated as upright: the tag is then meaningless and the picture is shown as stored.
struct Mapping {
    // stored index = base + x * dx + y * dy, in pixels
    std::ptrdiff_t base, dx, dy;
};

Mapping mapping(std::int64_t orientation, std::ptrdiff_t w, std::ptrdiff_t h) {
    // The transforms are orthogonal, so the stored position is the transpose applied to the
    // displayed one, shifted back into the picture along every axis it reverses.
    const Orientation::Matrix& m = Orientation::of(orientation);
    const std::ptrdiff_t x = m[0] + m[2] < 0 ? w - 1 : 0;
    const std::ptrdiff_t y = m[1] + m[3] < 0 ? h - 1 : 0;
    return {y * w + x, m[0] + m[1] * w, m[2] + m[3] * w};
}

inline void premultiplyPixel(const std::uint8_t* in, std::uint8_t* out, bool stored) {
    const unsigned a = in[3];
    if (a == 255) {
        std::memcpy(out, in, 4);
    } else if (stored) {
        // Stored premultiplied: only a colour above its alpha, which no correct file holds, is
        // clamped so that the rendition's rule holds.
        for (int c = 0; c < 3; ++c) {
            out[c] = in[c] > a ? static_cast<std::uint8_t>(a) : in[c];
        }
        out[3] = static_cast<std::uint8_t>(a);
    } else {
        out[0] = premultiply(in[0], a);
        out[1] = premultiply(in[1], a);
        out[2] = premultiply(in[2], a);
        out[3] = static_cast<std::uint8_t>(a);
    }
}

} // namespace

Rendition render(Formats::Decoded& image, std::int64_t orientation) {
    Rendition r;
    const bool stored = image.colour.premultiplied;
    if (orientation < 2 || orientation > 8) {
        // Upright already: premultiplied where it lies, without a second buffer, and not even
        // looked at when no pixel can be transparent.
        r.width = image.width;
        r.height = image.height;
        r.pixels = std::move(image.pixels);
        if (image.opaque) {
            return r;
        }
        for (std::size_t i = 0; i < r.pixels.size(); i += 4) {
            premultiplyPixel(r.pixels.data() + i, r.pixels.data() + i, stored);
        }
        return r;
    }
    const std::ptrdiff_t w = image.width;
    const std::ptrdiff_t h = image.height;
    r.width = Orientation::swapsSides(orientation) ? image.height : image.width;
    r.height = Orientation::swapsSides(orientation) ? image.width : image.height;
    r.pixels = Formats::Scratch::take(image.pixels.size());
    const Mapping m = mapping(orientation, w, h);
    const std::uint8_t* in = image.pixels.data();
    std::uint8_t* out = r.pixels.data();
    for (std::ptrdiff_t y = 0; y < r.height; ++y) {
        std::ptrdiff_t at = m.base + y * m.dy;
        for (std::ptrdiff_t x = 0; x < r.width; ++x, at += m.dx, out += 4) {
            premultiplyPixel(in + at * 4, out, stored);
        }
    }
    Formats::Scratch::give(std::move(image.pixels));
    return r;
}

} // namespace Copies

Rendition Copies::renditionWithoutDigest(const Input& input, Threads::Cores* cores) {
    Formats::Decoded image = Copies::decode(input);
    Copies::convertToSrgb(image, cores);
    // HEIF and AVIF pictures come out of libheif already turned by the container's own
    // transforms; the orientation that the intake reports for them describes those and must
    // not apply twice.
    const bool turned = ContentType::decodedByLibheif(input.source.type);
    Rendition r = Copies::render(image, turned ? 1 : input.orientation);
    if (r.pixels.empty()) {
        throw PhotoFault(PhotoFault::Kind::unverified, Fault::pixelVerification);
    }
    return r;
}

std::pair<Rendition, std::string> Copies::raster(const Input& input, Threads::Cores* cores) {
    Rendition rendition = Copies::renditionWithoutDigest(input, cores);
    std::string pixelDigest = digest(rendition.pixels);
    return {std::move(rendition), std::move(pixelDigest)};
}

namespace {

// Converts each band as renditionWithoutDigest converts the whole picture and hashes it: a JPEG
// is opaque once in sRGB, and upright it is rendered as decoded, so the bands in order are the
// rendition's bytes. The hashing runs on a helper of the budget when one is free, a few bands
// behind the decode: hashing a picture takes about half as long as decoding it, and one thread
// doing both takes the sum. Without a helper the bands are hashed where they are decoded; the
// digest is the same either way.
class DigestBands final : public Formats::BandSink {
public:
    explicit DigestBands(Threads::Cores* cores) : cores_(cores) {}
    DigestBands(const DigestBands&) = delete;
    DigestBands& operator=(const DigestBands&) = delete;
    ~DigestBands() {
        stop();
        try {
            hasher_.join();
        } catch (...) {
            // The decode failed first, and its fault is the one that counts.
        }
        for (Bytes& slot : slots_) {
            Formats::Scratch::give(std::move(slot));
        }
    }

    void begin(const Formats::Decoded& layout) override {
        srgb_.emplace(layout);
        shown_.width = layout.width;
        shown_.height = layout.height;
        if (cores_ != nullptr) {
            hasher_ = cores_->lend([this] { hashBehind(); });
            aside_ = hasher_.started();
        }
    }
    std::uint8_t* buffer(std::size_t size) override {
        // Without a helper, one slot, hashed before the next band is asked for.
        std::unique_lock lock(lock_);
        if (aside_) {
            changed_.wait(lock, [this] { return made_ - hashed_ < slots || gone_; });
        }
        Bytes& slot = slots_[made_ % slots];
        if (slot.size() < size) {
            lock.unlock();
            Formats::Scratch::give(std::move(slot));
            slot = Formats::Scratch::take(size);
        }
        return slot.data();
    }
    void band(std::uint8_t* pixels, std::size_t rows) override {
        const std::size_t count = rows * static_cast<std::size_t>(shown_.width);
        srgb_->apply(pixels, count);
        const std::size_t size = count * Formats::bytesPerPixel;
        if (!aside_) {
            hash_.update(ByteView(pixels, size));
            return;
        }
        bool wake = false;
        {
            const std::lock_guard lock(lock_);
            sizes_[made_ % slots] = size;
            ++made_;
            wake = made_ - hashed_ == wakeAfter;
        }
        if (wake) {
            changed_.notify_all();
        }
    }
    Copies::RasterDigest finish() {
        stop();
        hasher_.join();
        shown_.pixelDigest = hash_.finish();
        return std::move(shown_);
    }

private:
    // Enough bands in flight that neither thread waits for the other's every band.
    static constexpr std::size_t slots = 8;
    // The bands that wake the hasher at once: a wake-up per band costs, on a virtual machine,
    // as much as hashing it.
    static constexpr std::size_t wakeAfter = slots / 2;

    // A hasher that fails lets the decode run on to its end, where `finish` gives its fault.
    void hashBehind() {
        try {
            hashAll();
        } catch (...) {
            {
                const std::lock_guard lock(lock_);
                gone_ = true;
            }
            changed_.notify_all();
            throw;
        }
    }
    void hashAll() {
        for (;;) {
            std::size_t at = 0;
            {
                // Every band there is, and then a sleep until a few more are.
                std::unique_lock lock(lock_);
                if (hashed_ == made_) {
                    changed_.wait(lock,
                                  [this] { return made_ - hashed_ >= wakeAfter || stopped_; });
                }
                if (hashed_ == made_) {
                    return;
                }
                at = hashed_ % slots;
            }
            hash_.update(ByteView(slots_[at].data(), sizes_[at]));
            bool wake = false;
            {
                const std::lock_guard lock(lock_);
                ++hashed_;
                wake = made_ - hashed_ == slots - 1;
            }
            if (wake) {
                changed_.notify_all();
            }
        }
    }
    void stop() {
        {
            const std::lock_guard lock(lock_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    Threads::Cores* cores_;
    std::optional<Copies::SrgbBands> srgb_;
    DigestStream hash_;
    Copies::RasterDigest shown_;
    std::array<Bytes, slots> slots_;
    std::array<std::size_t, slots> sizes_{};
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t made_ = 0;   // bands decoded
    std::size_t hashed_ = 0; // of those, bands hashed
    bool stopped_ = false;   // no band comes after those made
    bool aside_ = false;     // the bands are hashed on the helper
    bool gone_ = false;      // the helper failed
    // Last, so that it is joined before anything it reads goes.
    Threads::Cores::Helper hasher_;
};

} // namespace

std::optional<Copies::RasterDigest> Copies::streamedRasterDigest(const Input& input,
                                                                 Threads::Cores* cores) {
    // Any orientation but 2 to 8 renders as stored, as render takes it.
    if (input.source.type != ContentType::jpeg ||
        (input.orientation >= 2 && input.orientation <= 8)) {
        return std::nullopt;
    }
    DigestBands bands(cores);
    Formats::decodeJpegBands(input.bytes, bands);
    return bands.finish();
}

// A picture rendered on its own (a look at one file, the window's preview) sits at the budget
// of its front end, so that what else runs there (a copy, a run's workers) and the preview
// together take no more cores than it holds.
Rendition renditionWithoutDigest(const Input& input, Threads::Cores* cores) {
    std::optional<Threads::Cores::Seat> seat;
    if (cores != nullptr) {
        seat.emplace(*cores);
    }
    return Copies::renditionWithoutDigest(input, cores);
}

std::pair<Rendition, std::string> raster(const Input& input, Threads::Cores* cores) {
    std::optional<Threads::Cores::Seat> seat;
    if (cores != nullptr) {
        seat.emplace(*cores);
    }
    return Copies::raster(input, cores);
}

} // namespace PhotoAudit
