#pragma once

// The engine's whole interface: stateless operations on images, digests and reports.

#include "intake/Properties.h"
#include "records/AuditRow.h"
#include "records/Field.h"
#include "records/FieldSet.h"
#include "records/PhotoFault.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PhotoAudit {

// A HEIF file as the HEIF decoder opened it (heif/Libheif.h).
class HeifImage;

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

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

// The decoder's view of the bytes: what `raster` needs to decode image 0 without reading the
// file again. JPEG, PNG and WebP are decoded straight from `Input::bytes`; HEIF and AVIF keep
// the file that the intake opened with libheif. It holds its own copy of the bytes, so it stays
// valid when the Input is copied or outlived (a copy of an Input shares it). It is decoded with
// libheif's transforms applied: HEIF turns its picture with irot/imir, and `Input::orientation`
// only reports that turn as the equivalent EXIF code.
struct ImageSource {
    std::string_view type; // one of ContentType
    std::shared_ptr<const HeifImage> heif;
};

// One place where the intake found a field, shown to the person who owns the file so that they
// can find it there. Findings carry text and coordinates read from the file, which is why no
// report ever holds one. For example GPS, "EXIF GPS group", "48.858400 N, 2.294500 E".
struct Finding {
    Field field = Field::gps;
    std::string where;  // the structure that holds it, named as a format's tools name it
    std::string detail; // a short excerpt, controls but line feeds escaped; may be empty

    friend bool operator==(const Finding&, const Finding&) = default;
};

// "GPS · EXIF GPS group · 48.858400 N, 2.294500 E": a finding as one line for the user.
std::string findingLine(const Finding& finding);

// What `read` returns for an accepted image.
struct Input {
    Bytes bytes;                     // the file's complete content, as read
    ImageSource source;              // decoder view over `bytes`
    PropertyMap properties;          // image 0: size, orientation, EXIF/TIFF/GPS/IPTC groups
    FieldSet fields;                 // embedded fields detected
    std::vector<Bytes> promptChunks; // whole PNG text chunks with generative text, in file order
    Bytes gpsExif; // TIFF structure that supplied the GPS group, empty without one
    Bytes exif;    // TIFF structure that supplied the TIFF and Exif groups, empty without one
    int width = 0; // stored size, before orientation
    int height = 0;
    std::int64_t orientation = 1; // as stored; 1 when absent
    // A prompt written into the pixels' low bits, which no copy that keeps the pixels can drop.
    bool promptInPixels = false;
    // A prompt word in the EXIF UserComment, the one place besides PNG text chunks that a copy
    // can carry a prompt from: a JPEG copy takes the comment over as it stands.
    bool promptInComment = false;
    // Where each field was found: at least one finding per field, one per place, in the order
    // GPS, Prompt, C2PA. `scan` does not gather them.
    std::vector<Finding> evidence;
};

// Opens an image file under the intake limits and detects its fields. Throws PhotoFault for a
// refused image, std::system_error when the file cannot be examined or read.
Input read(const std::filesystem::path& location);

// The same intake over bytes already in memory, below the file layer (for fuzzing and tests).
Input inspect(Bytes bytes);

// Audits one image: its row under the given item ID, with originalHash and sorted `before`.
// Reads into a buffer kept per thread, so a run over many files does not pay for fresh memory
// each time; no pixel is decoded.
AuditRow scan(const std::filesystem::path& location, const std::string& id);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string digest(ByteView bytes);
inline std::string digest(std::string_view text) {
    return digest(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The local item ID of a relative path: first 12 bytes of HMAC-SHA-256(key, path), as 24
// lower-case hexadecimal digits. The key may have any length, the empty one included.
std::string identifier(std::string_view relativePath, ByteView key);

// Fills `into` from OpenSSL's generator, or from the kernel's when that fails. False when
// neither has entropy to give. Allocates nothing and throws nothing.
bool randomBytes(std::span<std::uint8_t> into) noexcept;

// The standard display rendition: upright, sRGB, 8-bit RGBA, alpha premultiplied, rows packed.
struct Rendition {
    int width = 0;
    int height = 0;
    Bytes pixels; // width * height * 4 bytes
};

// The standard display rendition of image 0 of an accepted input, without its digest: for a
// look at the picture. Throws what `raster` throws.
Rendition renditionWithoutDigest(const Input& input);

// `full` shrunk to fit `maxWidth` by `maxHeight` with its proportions kept, each side at least
// one pixel; never enlarged. A rendition without pixels gives an empty one.
Rendition shrink(const Rendition& full, int maxWidth, int maxHeight);

// Normalises image 0 of an accepted input and returns the rendition with its pixel digest.
std::pair<Rendition, std::string> raster(const Input& input);

// What a JPEG source's verified copy is. `png` (the default) rebuilds every copy as a PNG from
// the source's rendition. `keepJpeg` copies a JPEG source as a JPEG that holds the source's
// compressed picture byte for byte without its metadata; other sources are still copied as PNG,
// since their picture cannot be taken out of their container unchanged.
enum class CopyFormat { png, keepJpeg };

// The name of an item's verified copy in its folder: "Photo-" + item ID + ".png", or ".jpg"
// for a copy that stayed JPEG.
std::string copyFileName(const std::string& id, bool jpeg = false);

// Writes one verified copy of `source` into `to` without the fields in `remove`: a PNG, or with
// `keepJpeg` a JPEG for a JPEG source. Returns the copy's row and the location of the final
// copy; leaves no file behind on failure.
std::pair<AuditRow, std::filesystem::path> clean(const std::filesystem::path& source,
                                                 const std::filesystem::path& to,
                                                 const std::string& id, const FieldSet& remove,
                                                 CopyFormat format = CopyFormat::png);

// The audit as CSV text: a header line and one line per row, every line ended by CR LF.
std::string csv(const std::vector<AuditRow>& rows);

// One line per added, missing or changed item, in ascending item ID order. Throws PhotoFault
// "Duplicate item in manifest." when either list repeats an ID.
std::vector<std::string> diff(const std::vector<AuditRow>& prior,
                              const std::vector<AuditRow>& current);

// The audit manifest: compact JSON, members in a fixed order, optional members left out.
std::string writeManifest(const std::vector<AuditRow>& rows);

// Strict reader: any fault rejects the whole document with a ManifestFault (reports/Manifest.h)
// whose reason() follows a file's name in a sentence. Bytes that are not one JSON document (an
// empty file, invalid UTF-8, a zero byte, comments, trailing text) give kind notJson and a
// reason that says where the parser stopped, for example "it is not a JSON document (it ends
// early at line 1, column 8)"; a document of the wrong shape gives kind notManifest and a
// reason that names the row, counted from 1, and the member, for example `in row 3, member
// "before" must be an array of field names`; a member name that occurs twice in one object is
// refused the same way. A null optional member reads as absent, unknown members are ignored,
// and a leading UTF-8 byte-order mark is skipped.
std::vector<AuditRow> readManifest(std::string_view bytes);

// Reads the manifest file at `location` as readManifest does its bytes. The file is opened once,
// without following a symbolic link in its last component and without waiting on a FIFO, and
// must be a regular file of at most Limits::manifestFileBytes (Limits.h). A refusal throws
// ManifestFault of kind unreadable, for example "it is not a regular file"; an error of the
// system throws std::system_error.
std::vector<AuditRow> readManifestFile(const std::filesystem::path& location);

// Replaces the file at `target` atomically: either the complete new bytes or what was there.
// Throws std::system_error carrying the OS error, with what() "Could not save <target>: <OS
// description>"; the target is then untouched and no temporary file remains (only a failed
// flush of the folder after the rename reports an error with the new file already in place).
// A new file gets the usual 0666 & ~umask mode, a replaced file keeps its permission bits.
void storeAtomically(const std::filesystem::path& target, std::string_view bytes);

// The same for a report made piece by piece, so that it never needs to be held whole: `produce`
// is called once and hands each piece, in order, to the writer it is given. An exception from
// `produce` aborts the store like a failed write.
using ReportWriter = std::function<void(std::string_view piece)>;
using ReportProducer = std::function<void(const ReportWriter& write)>;
void storeAtomically(const std::filesystem::path& target, const ReportProducer& produce);

} // namespace PhotoAudit
