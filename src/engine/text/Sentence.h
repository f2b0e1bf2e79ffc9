#pragma once

// The one form of a failure that names a file: "<what failed> “<name>”: <why>." The window's
// status line, the command line and the reasons a run gives for a file all say it this way, so
// a person reads the same sentence wherever the failure shows.

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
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

// Why the image `file` could not be read, as a sentence of its own: the intake's refusals say
// it already ("Use a local image under 80 MB."); an error of the system names the file, as in
// "Cannot read “x.jpg”: permission denied.", since the system's words alone do not.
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

} // namespace PhotoAudit
