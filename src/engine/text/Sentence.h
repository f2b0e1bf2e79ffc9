#pragma once

// The one form of a failure that names a file: "<what failed> “<name>”: <why>." The window's
// status line, the command line and the reasons a run gives for a file all say it this way, so
// a person reads the same sentence wherever the failure shows.

#include "Limits.h"
#include "records/PhotoFault.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace PhotoAudit {

// The name a person knows a file or folder by: its last component, also when the path ends in
// a separator; the whole path only when it has no name (the file system's root).
std::string shownName(const std::filesystem::path& where);

// “<name>”: the shown name in the quotation marks every sentence puts around it.
std::string quotedName(const std::filesystem::path& where);

// "<failed> “<name>”: <why>." with a full stop added unless `why` ends with one; without `why`
// the sentence ends after the name.
std::string sentence(const std::string& failed, const std::filesystem::path& where,
                     const std::string& why);

// The system's description of `error`, made to follow a colon: "permission denied", not
// "Permission denied". Words in capitals ("RPC") keep them. Empty when the system has none.
std::string systemReason(const std::error_code& error);

// --- Failures in words ------------------------------------------------------------------------
// The one place where an exception becomes what a person reads, for the window (through
// Presentation), the command line and the runs alike. A PhotoFault says itself; an error of the
// system is put in the system's words after the name of its file; a library's own message is
// never shown.

// The end of a sentence that says why `error` happened: a PhotoFault's reason, or the fault
// itself when it has none; a system error as the system describes it (in lower case, without
// the library's prefix and path); "there was not enough memory". Empty when there is nothing
// useful to add.
std::string failureReason(const std::exception& error);

// "<failed> “<name>”: <failureReason>."
std::string failure(const std::string& failed, const std::filesystem::path& where,
                    const std::exception& error);

// The sentence that says which rule refused a file and what the file is, built from the fault's
// cause, the content type it found and the numbers of Limits.h: "This file is a link; Corvale
// reads only regular files." Empty for a fault whose what() says it all (Cause::none). It
// names the format and the numbers, never the file, so that it can go wherever its fixed
// sentence goes.
std::string causeSentence(const PhotoFault& fault);

// A refusal in full: what() as it is, and after it, on the same line, its cause when it has
// one: "Use a local image under 80 MB. This file is a link; Corvale reads only regular files."
// What() comes first and unchanged, so that whatever matches the fixed sentence still does.
std::string refusal(const PhotoFault& fault);

// Why the image `file` could not be read, as a sentence of its own: the intake's refusals say
// it already ("Use a local image under 80 MB." and its cause); an error of the system names the
// file, as in "Cannot read “x.jpg”: permission denied.", since the system's words alone do not.
std::string imageReason(const std::filesystem::path& file, const std::exception& error);

// Why the copy of the image at `relative` was skipped: the refusal as it is; a failure to write
// the copy in the system's words alone, since the path its message repeats is the copies
// folder, not the image; a failure to read the source as imageReason says it.
std::string copyFailure(const std::filesystem::path& relative, const std::exception& error);

// A manifest at `source` that could not be read, or not compared: "Could not read “x.json”: it
// is a folder.", "<failed> “x.json”: it is not a JSON document (it is empty)." with `failed`
// the command's own words ("Could not compare with"). A repeated item is the comparison's
// fault, not the file's, and keeps its fixed text.
std::string manifestFailure(const std::string& failed, const std::filesystem::path& source,
                            const std::exception& error);

// A report that could not be stored at `target`: "Could not save “a.json”: no such file or
// directory.", or "Did not save …" for a link or a special file that was left as it is, with
// `instead` in brackets after the reason when the front end offers something else.
std::string saveFailure(const std::filesystem::path& target, const std::exception& error,
                        const std::string& instead = {});

// An audit of `folder` that failed as a whole: the fault as it is when it names the folder
// already (a folder that cannot be read), else "Could not audit “Photos”: <why>."
std::string auditFailure(const std::filesystem::path& folder, const std::exception& error);

// The folder of a copy run that could not be made: "Cannot create the folder for the copies
// “shard-0-of-4”: it exists already; every run writes into a folder of its own.", or the
// system's reason (errno `error`) for any other refusal.
std::string copyFolderFailure(const std::filesystem::path& folder, int error);
// Its reason alone, to follow another folder's name.
std::string copyFolderReason(int error);

// --- The merge of shards ------------------------------------------------------------------
// Each names an input as the person gave it (a shard's folder, or a manifest file), whole.
namespace MergeText {
// "Could not merge “shard-1-of-2”: it is not a JSON document (…)." for a file that is not a
// manifest, "Could not read “…”: <why>." for one that cannot be read at all.
std::string cannotRead(const std::string& input, const std::exception& error);
std::string outOfOrder(const std::string& input, std::size_t number);
std::string twoRows(const std::string& input, const std::string& id);
std::string differentRows(const std::string& first, const std::string& second,
                          const std::string& id);
} // namespace MergeText

// --- Lists of files (--files-from) ---------------------------------------------------------
// Each names the list as the person gave it ("-" for standard input) and counts its names from
// 1, as a person reading it would.
namespace ListText {
std::string cannotRead(const std::string& list, const std::exception& error);
std::string notBelow(const std::string& list, std::size_t number, const std::string& name,
                     const std::filesystem::path& root);
std::string nulInLine(const std::string& list, std::size_t number);
std::string nameTooLong(const std::string& list, std::size_t number);
std::string tooManyNames(const std::string& list);
std::string emptyRun(const std::string& list);
// Said once, on stderr, for a list saved with Windows line ends.
std::string droppedCarriageReturns(const std::string& list);
} // namespace ListText

// --- Videos ----------------------------------------------------------------------------------
namespace VideoText {
// A Matroska or WebM file whose clusters take more element headers to step over than
// Limits::matroskaElements.
std::string matroskaElementsTooMany();
// One whose elements beside its clusters are over Limits::movieBoxBytes.
inline constexpr const char* matroskaMetadataTooLarge =
    "This video's metadata elements are larger than any camera writes, so Corvale did not read "
    "them.";
} // namespace VideoText

} // namespace PhotoAudit

// Every message the program raises, in one place so that front ends and tests share the text.
// The sentences that a script may match are fixed, whatever the limits become: each states the
// limit it was written for, and the build fails when the limit moves away from it.
namespace Fault {
// Said for an image over the byte limit and, with kind notRegular, for a link, a socket, a FIFO
// or a device where an image was expected: the one sentence the intake has for a file it will
// not read; its cause follows it (PhotoAudit::refusal).
static_assert(PhotoAudit::Limits::fileBytes == 80'000'000, "tooLarge names 80 MB");
inline constexpr const char* tooLarge = "Use a local image under 80 MB.";
// Said for every file whose content the intake does not take as one picture within the limits:
// not a picture, damaged, of a side or a count of pixels or frames over the limit; its cause
// follows it.
static_assert(PhotoAudit::Limits::pixels == 50'000'000 && PhotoAudit::Limits::frames == 1,
              "notSingleImage names 50 MP and a single frame");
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
std::string keptWriteFailed(std::string_view format);
inline constexpr const char* notStandardRendition =
    "Only standard 8-bit display renditions can be verified.";
inline constexpr const char* pixelVerification = "Pixel verification failed.";
inline constexpr const char* duplicateItem = "Duplicate item in manifest.";
// The file layer's refusal of a file over the limit its caller set; each caller says it in
// its own words.
inline constexpr const char* overFileLimit = "The file is over its size limit.";
// A movie over Limits::videoBytes, or one whose boxes beside the media data are over
// Limits::movieBoxBytes.
std::string videoTooLarge();
// A movie with more top-level boxes than Limits::movieTopBoxes.
std::string movieBoxesTooMany();
// A HEIF or AVIF sequence over Limits::fileBytes: its still part's items lie at offsets of the
// whole file, which is not held.
std::string sequenceTooLarge();
// A video that changed, shrank or grew between the reading of its metadata and the end of its
// digest, so that the two need not describe the same bytes.
inline constexpr const char* changedWhileRead =
    "This file changed while Corvale read it; audit it again once nothing writes to it.";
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
std::string notRebuilt(std::string_view format);
std::string notDecoded(std::string_view format);
// A picture or video, by its name or its first bytes, in a format that is not read at all
// ("icon", "BMP").
std::string notRead(std::string_view format);
// A copy of an animation or a sequence skipped: the multi-frame refusal (notSingleImage), then
// its cause.
std::string animationSkipped();
std::string damaged(std::string_view format);

// What a limit kept from being read in a file of content type `type`, the limit's value named:
// "This WebP file has more than 8 metadata chunks; Corvale did not read them all."
std::string notReadWhole(std::string_view type, MetadataLimit limit);
} // namespace Fault
