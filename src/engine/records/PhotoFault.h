#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The one error type for failures that Corvale itself detects. what() is the user's message,
// exactly, with nothing before or after it; kind() says which sort of rule fired and cause()
// which rule, so that a caller tells the cases apart without reading the text. A refusal whose
// what() is one of the few fixed sentences that several rules share ("Use a local image under
// 80 MB.") carries its cause as data, and text/Sentence.h words it to follow that sentence. Errors
// that the operating system raises through the standard library (std::system_error,
// std::filesystem::filesystem_error) pass through as they are; text/Sentence.h words them, and
// these, for people. What was found that broke a rule, for the sentences that name it: a picture's
// size, a count.
struct FaultFound {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t count = 0;
};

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

    // The rule that refused a file, finer than the kind: two causes never read alike.
    enum class Cause {
        none, // what() says it all
        // Not a regular file.
        link,
        folder,
        fifo,
        socket,
        device,
        special, // of a kind the system has no other name for
        // Over a limit of Limits.h.
        fileBytes, // Limits::fileBytes
        side,      // Limits::side; found() holds the width and height
        pixels,    // Limits::pixels; found() holds the width and height
        canvas,    // a derived picture's canvas over either; found() holds its size
        frames,    // more pictures than Limits::frames; found().count
        scans,     // a progressive JPEG of more scans than Limits::jpegScans
        // Not a picture, or a damaged one.
        empty,        // a file of no bytes
        notPicture,   // the first bytes match no format that is read
        cutShort,     // a chunk, segment or box runs past the end of the file
        badHeader,    // the header that states the picture's size and layout is broken
        noPicture,    // the container holds no picture, or none that can be found
        noSize,       // a side of 0 pixels
        sizesDiffer,  // the container and the coded picture state different sizes
        frameOutside, // a frame of an animation lies outside its canvas
        damaged,      // its structure breaks its format's rules in another way
        damagedData,  // the coded picture data cannot be decoded
        // Well formed, but of a kind that is not decoded.
        dnl,         // a JPEG whose height is given by a DNL marker after the first scan
        unsupported, // a coding or feature of the format that the decoder does not read
        depth,       // more than 8 bits per sample; found().count holds the bits
        colourSpace, // a colour space or profile that cannot be turned into sRGB
        // (colourSpace stays last: the tests of the wording walk every cause up to it)
    };

    using Found = FaultFound;

    PhotoFault(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    PhotoFault(Kind kind, const char* message) : std::runtime_error(message), kind_(kind) {}

    // A refusal with its fixed sentence `message` and the rule that fired, of the kind that rule
    // is of; `type` is the content type of the file as far as it was recognised
    // (records/ContentType.h), or empty.
    PhotoFault(const char* message, Cause cause, std::string_view type = {}, Found found = {})
        : std::runtime_error(message), kind_(kindOf(cause)), cause_(cause), type_(type),
          found_(found) {}

    // The same of a given kind: a limit or a damage found while a picture is decoded for a
    // copy, which is an undecodable rendition whatever the rule.
    PhotoFault(Kind kind, const char* message, Cause cause, std::string_view type = {},
               Found found = {})
        : std::runtime_error(message), kind_(kind), cause_(cause), type_(type), found_(found) {}

    static constexpr Kind kindOf(Cause cause) noexcept {
        switch (cause) {
        case Cause::link:
        case Cause::folder:
        case Cause::fifo:
        case Cause::socket:
        case Cause::device:
        case Cause::special:
            return Kind::notRegular;
        case Cause::fileBytes:
        case Cause::side:
        case Cause::pixels:
        case Cause::canvas:
        case Cause::frames:
            return Kind::overLimit;
        case Cause::scans:
        case Cause::damagedData:
        case Cause::depth:
        case Cause::colourSpace:
            return Kind::undecodable;
        default:
            return Kind::malformed;
        }
    }

    // A fault that is also said after the name of the file it is about: `reason` is that end of
    // a sentence ("it is a folder"), `message` the sentence of its own.
    PhotoFault(Kind kind, const std::string& message, std::string reason, Cause cause = Cause::none)
        : std::runtime_error(message), kind_(kind), cause_(cause), reason_(std::move(reason)) {}

    // A fault that is also said after the name of the file it is about, from that end of a
    // sentence alone: what() is `reason` as a sentence of its own ("It is a folder.").
    static PhotoFault about(Kind kind, std::string reason, Cause cause = Cause::none) {
        std::string message = reason;
        if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') {
            message[0] = static_cast<char>(message[0] - 'a' + 'A');
        }
        return PhotoFault(kind, message + ".", std::move(reason), cause);
    }

    // The same fault said with another sentence, its kind and cause kept: a layer above words
    // what a layer below found.
    PhotoFault(const PhotoFault& found, const char* message)
        : std::runtime_error(message), kind_(found.kind_), cause_(found.cause_), type_(found.type_),
          found_(found.found_) {}

    // The system's refusal `error` (errno), in a sentence that names the file or folder.
    PhotoFault(int error, const std::string& message)
        : std::runtime_error(message), kind_(Kind::system), error_(error) {}

    // The same fault about a file now known to be of content type `type`: a decoder that is
    // handed HEIF and AVIF alike refuses without knowing which it was given.
    PhotoFault ofType(std::string_view type) const {
        PhotoFault fault = *this;
        fault.type_ = type;
        return fault;
    }

    Kind kind() const noexcept { return kind_; }
    Cause cause() const noexcept { return cause_; }
    // The content type the cause is about, or empty.
    std::string_view type() const noexcept { return type_; }
    const Found& found() const noexcept { return found_; }
    // The end of a sentence that names the file, or empty when what() alone says it.
    const std::string& reason() const noexcept { return reason_; }
    // errno, for Kind::system; 0 otherwise.
    int error() const noexcept { return error_; }

private:
    Kind kind_;
    Cause cause_ = Cause::none;
    std::string_view type_; // a ContentType constant: static storage
    Found found_;
    std::string reason_;
    int error_ = 0;
};

// The limits of Limits.h that can stop the reading of a file's metadata before its end. What a
// limit kept from being read is never taken for absent: the file is refused, or its row says
// that it was read only in part.
enum class MetadataLimit {
    blocks,          // more EXIF or IPTC blocks than Limits::metadataBlocks
    inflatedText,    // PNG text that inflates past Limits::inflatedBytes
    exifValues,      // EXIF values of more than Limits::exifValueBytes
    exifNumbers,     // more EXIF numbers than Limits::exifNumbers
    properties,      // more than Limits::properties entries, or Limits::propertyBytes of text
    containerTags,   // more than Limits::containerTags tags of a container's own, or their text
                     // over Limits::containerTagBytes
    tagNesting,      // Matroska tags nested deeper than Limits::matroskaTagDepth
    directories,     // a TIFF of more directories than Limits::tiffPages
    storeLimits,     // a provenance store over Limits::storeValues, storeJsonBytes, ...
    storeUnread,     // a provenance store damaged, or holding content of a kind not read
    attachedPicture, // a picture attached to a video over Limits::attachedPictureBytes, or
                     // one that could not be read
    besideMedia,     // a video's padding, trailing bytes or attached data that would take its
                     // gathered metadata past Limits::movieBoxBytes
};
