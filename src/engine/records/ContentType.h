#pragma once

// The formats the engine takes: the extensions a run offers to the intake and the content types
// that the intake recognises from the bytes.

#include <array>
#include <string_view>

namespace PhotoAudit {

// The file-name extensions that a directory audit offers to `read`, lower case. Cameras name
// their HEIF files ".hif".
inline constexpr std::array<std::string_view, 8> formats{"jpg",  "jpeg", "png",  "heic",
                                                         "heif", "hif",  "webp", "avif"};

// Content types that the intake accepts, recognised from the bytes.
namespace ContentType {
inline constexpr std::string_view jpeg = "public.jpeg";
inline constexpr std::string_view png = "public.png";
inline constexpr std::string_view heic = "public.heic";
inline constexpr std::string_view heif = "public.heif";
inline constexpr std::string_view webp = "public.webp";
inline constexpr std::string_view avif = "public.avif";

// HEIC, HEIF and AVIF share one container and one decoder (libheif), which applies the
// container's own turns and crops while it decodes.
constexpr bool decodedByLibheif(std::string_view type) {
    return type == heic || type == heif || type == avif;
}

// Read for their metadata only: exiv2 knows these containers, but no decoder of ours rebuilds
// their picture, so they are audited and never copied.
inline constexpr std::string_view tiff = "public.tiff";
inline constexpr std::string_view dng = "com.adobe.raw-image";
inline constexpr std::string_view cameraRaw = "public.camera-raw-image";
inline constexpr std::string_view photoshop = "com.adobe.photoshop-image";
inline constexpr std::string_view jpeg2000 = "public.jpeg-2000";
} // namespace ContentType

// The extensions of the audit-only formats, lower case: TIFF and the raw formats built on it
// (DNG, NEF, ARW, PEF, SRW and the backs of medium-format cameras), the raw formats with
// containers of their own (CR2, CR3, CRW, ORF, RW2, RAF, MRW), Photoshop and JPEG 2000.
inline constexpr std::array<std::string_view, 27> auditOnlyFormats{
    "tif", "tiff", "dng", "nef", "nrw", "arw", "srf", "sr2", "pef",
    "srw", "3fr",  "erf", "kdc", "dcr", "mos", "iiq", "cr2", "cr3",
    "crw", "orf",  "rw2", "rwl", "raf", "mrw", "psd", "jp2", "jpf"};

// True for a content type whose metadata is audited but whose picture is not decoded.
bool auditOnly(std::string_view type) noexcept;

// How a person calls the format of an audit-only type: "TIFF", "DNG", "camera raw",
// "Photoshop", "JPEG 2000"; empty for any other type.
std::string_view formatName(std::string_view type) noexcept;

} // namespace PhotoAudit
