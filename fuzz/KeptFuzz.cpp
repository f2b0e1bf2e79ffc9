// Feeds arbitrary bytes to the copies that keep their source's format: the PNG, WebP, HEIF and
// JPEG rebuilders, chosen by the file's first bytes, each with and without a fresh EXIF. A copy
// the rebuilder makes must pass its own checker, since the two read the source apart and a copy
// one of them made and the other refuses is a fault of one of them.
// Refusals are the expected outcome for most inputs; only crashes, sanitizer reports, a copy
// its checker refuses and exceptions other than our own refusal count as findings.

#include "copies/KeptFormat.h"
#include "copies/KeptJpeg.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using PhotoAudit::Bytes;
using PhotoAudit::ByteView;

// A small TIFF structure: a big-endian header and one empty directory.
constexpr std::uint8_t tiny_exif[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};

bool startsWith(ByteView v, const char* magic, std::size_t at = 0) {
    const std::size_t n = std::strlen(magic);
    return v.size() >= at + n && std::memcmp(v.data() + at, magic, n) == 0;
}

void rebuild(ByteView source, ByteView exif) {
    namespace Copies = PhotoAudit::Copies;
    try {
        if (startsWith(source, "\x89PNG")) {
            const Bytes copy = Copies::keptPng(source, exif, {});
            if (!Copies::pngKeepsPicture(source, copy, exif)) {
                __builtin_trap();
            }
        } else if (startsWith(source, "RIFF") && startsWith(source, "WEBP", 8)) {
            const Bytes copy = Copies::keptWebp(source, exif);
            if (!Copies::webpKeepsPicture(source, copy, exif)) {
                __builtin_trap();
            }
        } else if (startsWith(source, "\xFF\xD8")) {
            const Bytes copy = Copies::keptJpeg(source, exif);
            if (!Copies::keepsPicture(source, copy)) {
                __builtin_trap();
            }
        } else {
            const Bytes copy = Copies::keptHeif(source, exif);
            if (!Copies::heifKeepsPicture(source, copy, exif)) {
                __builtin_trap();
            }
        }
    } catch (const PhotoFault&) {
        // A refusal: nothing to keep, or a layout the copy cannot carry.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView source(data, size);
    rebuild(source, {});
    rebuild(source, ByteView(tiny_exif, sizeof tiny_exif));
    return 0;
}
