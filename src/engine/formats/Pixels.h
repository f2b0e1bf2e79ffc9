#pragma once

// What the decoders hand to the normalisation: image 0's pixels at 8 bits per component, four
// bytes per pixel, as stored (not yet upright, not yet in sRGB, alpha not premultiplied), with
// everything the colour conversion needs to know about them. The decoders of JPEG, PNG and WebP
// are here; HEIF's is heif/Libheif.h, and the normalisation copies/Raster.h.

#include "records/Bytes.h"
#include "records/ContentType.h"
#include "records/PhotoFault.h"
#include "text/Sentence.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace PhotoAudit::Formats {

// Every rendition pixel is red, green, blue, alpha at 8 bits each.
inline constexpr std::size_t bytesPerPixel = 4;

// How the four bytes of a decoded pixel are to be read.
enum class PixelKind {
    rgba,       // red, green, blue, straight alpha
    greyAsRgba, // a grey source expanded to R = G = B, straight alpha; a grey profile applies
    cmyk,       // cyan, magenta, yellow, black ink, 0 = no ink; no alpha
};

// The colour description that came with the pixels. With none of these the pixels are sRGB.
struct ColourSource {
    Bytes profile;               // embedded ICC profile
    bool declaredSrgb = false;   // PNG sRGB chunk: already sRGB, whatever else is stored
    std::optional<double> gamma; // PNG gAMA: the file gamma, for example 0.45455
    // PNG cHRM: white x, y, then red, green and blue x, y.
    std::optional<std::array<double, 8>> chromaticities;
    bool premultiplied = false; // HEIF and AVIF alpha stored already multiplied into the colour
};

struct Decoded {
    int width = 0;
    int height = 0;
    PixelKind kind = PixelKind::rgba;
    Bytes pixels; // width * height * 4 bytes, rows packed, top row first
    ColourSource colour;
    bool opaque = false; // known without looking: every alpha byte is 255
    // A plain truecolour PNG whose rows PngTruecolour unfiltered, rather than libspng: the path
    // that a benchmark names.
    bool ownTruecolour = false;
};

// width * height * 4, or PhotoFault(notStandardRendition) when the product cannot be held or
// the picture is larger than the intake admits.
std::size_t pixelBytes(std::uint64_t width, std::uint64_t height);

// The decoders. Each refuses with PhotoFault(notStandardRendition) an image it cannot decode or
// whose components have more than 8 bits, whatever its orientation.
Decoded decodeJpeg(ByteView bytes);
Decoded decodePng(ByteView bytes);
// The stored values of the first `rows` rows (all of them when the picture has fewer) of a PNG
// of at most 8 bits per component, as straight RGBA with tRNS applied: no colour description is
// read and nothing after those rows is inflated. None when it cannot be decoded that far.
std::optional<Decoded> decodePngTop(ByteView bytes, std::uint32_t rows);
// A still WebP, or the one frame of an animation on its canvas, with its ICCP profile.
Decoded decodeWebp(ByteView bytes);
// The stored values of the first `rows` rows of a still WebP, as decodePngTop gives a PNG's.
std::optional<Decoded> decodeWebpTop(ByteView bytes, std::uint32_t rows);

// What a picture's header tells of its channels before a pixel is decoded.
struct TopLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alphaVaries = true;  // false: every alpha byte decodes to 255
    bool colourVaries = true; // false: red, green and blue are equal in every pixel
};

// Takes a picture's rows from the top as they are decoded, and says when it has seen enough.
class RowSink {
public:
    // How many rows from the top are wanted (0: none, nothing is decoded), once the header is read.
    virtual std::uint32_t begin(const TopLayout& layout) = 0;
    // Row `y` as straight RGBA, width * 4 bytes; false when no further row is wanted.
    virtual bool row(std::uint32_t y, ByteView rgba) = 0;

protected:
    RowSink() = default;
    RowSink(const RowSink&) = default;
    RowSink& operator=(const RowSink&) = default;
    ~RowSink() = default;
};

// The rows of a PNG (as decodePngTop gives them) or of a still WebP (as decodeWebpTop gives
// them), handed to `sink` one after the other: nothing is inflated or decoded past the row at
// which the sink stops or the last row it wants. False when the picture cannot be decoded as far
// as the sink wanted it.
bool decodePngRows(ByteView bytes, RowSink& sink);
bool decodeWebpRows(ByteView bytes, RowSink& sink);

// Takes a JPEG's decoded picture a band of whole rows at a time, top first.
class BandSink {
public:
    // The picture's layout: every field of Decoded but its pixels, before the first band.
    virtual void begin(const Decoded& layout) = 0;
    // Where the next band, of at most `size` bytes, is to be decoded.
    virtual std::uint8_t* buffer(std::size_t size) = 0;
    // The next `rows` rows, width * 4 bytes each, as decodeJpeg gives them, in the buffer that
    // the last call of `buffer` gave; the decoder writes nothing there again.
    virtual void band(std::uint8_t* pixels, std::size_t rows) = 0;

protected:
    BandSink() = default;
    BandSink(const BandSink&) = default;
    BandSink& operator=(const BandSink&) = default;
    ~BandSink() = default;
};

// decodeJpeg's picture handed to `sink` band by band, a few rows at a time, for a digest or a
// comparison that never needs the picture whole: a 12-megapixel photo then costs no 48 MB buffer to
// fault in. Refuses what decodeJpeg refuses; a sink's exception goes through.
void decodeJpegBands(ByteView bytes, BandSink& sink);
} // namespace PhotoAudit::Formats
