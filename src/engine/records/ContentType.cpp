/*
 * Sorts content types into groups and gives them display names by comparing them with the
 * ContentType constants. The names also decide behaviour: `auditOnly` asks `formatName` for a name
 * and takes an empty answer as no. `shownFormat` handles the six remaining types itself and passes
 * any other on to `formatName`.
 */
#include "records/ContentType.h"

#include <utility>

namespace PhotoAudit {

// False for an empty or unknown type as well, so false alone does not prove that a type is
// recognised.
bool auditOnly(std::string_view type) noexcept {
    return !formatName(type).empty();
}

// A still GIF or TIFF gives false here, though `auditOnly` is true for both.
bool animation(std::string_view type) noexcept {
    return type == ContentType::animatedPng || type == ContentType::animatedWebp ||
           type == ContentType::animatedGif || type == ContentType::multipageTiff ||
           type == ContentType::heifSequence || type == ContentType::avifSequence;
}

// The two audio types count as video, so callers treat them alike; only their names differ.
bool video(std::string_view type) noexcept {
    return type == ContentType::quickTime || type == ContentType::mpeg4 ||
           type == ContentType::threeGpp || type == ContentType::matroska ||
           type == ContentType::webm || type == ContentType::matroskaAudio ||
           type == ContentType::webmAudio;
}

// Naming a type here makes it audit-only. The views point to string literals, so they stay valid
// after the return.
std::string_view formatName(std::string_view type) noexcept {
    if (type == ContentType::tiff) {
        return "TIFF";
    }
    if (type == ContentType::dng) {
        return "DNG";
    }
    if (type == ContentType::cameraRaw) {
        return "camera raw";
    }
    if (type == ContentType::photoshop) {
        return "Photoshop";
    }
    if (type == ContentType::jpeg2000) {
        return "JPEG 2000";
    }
    static constexpr std::pair<std::string_view, std::string_view> others[]{
        {ContentType::gif, "GIF"},
        {ContentType::jpegXl, "JPEG XL"},
        {ContentType::bigTiff, "BigTIFF"},
        {ContentType::xmpSidecar, "XMP sidecar"},
        {ContentType::quickTime, "QuickTime video"},
        {ContentType::mpeg4, "MPEG-4 video"},
        {ContentType::threeGpp, "3GP video"},
        {ContentType::matroska, "Matroska video"},
        {ContentType::webm, "WebM video"},
        {ContentType::matroskaAudio, "Matroska audio"},
        {ContentType::webmAudio, "WebM audio"},
        {ContentType::animatedPng, "animated PNG"},
        {ContentType::animatedWebp, "animated WebP"},
        {ContentType::animatedGif, "animated GIF"},
        {ContentType::multipageTiff, "multi-page TIFF"},
        {ContentType::heifSequence, "HEIF sequence"},
        {ContentType::avifSequence, "AVIF sequence"},
    };
    for (const auto& [known, name] : others) {
        if (type == known) {
            return name;
        }
    }
    // `auditOnly` relies on this empty result.
    return {};
}

// These six names stay out of `formatName`, since there they would turn `auditOnly` true for JPEG
// and the rest.
std::string_view shownFormat(std::string_view type) noexcept {
    if (type == ContentType::jpeg) {
        return "JPEG";
    }
    if (type == ContentType::png) {
        return "PNG";
    }
    if (type == ContentType::webp) {
        return "WebP";
    }
    if (type == ContentType::heic) {
        return "HEIC";
    }
    if (type == ContentType::heif) {
        return "HEIF";
    }
    if (type == ContentType::avif) {
        return "AVIF";
    }
    // Still empty for an unknown type.
    return formatName(type);
}

} // namespace PhotoAudit
