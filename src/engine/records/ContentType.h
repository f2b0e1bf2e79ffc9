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

// Also audit-only, read by walkers of our own: GIF (its comments and XMP), JPEG XL (its Exif, XMP
// and JUMBF boxes), BigTIFF (through libtiff), XMP sidecar files, and movies, whose boxes and tags
// are read around their media data.
inline constexpr std::string_view gif = "com.compuserve.gif";
inline constexpr std::string_view jpegXl = "public.jxl";
inline constexpr std::string_view bigTiff = "com.corvale.bigtiff";
inline constexpr std::string_view xmpSidecar = "com.adobe.xmp";
inline constexpr std::string_view quickTime = "com.apple.quicktime-movie";
inline constexpr std::string_view mpeg4 = "public.mpeg-4";
inline constexpr std::string_view threeGpp = "public.3gpp";
inline constexpr std::string_view matroska = "org.matroska.mkv";
inline constexpr std::string_view webm = "org.webmproject.webm";
// A Matroska or WebM file without a video track: its tags are read as a video's are (a generated
// soundtrack carries its prompt the same way), and it is named for what it is.
inline constexpr std::string_view matroskaAudio = "org.matroska.mka";
inline constexpr std::string_view webmAudio = "org.webmproject.webm-audio";

// Animations and sequences: their metadata is the container's, read as a still's is, but a
// verified copy holds one picture, so they are never copied. The first four are what a still
// PNG, WebP, GIF or TIFF becomes when the walker counts more than one frame or page.
inline constexpr std::string_view animatedPng = "com.corvale.animated-png";
inline constexpr std::string_view animatedWebp = "com.corvale.animated-webp";
inline constexpr std::string_view animatedGif = "com.corvale.animated-gif";
inline constexpr std::string_view multipageTiff = "com.corvale.multipage-tiff";
inline constexpr std::string_view heifSequence = "public.heics";
inline constexpr std::string_view avifSequence = "public.avis";

// Every type above, once. A type the intake can give must be here too: an audit remembers only
// rows whose type it can tell again, and reads the files of any other type every time.
inline constexpr std::array<std::string_view, 28> all{
    bigTiff,      jpeg,         png,           heic,         heif,        webp,
    avif,         tiff,         dng,           cameraRaw,    photoshop,   jpeg2000,
    gif,          jpegXl,       xmpSidecar,    quickTime,    mpeg4,       threeGpp,
    matroska,     webm,         animatedPng,   animatedWebp, animatedGif, multipageTiff,
    heifSequence, avifSequence, matroskaAudio, webmAudio};
} // namespace ContentType

// The extensions of the audit-only formats, lower case: TIFF and the raw formats built on it
// (DNG, NEF, ARW, PEF, SRW and the backs of medium-format cameras), the raw formats with
// containers of their own (CR2, CR3, CRW, ORF, RW2, RAF, MRW), Photoshop, JPEG 2000, GIF, JPEG XL,
// the sequences' own names, XMP sidecars, and the videos of phones and cameras (Matroska and
// WebM among them).
inline constexpr std::array<std::string_view, 43> auditOnlyFormats{
    "mkv",   "mka",   "webm",  "jxl", "tif", "tiff", "dng", "nef", "nrw", "arw", "srf",
    "sr2",   "pef",   "srw",   "3fr", "erf", "kdc",  "dcr", "mos", "iiq", "cr2", "cr3",
    "crw",   "orf",   "rw2",   "rwl", "raf", "mrw",  "psd", "jp2", "jpf", "gif", "apng",
    "avifs", "heics", "heifs", "xmp", "mov", "qt",   "mp4", "m4v", "3gp", "3g2"};

// Other names of the formats read in full, which the walk takes as a hint like their own:
// JPEG's older extensions.
inline constexpr std::array<std::string_view, 3> otherNames{"jfif", "jpe", "jif"};

// True for a content type whose metadata is audited but whose picture is not decoded.
bool auditOnly(std::string_view type) noexcept;

// True for an animation or an image sequence: audit-only, and refused by a copy as a file of more
// than one frame.
bool animation(std::string_view type) noexcept;

// True for a video: audit-only, read around its media data rather than held whole.
bool video(std::string_view type) noexcept;

// How a person calls the format of an audit-only type: "TIFF", "DNG", "camera raw",
// "Photoshop", "JPEG 2000", "animated WebP", "QuickTime video"; empty for any other type.
std::string_view formatName(std::string_view type) noexcept;

// How a person calls the format of any type the intake recognises: "JPEG", "PNG", "WebP",
// "HEIC", "HEIF", "AVIF", or the name of an audit-only format.
std::string_view shownFormat(std::string_view type) noexcept;

} // namespace PhotoAudit
