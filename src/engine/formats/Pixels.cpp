/*
 * Sizes a decoder's pixel buffer from the stated dimensions, ruling out zero and overflow before
 * it multiplies.
 */
#include "formats/Pixels.h"

#include "Limits.h"

#include <limits>

namespace PhotoAudit::Formats {

std::size_t pixelBytes(std::uint64_t width, std::uint64_t height) {
    constexpr std::uint64_t most = std::numeric_limits<std::size_t>::max();
    using Cause = PhotoFault::Cause;
    // Clamped, since a value above INT64_MAX would turn negative in the signed fields.
    const PhotoFault::Found found{
        static_cast<std::int64_t>(std::min<std::uint64_t>(width, INT64_MAX)),
        static_cast<std::int64_t>(std::min<std::uint64_t>(height, INT64_MAX))};
    // Has to come first: the next check divides by height.
    if (width == 0 || height == 0) {
        throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition, Cause::noSize,
                         {}, found);
    }
    // Dividing keeps the test itself from wrapping; once it passes, both products below fit.
    if (width > most / bytesPerPixel / height ||
        width * height > static_cast<std::uint64_t>(Limits::pixels)) {
        throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition, Cause::pixels,
                         {}, found);
    }
    return static_cast<std::size_t>(width * height * bytesPerPixel);
}

} // namespace PhotoAudit::Formats
