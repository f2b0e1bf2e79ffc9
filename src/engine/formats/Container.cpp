// What the walkers share: the refusal, the recognition of a format from its first bytes, and the
// label of a provenance manifest's box.

#include "formats/Container.h"

#include <algorithm>
#include <cstring>

namespace PhotoAudit::detail {

void refuse(PhotoFault::Kind kind) {
    throw PhotoFault(kind, Fault::notSingleImage);
}

namespace {

// The audit-only formats by their signatures. A TIFF may turn out to be a DNG or camera raw once
// its tags are read (walkAuditOnly); the containers of their own are raw formats by birth.
std::optional<std::string_view> recogniseAuditOnly(ByteView b) {
    using namespace std::string_view_literals;
    if (startsWith(b, "II*\0"sv) || startsWith(b, "MM\0*"sv)) {
        // Canon's CR2 is a TIFF that says so right after the header.
        if (b.size() >= 10 && text(b.subspan(8, 2)) == "CR") {
            return ContentType::cameraRaw;
        }
        return ContentType::tiff;
    }
    if (startsWith(b, "IIRO") || startsWith(b, "IIRS") || startsWith(b, "MMOR") || // Olympus
        startsWith(b, "IIU\0"sv) ||                                                // Panasonic
        startsWith(b, "FUJIFILMCCD-RAW ") ||                                       // Fujifilm
        startsWith(b, "\0MRM"sv) ||                                                // Minolta
        (b.size() >= 14 && startsWith(b, "II") && text(b.subspan(6, 8)) == "HEAPCCDR")) { // CRW
        return ContentType::cameraRaw;
    }
    if (b.size() >= 16 && text(b.subspan(4, 8)) == "ftypcrx ") { // Canon's CR3
        return ContentType::cameraRaw;
    }
    if (startsWith(b, "8BPS\0\1"sv)) { // version 2 is the large-document format
        return ContentType::photoshop;
    }
    if (startsWith(b, "\0\0\0\x0CjP  \r\n\x87\n"sv)) {
        return ContentType::jpeg2000;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> recognise(ByteView b) {
    if (const auto metadataOnly = recogniseAuditOnly(b)) {
        return metadataOnly;
    }
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        return ContentType::jpeg;
    }
    static constexpr std::string_view pngSignature{"\x89PNG\r\n\x1A\n", 8};
    if (startsWith(b, pngSignature)) {
        return ContentType::png;
    }
    // A RIFF container whose form type is WEBP; its chunks are the walker's affair.
    if (b.size() >= webpHeaderSize && startsWith(b, "RIFF") && text(b.subspan(8, 4)) == "WEBP") {
        return ContentType::webp;
    }
    // ISO-BMFF opens with a file-type box: size, "ftyp", major brand, minor version, then the
    // compatible brands. The brands say what the file is; "mif1" alone only says "some HEIF
    // structure", which AVIF shares, so such a file's coding decides later (walkHeif).
    if (b.size() < 16 || !startsWith(b.subspan(4), "ftyp")) {
        return std::nullopt;
    }
    const std::size_t size = be32(b, 0);
    if (size < 16 || size > b.size() || size % 4 != 0) {
        return std::nullopt;
    }
    const std::string_view major = text(b.subspan(8, 4));
    if (major == "msf1" || major == "hevc" || major == "hevx" || major == "avis") {
        return std::nullopt; // an image sequence: a movie track, not a still
    }
    bool hevc = false, av1 = false;
    const auto note = [&](std::string_view brand) {
        hevc = hevc || brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis";
        av1 = av1 || brand == "avif" || brand == "avis";
    };
    note(major);
    for (std::size_t at = 16; at + 4 <= size; at += 4) {
        note(text(b.subspan(at, 4)));
    }
    if (hevc) {
        return ContentType::heic;
    }
    if (av1) {
        return ContentType::avif;
    }
    if (major == "mif1") {
        return ContentType::heif;
    }
    return std::nullopt;
}

std::string jumbfLabel(ByteView box) {
    // The description box follows the superbox's header (8 bytes, 16 with a 64-bit size), and
    // in a BMFF uuid box a version, a purpose and an offset come first: a few dozen bytes.
    constexpr std::size_t near = 64;
    constexpr std::size_t longestLabel = 64;
    const ByteView head = box.first(std::min(box.size(), near));
    const auto* at = static_cast<const std::uint8_t*>(memmem(head.data(), head.size(), "jumd", 4));
    if (at == nullptr || at - head.data() < 4) {
        return {};
    }
    const auto type = static_cast<std::size_t>(at - box.data()) + 4;
    if (type + 17 > box.size() || (box[type + 16] & 0x02) == 0) {
        return {};
    }
    const ByteView label = box.subspan(type + 17, std::min(box.size() - type - 17, longestLabel));
    const auto zero = std::find(label.begin(), label.end(), std::uint8_t{0});
    return std::string(text(label.first(static_cast<std::size_t>(zero - label.begin()))));
}

} // namespace PhotoAudit::detail
