#include "formats/Pixels.h"

#include "Limits.h"

#include <limits>

namespace PhotoAudit::Formats {

std::size_t pixelBytes(std::uint64_t width, std::uint64_t height) {
    constexpr std::uint64_t most = std::numeric_limits<std::size_t>::max();
    if (width == 0 || height == 0 || width > most / bytesPerPixel / height ||
        width * height > static_cast<std::uint64_t>(Limits::pixels)) {
        throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition);
    }
    return static_cast<std::size_t>(width * height * bytesPerPixel);
}

} // namespace PhotoAudit::Formats
