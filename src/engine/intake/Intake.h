#pragma once

// The intake: an image file opened under the intake limits and its fields detected.

#include "records/AuditRow.h"
#include "records/Input.h"

#include <filesystem>
#include <string>

namespace PhotoAudit {

// Opens an image file under the intake limits and detects its fields. Throws PhotoFault for a
// refused image, std::system_error when the file cannot be examined or read.
Input read(const std::filesystem::path& location);

// The same intake over bytes already in memory, below the file layer (for fuzzing and tests).
Input inspect(Bytes bytes);

// Audits one image: its row under the given item ID, with originalHash and sorted `before`.
// Reads into a buffer kept per thread, so a run over many files does not pay for fresh memory
// each time; no pixel is decoded.
AuditRow scan(const std::filesystem::path& location, const std::string& id);

} // namespace PhotoAudit
