#pragma once

// Storing a report where a person pointed: the guard that the window and the command line share.

#include "reports/Reports.h"

#include <filesystem>
#include <string_view>

namespace PhotoAudit::ReportFiles {

// Throws PhotoFault of kind notRegular, with the reason Fault::leftAsItIs, when something other
// than a regular file is at `target`: a symbolic link (to anything), a folder, a device, a pipe or
// a socket. The store replaces the target by renaming a new file onto it, which would replace a
// link with a file, or /dev/null itself.
void checkTarget(const std::filesystem::path& target);

// checkTarget, then the engine's atomic replacement.
void store(const std::filesystem::path& target, std::string_view bytes);
void store(const std::filesystem::path& target, const ReportProducer& produce);

} // namespace PhotoAudit::ReportFiles
