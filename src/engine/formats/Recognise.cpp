// The recognition of a format from its first bytes.

#include "formats/Recognise.h"

#include "formats/ByteOrder.h"
#include "formats/WebpWalk.h"
#include "records/ContentType.h"

#include <algorithm>
#include <cstring>

namespace PhotoAudit::Formats {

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

// What an ISO-BMFF file is by its file-type box: size, "ftyp", major brand, minor version, then
// the compatible brands. `b` may hold only the start of the file (the walk judges files by
// their first bytes), so the brands are read as far as they reach. The major brand says what a
// file is made to be; a still's compatible brands say which coding its pictures have, and
// "mif1" alone only says "some HEIF structure", which AVIF shares, so such a file's coding
// decides later (walkHeif).
std::optional<std::string_view> bmffType(ByteView b) {
    if (b.size() < 16 || !startsWith(b.subspan(4), "ftyp")) {
        return std::nullopt;
    }
    const std::size_t size = be32(b, 0);
    if (size < 16 || size % 4 != 0) {
        return std::nullopt;
    }
    const std::string_view major = text(b.subspan(8, 4));
    // Image sequences: a movie track of pictures, perhaps beside a still in a meta box.
    if (major == "msf1" || major == "hevc" || major == "hevx" || major == "heis") {
        return ContentType::heifSequence;
    }
    if (major == "avis") {
        return ContentType::avifSequence;
    }
    // Movies. Audio-only files (M4A and its kin) share the container and are no pictures.
    if (major == "qt  ") {
        return ContentType::quickTime;
    }
    if (major.starts_with("3gp") || major.starts_with("3g2") || major.starts_with("3ge") ||
        major.starts_with("3gg") || major.starts_with("3gs") || major == "kddi") {
        return ContentType::threeGpp;
    }
    static constexpr std::string_view mpeg4Brands[]{
        "isom", "iso2", "iso3", "iso4", "iso5", "iso6", "iso7", "iso8", "iso9", "mp41", "mp42",
        "mp71", "avc1", "M4V ", "M4VH", "M4VP", "mmp4", "MSNV", "XAVC", "dash", "f4v ", "NDAS"};
    if (std::find(std::begin(mpeg4Brands), std::end(mpeg4Brands), major) != std::end(mpeg4Brands)) {
        return ContentType::mpeg4;
    }
    bool hevc = false, av1 = false;
    const auto note = [&](std::string_view brand) {
        hevc = hevc || brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis";
        av1 = av1 || brand == "avif" || brand == "avis";
    };
    note(major);
    for (std::size_t at = 16; at + 4 <= std::min(size, b.size()); at += 4) {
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

// A QuickTime movie written before the file-type box existed opens with one of its top-level
// atoms: the movie, its media data, or the padding atoms that editors leave for later.
bool oldQuickTime(ByteView b) {
    if (b.size() < 8 || be32(b, 0) < 8) {
        return false;
    }
    const std::string_view type = text(b.subspan(4, 4));
    return type == "moov" || type == "mdat" || type == "wide" || type == "pnot";
}

// Matroska and WebM open with an EBML header whose DocType names which of the two it is; it sits
// within the first few dozen bytes.
std::optional<std::string_view> ebmlType(ByteView b) {
    using namespace std::string_view_literals;
    if (!startsWith(b, "\x1A\x45\xDF\xA3"sv)) {
        return std::nullopt;
    }
    const std::string_view head = text(b.first(std::min<std::size_t>(b.size(), 64)));
    if (head.find("webm") != std::string_view::npos) {
        return ContentType::webm;
    }
    return ContentType::matroska;
}

// An XMP packet on its own, as raw workflows keep beside a raw file: the packet wrapper or the
// x:xmpmeta element opens it, after a byte-order mark and blank space at most.
bool xmpPacket(ByteView b) {
    std::string_view head = text(b.first(std::min<std::size_t>(b.size(), 256)));
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                             head.front() == '\n')) {
        head.remove_prefix(1);
    }
    if (head.starts_with("<?xpacket") || head.starts_with("<x:xmpmeta")) {
        return true;
    }
    return head.starts_with("<?xml") && head.find("<x:xmpmeta") != std::string_view::npos;
}

} // namespace

std::optional<std::string_view> recognise(ByteView b) {
    using namespace std::string_view_literals;
    if (startsWith(b, "II+\0"sv) || startsWith(b, "MM\0+"sv)) {
        return ContentType::bigTiff;
    }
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
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) {
        return ContentType::gif;
    }
    // JPEG XL: a bare codestream, or the container whose first box is the signature box.
    if (startsWith(b, "\xFF\x0A"sv) || startsWith(b, "\0\0\0\x0CJXL \r\n\x87\n"sv)) {
        return ContentType::jpegXl;
    }
    if (const auto bmff = bmffType(b)) {
        return bmff;
    }
    if (oldQuickTime(b)) {
        return ContentType::quickTime;
    }
    if (const auto ebml = ebmlType(b)) {
        return ebml;
    }
    if (xmpPacket(b)) {
        return ContentType::xmpSidecar;
    }
    return std::nullopt;
}

std::optional<std::string_view> unreadPicture(ByteView b) {
    using namespace std::string_view_literals;

    // BMP: "BM", the file size, four reserved zero bytes, the pixels' offset, then the size of
    // one of the known info headers. Two letters alone would take any text that starts "BM".
    if (b.size() >= 18 && startsWith(b, "BM") && le32(b, 6) == 0) {
        const std::uint32_t header = le32(b, 14);
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 ||
            header == 108 || header == 124) {
            return "BMP";
        }
    }
    // ICO and CUR: a zero, the resource type (1 or 2), a count of images, then 16-byte entries
    // whose reserved byte is zero.
    if (b.size() >= 22 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0 &&
        (b[4] != 0 || b[5] != 0) && b[9] == 0) {
        return "icon";
    }
    if (startsWith(b, "icns")) {
        return "icon";
    }
    if (startsWith(b, "II\xBC"sv)) {
        return "JPEG XR";
    }
    if (startsWith(b, "\x76\x2F\x31\x01"sv)) {
        return "OpenEXR";
    }
    if (startsWith(b, "8BPS\0\2"sv)) {
        return "large-document Photoshop";
    }
    if (startsWith(b, "qoif")) {
        return "QOI";
    }
    if (startsWith(b, "\xFF\x4F\xFF\x51"sv)) {
        return "JPEG 2000 codestream";
    }
    // Videos whose containers carry no metadata that we read.
    if ((b.size() >= 12 && startsWith(b, "RIFF") && text(b.subspan(8, 4)) == "AVI ") ||
        startsWith(b, "\0\0\x01\xBA"sv) || startsWith(b, "FLV\x01"sv) ||
        startsWith(b, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv) ||
        (b.size() > 376 && b[0] == 0x47 && b[188] == 0x47 && b[376] == 0x47)) {
        return "video";
    }
    // SVG: XML whose root element is svg, after a declaration and comments.
    std::string_view head = text(b);
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                             head.front() == '\n')) {
        head.remove_prefix(1);
    }
    if (head.starts_with("<svg") ||
        ((head.starts_with("<?xml") || head.starts_with("<!--") || head.starts_with("<!DOCTYPE")) &&
         (head.find("<svg") != std::string_view::npos ||
          head.find("<!DOCTYPE svg") != std::string_view::npos))) {
        return "SVG";
    }
    return std::nullopt;
}

} // namespace PhotoAudit::Formats
