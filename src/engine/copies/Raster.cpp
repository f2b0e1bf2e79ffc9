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

#include <cstring>
#include <limits>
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
