#pragma once

#include "PhotoAudit.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace PhotoAudit::Copies {

// A point between the steps of a copy where tests act as another process could: change the
// source or the temporary copy after it was written and before it is read back.
struct CleanProbe {
    std::function<void(const std::filesystem::path& temporary)> afterWrite;
};

// `PhotoAudit::clean` with a probe; the public operation passes an empty one.
std::pair<AuditRow, std::filesystem::path> clean(const std::filesystem::path& source,
                                                 const std::filesystem::path& to,
                                                 const std::string& id, const FieldSet& remove,
                                                 const CleanProbe& probe);

} // namespace PhotoAudit::Copies
