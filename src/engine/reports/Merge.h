#pragma once

// Joining the manifests of one run's shards into the manifest that a single run over the same
// files writes, byte for byte.

#include "records/AuditRow.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace PhotoAudit {

// Rows are kept packed (about the size of their JSON) rather than as AuditRow values, and each
// input is read and dropped before the next, so memory grows with the number of rows and not
// with the inputs' size: ten million audit rows take about a gigabyte here, plus the output.
class ManifestMerge {
public:
    ManifestMerge();
    ~ManifestMerge();
    ManifestMerge(const ManifestMerge&) = delete;
    ManifestMerge& operator=(const ManifestMerge&) = delete;

    // Takes the rows of the manifest file at `location`, read by readManifestFile under its
    // rules and limits; throws what that reader throws.
    void add(const std::filesystem::path& location);

    // Puts the rows in item ID order, as a run sorts them, and keeps one of each set of
    // identical rows. Throws PhotoFault naming both inputs (or the one input twice) when one
    // item ID comes with two different rows: those manifests are not shards of one run.
    void finish();

    // The rows left after finish().
    std::size_t size() const noexcept;

    // writeManifest and csv of the merged rows; call finish() first.
    std::string manifest() const;
    std::string csv() const;

private:
    struct Store;
    std::unique_ptr<Store> store_;
    std::vector<std::filesystem::path> inputs_;
};

} // namespace PhotoAudit
