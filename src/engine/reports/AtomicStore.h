#pragma once

// The steps of an atomic replacement, exposed so tests can make any of them fail, stop a store
// half-way, or clean up as a later run would.

#include "reports/Reports.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace PhotoAudit::Reports {

enum class StoreStep {
    opened, // the temporary file exists, empty
    synced, // every byte is written and flushed to disk, the target not yet replaced
};

// Called after each step with where the temporary file can be reached: its name beside the
// target, or /proc/self/fd/N while it has none. An exception thrown from it aborts the store
// exactly as a failing system call at that point would.
using StoreProbe = std::function<void(StoreStep, const std::filesystem::path& temporary)>;

struct StoreOptions {
    StoreProbe probe;
    // False: write under a temporary name from the start, as on a file system that cannot
    // make unnamed files.
    bool unnamed = true;
    // Temporary files of ours older than this are leftovers of a store that was killed;
    // none by default means the start of this process.
    std::optional<std::chrono::system_clock::time_point> leftoversBefore;
    // The new file's permissions, whatever the umask and the file it replaces; none keeps the
    // replaced file's, or lets the umask decide for a new one.
    std::optional<mode_t> mode;
};

// Whether `name` is one of our temporary names: ".corvale-", 16 lower-case hexadecimal
// digits, ".tmp".
bool isTemporaryName(std::string_view name);

void storeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     const StoreOptions& options);
void storeAtomically(const std::filesystem::path& target, const ReportProducer& produce,
                     const StoreOptions& options);

// The same below a folder held open: `name` in `folder` is replaced, and the temporary file is
// made beside it there; `target` only names the file in messages and to the probe.
void storeAtomically(int folder, const std::string& name, const std::filesystem::path& target,
                     std::string_view bytes, const StoreOptions& options = {});
void storeAtomically(int folder, const std::string& name, const std::filesystem::path& target,
                     const ReportProducer& produce, const StoreOptions& options = {});

} // namespace PhotoAudit::Reports
