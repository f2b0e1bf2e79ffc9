#pragma once

// The intake: an image file opened under the intake limits and its fields detected.

#include "records/AuditRow.h"
#include "records/Input.h"

#include <filesystem>
#include <string>

namespace PhotoAudit {

// How deep the intake reads a file. Every depth checks the file against the same limits and
// finds the same fields; a deeper one keeps more of what it met on the way.
enum class Depth {
    // What an audit row holds: the fields, nothing kept to decode from. Only a scan reads this
    // shallow (its bytes sit in a scratch that outlives the inspection, so libheif reads them in
    // place); an `Input` is decoded later from bytes it owns, so one asked for at this depth is
    // read at `fields`.
    row,
    // An `Input` with the fields and all that decoding and rewriting the picture needs: the copy
    // compares fields, it does not show where they were found.
    fields,
    // Also where each field was found (`Input::evidence`, `Input::notes`), for those who show it.
    evidence,
};

// Opens an image file under the intake limits and detects its fields. Throws PhotoFault for a
// refused image, std::system_error when the file cannot be examined or read.
Input read(const std::filesystem::path& location, Depth depth = Depth::evidence);

// The same intake over bytes already in memory, below the file layer (for fuzzing and tests).
Input read(Bytes bytes, Depth depth = Depth::evidence);

// Audits one image: its row under the given item ID, with originalHash and sorted `before`.
// Reads into a buffer kept per thread, so a run over many files does not pay for fresh memory
// each time; no pixel is decoded.
AuditRow scan(const std::filesystem::path& location, const std::string& id);

} // namespace PhotoAudit
