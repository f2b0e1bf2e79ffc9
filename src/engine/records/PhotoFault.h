#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The one error type for failures that Corvale itself detects. what() is the user's message,
// exactly, with nothing before or after it. Failures of the operating system pass through as
// std::system_error / std::filesystem::filesystem_error, JSON failures as nlohmann's exceptions.
class PhotoFault : public std::runtime_error {
public:
    explicit PhotoFault(const std::string& message) : std::runtime_error(message) {}
    explicit PhotoFault(const char* message) : std::runtime_error(message) {}
};

// A copy refused because the picture is in a format whose metadata Corvale audits but whose
// picture it cannot rebuild: not a fault of the file, which a copy run lists apart.
class NotRebuilt : public PhotoFault {
public:
    using PhotoFault::PhotoFault;
};

// Every message the program raises, in one place so that front ends and tests share the text.
namespace Fault {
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
inline constexpr const char* notStandardRendition =
    "Only standard 8-bit display renditions can be verified.";
inline constexpr const char* pixelVerification = "Pixel verification failed.";
inline constexpr const char* duplicateItem = "Duplicate item in manifest.";

// The messages of the audit-only formats, given the format's name ("TIFF", "camera raw").
inline std::string notRebuilt(std::string_view format) {
    return "Corvale can audit " + std::string(format) +
           " files but cannot rebuild their picture, so it made no copy.";
}
inline std::string notDecoded(std::string_view format) {
    return "Corvale reads the metadata of " + std::string(format) +
           " files but cannot show their picture.";
}
inline std::string damaged(std::string_view format) {
    return "This " + std::string(format) + " file is damaged: its metadata could not be read.";
}
} // namespace Fault
