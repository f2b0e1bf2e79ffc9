// The engine's one door to libtiff, for BigTIFF: a TIFF whose offsets and counts are 64 bits
// wide (header "II+\0" or "MM\0+"), which exiv2 does not read. libtiff reads it from our buffer
// through its client interface; its own messages are silenced here, since a file it cannot read
// is said in our words. What is read: the first directory's size, its XMP packet (tag 700) and
// its text tags, and the GPS directory that tag 34853 points to.

#include "formats/Libtiff.h"

#include "formats/Container.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <tiffio.h>
#include <utility>
#include <vector>

namespace PhotoAudit::Formats {
namespace {

struct Memory {
    ByteView bytes;
    toff_t at = 0;
};

tmsize_t readMemory(thandle_t handle, void* into, tmsize_t size) {
    auto* m = static_cast<Memory*>(handle);
    if (size < 0 || m->at >= m->bytes.size()) {
        return 0;
    }
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(size), m->bytes.size() - m->at);
    std::memcpy(into, m->bytes.data() + m->at, n);
    m->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(handle);
    const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
    m->at = base + offset;
    return m->at;
}

int closeNothing(thandle_t) {
    return 0;
}

toff_t sizeOf(thandle_t handle) {
    return static_cast<Memory*>(handle)->bytes.size();
}

void silence() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

[[noreturn]] void damaged() {
    throw PhotoFault(PhotoFault::Kind::malformed, Fault::damaged("BigTIFF"));
}

// A GPS tag's numbers as text, whatever width libtiff gives them in.
std::string numbers(TIFF* tif, ttag_t tag) {
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    if (field == nullptr) {
        return {};
    }
    void* values = nullptr;
    if (TIFFGetField(tif, tag, &values) != 1 || values == nullptr) {
        return {};
    }
    const int count = TIFFFieldReadCount(field) > 0 ? TIFFFieldReadCount(field) : 1;
    const bool wide = TIFFFieldSetGetSize(field) == 8;
    std::string text;
    for (int i = 0; i < count && i < 3; ++i) {
        const double value =
            wide ? static_cast<const double*>(values)[i] : static_cast<const float*>(values)[i];
        std::array<char, 32> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "%s%.6g", i == 0 ? "" : " ", value);
        text += buffer.data();
    }
    return text;
}

} // namespace

Container walkBigTiff(ByteView bytes) {
    silence();
    Memory memory{bytes, 0};
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
        TIFFClientOpen("BigTIFF", "rm", &memory, readMemory, writeNothing, seekMemory, closeNothing,
                       sizeOf, nullptr, nullptr),
        TIFFClose);
    if (!tif) {
        damaged();
    }
    Container c;
    c.type = ContentType::bigTiff;
    std::uint32_t width = 0, height = 0;
    if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) == 1 &&
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) == 1) {
        c.width = width;
        c.height = height;
    }
    // Every directory of the chain is a page whose tags are read, named by their page after the
    // first; libtiff ends the chain where it loops or leaves the file. The GPS directories are
    // read after the walk, since reading one leaves the chain.
    std::vector<std::pair<std::string, toff_t>> gpsDirectories;
    std::size_t page = 0;
    do {
        if (page == Limits::tiffPages) {
            c.budget.stop(MetadataLimit::directories);
            break;
        }
        const std::string suffix = page == 0 ? "" : " (page " + std::to_string(page + 1) + ")";
        std::uint32_t xmpLength = 0;
        void* xmp = nullptr;
        if (TIFFGetField(tif.get(), TIFFTAG_XMLPACKET, &xmpLength, &xmp) == 1 && xmp != nullptr) {
            const auto* begin = static_cast<const std::uint8_t*>(xmp);
            if (page > 0) {
                c.xmpNames.resize(c.xmp.size());
                c.xmpNames.push_back("BigTIFF page " + std::to_string(page + 1));
            }
            c.xmp.push_back({Bytes(begin, begin + xmpLength), {}});
        }
        static constexpr std::array<std::pair<ttag_t, const char*>, 6> texts{{
            {TIFFTAG_IMAGEDESCRIPTION, "BigTIFF ImageDescription"},
            {TIFFTAG_MAKE, "BigTIFF Make"},
            {TIFFTAG_MODEL, "BigTIFF Model"},
            {TIFFTAG_SOFTWARE, "BigTIFF Software"},
            {TIFFTAG_ARTIST, "BigTIFF Artist"},
            {TIFFTAG_COPYRIGHT, "BigTIFF Copyright"},
        }};
        for (const auto& [tag, name] : texts) {
            char* value = nullptr;
            if (TIFFGetField(tif.get(), tag, &value) == 1 && value != nullptr && *value != '\0') {
                c.textTags.emplace_back(name + suffix, value);
            }
        }
        toff_t gps = 0;
        if (TIFFGetField(tif.get(), TIFFTAG_GPSIFD, &gps) == 1 && gps != 0) {
            gpsDirectories.emplace_back("BigTIFF GPS directory" + suffix, gps);
        }
        ++page;
    } while (TIFFReadDirectory(tif.get()) == 1);
    for (const auto& [name, gps] : gpsDirectories) {
        if (TIFFReadGPSDirectory(tif.get(), gps) != 1) {
            continue;
        }
        const std::string latitude = numbers(tif.get(), GPSTAG_LATITUDE);
        const std::string longitude = numbers(tif.get(), GPSTAG_LONGITUDE);
        if (!latitude.empty() || !longitude.empty()) {
            c.positions.emplace_back(name, "latitude " + latitude + ", longitude " + longitude);
        }
    }
    return c;
}

} // namespace PhotoAudit::Formats
