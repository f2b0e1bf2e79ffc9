#pragma once

// The one form of a failure that names a file: "<what failed> “<name>”: <why>." The window's
// status line, the command line and the reasons a run gives for a file all say it this way, so
// a person reads the same sentence wherever the failure shows.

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

// Why the image `file` could not be read, as a sentence of its own: the intake's refusals say
// it already ("Use a local image under 80 MB."); an error of the system names the file, as in
// "Cannot read “x.jpg”: permission denied.", since the system's words alone do not.
std::string imageReason(const std::filesystem::path& file, const std::exception& error);

} // namespace PhotoAudit
