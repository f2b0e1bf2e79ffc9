// The one door to libjpeg-turbo. Its errors arrive by longjmp, so every libjpeg call that can
// fail runs inside a function whose frame holds nothing with a destructor; C++ objects are made
// only between those calls.

#include "Limits.h"
#include "formats/Pixels.h"
#include "formats/Scratch.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>

namespace PhotoAudit::Formats {
namespace {

struct ErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
    bool tooManyScans = false; // why the last jump was taken, when it was our limit
};

[[noreturn]] void errorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings (a truncated scan, a bad Huffman code) leave libjpeg's own repair in place: the
// missing part of a cut-off file decodes as grey, as every other libjpeg-based viewer shows it.
// Nothing goes to stderr from inside the engine.
void emitMessage(j_common_ptr, int) {}
void outputMessage(j_common_ptr) {}

// libjpeg reports progress while it consumes the scans of a progressive file; a file with
// more scans than any encoder writes is stopped there, before the passes add up.
void countScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > Limits::jpegScans) {
        reinterpret_cast<ErrorManager*>(info->err)->tooManyScans = true;
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
    }
}

struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};

    Decompressor() {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = errorExit;
        errors.base.emit_message = emitMessage;
        errors.base.output_message = outputMessage;
        jpeg_create_decompress(&info);
        progress.progress_monitor = countScans;
        info.progress = &progress;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

struct Header {
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    bool cmyk = false;
    bool grey = false;
    bool adobeInverted = false;
    JOCTET* profile = nullptr; // malloc'd by libjpeg
    unsigned int profileSize = 0;
    int precision = 8; // bits per sample
};

bool readHeader(Decompressor& d, ByteView bytes, Header& header) {
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // The ICC profile may be split over several APP2 segments; libjpeg reassembles them.
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    if (d.info.data_precision != 8) {
        header.precision = d.info.data_precision;
        return false;
    }
    const J_COLOR_SPACE stored = d.info.jpeg_color_space;
    header.cmyk = stored == JCS_CMYK || stored == JCS_YCCK;
    header.grey = stored == JCS_GRAYSCALE;
    // Adobe's encoders store CMYK with inverted ink values and mark them with APP14; libjpeg
    // reports that marker, and every reader that shows these files correctly inverts them.
    header.adobeInverted = header.cmyk && d.info.saw_Adobe_marker;
    d.info.out_color_space = header.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // libjpeg's defaults stay: accurate integer IDCT and fancy upsampling, so the pixel digest
    // agrees with other libjpeg-turbo based decoders.
    jpeg_calc_output_dimensions(&d.info);
    header.width = d.info.output_width;
    header.height = d.info.output_height;
    if (!jpeg_read_icc_profile(&d.info, &header.profile, &header.profileSize)) {
        header.profile = nullptr;
        header.profileSize = 0;
    }
    return true;
}

bool readPixels(Decompressor& d, std::uint8_t* out, std::size_t stride) {
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    if (!jpeg_start_decompress(&d.info)) {
        return false;
    }
    if (d.info.output_components != 4) {
        return false;
    }
    constexpr int batch = 8;
    JSAMPROW rows[batch];
    while (d.info.output_scanline < d.info.output_height) {
        const JDIMENSION first = d.info.output_scanline;
        for (int i = 0; i < batch; ++i) {
            JDIMENSION row = first + static_cast<JDIMENSION>(i);
            if (row >= d.info.output_height) {
                row = d.info.output_height - 1;
            }
            rows[i] = out + static_cast<std::size_t>(row) * stride;
        }
        const JDIMENSION wanted = d.info.output_height - first < batch
                                      ? d.info.output_height - first
                                      : static_cast<JDIMENSION>(batch);
        if (jpeg_read_scanlines(&d.info, rows, wanted) == 0) {
            return false;
        }
    }
    // A file cut short has already been padded by libjpeg; what follows the image is not read.
    jpeg_abort_decompress(&d.info);
    return true;
}

// One row of 4:2:0 blocks, the usual photo's: few enough rows to stay in the cache between the
// decode and what a band's sink does with them.
constexpr JDIMENSION bandRows = 16;

bool startBands(Decompressor& d) {
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    return jpeg_start_decompress(&d.info) && d.info.output_components == 4;
}

// The next rows into `band`, `stride` bytes apart, up to a whole band (libjpeg gives one row
// group a call, often two rows): how many there are, 0 on libjpeg's failure.
JDIMENSION readBand(Decompressor& d, std::uint8_t* band, std::size_t stride, JDIMENSION wanted) {
    if (setjmp(d.errors.jump) != 0) {
        return 0;
    }
    JSAMPROW rows[bandRows];
    wanted = wanted < bandRows ? wanted : bandRows;
    for (JDIMENSION i = 0; i < wanted; ++i) {
        rows[i] = band + static_cast<std::size_t>(i) * stride;
    }
    JDIMENSION got = 0;
    while (got < wanted) {
        const JDIMENSION more = jpeg_read_scanlines(&d.info, rows + got, wanted - got);
        if (more == 0) {
            return 0;
        }
        got += more;
    }
    return got;
}

bool stopBands(Decompressor& d) {
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    jpeg_abort_decompress(&d.info);
    return true;
}

void invertAdobe(std::uint8_t* pixels, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        pixels[i] = static_cast<std::uint8_t>(255 - pixels[i]);
    }
}

[[noreturn]] void refuse(PhotoFault::Cause cause, PhotoFault::Found found = {}) {
    throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition, cause,
                     ContentType::jpeg, found);
}

// What stopped libjpeg: our bound on its scans, samples of more than 8 bits (which this build
// of libjpeg refuses as it reads the frame header, naming the precision), or the file.
[[noreturn]] void refuseDecoding(const Decompressor& d) {
    if (d.errors.tooManyScans) {
        refuse(PhotoFault::Cause::scans);
    }
    if (d.errors.base.msg_code == JERR_BAD_PRECISION) {
        refuse(PhotoFault::Cause::depth, {.count = d.errors.base.msg_parm.i[0]});
    }
    refuse(PhotoFault::Cause::damagedData);
}

using ProfileBytes = std::unique_ptr<JOCTET, decltype(&std::free)>;

// The header of a picture that the intake admits, with the profile libjpeg read for it.
ProfileBytes admittedHeader(Decompressor& d, ByteView bytes, Header& header) {
    if (!readHeader(d, bytes, header)) {
        if (header.precision != 8) {
            refuse(PhotoFault::Cause::depth, {.count = header.precision});
        }
        refuseDecoding(d);
    }
    ProfileBytes profile(header.profile, &std::free);
    if (header.width == 0 || header.height == 0 ||
        header.width > static_cast<std::uint32_t>(Limits::side) ||
        header.height > static_cast<std::uint32_t>(Limits::side)) {
        refuse(header.width == 0 || header.height == 0 ? PhotoFault::Cause::noSize
                                                       : PhotoFault::Cause::side,
               {header.width, header.height});
    }
    return profile;
}

// Everything of the picture but its pixels. libjpeg writes 255 into every alpha byte of RGBA
// output; CMYK's fourth byte is ink, and the colour conversion makes those pixels opaque.
Decoded layoutOf(const Header& header) {
    Decoded image;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.kind = header.cmyk   ? PixelKind::cmyk
                 : header.grey ? PixelKind::greyAsRgba
                               : PixelKind::rgba;
    if (header.profile != nullptr && header.profileSize <= Limits::profileBytes) {
        image.colour.profile.assign(header.profile, header.profile + header.profileSize);
    }
    image.opaque = !header.cmyk;
    return image;
}

} // namespace

Decoded decodeJpeg(ByteView bytes) {
    Decompressor d;
    Header header;
    const ProfileBytes profile = admittedHeader(d, bytes, header);
    Decoded image = layoutOf(header);
    const std::size_t size = pixelBytes(header.width, header.height);
    image.pixels = Scratch::take(size);
    if (!readPixels(d, image.pixels.data(), std::size_t{header.width} * bytesPerPixel)) {
        Scratch::give(std::move(image.pixels));
        refuseDecoding(d);
    }
    if (header.adobeInverted) {
        invertAdobe(image.pixels.data(), image.pixels.size());
    }
    return image;
}

void decodeJpegBands(ByteView bytes, BandSink& sink) {
    Decompressor d;
    Header header;
    const ProfileBytes profile = admittedHeader(d, bytes, header);
    // Held to the same pixel bound as a whole decode, although no whole picture is allocated: the
    // bands' work grows with the pixels all the same.
    static_cast<void>(pixelBytes(header.width, header.height));
    sink.begin(layoutOf(header));
    if (!startBands(d)) {
        refuseDecoding(d);
    }
    const std::size_t stride = std::size_t{header.width} * bytesPerPixel;
    while (d.info.output_scanline < d.info.output_height) {
        std::uint8_t* band = sink.buffer(stride * bandRows);
        const JDIMENSION got =
            readBand(d, band, stride, d.info.output_height - d.info.output_scanline);
        if (got == 0) {
            refuseDecoding(d);
        }
        if (header.adobeInverted) {
            invertAdobe(band, stride * got);
        }
        sink.band(band, got);
    }
    // A file cut short has already been padded by libjpeg; what follows the image is not read.
    if (!stopBands(d)) {
        refuseDecoding(d);
    }
}

} // namespace PhotoAudit::Formats
