#pragma once

// Joining the manifests of one run's shards into the manifest that a single run over the same
// files writes, byte for byte.

#include "records/AuditRow.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit {

// Rows are kept packed (a little smaller than their JSON) rather than as AuditRow values, each
// input is read and dropped before the next, and the output is written in pieces, so memory
// grows with the number of rows and not with the size of the inputs or the output.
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

    // writeManifest and csv of the merged rows, in pieces of about a megabyte handed to
    // `write` in order, so that the text is never held whole; call finish() first.
    void writeManifest(const std::function<void(std::string_view)>& write) const;
    void writeCsv(const std::function<void(std::string_view)>& write) const;

    // The same texts whole.
    std::string manifest() const;
    std::string csv() const;

private:
    struct Store;
    std::unique_ptr<Store> store_;
    std::vector<std::filesystem::path> inputs_;
};

} // namespace PhotoAudit
