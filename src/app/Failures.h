#pragma once

// Why something failed, in the words the window and the command line both show: one sentence
// that names the file, never a library's own message.

#include <exception>
#include <filesystem>
#include <string>

namespace Failures {

// The end of a sentence that says why: our own faults as they are, a system error as the
// system describes it (in lower case, without the library's prefix and path). Empty when there
// is nothing useful to add.
std::string reason(const std::exception& error);

// A manifest at `source` that could not be read, or not compared: "Could not read “x.json”: it
// is a folder.", "<failed> “x.json”: it is not a JSON document (it is empty)." with `failed`
// the command's own words ("Could not compare with"). A repeated item is the comparison's
// fault, not the file's, and keeps its fixed text.
std::string manifestFailure(const std::string& failed, const std::filesystem::path& source,
                            const std::exception& error);

// A report that could not be stored at `target`: "Could not save “a.json”: no such file or
// directory.", or "Did not save …" for a link or a special file that was left as it is.
std::string saveFailure(const std::filesystem::path& target, const std::exception& error);

} // namespace Failures
