/*
 * Builds PNG, chunk and Input fixtures for the copy tests and checks copies by a second route.
 * Pixels written by libpng are straight alpha; a picture decoded here must pass through
 * premultiply before its digest can be compared with a row's pixel hash. Broken fixtures throw,
 * while a PNG that libpng cannot read is recorded as a test failure and the test runs on. The
 * refusal check ties the scratch directories to the engine's clean call.
 */
#include "CopyFixtures.h"

#include "heif/Libheif.h"
#include "support/Refusal.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <libheif/heif.h>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <stdlib.h>

namespace CopyFixtures {

// `rgba` must hold width * height * 4 bytes, since the row stride of 0 tells libpng that rows are
// tightly packed.
Bytes pngOfPixels(int width, int height, const Bytes& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, this call just computes the size; the second call encodes into a buffer that
    // large.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    out.resize(size);
    return out;
}

Picture decodeWithLibpng(ByteView png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    // After a failure here the caller gets an empty 0 by 0 picture, so later comparisons fail too.
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << "libpng: " << image.message;
        return picture;
    }
    // Set between the two read calls, this makes libpng convert whatever the file stores to four
    // bytes a pixel, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << "libpng: " << image.message;
        png_image_free(&image);
    }
    return picture;
}

std::uint8_t premultiplied(unsigned colour, unsigned alpha) {
    // Colour 200 at alpha 128 gives 25600 / 255 = 100.39, stored as 100.
    return static_cast<std::uint8_t>(std::lround(colour * alpha / 255.0));
}

Bytes premultiply(const Bytes& rgba) {
    Bytes out(rgba.size());
    // The length must be a multiple of 4, or the last step reads past the end.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            out[i + c] = premultiplied(rgba[i + c], rgba[i + 3]);
        }
        out[i + 3] = rgba[i + 3];
    }
    return out;
}

namespace {

void appendBigEndian32(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

} // namespace

Bytes iccpChunk(ByteView profile) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    Bytes data{'i', 'c', 'c', 0, 0}; // keyword, separator, compression method 0
    const std::size_t at = data.size();
    // The worst-case size is reserved after the 5 header bytes, then cut to what the compressor
    // produced.
    data.resize(at + libdeflate_zlib_compress_bound(compressor.get(), profile.size()));
    const std::size_t n = libdeflate_zlib_compress(compressor.get(), profile.data(), profile.size(),
                                                   data.data() + at, data.size() - at);
    data.resize(at + n);
    return ImageMaker::pngChunk("iCCP", data);
}

Bytes gamaChunk(double gamma) {
    Bytes data;
    // gAMA stores the gamma times 100000: 0.45455 becomes 45455, bytes 00 00 B1 8F. Rounding keeps
    // a product just below the integer from losing one.
    appendBigEndian32(data, static_cast<std::uint32_t>(std::lround(gamma * 100000)));
    return ImageMaker::pngChunk("gAMA", data);
}

Bytes srgbChunk() {
    const std::uint8_t intent = 0;
    return ImageMaker::pngChunk("sRGB", ByteView(&intent, 1));
}

PhotoAudit::Input inputOf(Bytes bytes, std::string_view type, std::int64_t orientation) {
    PhotoAudit::Input input;
    input.bytes = std::move(bytes);
    input.source.type = type;
    input.orientation = orientation;
    if (type == PhotoAudit::ContentType::heic || type == PhotoAudit::ContentType::heif) {
        PhotoAudit::Heif::Primary primary;
        // Reads `input.bytes` because the parameter has been moved from. The primary's details are
        // dropped, and width and height are not filled in here.
        input.source.heif = PhotoAudit::Heif::open(input.bytes, false, primary);
        if (!input.source.heif) {
            throw std::runtime_error("libheif cannot open the fixture");
        }
    }
    return input;
}

bool contains(ByteView haystack, ByteView needle) {
    // An empty needle counts as found, except in an empty haystack.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvale-copies-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> ScratchDir::names() const {
    std::set<std::string> out;
    // Hidden files are listed too, so a leftover draft shows up whatever its name; subdirectories
    // are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        out.insert(entry.path().filename().string());
    }
    return out;
}

void expectRefusedCopy(const RefusalCase& c, const std::string& id, PhotoAudit::CopyFormat format) {
    ScratchDir sources;
    ScratchDir target;
    const auto path = sources / "source";
    ImageMaker::writeFile(path, c.bytes);
    EXPECT_EQ(refusalOf([&] { PhotoAudit::clean(path, target.path(), id, c.remove, format); }),
              c.message);
    EXPECT_TRUE(target.names().empty());
    EXPECT_EQ(ImageMaker::readFile(path), c.bytes);
}

} // namespace CopyFixtures
