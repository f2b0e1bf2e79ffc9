// Writes the example folder that the application audits on its first start. Every picture is
// made here, by our own fixture maker, so the build ships no downloaded or copied images and
// each one shows one thing the audit looks for.
//
// Usage: make-example-photos <directory>   (created if missing; existing files are replaced)

#include "imagemaker/ImageMaker.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using ImageMaker::Bytes;

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// An ISO BMFF box: 32-bit big-endian size covering the header, the four-letter type, payload.
Bytes box(std::string_view type, const Bytes& payload) {
    Bytes out;
    appendBigEndian32(out, static_cast<std::uint32_t>(8 + payload.size()));
    append(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A JUMBF superbox ("jumb"): a description box ("jumd") naming the content type by UUID and
// carrying a label, followed by the content boxes. Toggle 0x03 = requestable, label present.
Bytes superbox(const std::array<std::uint8_t, 16>& type, std::string_view label,
               const std::vector<Bytes>& contents) {
    Bytes description(type.begin(), type.end());
    description.push_back(0x03);
    append(description, label);
    description.push_back(0);
    Bytes payload = box("jumd", description);
    for (const auto& content : contents) {
        payload.insert(payload.end(), content.begin(), content.end());
    }
    return box("jumb", payload);
}

// The content-type UUIDs of a provenance manifest store, a manifest and a claim: the
// four-letter code followed by the fixed ISO suffix 0011-0010-8000-00AA00389B71.
constexpr std::array<std::uint8_t, 16> uuidFor(char a, char b, char c, char d) {
    return {static_cast<std::uint8_t>(a),
            static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(c),
            static_cast<std::uint8_t>(d),
            0x00,
            0x11,
            0x00,
            0x10,
            0x80,
            0x00,
            0x00,
            0xAA,
            0x00,
            0x38,
            0x9B,
            0x71};
}

// A structurally valid, unsigned provenance manifest store: store > manifest > claim, the
// claim a small CBOR map. Enough for the audit to recognise a claim; nothing can verify it.
Bytes provenanceStore() {
    // CBOR: map(2) { "claim_generator": "Corvale example", "dc:title": "Provenance claim" }
    Bytes cbor{0xA2};
    const auto cborText = [&cbor](std::string_view text) {
        cbor.push_back(static_cast<std::uint8_t>(0x60 + text.size()));
        append(cbor, text);
    };
    cborText("claim_generator");
    cborText("Corvale example");
    cborText("dc:title");
    cborText("Provenance claim");

    const Bytes claim = superbox(uuidFor('c', '2', 'c', 'l'), "c2pa.claim", {box("cbor", cbor)});
    const Bytes manifest = superbox(uuidFor('c', '2', 'm', 'a'),
                                    "urn:uuid:6c6e2b1f-8a0d-4c55-9d7e-3f1b2a4c5d6e", {claim});
    return superbox(uuidFor('c', '2', 'p', 'a'), "c2pa", {manifest});
}

ImageMaker::ExifOptions camera() {
    ImageMaker::ExifOptions exif;
    exif.make = "Corvale Example Camera";
    return exif;
}

struct Example {
    const char* name;
    Bytes bytes;
};

ImageMaker::JpegOptions photo(std::uint32_t seed) {
    ImageMaker::JpegOptions options;
    options.width = 480;
    options.height = 320;
    options.seed = seed;
    return options;
}

ImageMaker::PngOptions picture(int width, int height, std::uint32_t seed, Bytes chunk) {
    ImageMaker::PngOptions options;
    options.width = width;
    options.height = height;
    options.colorType = 2;
    options.seed = seed;
    options.beforeImage.push_back(std::move(chunk));
    return options;
}

std::vector<Example> examples() {
    std::vector<Example> out;
    {
        // The location twice, in EXIF and in XMP, as a phone's photo after an editor has seen
        // it: the window lists one finding per place.
        auto exif = camera();
        exif.gps = ImageMaker::Gps{60.3913, 5.3221, 12.0};
        auto options = photo(11);
        options.xmp = ImageMaker::xmpPacket(R"(exif:GPSLatitude="60,23.478N")"
                                            R"( exif:GPSLongitude="5,19.326E")");
        out.push_back({"harbour-gps.jpg", ImageMaker::gpsJpeg(exif, options)});
    }
    {
        // Stored sideways: a viewer turns it a quarter clockwise to show it upright.
        auto exif = camera();
        exif.orientation = 6;
        auto options = photo(12);
        options.exif = ImageMaker::exifTiff(exif);
        out.push_back({"portrait-rotated.jpg", ImageMaker::jpeg(options)});
    }
    {
        // The location lives only in the XMP packet, as some editors write it.
        out.push_back(
            {"trail-xmp-location.jpg", ImageMaker::xmpJpeg(R"(exif:GPSLatitude="46,33.6N")"
                                                           R"( exif:GPSLongitude="7,58.9E")",
                                                           {}, photo(13))});
    }
    out.push_back(
        {"generated-parameters.png",
         ImageMaker::png(picture(
             320, 320, 14,
             ImageMaker::textChunk("parameters", "a lighthouse on a cliff at dusk, oil painting\n"
                                                 "Steps: 30, Sampler: Euler a, CFG scale: 7, "
                                                 "Seed: 1234567, Size: 320x320")))});
    {
        // What web front ends of image generators save: a WebP whose prompt and settings sit in
        // the EXIF UserComment.
        ImageMaker::ExifOptions exif;
        exif.userComment = "a fox in a snowy birch forest, watercolour\n"
                           "Negative prompt: blurry, text\n"
                           "Steps: 28, Sampler: DPM++ 2M, CFG scale: 6, Seed: 90210, Size: 320x320";
        ImageMaker::WebpOptions options;
        options.width = 320;
        options.height = 320;
        options.quality = 85;
        options.seed = 18;
        options.exif = ImageMaker::exifTiff(exif);
        out.push_back({"generated-comment.webp", ImageMaker::webp(options)});
    }
    out.push_back(
        {"provenance-claim.png",
         ImageMaker::png(picture(320, 240, 15, ImageMaker::pngChunk("caBX", provenanceStore())))});
    {
        auto options = photo(16);
        options.exif = ImageMaker::exifTiff(camera());
        out.push_back({"plain.jpg", ImageMaker::jpeg(options)});
    }
    {
        auto exif = camera();
        exif.gps = ImageMaker::Gps{-33.8568, 151.2153, std::nullopt};
        ImageMaker::HeicOptions options;
        options.width = 480;
        options.height = 320;
        options.seed = 17;
        options.exif = ImageMaker::exifTiff(exif);
        out.push_back({"city-gps.heic", ImageMaker::heic(options)});
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path directory(argv[1]);
        std::filesystem::create_directories(directory);
        for (const auto& example : examples()) {
            ImageMaker::writeFile(directory / example.name, example.bytes);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-example-photos: %s\n", e.what());
        return 1;
    }
    return 0;
}
