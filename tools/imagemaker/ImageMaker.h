#pragma once

// Small, deterministic images made by our own code for tests, benchmarks and the example
// folder. Nothing here is a codec of its own: JPEG goes through libjpeg-turbo, HEIC through
// libheif's encoder, EXIF through exiv2; PNG chunks are laid out by hand because tests need
// to place and break them exactly.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ImageMaker {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView view(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A photo-like scene: smooth gradients with fine noise, so that compressed sizes and decode
// times resemble a camera picture. `channels` is 1 (grey), 3 (RGB) or 4 (RGBA, alpha varies).
Bytes photoPixels(int width, int height, int channels, std::uint32_t seed = 1);

struct Gps {
    double latitude = 48.8584; // north positive
    double longitude = 2.2945; // east positive
    std::optional<double> altitude;
};

struct ExifOptions {
    std::optional<Gps> gps;
    std::optional<int> orientation;
    std::string make;        // Exif.Image.Make when not empty
    std::string userComment; // Exif.Photo.UserComment as "charset=Ascii ..." when not empty
    std::string imageDescription;
    Bytes thumbnail; // a JPEG stored as the EXIF thumbnail (IFD1) when not empty
};

// A TIFF structure (byte-order mark first, no "Exif\0\0" header) encoded with exiv2.
Bytes exifTiff(const ExifOptions& options);

struct TiffOptions {
    int width = 16;
    int height = 12;
    bool bigEndian = false;
    std::optional<Gps> gps;          // a GPS IFD with the position
    std::string xmp;                 // an XMLPacket tag (700) when not empty
    std::optional<int> orientation;  // Orientation (274)
    std::string stripText;           // written at the start of the one strip of pixel data
    bool dngVersion = false;         // DNGVersion (50706) 1.4.0.0, which makes it a DNG
    std::vector<std::uint8_t> extra; // appended after the strip, outside every structure
};

// An uncompressed RGB TIFF laid out by hand: header, IFD0, its GPS IFD, then one strip of
// width * height * 3 bytes of the photo scene. Tests cut and break it at known places.
Bytes tiff(const TiffOptions& options);

// A complete XMP packet whose rdf:Description carries `properties` verbatim, for example
// R"(exif:GPSLatitude="48,51.5N")" or "<dc:description>...</dc:description>" elements.
std::string xmpPacket(std::string_view attributes, std::string_view elements = {});

struct JpegOptions {
    int width = 64;
    int height = 48;
    int components = 3; // 1 grey, 3 YCbCr
    int quality = 90;
    std::uint32_t seed = 1;
    bool progressive = false; // libjpeg's standard progression of ten scans
    bool arithmetic = false;  // arithmetic coding in place of Huffman coding
    int restartRows = 0;      // a restart marker every this many MCU rows; none when 0
    Bytes exif;               // TIFF structure: written as APP1 "Exif\0\0" + exif when not empty
    std::string xmp; // written as APP1 "http://ns.adobe.com/xap/1.0/\0" + xmp when not empty
    // Further segments inserted after SOI, in order: marker byte (0xE0..0xEF, 0xFE) and payload.
    std::vector<std::pair<std::uint8_t, Bytes>> segments;
};

Bytes jpeg(const JpegOptions& options);

// A JPEG whose EXIF holds a GPS position, the commonest thing a photo gives away. `exif` says
// what else the EXIF holds (a camera, an orientation) and may place the position elsewhere; it
// is the default Gps without one. `options` is the rest of the JPEG.
Bytes gpsJpeg(ExifOptions exif = {}, JpegOptions options = {});

// A JPEG whose XMP packet carries `attributes` and `elements` (see xmpPacket), as editors write
// a location or a generator's name there alone.
Bytes xmpJpeg(std::string_view attributes, std::string_view elements = {},
              JpegOptions options = {});

// One complete PNG chunk: length, type, data, CRC-32.
Bytes pngChunk(std::string_view type, ByteView data);
// A tEXt chunk: keyword, zero byte, text.
Bytes textChunk(std::string_view keyword, std::string_view text);

struct PngOptions {
    int width = 16;
    int height = 12;
    int colorType = 6; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;  // 8 or 16 (16 for colour types 0, 2, 4, 6)
    std::uint32_t seed = 1;
    std::vector<Bytes> beforeImage; // complete chunks placed after IHDR (and PLTE)
    std::vector<Bytes> afterImage;  // complete chunks placed after IDAT, before IEND
    bool end = true;                // write IEND
    Bytes pixels; // straight RGBA, width * height * 4, in place of the scene when not empty
};

Bytes png(const PngOptions& options);

// A gzip member of `data`, as the generators compress what they hide in pixels.
Bytes gzip(ByteView data);

// `rgba` (width * height * 4) with `signature`, a 32-bit count of payload bits and `payload`
// written into the low bits column by column, as image generators hide their settings: one bit
// a pixel in alpha, or three in red, green and blue. Bits that do not fit are dropped.
Bytes hideInLowBits(Bytes rgba, int width, int height, std::string_view signature, ByteView payload,
                    bool alpha);

struct HeicOptions {
    int width = 64;
    int height = 48;
    bool alpha = false;
    std::uint32_t seed = 1;
    Bytes exif;      // TIFF structure stored as the Exif item
    std::string xmp; // stored as an application/rdf+xml item
    int quality = 80;
    bool av1 = false; // an AVIF: coded with libheif's AV1 encoder instead of HEVC
    int images = 1;   // top-level pictures: more than one makes a collection, the first primary
};

// A HEIC (HEVC still image), or an AVIF, made with libheif's encoder.
Bytes heic(const HeicOptions& options);

// One chunk of a WebP file: four-character code, little-endian length, data, and a padding
// byte after data of odd length.
Bytes riffChunk(std::string_view fourcc, ByteView data);

struct WebpOptions {
    int width = 64;
    int height = 48;
    bool lossless = false;
    bool alpha = false; // a varying alpha: ALPH beside a lossy picture, or inside VP8L
    int quality = 80;
    std::uint32_t seed = 1;
    Bytes pixels;    // straight RGBA, width * height * 4, in place of the scene when not empty
    Bytes icc;       // an ICCP chunk
    Bytes exif;      // an EXIF chunk holding exactly these bytes
    std::string xmp; // an "XMP " chunk
    std::vector<Bytes> chunks; // further whole chunks after the picture and its metadata
    bool extended = false;     // VP8X even when nothing else asks for it
    int frames = 0; // above 0: an animation (VP8X, ANIM) of this many ANMF frames of the picture
};

// A WebP: the picture coded by libwebp's encoder, the container laid out here, so that tests
// can place and break its chunks.
Bytes webp(const WebpOptions& options);

// lcms2's sRGB profile, as an ICC byte string.
Bytes srgbIcc();

// An ICC profile of a wide-gamut RGB space (Display P3 primaries, the sRGB tone curve), made
// with lcms2, so that colour conversion has real work to do.
Bytes wideGamutIcc();

// A JPEG APP2 payload carrying a whole ICC profile in one segment.
Bytes iccSegment(ByteView profile);

// The ICC profile of a JPEG, joined from its APP2 "ICC_PROFILE" segments; empty without one.
Bytes jpegProfile(const Bytes& jpeg);

void writeFile(const std::filesystem::path& path, ByteView bytes);
Bytes readFile(const std::filesystem::path& path);

} // namespace ImageMaker
