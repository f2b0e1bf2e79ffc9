#pragma once

#include "Limits.h"
#include "records/ContentType.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The one error type for failures that Corvale itself detects. what() is the user's message,
// exactly, with nothing before or after it; kind() says which rule fired, so that a caller tells
// the cases apart without reading the text. Errors that the operating system raises through the
// standard library (std::system_error, std::filesystem::filesystem_error) pass through as they
// are; text/Sentence.h words them, and these, for people.
class PhotoFault : public std::runtime_error {
public:
    enum class Kind {
        malformed,   // the bytes break the rules of their format, or an argument breaks ours
        overLimit,   // larger than one of the limits in Limits.h: bytes, pixels, frames
        notRegular,  // a link, folder, device, pipe or socket where only a regular file will do
        system,      // the system refused; error() is its errno and what() names the file
        report,      // a manifest or a comparison that cannot be read or made as one
        notRebuilt,  // a format whose metadata is audited but whose picture is never rebuilt
        undecodable, // a picture that cannot be decoded into the standard display rendition
        refused,     // a copy that the chosen fields cannot give: it would keep or lose too much
        unverified,  // a copy that could not be written or did not read back as it must
        notAudited,  // a picture or video that is named, with the reason, and not read
    };

    PhotoFault(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    PhotoFault(Kind kind, const char* message) : std::runtime_error(message), kind_(kind) {}

    // A fault that is also said after the name of the file it is about: `reason` is that end of
    // a sentence ("it is a folder"), `message` the sentence of its own.
    PhotoFault(Kind kind, const std::string& message, std::string reason)
        : std::runtime_error(message), kind_(kind), reason_(std::move(reason)) {}

    // A fault that is also said after the name of the file it is about, from that end of a
    // sentence alone: what() is `reason` as a sentence of its own ("It is a folder.").
    static PhotoFault about(Kind kind, std::string reason) {
        std::string message = reason;
        if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') {
            message[0] = static_cast<char>(message[0] - 'a' + 'A');
        }
        return PhotoFault(kind, message + ".", std::move(reason));
    }

    // The system's refusal `error` (errno), in a sentence that names the file or folder.
    PhotoFault(int error, const std::string& message)
        : std::runtime_error(message), kind_(Kind::system), error_(error) {}

    Kind kind() const noexcept { return kind_; }
    // The end of a sentence that names the file, or empty when what() alone says it.
    const std::string& reason() const noexcept { return reason_; }
    // errno, for Kind::system; 0 otherwise.
    int error() const noexcept { return error_; }

private:
    Kind kind_;
    std::string reason_;
    int error_ = 0;
};

// The limits of Limits.h that can stop the reading of a file's metadata before its end. What a
// limit kept from being read is never taken for absent: the file is refused, or its row says
// that it was read only in part.
enum class MetadataLimit {
    blocks,        // more EXIF or IPTC blocks than Limits::metadataBlocks
    inflatedText,  // PNG text that inflates past Limits::inflatedBytes
    exifValues,    // EXIF values of more than Limits::exifValueBytes
    exifNumbers,   // more EXIF numbers than Limits::exifNumbers
    properties,    // more than Limits::properties entries, or Limits::propertyBytes of text
    containerTags, // more than Limits::containerTags tags of a container's own, or their text
                   // over Limits::containerTagBytes
    tagNesting,    // Matroska tags nested deeper than Limits::matroskaTagDepth
    directories,   // a TIFF of more directories than Limits::tiffPages
    storeLimits,   // a provenance store over Limits::storeValues, storeJsonBytes, ...
    storeUnread,   // a provenance store damaged, or holding content of a kind not read
};

// Every message the program raises, in one place so that front ends and tests share the text.
namespace Fault {
// Said for an image over the byte limit and, with kind notRegular, for a link, a socket, a FIFO
// or a device where an image was expected: the one sentence the intake has for a file it will
// not read.
inline constexpr const char* tooLarge = "Use a local image under 80 MB.";
inline constexpr const char* notSingleImage = "Use a single-frame JPEG, PNG or HEIC up to 50 MP.";
inline constexpr const char* truncatedChunk = "Truncated PNG chunk.";
inline constexpr const char* noSelection = "Select at least one field.";
inline constexpr const char* provenanceKept =
    "A signed provenance claim cannot accompany a rebuilt image. Select C2PA or keep the original.";
inline constexpr const char* promptEncoding =
    "Cannot preserve this prompt encoding. Select Prompt or keep the original.";
inline constexpr const char* promptInPixels =
    "The prompt is hidden in the picture's pixels; a verified copy would keep it.";
inline constexpr const char* readbackMismatch = "Readback mismatch. No copy was exported.";
inline constexpr const char* writerUnavailable = "PNG writer unavailable.";
inline constexpr const char* xmpOnlyLocation =
    "This XMP-only location cannot be retained in a PNG.";
inline constexpr const char* writeFailed = "Could not write the PNG copy.";
inline constexpr const char* invalidWriterOutput = "Invalid PNG writer output.";
inline constexpr const char* jpegWriteFailed = "Could not write the JPEG copy.";
// A copy that keeps its source's format, given the format's name ("WebP", "HEIC").
inline std::string keptWriteFailed(std::string_view format) {
    return "Could not write the " + std::string(format) + " copy.";
}
inline constexpr const char* notStandardRendition =
    "Only standard 8-bit display renditions can be verified.";
inline constexpr const char* pixelVerification = "Pixel verification failed.";
inline constexpr const char* duplicateItem = "Duplicate item in manifest.";
// The file layer's refusal of a file over the limit its caller set; each caller says it in
// its own words.
inline constexpr const char* overFileLimit = "The file is over its size limit.";
// A movie over Limits::videoBytes, or one whose boxes beside the media data are over
// Limits::movieBoxBytes.
inline std::string videoTooLarge() {
    static_assert(PhotoAudit::Limits::videoBytes % 1'000'000'000 == 0);
    return "Corvale does not audit videos over " +
           std::to_string(PhotoAudit::Limits::videoBytes / 1'000'000'000) +
           " GB, so it did not read this one.";
}
// A Matroska or WebM file over Limits::fileBytes, which is only read whole.
inline std::string matroskaTooLarge() {
    static_assert(PhotoAudit::Limits::fileBytes % 1'000'000 == 0);
    return "Corvale reads Matroska and WebM videos up to " +
           std::to_string(PhotoAudit::Limits::fileBytes / 1'000'000) +
           " MB, so it did not read this one.";
}
// A movie over the file limit with more top-level boxes than Limits::movieTopBoxes.
inline std::string movieBoxesTooMany() {
    return "This video has more than " + std::to_string(PhotoAudit::Limits::movieTopBoxes) +
           " boxes, more than any camera writes, so Corvale did not read it.";
}
// A HEIF or AVIF sequence over Limits::fileBytes: its still part's items lie at offsets of the
// whole file, which is not held.
inline std::string sequenceTooLarge() {
    return "Corvale reads HEIF and AVIF sequences up to " +
           std::to_string(PhotoAudit::Limits::fileBytes / 1'000'000) +
           " MB, so it did not read this one.";
}
inline constexpr const char* movieBoxesTooLarge =
    "This video's metadata boxes are larger than any camera writes, so Corvale did not read them.";
inline constexpr const char* separatorInId = "An item ID cannot contain a path separator.";

// What a path holds when it is not the regular file that was asked for, said after its name.
inline constexpr const char* isFolder = "it is a folder";
inline constexpr const char* isLink = "it is a symbolic link";
inline constexpr const char* notRegularFile = "it is not a regular file";
// A report target that is not a regular file, said after its name.
inline constexpr const char* leftAsItIs =
    "it is a link or a special file, not a regular file, so it was left as it is";

// The messages of the audit-only formats, given the format's name ("TIFF", "camera raw").
inline std::string notRebuilt(std::string_view format) {
    return "Corvale can audit " + std::string(format) +
           " files but cannot rebuild their picture, so it made no copy.";
}
inline std::string notDecoded(std::string_view format) {
    return "Corvale reads the metadata of " + std::string(format) +
           " files but cannot show their picture.";
}
// A copy of an animation or a sequence skipped: the multi-frame refusal (notSingleImage), then
// its cause.
inline std::string animationSkipped() {
    return std::string(notSingleImage) +
           " Corvale can audit animations but cannot rebuild them, so it made no copy.";
}
inline std::string damaged(std::string_view format) {
    return "This " + std::string(format) + " file is damaged: its metadata could not be read.";
}

// What a limit kept from being read in a file of content type `type`, the limit's value named:
// "This WebP file has more than 8 metadata chunks; Corvale did not read them all."
inline std::string notReadWhole(std::string_view type, MetadataLimit limit) {
    const std::string file = "This " + std::string(PhotoAudit::shownFormat(type)) + " file ";
    const std::string whole = "; Corvale did not read them all.";
    const auto megabytes = [](std::uint64_t bytes) {
        return std::to_string(bytes >> 20) + " MB";
    };
    switch (limit) {
    case MetadataLimit::blocks: {
        const std::string_view blocks =
            type == PhotoAudit::ContentType::webp || type == PhotoAudit::ContentType::png ||
                    type == PhotoAudit::ContentType::animatedWebp ||
                    type == PhotoAudit::ContentType::animatedPng
                ? "chunks"
            : type == PhotoAudit::ContentType::jpeg           ? "segments"
            : PhotoAudit::ContentType::decodedByLibheif(type) ? "items"
                                                              : "blocks";
        return file + "has more than " + std::to_string(PhotoAudit::Limits::metadataBlocks) +
               " metadata " + std::string(blocks) + whole;
    }
    case MetadataLimit::inflatedText:
        return file + "has compressed text of more than " +
               megabytes(PhotoAudit::Limits::inflatedBytes) + "; Corvale did not read it all.";
    case MetadataLimit::exifValues:
        return file + "has EXIF values of more than " +
               megabytes(PhotoAudit::Limits::exifValueBytes) + whole;
    case MetadataLimit::exifNumbers:
        return file + "has more than " + std::to_string(PhotoAudit::Limits::exifNumbers) +
               " EXIF numbers" + whole;
    case MetadataLimit::properties:
        return file + "has more than " + std::to_string(PhotoAudit::Limits::properties) +
               " metadata entries or " + megabytes(PhotoAudit::Limits::propertyBytes) +
               " of their text" + whole;
    case MetadataLimit::containerTags:
        return file + "has more than " + std::to_string(PhotoAudit::Limits::containerTags) +
               " tags of its own or " + megabytes(PhotoAudit::Limits::containerTagBytes) +
               " of their text" + whole;
    case MetadataLimit::tagNesting:
        return file + "has tags nested more than " +
               std::to_string(PhotoAudit::Limits::matroskaTagDepth) +
               " levels deep; Corvale did not read them all.";
    case MetadataLimit::directories:
        return file + "has more than " + std::to_string(PhotoAudit::Limits::tiffPages) +
               " directories" + whole;
    case MetadataLimit::storeLimits:
        return file + "has a C2PA manifest store that holds more than Corvale reads; Corvale did "
                      "not read it all.";
    case MetadataLimit::storeUnread:
        return file + "has a C2PA manifest store that is damaged or holds content Corvale does "
                      "not read; Corvale did not read it all.";
    }
    return file + "was not read whole.";
}
} // namespace Fault
