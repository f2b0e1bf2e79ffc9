#pragma once

// Helpers of the copy tests that the shared fixture maker does not offer: PNGs of exact pixels
// written by libpng, libpng as the independent decoder, colour profiles made by lcms, inputs
// built by hand (so that normalisation is tested apart from the intake), a scratch directory.

#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace CopyFixtures {

using PhotoAudit::Bytes;
using PhotoAudit::ByteView;

// An 8-bit RGBA PNG of exactly these straight-alpha pixels, written by libpng.
Bytes pngOfPixels(int width, int height, const Bytes& rgba);

struct Picture {
    int width = 0;
    int height = 0;
    Bytes rgba; // straight alpha, as stored
};

// libpng's reading of a PNG as 8-bit RGBA; fails the test on a CRC or format error.
Picture decodeWithLibpng(ByteView png);

// round(c * a / 255) by floating point, written apart from the engine's integer form.
std::uint8_t premultiplied(unsigned colour, unsigned alpha);

// The premultiplied RGBA bytes of a straight-alpha picture.
Bytes premultiply(const Bytes& rgba);

// An ICC profile: the sRGB space, or a wide-gamut space with the Display P3 primaries.
inline Bytes srgbProfile() {
    return ImageMaker::srgbIcc();
}
inline Bytes wideGamutProfile() {
    return ImageMaker::wideGamutIcc();
}

// PNG ancillary chunks for colour.
Bytes iccpChunk(ByteView profile);
Bytes gamaChunk(double gamma);
Bytes srgbChunk();

// A JPEG APP2 segment payload carrying a whole ICC profile.
using ImageMaker::iccSegment;

// An Input as the intake would build it, for the decoder and orientation alone.
PhotoAudit::Input inputOf(Bytes bytes, std::string_view type, std::int64_t orientation = 1);

// A source the verified copy must refuse, with the message it must say.
struct RefusalCase {
    const char* name;
    Bytes bytes;
    FieldSet remove;
    std::string message;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// Copies `c.bytes` as item `id` in `format` and expects the refusal: its message, nothing
// written into the target, the source as it was.
void expectRefusedCopy(const RefusalCase& c, const std::string& id, PhotoAudit::CopyFormat format);

// True when `needle` occurs in `haystack`.
bool contains(ByteView haystack, ByteView needle);

// A fresh directory below the system's temporary directory, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // The names of the entries in the directory, sorted.
    std::set<std::string> names() const;

private:
    std::filesystem::path path_;
};

} // namespace CopyFixtures
