#pragma once

// The steps of an atomic replacement, exposed so tests can make any of them fail.

#include "PhotoAudit.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace PhotoAudit::detail {

enum class StoreStep {
    opened, // the temporary file exists, empty
    synced, // every byte is written and flushed to disk, the target not yet replaced
};

// Called after each step with the temporary file's location. An exception thrown from it
// aborts the store exactly as a failing system call at that point would.
using StoreProbe = std::function<void(StoreStep, const std::filesystem::path& temporary)>;

void storeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     const StoreProbe& probe);
void storeAtomically(const std::filesystem::path& target, const ReportProducer& produce,
                     const StoreProbe& probe);

// The same below a folder held open: `name` in `folder` is replaced, and the temporary file is
// made beside it there; `target` only names the file in messages and to the probe.
void storeAtomically(int folder, const std::string& name, const std::filesystem::path& target,
                     std::string_view bytes, const StoreProbe& probe = {});
void storeAtomically(int folder, const std::string& name, const std::filesystem::path& target,
                     const ReportProducer& produce, const StoreProbe& probe = {});

} // namespace PhotoAudit::detail
