#pragma once

// Images for the run tests: one per kind of field, made by the shared fixture maker.

#include "TempTree.h"
#include "support/ImageMaker.h"

#include <string>

namespace runs_test {

inline std::string text(const ImageMaker::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

inline std::string plainJpeg(std::uint32_t seed = 1) {
    ImageMaker::JpegOptions options;
    options.seed = seed;
    return text(ImageMaker::jpeg(options));
}

inline std::string gpsJpeg() {
    ImageMaker::ExifOptions exif;
    exif.gps = ImageMaker::Gps{};
    ImageMaker::JpegOptions options;
    options.seed = 2;
    options.exif = ImageMaker::exifTiff(exif);
    return text(ImageMaker::jpeg(options));
}

inline std::string promptPng() {
    ImageMaker::PngOptions options;
    options.seed = 3;
    options.afterImage = {ImageMaker::textChunk("parameters", "a lighthouse at dusk")};
    return text(ImageMaker::png(options));
}

// A provenance claim box; the detection only needs to see it, not to validate it.
inline std::string claimPng() {
    ImageMaker::PngOptions options;
    options.seed = 4;
    options.beforeImage = {ImageMaker::pngChunk("caBX", ImageMaker::view("jumb c2pa"))};
    return text(ImageMaker::png(options));
}

inline std::string gif() {
    return "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
}

} // namespace runs_test
