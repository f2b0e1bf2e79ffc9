/*
 * Turns exceptions, error codes and exceeded limits into the English sentences that a person
 * reads. The shared path has three steps: a path is cut to its last name and quoted, an error
 * becomes a short clause, and sentence() joins the failed action, the name and the clause under
 * one full stop. The wrappers for images, copies, manifests, saves and audits differ in which
 * exceptions they single out first; a PhotoFault can bring its own text, completed by its cause.
 * Merge and list messages have joiners of their own, because their inputs are strings shown in
 * full. Nothing is kept between calls.
 */
#include "text/Sentence.h"

#include "Limits.h"
#include "records/ContentType.h"
#include "records/PhotoFault.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace fs = std::filesystem;

namespace PhotoAudit {

std::string shownName(const fs::path& where) {
    // A trailing slash leaves the last component empty, so “trips/Photos/” falls back to its
    // parent “trips/Photos” and is shown as “Photos”.
    const fs::path path = where.has_filename() ? where : where.parent_path();
    // The root “/” is its own parent and still has no filename; it is shown as the whole path, so
    // the quotation marks do not end up empty.
    return path.has_filename() ? path.filename().string() : path.string();
}

std::string quotedName(const fs::path& where) {
    return "\u201c" + shownName(where) + "\u201d";
}

// Joins the parts as in: Cannot read “b.jpg”: permission denied. Of `where` only the last name is
// shown, so the folders above it stay out of the text unless `why` names them. An empty `why`
// drops the colon too.
std::string sentence(const std::string& failed, const fs::path& where, const std::string& why) {
    std::string text = failed + " " + quotedName(where);
    if (!why.empty()) {
        text += ": " + why;
    }
    // Looks at the last byte of the text. Without a reason that byte belongs to the closing
    // quotation mark, so a full stop is added even after a name like “etc.”; a reason that is
    // already a finished sentence keeps its own stop and gets no second one.
    if (text.back() != '.') {
        text += '.';
    }
    return text;
}

std::string systemReason(const std::error_code& error) {
    std::string text = error.message();
    // The bounds check lets an empty or one-letter message through without reading past its end.
    // The cast is needed because std::isupper is undefined for negative char values, which bytes
    // of a localised UTF-8 message can be.
    const auto upper = [&](std::size_t i) {
        return i < text.size() && std::isupper(static_cast<unsigned char>(text[i])) != 0;
    };
    // "Permission denied" starts a sentence of its own; after a colon it is in lower case.
    if (upper(0) && !upper(1)) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string failureReason(const std::exception& error) {
    // Asked first, since a PhotoFault may hold a reason worded for this use. When that is empty,
    // refusal() gives whole sentences instead of a clause, which sentence() accepts because it
    // adds no stop after one.
    if (const auto* fault = dynamic_cast<const PhotoFault*>(&error)) {
        return fault->reason().empty() ? refusal(*fault) : fault->reason();
    }
    // std::system_error derives from std::runtime_error, so this test must come before the one for
    // runtime errors. Only the code is used: a filesystem_error also arrives here, and its what()
    // commonly spells out full paths.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return systemReason(system->code());
    }
    // The what() of std::bad_alloc is typically just the name of the class, which tells a reader
    // nothing, so the reason is worded here.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "there was not enough memory";
    }
    // Our own layers and Qt's file layer raise runtime errors with a plain description.
    if (dynamic_cast<const std::runtime_error*>(&error) != nullptr) {
        return error.what();
    }
    // Other exceptions, a std::logic_error for one, give no reason. Callers have to expect the
    // empty string; sentence() answers it by leaving out the colon.
    return {};
}

std::string failure(const std::string& failed, const fs::path& where, const std::exception& error) {
    return sentence(failed, where, failureReason(error));
}

namespace {

// 32000 as "32,000": limits are read by people.
std::string grouped(std::int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    // The sign is set apart so that the loop counts digits only: -32000 becomes “-32,000”.
    std::string text = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in front of a digit when the digits left are a multiple of three. In 32000
        // that happens at i = 2, where 5 - 2 = 3. Without the test i > 0, a number such as 100000,
        // six digits long, would start with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

// A decimal limit in the unit a person reads it in: 80,000,000 bytes as "80 MB", 50,000,000
// pixels as "50 MP"; a limit that is no whole number of millions keeps its digits.
std::string millions(std::int64_t n, const char* unit, const char* small) {
    // Dividing only when nothing remains keeps a stated limit exact: 1,500,000 is given as
    // “1,500,000 bytes” and not cut to “1 MB”.
    if (n % 1'000'000 == 0) {
        return grouped(n / 1'000'000) + " " + unit;
    }
    return grouped(n) + " " + small;
}

std::string size(const PhotoFault::Found& found) {
    return grouped(found.width) + " \u00d7 " + grouped(found.height) + " pixels";
}

// What the format calls the parts a damaged file runs out in.
std::string_view partOf(std::string_view type) {
    if (type == ContentType::png || type == ContentType::webp || type == ContentType::animatedPng ||
        type == ContentType::animatedWebp) {
        return "chunk";
    }
    if (type == ContentType::jpeg) {
        return "segment";
    }
    if (type == ContentType::gif || type == ContentType::animatedGif) {
        return "block";
    }
    if (type == ContentType::matroska || type == ContentType::webm) {
        return "element";
    }
    // Every type not matched above ends here, an empty one included, so a new format made of other
    // parts needs a case of its own before this line.
    return "box"; // HEIF, AVIF, JPEG XL and the movies
}

} // namespace

// Explains a fault's cause in one sentence, or gives an empty string when there is none, which
// refusal() relies on to leave what() alone. Limits are read from Limits and grouped at each call,
// so changing a limit changes the text with it. The wording that several causes share is built
// once before the switch.
std::string causeSentence(const PhotoFault& fault) {
    using Cause = PhotoFault::Cause;
    const std::string_view format = shownFormat(fault.type());
    // "This WebP file", or "This file" when the bytes matched no format.
    const std::string file =
        format.empty() ? std::string("This file") : "This " + std::string(format) + " file";
    const std::string picture =
        format.empty() ? std::string("This picture") : "This " + std::string(format) + " picture";
    const std::string regularOnly = "; Corvale reads only regular files.";
    const std::string sides = grouped(Limits::side) + " pixels on a side";
    const std::string pixels = millions(Limits::pixels, "MP", "pixels");
    const PhotoFault::Found& found = fault.found();
    // Has no default label, so a compiler that warns about unhandled enumerators points here when
    // a Cause is added. The return after the switch covers a value outside the enumeration.
    switch (fault.cause()) {
    case Cause::none:
        return {};
    case Cause::link:
        return "This file is a link" + regularOnly;
    case Cause::folder:
        return "This is a folder" + regularOnly;
    case Cause::fifo:
        return "This is a named pipe (FIFO)" + regularOnly;
    case Cause::socket:
        return "This is a socket" + regularOnly;
    case Cause::device:
        return "This is a device" + regularOnly;
    case Cause::special:
        return "This is not a regular file" + regularOnly;
    case Cause::fileBytes:
        return "This file is larger than " + millions(Limits::fileBytes, "MB", "bytes") +
               ", the most Corvale reads of an image.";
    case Cause::side:
        return picture + " is " + size(found) + "; Corvale reads pictures up to " + sides + ".";
    case Cause::pixels:
        return picture + " is " + size(found) + ", more than the " + pixels + " Corvale reads.";
    case Cause::canvas:
        return picture + " is drawn on a canvas of " + size(found) +
               "; Corvale reads pictures up to " + sides + " and " + pixels + " in all.";
    case Cause::frames:
        return file + " holds " + grouped(found.count) + " pictures; Corvale reads files of " +
               (Limits::frames == 1 ? std::string("one picture") : grouped(Limits::frames)) +
               " only.";
    case Cause::scans:
        return "This JPEG has more than " + grouped(Limits::jpegScans) +
               " progressive scans, more than Corvale decodes.";
    case Cause::empty:
        return "This file is empty.";
    case Cause::notPicture:
        return "This file is not a picture: its first bytes match none of the formats Corvale "
               "reads.";
    case Cause::cutShort:
        return file + " is damaged: a " + std::string(partOf(fault.type())) + " runs past its end.";
    case Cause::badHeader:
        return file + " is damaged: the header that states its picture's size and layout is "
                      "invalid.";
    case Cause::noPicture:
        return file + " is damaged: it holds no picture that can be found.";
    case Cause::noSize:
        return file + " is damaged: it states a picture of " + size(found) + ".";
    case Cause::sizesDiffer:
        return file + " is damaged: its canvas and its picture state different sizes.";
    case Cause::frameOutside:
        return file + " is damaged: a frame of its animation lies outside its canvas.";
    case Cause::damaged:
        return file + " is damaged: its structure breaks the rules of its format.";
    case Cause::unsupported:
        return file + " uses a coding or feature that the decoder does not support.";
    case Cause::damagedData:
        return picture + " could not be decoded: its picture data is damaged.";
    case Cause::dnl:
        return "This JPEG uses a DNL marker, which the decoder does not support.";
    case Cause::depth:
        // A count of 0 means that the exact depth is not known, and the text then says “more than
        // 8”. A count of 16 gives “has 16 bits per sample”.
        return picture + " has " +
               (found.count > 0 ? std::to_string(found.count) : std::string("more than 8")) +
               " bits per sample; Corvale verifies copies of 8-bit pictures only.";
    case Cause::colourSpace:
        return picture + "'s colours cannot be turned into sRGB, which a verified copy is made "
                         "in.";
    }
    return {};
}

// The fault's own message comes first and the cause follows as a second sentence. No file name is
// added here, so a caller that needs one must supply it.
std::string refusal(const PhotoFault& fault) {
    const std::string cause = causeSentence(fault);
    return cause.empty() ? std::string(fault.what()) : std::string(fault.what()) + " " + cause;
}

// Differs from failure() in its last case: an exception that is neither a PhotoFault nor a system
// error yields only “Cannot read” and the name, and its what() is dropped.
std::string imageReason(const fs::path& file, const std::exception& error) {
    if (const auto* fault = dynamic_cast<const PhotoFault*>(&error)) {
        return refusal(*fault);
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return sentence("Cannot read", file, systemReason(system->code()));
    }
    return sentence("Cannot read", file, {});
}

std::string copyFailure(const fs::path& relative, const std::exception& error) {
    if (const auto* fault = dynamic_cast<const PhotoFault*>(&error)) {
        return refusal(*fault);
    }
    // Must precede the std::system_error test, since fs::filesystem_error derives from it and
    // would otherwise be reported as a failure to read the source. The system's message stands
    // alone as a sentence, so its capital letter is kept and only a full stop is added, as in “No
    // space left on device.”
    if (const auto* written = dynamic_cast<const fs::filesystem_error*>(&error)) {
        return written->code().message() + ".";
    }
    if (dynamic_cast<const std::system_error*>(&error) != nullptr) {
        return imageReason(relative, error);
    }
    return error.what();
}

// `failed` is used only for a fault of kind report that has a reason; the other outcomes either
// start with “Could not read” or are the fault's own message.
std::string manifestFailure(const std::string& failed, const fs::path& source,
                            const std::exception& error) {
    if (const auto* fault = dynamic_cast<const PhotoFault*>(&error)) {
        if (fault->reason().empty()) {
            return fault->what();
        }
        // A file that is not a manifest fails the command; one that cannot be read at all
        // (a folder, a link, one over the limit) is said as any unreadable file.
        return sentence(fault->kind() == PhotoFault::Kind::report ? failed : "Could not read",
                        source, fault->reason());
    }
    return failure("Could not read", source, error);
}

std::string saveFailure(const fs::path& target, const std::exception& error,
                        const std::string& instead) {
    const auto* fault = dynamic_cast<const PhotoFault*>(&error);
    // A target that is not a regular file was refused, not attempted, hence “Did not save”. Only
    // this case uses `instead`, which follows the reason in parentheses; the full stop then comes
    // after the closing one.
    if (fault != nullptr && fault->kind() == PhotoFault::Kind::notRegular) {
        return sentence("Did not save", target,
                        fault->reason() + (instead.empty() ? "" : " (" + instead + ")"));
    }
    return failure("Could not save", target, error);
}

std::string auditFailure(const fs::path& folder, const std::exception& error) {
    const auto* fault = dynamic_cast<const PhotoFault*>(&error);
    // A fault of this kind already names the folder in its what(), as auditDirectory promises, so
    // wrapping it again would name the folder twice.
    if (fault != nullptr && fault->kind() == PhotoFault::Kind::system) {
        return fault->what();
    }
    return failure("Could not audit", folder, error);
}

// `error` is an errno value, which is why the generic category translates it. EEXIST gets its own
// wording because the system's “File exists” would not say that a run needs a new folder.
std::string copyFolderReason(int error) {
    return error == EEXIST ? "it exists already; every run writes into a folder of its own"
                           : systemReason(std::error_code(error, std::generic_category()));
}

std::string copyFolderFailure(const fs::path& folder, int error) {
    return sentence("Cannot create the folder for the copies", folder, copyFolderReason(error));
}

namespace MergeText {
namespace {
// Unlike sentence(), this keeps the input's name as it was given and does not cut it to the last
// component, so two manifests both called audit.json in different folders can still be told apart.
std::string aboutInput(const std::string& failed, const std::string& input,
                       const std::string& why) {
    std::string text = failed + " \u201c" + input + "\u201d";
    if (!why.empty()) {
        text += ": " + why;
    }
    return text.back() == '.' ? text : text + ".";
}
} // namespace

std::string cannotRead(const std::string& input, const std::exception& error) {
    const auto* fault = dynamic_cast<const PhotoFault*>(&error);
    // A fault of kind report means that the input was read but is not a usable manifest, so the
    // merge is said to fail; anything else is said as a failure to read.
    const bool notManifest = fault != nullptr && fault->kind() == PhotoFault::Kind::report;
    return aboutInput(notManifest ? "Could not merge" : "Could not read", input,
                      failureReason(error));
}

// `number` is printed as passed, so the caller decides whether rows are counted from one.
std::string outOfOrder(const std::string& input, std::size_t number) {
    return aboutInput("Could not merge", input,
                      "its rows are not in item ID order, as a run writes them (row " +
                          std::to_string(number) + " comes too late)");
}

std::string twoRows(const std::string& input, const std::string& id) {
    return "Cannot merge: " + input + " holds two different rows for item " + id + ".";
}

std::string differentRows(const std::string& first, const std::string& second,
                          const std::string& id) {
    return "Cannot merge: " + first + " and " + second + " hold different rows for item " + id +
           ".";
}
} // namespace MergeText

namespace ListText {
namespace {
// Adds the final full stop itself without looking at `why`, so the reasons passed in must end
// without one.
std::string aboutList(const std::string& list, const std::string& why) {
    return "Cannot use the list of files " + list + ": " + why + ".";
}
std::string nameNumber(std::size_t number) {
    return "name " + std::to_string(number);
}
} // namespace

std::string cannotRead(const std::string& list, const std::exception& error) {
    const auto why = failureReason(error);
    return "Cannot read the list of files " + list + (why.empty() ? "" : ": " + why) + ".";
}

// The root is printed as a whole path, not just its last name, because the reader has to compare
// it with the listed name.
std::string notBelow(const std::string& list, std::size_t number, const std::string& name,
                     const fs::path& root) {
    return aboutList(list,
                     nameNumber(number) + " (" + name + ") is not a path below " + root.string());
}

std::string nulInLine(const std::string& list, std::size_t number) {
    return aboutList(list, nameNumber(number) +
                               " holds a NUL byte; give -0 for a list whose names end in NUL");
}

std::string nameTooLong(const std::string& list, std::size_t number) {
    return aboutList(list, nameNumber(number) + " is longer than " +
                               std::to_string(Limits::listedNameBytes) +
                               " bytes, the longest path the system takes");
}

std::string tooManyNames(const std::string& list) {
    return aboutList(list, "it holds more than " + std::to_string(Limits::listedEntries) +
                               " names, more than Corvale takes from one list");
}

std::string emptyRun(const std::string& list) {
    return aboutList(list, "it holds more than " + std::to_string(Limits::listedEmptyRun) +
                               " empty names in a row, which no list of files has");
}

// A notice and not a refusal, so it does not go through aboutList() and its “Cannot use”.
std::string droppedCarriageReturns(const std::string& list) {
    return "The list of files " + list +
           " has Windows line ends; the CR before each line break was dropped.";
}
} // namespace ListText

std::string VideoText::matroskaElementsTooMany() {
    return "This video has more than " + std::to_string(Limits::matroskaElements) +
           " elements, more than any camera writes, so Corvale did not read it.";
}

} // namespace PhotoAudit

namespace Fault {

std::string keptWriteFailed(std::string_view format) {
    return "Could not write the " + std::string(format) + " copy.";
}

std::string videoTooLarge() {
    // The integer division below would silently drop a remainder: a limit of 1,500,000,000 would
    // be shown as “1 GB”. This stops the build when the limit is no longer a whole number of GB.
    static_assert(PhotoAudit::Limits::videoBytes % 1'000'000'000 == 0);
    return "Corvale does not audit videos over " +
           std::to_string(PhotoAudit::Limits::videoBytes / 1'000'000'000) +
           " GB, so it did not read this one.";
}

std::string movieBoxesTooMany() {
    return "This video has more than " + std::to_string(PhotoAudit::Limits::movieTopBoxes) +
           " boxes, more than any camera writes, so Corvale did not read it.";
}

// States the same limit as Cause::fileBytes does, in decimal MB, so both texts follow
// Limits::fileBytes. Here the division drops any remainder, so the figure is exact only for whole
// millions.
std::string sequenceTooLarge() {
    return "Corvale reads HEIF and AVIF sequences up to " +
           std::to_string(PhotoAudit::Limits::fileBytes / 1'000'000) +
           " MB, so it did not read this one.";
}

std::string notRebuilt(std::string_view format) {
    return "Corvale can audit " + std::string(format) +
           " files but cannot rebuild their picture, so it made no copy.";
}

std::string notDecoded(std::string_view format) {
    return "Corvale reads the metadata of " + std::string(format) +
           " files but cannot show their picture.";
}

std::string notRead(std::string_view format) {
    return "Corvale does not read " + std::string(format) + " files.";
}

// The shared text comes first as a sentence of its own, hence the space that opens the second one.
std::string animationSkipped() {
    return std::string(notSingleImage) +
           " Corvale can audit animations but cannot rebuild them, so it made no copy.";
}

std::string damaged(std::string_view format) {
    return "This " + std::string(format) + " file is damaged: its metadata could not be read.";
}

// Builds “This … file has …” around the limit that was hit. `type` should be one that
// shownFormat() has a name for, since there is no fallback wording for an empty name as in
// causeSentence().
std::string notReadWhole(std::string_view type, MetadataLimit limit) {
    const std::string file = "This " + std::string(PhotoAudit::shownFormat(type)) + " file ";
    // Fits only the plural subjects; the cases about one text, store or picture write their own
    // ending with “it”.
    const std::string whole = "; Corvale did not read them all.";
    // Counts in units of 1,048,576 bytes, unlike millions(), which uses decimal ones: 16,777,216
    // bytes is “16 MB” here. The shift rounds down.
    const auto megabytes = [](std::uint64_t bytes) {
        return std::to_string(bytes >> 20) + " MB";
    };
    switch (limit) {
    case MetadataLimit::blocks: {
        // The order of the tests picks the word, and what is left, GIF for instance, has “blocks”.
        // The words are not those of partOf(): for HEIF, metadata is counted in items, while a
        // file cut short is described by its boxes.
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
        // One enumerator stands for two limits, the number of entries and the size of their text,
        // and does not tell which was reached, so both are named. The container's tags are handled
        // alike.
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
    case MetadataLimit::attachedPicture:
        return file + "has an attached picture over " +
               megabytes(PhotoAudit::Limits::attachedPictureBytes) +
               " or one that cannot be read; Corvale did not read it.";
    case MetadataLimit::besideMedia:
        return file + "has more than " + megabytes(PhotoAudit::Limits::movieBoxBytes) +
               " beside its media data; Corvale did not read it all.";
    }
    // Reached only by a value that no case handles; the text then stays true without naming a
    // limit.
    return file + "was not read whole.";
}

} // namespace Fault
