#pragma once

#include "copies/Copies.h"
#include "copies/CopyFiles.h"
#include "intake/SourceFile.h"
#include "records/AuditRow.h"
#include "records/FieldSet.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace PhotoAudit::Copies {

// A point between the steps of a copy where tests act as another process could: change the
// source or the draft after it was written and before it is read back, or end the process.
struct CleanProbe {
    // Gets a path that opens the draft.
    std::function<void(const std::filesystem::path& draft)> afterWrite;
    // Writes the draft under a temporary name, as on a file system without unnamed files.
    bool namedDraft = false;
};

// `PhotoAudit::clean` below an open folder, into an open directory, with a probe; the public
// operation opens both by path and passes an empty probe. The calling thread holds a seat of
// `cores` already (a run's worker), or `cores` is none.
std::pair<AuditRow, std::filesystem::path> clean(const SourceFile& source, const Directory& to,
                                                 const std::string& id, const FieldSet& remove,
                                                 const CleanProbe& probe,
                                                 CopyFormat format = CopyFormat::png,
                                                 Threads::Cores* cores = nullptr);

} // namespace PhotoAudit::Copies
