/*
 * Synthesises image files in memory, with chosen metadata, colour profiles, hidden bits and extra
 * chunks, to serve as fixtures. photoPixels draws one repeatable scene from a seed, and the format
 * builders either write it out raw, as tiff() does, or pass it through libjpeg, libdeflate,
 * libheif or libwebp. Metadata is built beforehand as separate blocks, by exifTiff, xmpPacket,
 * iccSegment or the chunk functions, and reaches a builder through its options; the builder then
 * adds the container's own framing. The functions share no mutable state and hand bytes back by
 * value. Errors reported by libjpeg, libheif and libwebp come out as C++ exceptions.
 */
#include "imagemaker/ImageMaker.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <jpeglib.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <libheif/heif.h>
#include <memory>
#include <stdexcept>
#include <webp/encode.h>

namespace ImageMaker {
namespace {

// xorshift32: deterministic noise, the same on every machine.
struct Noise {
    // Must not start at 0: shifting and xoring zero gives zero, so the sequence would never leave
    // it.
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Clamps before the cast, because a value outside 0 to 255 would wrap: 260 becomes 255 here, not
// 4. Halves round away from zero, so 127.5 gives 128.
std::uint8_t clampByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// Most significant byte first, the order PNG uses for its lengths, sizes and CRCs: 0x01020304 is
// stored as 01 02 03 04.
void appendBigEndian32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void append(Bytes& out, ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Formats an angle as the degrees, minutes and seconds text that an Exiv2 rational value parses,
// with seconds held in hundredths. 48.8584 leaves 51.504 minutes, then 0.504 * 60 * 100 = 3024,
// giving "48/1 51/1 3024/100". The sign is dropped here, so the caller must record it in the N/S
// or E/W reference.
std::string rationalDms(double degrees) {
    degrees = std::fabs(degrees);
    const int d = static_cast<int>(degrees);
    const double minutesFull = (degrees - d) * 60.0;
    const int m = static_cast<int>(minutesFull);
    const long s = std::lround((minutesFull - m) * 60.0 * 100.0);
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/100";
}

} // namespace

// Draws the scene row by row with interleaved samples and no row padding. The channel count must
// be 1, 3 or 4: the buffer is sized from it, while the loop writes one, three or four bytes per
// pixel, so another count would not match the buffer.
Bytes photoPixels(int width, int height, int channels, std::uint32_t seed) {
    Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                 static_cast<std::size_t>(channels));
    // The multiplication spreads neighbouring seeds far apart, and the added 1 makes seed 0 start
    // from state 1 instead of the stuck state 0.
    Noise noise{seed * 2654435761u + 1u};
    std::size_t i = 0;
    const double w = width;
    const double h = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A sky-to-ground gradient with a soft disc, plus sensor-like noise.
            const double fx = x / w;
            const double fy = y / h;
            const double dx = fx - 0.6;
            const double dy = fy - 0.4;
            const double disc = std::exp(-(dx * dx + dy * dy) * 12.0);
            // Drawn once per pixel whatever the channel count, so one seed gives the same scene in
            // grey, RGB and RGBA. The remainder 0 to 8 less 4 gives a grain of -4 to 4, added
            // equally to the three colours so that it changes brightness and not hue.
            const double grain = static_cast<double>(noise.next() % 9) - 4.0;
            const double r = 60 + 150 * fy + 40 * disc + grain;
            const double g = 90 + 100 * (1 - fy) + 60 * disc * fx + grain;
            const double b = 180 - 120 * fy + 30 * std::sin(fx * 6.28) + grain;
            // Grey is the luma of the unclamped colours, so it is rounded only once.
            if (channels == 1) {
                pixels[i++] = clampByte(0.299 * r + 0.587 * g + 0.114 * b);
                continue;
            }
            pixels[i++] = clampByte(r);
            pixels[i++] = clampByte(g);
            pixels[i++] = clampByte(b);
            // Alpha reaches 255 a quarter of the way across. With a width of 8, x = 1 gives 255 *
            // 0.5, rounded to 128, and x = 2 already gives 255.
            if (channels == 4) {
                // Opaque in the middle, fading to fully transparent at the left edge.
                pixels[i++] = x == 0 ? 0 : clampByte(255.0 * std::fmin(1.0, fx * 4.0));
            }
        }
    }
    return pixels;
}

// Returns a bare little-endian TIFF structure, without the "Exif" prefix that a JPEG segment
// needs; jpeg() adds that itself. Options left empty produce no tag.
Bytes exifTiff(const ExifOptions& options) {
    Exiv2::ExifData data;
    if (options.orientation) {
        // The cast picks the 16-bit assignment, so the tag is stored as a SHORT, the type EXIF
        // defines for orientation.
        data["Exif.Image.Orientation"] = static_cast<std::uint16_t>(*options.orientation);
    }
    if (!options.make.empty()) {
        data["Exif.Image.Make"] = options.make;
    }
    if (!options.imageDescription.empty()) {
        data["Exif.Image.ImageDescription"] = options.imageDescription;
    }
    if (!options.userComment.empty()) {
        // Exiv2 reads the "charset=" prefix as an instruction and turns it into the character code
        // field that precedes a UserComment's text.
        data["Exif.Photo.UserComment"] = "charset=Ascii " + options.userComment;
    }
    if (!options.thumbnail.empty()) {
        // The ExifThumb works directly on `data`, so the thumbnail and its tags are included when
        // `data` is encoded below.
        Exiv2::ExifThumb(data).setJpegThumbnail(options.thumbnail.data(),
                                                static_cast<long>(options.thumbnail.size()));
    }
    if (options.gps) {
        const Gps& gps = *options.gps;
        // The GPS values are created with an explicit type and then parsed from text, so each tag
        // gets the BYTE or RATIONAL type it is meant to have.
        auto version = Exiv2::Value::create(Exiv2::unsignedByte);
        version->read("2 3 0 0");
        data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"), version.get());
        data["Exif.GPSInfo.GPSLatitudeRef"] = gps.latitude >= 0 ? "N" : "S";
        auto latitude = Exiv2::Value::create(Exiv2::unsignedRational);
        latitude->read(rationalDms(gps.latitude));
        data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), latitude.get());
        data["Exif.GPSInfo.GPSLongitudeRef"] = gps.longitude >= 0 ? "E" : "W";
        auto longitude = Exiv2::Value::create(Exiv2::unsignedRational);
        longitude->read(rationalDms(gps.longitude));
        data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), longitude.get());
        if (gps.altitude) {
            auto altitude = Exiv2::Value::create(Exiv2::unsignedRational);
            // Stored in tenths of a metre: 35.2 becomes "352/10". An unsigned rational cannot hold
            // a sign, hence the absolute value.
            altitude->read(std::to_string(std::lround(std::fabs(*gps.altitude) * 10)) + "/10");
            data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitude"), altitude.get());
        }
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    return {blob.begin(), blob.end()};
}

namespace {

// One IFD entry; `value` holds the value's bytes in the file's byte order, inline when at most
// four bytes, else placed after the IFD and pointed to.
struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type; // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
    // Counts values of the given type, not bytes: three SHORTs have a count of 3 but fill six
    // bytes.
    std::uint32_t count;
    Bytes value;
};

// Serialises IFDs in one fixed byte order. Offsets in a TIFF point forward, so a caller first asks
// size() how much room an IFD takes and then has ifd() write it at the resulting position. The two
// must agree on the layout, padding included, or pointers computed from size() miss their targets.
class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian) : big_(bigEndian) {}

    // Keeps the low 16 bits only. 0x0102 gives 01 02 in big-endian order and 02 01 in
    // little-endian order.
    Bytes u16(std::uint32_t v) const {
        return big_ ? Bytes{std::uint8_t(v >> 8), std::uint8_t(v)}
                    : Bytes{std::uint8_t(v), std::uint8_t(v >> 8)};
    }
    Bytes u32(std::uint32_t v) const {
        // Each half is already in the right byte order, so only the order of the two halves
        // remains to be chosen.
        Bytes high = u16(v >> 16), low = u16(v & 0xFFFF);
        Bytes out = big_ ? high : low;
        const Bytes& second = big_ ? low : high;
        out.insert(out.end(), second.begin(), second.end());
        return out;
    }

    // The size of an IFD with these entries and the values that do not fit inline.
    static std::size_t size(const std::vector<TiffEntry>& entries) {
        // A 2-byte entry count, 12 bytes per entry and a 4-byte offset to the next IFD.
        std::size_t total = 2 + 12 * entries.size() + 4;
        for (const TiffEntry& e : entries) {
            if (e.value.size() > 4) {
                // An odd length is rounded up to even, matching the padding byte that ifd() adds,
                // since TIFF wants values to begin on even offsets.
                total += e.value.size() + e.value.size() % 2;
            }
        }
        return total;
    }

    // The IFD as it stands at offset `at`, its outside values right after it.
    Bytes ifd(std::vector<TiffEntry> entries, std::size_t at) const {
        // TIFF requires entries in ascending tag order. Sorting this by-value copy lets callers
        // add optional entries in any order and leaves their own vector alone.
        std::sort(entries.begin(), entries.end(),
                  [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
        Bytes head = u16(static_cast<std::uint32_t>(entries.size()));
        Bytes outside;
        // File offset of the first outside value. With nine entries at offset 8 it is 8 + 2 + 108
        // + 4 = 122.
        std::size_t next = at + 2 + 12 * entries.size() + 4;
        for (const TiffEntry& e : entries) {
            for (const Bytes& part : {u16(e.tag), u16(e.type), u32(e.count)}) {
                head.insert(head.end(), part.begin(), part.end());
            }
            if (e.value.size() <= 4) {
                Bytes inline_ = e.value;
                // Short values sit at the start of the four-byte field in either byte order, so a
                // big-endian SHORT 6 becomes 00 06 00 00. Padding in front would change the value
                // read back.
                inline_.resize(4, 0);
                head.insert(head.end(), inline_.begin(), inline_.end());
            } else {
                // Taken before the value is appended, so it points at the value's first byte.
                const Bytes pointer = u32(static_cast<std::uint32_t>(next + outside.size()));
                head.insert(head.end(), pointer.begin(), pointer.end());
                outside.insert(outside.end(), e.value.begin(), e.value.end());
                if (outside.size() % 2 != 0) {
                    outside.push_back(0);
                }
            }
        }
        // A next-IFD offset of zero ends the chain.
        const Bytes end = u32(0);
        head.insert(head.end(), end.begin(), end.end());
        head.insert(head.end(), outside.begin(), outside.end());
        (void)next;
        return head;
    }

    TiffEntry shortEntry(std::uint16_t tag, std::uint32_t v) const { return {tag, 3, 1, u16(v)}; }
    TiffEntry longEntry(std::uint16_t tag, std::uint32_t v) const { return {tag, 4, 1, u32(v)}; }
    // Writes numerator and denominator as two 32-bit numbers. The count is the number of pairs, so
    // three pairs have a count of 3 and take 24 bytes, which places them outside the IFD.
    TiffEntry rationals(std::uint16_t tag,
                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& values) const {
        Bytes out;
        for (const auto& [n, d] : values) {
            for (const Bytes& part : {u32(n), u32(d)}) {
                out.insert(out.end(), part.begin(), part.end());
            }
        }
        return {tag, 5, static_cast<std::uint32_t>(values.size()), out};
    }

private:
    bool big_;
};

std::vector<std::pair<std::uint32_t, std::uint32_t>> dms(double degrees) {
    degrees = std::fabs(degrees);
    const auto whole = static_cast<std::uint32_t>(degrees);
    const double minutes = (degrees - whole) * 60;
    const auto wholeMinutes = static_cast<std::uint32_t>(minutes);
    const auto seconds = static_cast<std::uint32_t>(std::lround((minutes - wholeMinutes) * 6000));
    return {{whole, 1}, {wholeMinutes, 1}, {seconds, 100}};
}

} // namespace

// Lays the file out as an 8-byte header, the main IFD, the optional GPS IFD, one uncompressed RGB
// strip and then any extra bytes. The offsets are worked out from the entry lists before anything
// is written, so the output order below must stay the same as the order used in that calculation.
Bytes tiff(const TiffOptions& options) {
    const TiffWriter w(options.bigEndian);
    const auto width = static_cast<std::uint32_t>(options.width);
    const auto height = static_cast<std::uint32_t>(options.height);
    const std::size_t stripSize = std::size_t{width} * height * 3;

    std::vector<TiffEntry> first{
        w.longEntry(256, width),
        w.longEntry(257, height),
        {258, 3, 3,
         [&] {
             // BitsPerSample needs one SHORT for each of the three channels. These six bytes do
             // not fit inline, so this entry adds an outside value even in the plainest file.
             Bytes b;
             for (int i = 0; i < 3; ++i) {
                 const Bytes e = w.u16(8);
                 b.insert(b.end(), e.begin(), e.end());
             }
             return b;
         }()},
        w.shortEntry(259, 1), // no compression
        w.shortEntry(262, 2), // RGB
        w.longEntry(273, 0),  // StripOffsets, set below
        w.shortEntry(277, 3),
        w.longEntry(278, height),
        w.longEntry(279, static_cast<std::uint32_t>(stripSize)),
    };
    if (options.orientation) {
        first.push_back(w.shortEntry(274, static_cast<std::uint32_t>(*options.orientation)));
    }
    if (!options.xmp.empty()) {
        // The count is the XMP length in bytes, with no terminator added.
        first.push_back({700, 1, static_cast<std::uint32_t>(options.xmp.size()),
                         Bytes(options.xmp.begin(), options.xmp.end())});
    }
    if (options.dngVersion) {
        // Four BYTE values fill the inline field exactly, so no outside value is needed.
        first.push_back({50706, 1, 4, Bytes{1, 4, 0, 0}});
    }
    std::vector<TiffEntry> gps;
    if (options.gps) {
        // The reference letters are ASCII values, whose count of 2 includes the terminating NUL.
        gps = {{1, 2, 2, Bytes{std::uint8_t(options.gps->latitude >= 0 ? 'N' : 'S'), 0}},
               w.rationals(2, dms(options.gps->latitude)),
               {3, 2, 2, Bytes{std::uint8_t(options.gps->longitude >= 0 ? 'E' : 'W'), 0}},
               w.rationals(4, dms(options.gps->longitude))};
        first.push_back(w.longEntry(34853, 0)); // GPSTag, set below
    }
    // Valid only once every entry of `first` has been added, the GPS pointer included, since a
    // later one would shift everything behind it. Nine entries take 2 + 108 + 4 bytes plus 6 for
    // BitsPerSample, 120 in all, so the strip starts at 128. With GPS the main IFD takes 132, the
    // GPS IFD starts at 140, takes 102, and the strip starts at 242.
    const std::size_t gpsAt = 8 + TiffWriter::size(first);
    const std::size_t stripAt = gpsAt + (gps.empty() ? 0 : TiffWriter::size(gps));
    // Replacing the placeholders cannot disturb the sizes just computed: a LONG takes four inline
    // bytes whatever its value.
    for (TiffEntry& e : first) {
        if (e.tag == 273) {
            e.value = w.u32(static_cast<std::uint32_t>(stripAt));
        } else if (e.tag == 34853) {
            e.value = w.u32(static_cast<std::uint32_t>(gpsAt));
        }
    }

    // The mark names the byte order, and 42 follows as a 16-bit number in that order.
    Bytes out = options.bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    // The main IFD comes straight after the 8-byte header, which is why ifd() is also given 8.
    const Bytes firstAt = w.u32(8);
    out.insert(out.end(), firstAt.begin(), firstAt.end());
    const Bytes ifd0 = w.ifd(first, 8);
    out.insert(out.end(), ifd0.begin(), ifd0.end());
    if (!gps.empty()) {
        const Bytes gpsIfd = w.ifd(gps, gpsAt);
        out.insert(out.end(), gpsIfd.begin(), gpsIfd.end());
    }
    Bytes strip = photoPixels(options.width, options.height, 3);
    // The text overwrites the first pixels instead of being inserted, and is cut to the strip's
    // size, so the strip keeps the length declared in tag 279.
    std::copy(options.stripText.begin(),
              options.stripText.begin() +
                  static_cast<std::ptrdiff_t>(std::min(options.stripText.size(), strip.size())),
              strip.begin());
    out.insert(out.end(), strip.begin(), strip.end());
    // Lies after the strip, with no IFD entry pointing to it.
    out.insert(out.end(), options.extra.begin(), options.extra.end());
    return out;
}

// Both arguments are pasted in unescaped, `attributes` into the Description start tag and
// `elements` as its content, so they must already be well-formed XML. The exif, dc and xmp
// prefixes are declared here; another prefix must bring its own declaration.
std::string xmpPacket(std::string_view attributes, std::string_view elements) {
    std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                         "<rdf:Description rdf:about=\"\""
                         " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
                         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                         " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" ";
    packet += attributes;
    packet += ">";
    packet += elements;
    packet += "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return packet;
}

namespace {

struct JpegError {
    // Must stay the first member: libjpeg only knows a pointer to this manager, and throwingExit
    // casts that pointer back to the whole JpegError to reach `jump`.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that its error_exit does not return, and a C++ exception should not unwind
// through C frames. So this jumps back to the setjmp in jpeg(), which throws from there.
void throwingExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void writeMarker(jpeg_compress_struct& info, int marker, ByteView payload) {
    // A marker segment holds at most 65,533 payload bytes; callers keep fixtures under that.
    if (payload.size() > 65533) {
        throw std::length_error("JPEG segment too long for a fixture");
    }
    // libjpeg accepts markers only between jpeg_start_compress and the first scanline, so calls
    // belong in that span.
    jpeg_write_marker(&info, marker, payload.data(), static_cast<unsigned int>(payload.size()));
}

} // namespace

// Takes 1 or 3 components: a count other than 1 is declared as JCS_RGB, for which libjpeg expects
// three samples per pixel. The metadata segments come out in the order EXIF, XMP, then
// options.segments.
Bytes jpeg(const JpegOptions& options) {
    const Bytes pixels =
        photoPixels(options.width, options.height, options.components, options.seed);
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = throwingExit;
    // With a null buffer and zero size, jpeg_mem_dest allocates the output itself, and the caller
    // has to release it with free().
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Reached a second time, with a non-zero result, when libjpeg reports a fatal error. It must
    // be set before the first libjpeg call that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error("libjpeg could not encode the fixture");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(options.width);
    info.image_height = static_cast<JDIMENSION>(options.height);
    info.input_components = options.components;
    info.in_color_space = options.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set above and resets the other parameters, so quality,
    // progression, arithmetic coding and restarts have to be set after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive) {
        jpeg_simple_progression(&info);
    }
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = options.restartRows;
    // Camera files start with the EXIF segment; a JFIF header is written only without one.
    info.write_JFIF_header = options.exif.empty() ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (!options.exif.empty()) {
        // An EXIF segment is an APP1 whose payload starts with "Exif" and two zero bytes; the TIFF
        // structure's own offsets count from after these six bytes.
        Bytes app1{'E', 'x', 'i', 'f', 0, 0};
        append(app1, options.exif);
        writeMarker(info, JPEG_APP0 + 1, app1);
    }
    if (!options.xmp.empty()) {
        Bytes app1;
        // XMP shares APP1 with EXIF and is told apart by this identifier. The explicit length of
        // 29 keeps the terminating NUL, which a length taken from the literal would lose.
        append(app1, view(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)));
        append(app1, view(options.xmp));
        writeMarker(info, JPEG_APP0 + 1, app1);
    }
    // Payloads are written as given, so each must already carry any identifier it needs, such as
    // the one iccSegment adds. `marker` is the full marker code, for instance 0xE2 for APP2.
    for (const auto& [marker, payload] : options.segments) {
        writeMarker(info, marker, payload);
    }
    const std::size_t stride =
        static_cast<std::size_t>(options.width) * static_cast<std::size_t>(options.components);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compression only reads the samples.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied only after jpeg_finish_compress, which flushes the last bytes and sets the final
    // buffer and size. Destroying the compressor does not free this buffer.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Fills in a default position only when the caller gave none, and replaces any EXIF block already
// in `options`.
Bytes gpsJpeg(ExifOptions exif, JpegOptions options) {
    if (!exif.gps) {
        exif.gps = Gps{};
    }
    options.exif = exifTiff(exif);
    return jpeg(options);
}

// Replaces any XMP already in `options` with a packet built from the two fragments.
Bytes xmpJpeg(std::string_view attributes, std::string_view elements, JpegOptions options) {
    options.xmp = xmpPacket(attributes, elements);
    return jpeg(options);
}

// Frames data as length, type, data and CRC. `type` must be four characters. The 12 extra bytes
// are the length, type and CRC, so an empty chunk is 12 bytes long and has a length of 0.
Bytes pngChunk(std::string_view type, ByteView data) {
    Bytes chunk;
    chunk.reserve(data.size() + 12);
    appendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    append(chunk, view(type));
    append(chunk, data);
    // The CRC covers type and data but not the length field, hence the four bytes skipped.
    const std::uint32_t crc = libdeflate_crc32(0, chunk.data() + 4, chunk.size() - 4);
    appendBigEndian32(chunk, crc);
    return chunk;
}

Bytes textChunk(std::string_view keyword, std::string_view text) {
    Bytes data;
    append(data, view(keyword));
    // A zero byte separates the keyword from the text, so the keyword must not contain one itself.
    data.push_back(0);
    append(data, view(text));
    return pngChunk("tEXt", data);
}

// Writes whole bytes per sample: two for a bit depth of 16, else one. The rows therefore match the
// IHDR only for depths of 8 and 16, since smaller depths would need packed samples. An unknown
// colour type throws before anything is built.
Bytes png(const PngOptions& o) {
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    int channels = 0;
    switch (o.colorType) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        throw std::invalid_argument("unknown PNG colour type");
    }
    Bytes out(std::begin(signature), std::end(signature));
    Bytes ihdr;
    appendBigEndian32(ihdr, static_cast<std::uint32_t>(o.width));
    appendBigEndian32(ihdr, static_cast<std::uint32_t>(o.height));
    // After depth and colour type, the three zeros choose deflate compression, the standard filter
    // set and no interlacing.
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(o.bitDepth),
                             static_cast<std::uint8_t>(o.colorType), 0, 0, 0});
    append(out, pngChunk("IHDR", ihdr));
    // The grey value later serves as the palette index. Entry i is (i, 255 - i, i), so index 200
    // shows as (200, 55, 200).
    if (o.colorType == 3) {
        Bytes palette;
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            palette.insert(palette.end(), {v, static_cast<std::uint8_t>(255 - i), v});
        }
        append(out, pngChunk("PLTE", palette));
    }
    // These must be complete chunks, as pngChunk returns them. They follow the palette and precede
    // the image data.
    for (const Bytes& chunk : o.beforeImage) {
        append(out, chunk);
    }

    // Pixels: the RGB(A) scene mapped onto the channel layout, one filter byte (none) per row.
    const Bytes rgba = o.pixels.empty() ? photoPixels(o.width, o.height, 4, o.seed) : o.pixels;
    const std::size_t bytesPerSample = o.bitDepth == 16 ? 2 : 1;
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(o.height) *
                (1 + static_cast<std::size_t>(o.width) * static_cast<std::size_t>(channels) *
                         bytesPerSample));
    for (int y = 0; y < o.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < o.width; ++x) {
            const std::uint8_t* p =
                &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(o.width) +
                       static_cast<std::size_t>(x)) *
                      4];
            // Integer weights that add up to 10, so white stays at 255 and the result cannot
            // overflow a byte. For (100, 150, 200) it is (300 + 900 + 200) / 10 = 140.
            const auto grey = static_cast<std::uint8_t>((p[0] * 3 + p[1] * 6 + p[2]) / 10);
            std::uint8_t samples[4];
            switch (o.colorType) {
            case 0:
            case 3:
                samples[0] = grey;
                break;
            case 2:
                std::memcpy(samples, p, 3);
                break;
            case 4:
                samples[0] = grey;
                samples[1] = p[3];
                break;
            default:
                std::memcpy(samples, p, 4);
                break;
            }
            for (int c = 0; c < channels; ++c) {
                raw.push_back(samples[c]);
                if (bytesPerSample == 2) {
                    // PNG stores the high byte first, so this is the low byte. It is derived from
                    // the sample but differs from it: 0x80 becomes 80 DA. Dropping the low bytes
                    // gives back the 8-bit picture.
                    raw.push_back(static_cast<std::uint8_t>(samples[c] ^ 0x5a));
                }
            }
        }
    }
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    // The bound is the worst case for this input, so the output always fits; the vector is then
    // cut to the size really written.
    Bytes idat(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
    idat.resize(libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), idat.data(),
                                         idat.size()));
    append(out, pngChunk("IDAT", idat));
    for (const Bytes& chunk : o.afterImage) {
        append(out, chunk);
    }
    // Without `end` the file stops after the last chunk, with no IEND to close it.
    if (o.end) {
        append(out, pngChunk("IEND", {}));
    }
    return out;
}

Bytes gzip(ByteView data) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    Bytes out(libdeflate_gzip_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_gzip_compress(compressor.get(), data.data(), data.size(), out.data(),
                                        out.size()));
    return out;
}

// Writes a message into the lowest bits of an RGBA picture: the signature, a 32-bit length, then
// the payload. Works on its own copy of the pixels and returns it. Bits beyond the picture's
// capacity are dropped without an error, so the caller must provide enough pixels.
Bytes hideInLowBits(Bytes rgba, int width, int height, std::string_view signature, ByteView payload,
                    bool alpha) {
    std::vector<bool> bits;
    const auto addByte = [&](std::uint8_t value) {
        // The highest bit goes first, so a reader rebuilds a byte by shifting left.
        for (int bit = 7; bit >= 0; --bit) {
            bits.push_back(((value >> bit) & 1) != 0);
        }
    };
    for (const char c : signature) {
        addByte(static_cast<std::uint8_t>(c));
    }
    // The length is in bits, not bytes, and stored big-endian: a 5-byte payload gives 40, or 00 00
    // 00 28.
    const auto count = static_cast<std::uint32_t>(payload.size() * 8);
    for (int shift = 24; shift >= 0; shift -= 8) {
        addByte(static_cast<std::uint8_t>(count >> shift));
    }
    for (const std::uint8_t b : payload) {
        addByte(b);
    }
    // Either the alpha sample alone carries one bit per pixel, or red, green and blue carry one
    // each and alpha stays untouched.
    const std::size_t perPixel = alpha ? 1 : 3;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < bits.size() && i / perPixel < w * h; ++i) {
        const std::size_t pixel = i / perPixel;
        // Pixels are visited column by column, from top to bottom, although they are stored by
        // row. With three bits per pixel and a height of 2, bit 7 falls in pixel 2, which is x =
        // 1, y = 0, and in its green sample.
        const std::size_t x = pixel / h;
        const std::size_t y = pixel % h;
        std::uint8_t& v = rgba[(y * w + x) * 4 + (alpha ? 3 : i % perPixel)];
        // Only the lowest bit is replaced, so a sample changes by at most 1.
        v = static_cast<std::uint8_t>((v & 0xFE) | (bits[i] ? 1 : 0));
    }
    return rgba;
}

namespace {

// One overload per libheif type lets the unique_ptrs in heic() share a deleter, so the objects
// they own are released when check() throws halfway.
struct HeifDeleter {
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_encoder* p) const { heif_encoder_release(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
};

// Turns a libheif error code into an exception, so the calls in heic() can follow one another
// without their own tests.
void check(heif_error error) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string("libheif: ") + error.message);
    }
}

// The libheif write callback: `userdata` is the Bytes that heic() passes to heif_context_write. It
// appends, so output arriving in several pieces is kept in order.
heif_error appendToBytes(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

} // namespace

Bytes heic(const HeicOptions& o) {
    // Declared first and so destroyed last, after the encoder, image and handle that are used with
    // it.
    std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(
        context.get(), o.av1 ? heif_compression_AV1 : heif_compression_HEVC, &rawEncoder));
    std::unique_ptr<heif_encoder, HeifDeleter> encoder(rawEncoder);
    check(heif_encoder_set_lossy_quality(encoder.get(), o.quality));

    // Must agree with the chroma format chosen below, because it sets both the scene's layout and
    // the length of each copied row.
    const int channels = o.alpha ? 4 : 3;
    heif_image* rawImage = nullptr;
    check(heif_image_create(o.width, o.height, heif_colorspace_RGB,
                            o.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            &rawImage));
    std::unique_ptr<heif_image, HeifDeleter> image(rawImage);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, o.width, o.height, 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const Bytes pixels = photoPixels(o.width, o.height, channels, o.seed);
    const std::size_t rowBytes =
        static_cast<std::size_t>(o.width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < o.height; ++y) {
        // Copied row by row because libheif may pad its rows: `stride` can be larger than
        // rowBytes, and one block copy would then slant the picture.
        std::memcpy(plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                    pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }

    heif_image_handle* rawHandle = nullptr;
    check(
        heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle));
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    // Starts at 1 because one image is already encoded. With o.images at 3 the same picture is
    // added twice more; 0 and 1 both leave a single image.
    for (int i = 1; i < o.images; ++i) {
        heif_image_handle* other = nullptr;
        check(
            heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &other));
        heif_image_handle_release(other);
    }
    if (!o.exif.empty()) {
        // Metadata is attached to an image handle, so it can only follow the encoding. It goes to
        // the first image, not to the repeats.
        check(heif_context_add_exif_metadata(context.get(), handle.get(), o.exif.data(),
                                             static_cast<int>(o.exif.size())));
    }
    if (!o.xmp.empty()) {
        check(heif_context_add_XMP_metadata(context.get(), handle.get(), o.xmp.data(),
                                            static_cast<int>(o.xmp.size())));
    }
    Bytes out;
    heif_writer writer{1, appendToBytes};
    check(heif_context_write(context.get(), &writer, &out));
    return out;
}

namespace {

// Writes the lowest bytes of `value`, least significant first. Three bytes serve WebP's 24-bit
// fields: 0x123456 becomes 56 34 12.
void appendLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Reads four bytes without a bounds check, so the caller must make sure that at + 4 does not pass
// the end.
std::uint32_t littleEndian32(ByteView b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// libwebp's own file of the picture: "VP8 " or "VP8L", with ALPH (after a VP8X) for a lossy
// picture with alpha.
Bytes encodeWebp(const WebpOptions& o) {
    // Supplied pixels are RGBA, so they need four channels even when o.alpha is off; reading them
    // as RGB would shift every pixel after the first.
    const int channels = o.alpha || !o.pixels.empty() ? 4 : 3;
    const Bytes pixels =
        o.pixels.empty() ? photoPixels(o.width, o.height, channels, o.seed) : o.pixels;
    const int stride = o.width * channels;
    std::uint8_t* coded = nullptr;
    std::size_t size = 0;
    const auto quality = static_cast<float>(o.quality);
    if (channels == 4) {
        size = o.lossless
                   ? WebPEncodeLosslessRGBA(pixels.data(), o.width, o.height, stride, &coded)
                   : WebPEncodeRGBA(pixels.data(), o.width, o.height, stride, quality, &coded);
    } else {
        size = o.lossless
                   ? WebPEncodeLosslessRGB(pixels.data(), o.width, o.height, stride, &coded)
                   : WebPEncodeRGB(pixels.data(), o.width, o.height, stride, quality, &coded);
    }
    // libwebp reports failure as a size of 0 instead of an error code.
    if (size == 0 || coded == nullptr) {
        throw std::runtime_error("libwebp could not encode the picture");
    }
    Bytes out(coded, coded + size);
    // The memory belongs to libwebp's allocator, so it is copied out first and returned with
    // WebPFree.
    WebPFree(coded);
    return out;
}

} // namespace

// The length field gives the data size without the padding byte that keeps chunks on even offsets:
// 3 data bytes make a 12-byte chunk that declares 3. `fourcc` must be four characters.
Bytes riffChunk(std::string_view fourcc, ByteView data) {
    Bytes out(fourcc.begin(), fourcc.end());
    appendLittleEndian(out, static_cast<std::uint32_t>(data.size()), 4);
    append(out, data);
    if (data.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

// Returns libwebp's file unchanged when no extra is asked for. Otherwise takes the coded picture
// out of it and builds a new extended container around it, in the order the format expects: VP8X,
// ICCP, the picture or its animation, EXIF, XMP, then the caller's chunks.
Bytes webp(const WebpOptions& o) {
    const Bytes coded = encodeWebp(o);
    const bool plain = !o.extended && o.frames == 0 && o.icc.empty() && o.exif.empty() &&
                       o.xmp.empty() && o.chunks.empty();
    if (plain) {
        return coded;
    }
    // The picture's own chunks, without libwebp's VP8X.
    Bytes picture;
    // Starts past the 12-byte RIFF header and steps from chunk to chunk. The condition guarantees
    // a full 8-byte chunk header before the length is read.
    for (std::size_t at = 12; at + 8 <= coded.size();) {
        const std::size_t length = littleEndian32(coded, at + 4);
        // Adds the padding byte of an odd-sized chunk; without it the next header would be read
        // one byte too early.
        const std::size_t whole = 8 + length + (length & 1);
        if (std::string_view(reinterpret_cast<const char*>(coded.data() + at), 4) != "VP8X") {
            append(picture, ByteView(coded).subspan(at, whole));
        }
        at += whole;
    }

    Bytes body;
    // The flags announce the chunks that follow, so the ICC, EXIF, XMP and animation bits use the
    // same conditions that write those chunks below. Keep each pair in step.
    unsigned flags = 0;
    flags |= o.icc.empty() ? 0u : 0x20u;
    flags |= o.alpha ? 0x10u : 0u;
    flags |= o.exif.empty() ? 0u : 0x08u;
    flags |= o.xmp.empty() ? 0u : 0x04u;
    flags |= o.frames > 0 ? 0x02u : 0u;
    Bytes vp8x{static_cast<std::uint8_t>(flags), 0, 0, 0};
    // The canvas size is stored less one in 24 bits: a width of 640 becomes 639, or 7F 02 00.
    appendLittleEndian(vp8x, static_cast<std::uint32_t>(o.width - 1), 3);
    appendLittleEndian(vp8x, static_cast<std::uint32_t>(o.height - 1), 3);
    append(body, riffChunk("VP8X", vp8x));
    if (!o.icc.empty()) {
        append(body, riffChunk("ICCP", o.icc));
    }
    if (o.frames > 0) {
        // Background colour (4 bytes) and loop count (2 bytes, 0 = forever).
        append(body, riffChunk("ANIM", Bytes{255, 255, 255, 255, 0, 0}));
        for (int i = 0; i < o.frames; ++i) {
            // Offset 0, 0; the picture's size less one; 100 ms; no blending, no disposal.
            Bytes frame;
            appendLittleEndian(frame, 0, 6);
            appendLittleEndian(frame, static_cast<std::uint32_t>(o.width - 1), 3);
            appendLittleEndian(frame, static_cast<std::uint32_t>(o.height - 1), 3);
            appendLittleEndian(frame, 100, 3);
            frame.push_back(0x02);
            // The picture's chunks are nested inside each ANMF chunk instead of standing at the
            // top level, and every frame repeats the same picture.
            append(frame, picture);
            append(body, riffChunk("ANMF", frame));
        }
    } else {
        append(body, picture);
    }
    if (!o.exif.empty()) {
        append(body, riffChunk("EXIF", o.exif));
    }
    if (!o.xmp.empty()) {
        append(body, riffChunk("XMP ", view(o.xmp)));
    }
    // Appended as they are, so each must already be a complete, padded chunk as riffChunk returns
    // it.
    for (const Bytes& chunk : o.chunks) {
        append(body, chunk);
    }
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the 8 bytes of tag and size but includes the four of "WEBP", hence
    // 4 plus the body.
    appendLittleEndian(out, static_cast<std::uint32_t>(4 + body.size()), 4);
    append(out, view("WEBP"));
    append(out, body);
    return out;
}

namespace {

// Takes over the profile and closes it, so callers must not use the handle afterwards. The first
// call, without a buffer, only asks for the size; the second fills the buffer.
Bytes saveProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes out(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
    cmsCloseProfile(profile);
    return out;
}

} // namespace

Bytes srgbIcc() {
    return saveProfile(cmsCreate_sRGBProfile());
}

// Combines its own primaries with the sRGB transfer curve, so the profile differs from srgbIcc in
// its colours and not in its tone response.
Bytes wideGamutIcc() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // Parameters g, a, b, c, d of lcms curve type 4: (a * x + b)^g from d upwards and c * x below
    // it. At x = 1 the base is 1 / 1.055 + 0.055 / 1.055 = 1, so white maps to 1.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three array slots share one curve, so it is freed once. The profile keeps its own copy.
    cmsFreeToneCurve(curve);
    return saveProfile(profile);
}

// Builds the payload of one APP2 segment: a 12-byte tag with its NUL, two numbering bytes, then
// the profile. With writeMarker's limit of 65,533 that leaves room for a profile of 65,519 bytes,
// since no splitting is done.
Bytes iccSegment(ByteView profile) {
    const std::string_view tag("ICC_PROFILE\0", 12);
    Bytes out(tag.begin(), tag.end());
    out.push_back(1); // sequence number
    out.push_back(1); // of one segment
    append(out, profile);
    return out;
}

// Replaces an existing file. The single test after the write also catches a failed open, since
// writing to a stream that did not open leaves it failed.
void writeFile(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Throws when the file cannot be opened; an empty file gives empty Bytes. Binary mode prevents
// newline translation from altering the data.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Collects the ICC profile from a JPEG's APP2 segments, joining them in file order without looking
// at their sequence numbers. Returns empty Bytes when there is none.
Bytes jpegProfile(const Bytes& jpeg) {
    Bytes profile;
    constexpr std::string_view tag{"ICC_PROFILE\0", 12};
    // Starts after the two-byte start-of-image marker. Each step needs a marker and its length,
    // four bytes, and the walk ends at anything not introduced by 0xFF.
    for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        // Stops at the start of scan, after which compressed data follows instead of plain
        // segments, and at a segment that claims to run past the end.
        if (marker == 0xDA || at + 2 + length > jpeg.size()) {
            break;
        }
        const auto* body = jpeg.data() + at + 4;
        // The length counts its own two bytes, and the ICC header takes 14 more, so only a length
        // above 16 leaves any profile data.
        if (marker == 0xE2 && length > 16 &&
            std::string_view(reinterpret_cast<const char*>(body), tag.size()) == tag) {
            // Skips the 12-byte tag and the two numbering bytes. A segment length of 20 yields 20
            // - 2 - 14 = 4 profile bytes.
            profile.insert(profile.end(), body + 14, jpeg.data() + at + 2 + length);
        }
        at += 2 + length;
    }
    return profile;
}

} // namespace ImageMaker
