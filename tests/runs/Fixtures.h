#pragma once

// Images for the run tests: one per kind of field, made by the shared fixture maker.

#include "imagemaker/ImageMaker.h"
#include "support/Manifests.h"
#include "support/TempTree.h"

#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace runs_test {

// Runs `body` where permissions bite: as root (as in containers) in a child that gave up its
// privileges, since root reads a folder of mode 000 anyway. Returns the body's exit status.
template <class Body>
int withoutPrivileges(Body body) {
    if (::geteuid() != 0) {
        return body();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(99);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

inline std::string text(const ImageMaker::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

inline std::string plainJpeg(std::uint32_t seed = 1) {
    ImageMaker::JpegOptions options;
    options.seed = seed;
    return text(ImageMaker::jpeg(options));
}

// The shared GPS JPEG over a picture of its own, so that its pixels differ from plainJpeg's.
inline std::string gpsJpeg() {
    ImageMaker::JpegOptions options;
    options.seed = 2;
    return text(ImageMaker::gpsJpeg({}, options));
}

inline std::string promptPng() {
    ImageMaker::PngOptions options;
    options.seed = 3;
    options.afterImage = {ImageMaker::textChunk("parameters", "a lighthouse at dusk")};
    return text(ImageMaker::png(options));
}

// A JPEG of nine EXIF segments, one more than the intake decodes, the location in the last: its
// row stands on what was read, and it is said to be read in part.
inline std::string jpegPastTheBlockLimit() {
    ImageMaker::ExifOptions camera;
    camera.make = "Camera";
    ImageMaker::ExifOptions located;
    located.gps = ImageMaker::Gps{};
    ImageMaker::JpegOptions options;
    const std::string_view header("Exif\0\0", 6);
    for (int i = 0; i < 9; ++i) {
        ImageMaker::Bytes segment(header.begin(), header.end());
        const ImageMaker::Bytes exif = ImageMaker::exifTiff(i < 8 ? camera : located);
        segment.insert(segment.end(), exif.begin(), exif.end());
        options.segments.emplace_back(0xE1, std::move(segment));
    }
    return text(ImageMaker::jpeg(options));
}

// A provenance claim box; the detection only needs to see it, not to validate it.
inline std::string claimPng() {
    ImageMaker::PngOptions options;
    options.seed = 4;
    const std::string store = TestManifests::store({TestManifests::manifest("urn:uuid:d", {})});
    options.beforeImage = {ImageMaker::pngChunk("caBX", ImageMaker::view(store))};
    return text(ImageMaker::png(options));
}

// A TIFF with a GPS position: audited for its metadata, never copied.
inline std::string gpsTiff(bool dngVersion = false) {
    ImageMaker::TiffOptions options;
    options.gps = ImageMaker::Gps{};
    options.dngVersion = dngVersion;
    return text(ImageMaker::tiff(options));
}

// The smallest GIF: a screen of 1 x 1 without a picture, then the trailer.
inline std::string gif() {
    return {"GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14};
}

// The start of a BMP file: its header and the size of a Windows info header, which is all that
// tells a BMP from text that starts with "BM".
inline std::string bmp() {
    return {"BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0", 26};
}

} // namespace runs_test
