#pragma once

// Joining the manifests of one run's shards into the manifest that a single run over the same
// files writes, byte for byte.

#include "records/AuditRow.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit {

// Every manifest a run writes is in item ID order, so the merge is a merge of sorted streams:
// each input is read a row at a time, beside the others, and the smallest ID goes out next.
// Memory holds one row and one read block per input, and the writer's piece, however many rows
// the inputs hold; each pass reads the inputs again, from the start.
class ManifestMerge {
public:
    struct Input {
        std::filesystem::path manifest; // the file read
        std::string shown;              // the input as the person gave it, for every message
    };

    explicit ManifestMerge(std::vector<Input> inputs);

    // Hands each row of the merge to `row`, in item ID order, a row given identically by several
    // inputs (a shard given twice, a task run again) once; returns how many. Throws PhotoFault of
    // kind report, its what() a whole sentence naming the input as shown, when an input is not
    // a manifest, is not in item ID order, or when one item ID comes with two different rows
    // (those inputs are not shards of one run); throws PhotoFault or std::system_error the same
    // way when an input cannot be read. What `row` throws goes through as it is.
    std::size_t pass(const std::function<void(const AuditRow&)>& row) const;

    // The merge as a manifest and as CSV, in pieces of about a megabyte handed to `write` in
    // order, so that the text is never held whole; each returns the number of rows.
    using Writer = std::function<void(std::string_view)>;
    std::size_t writeManifest(const Writer& write) const;
    std::size_t writeCsv(const Writer& write) const;
    // Both in one pass; either may be null.
    std::size_t write(const Writer* manifest, const Writer* csv) const;

    // The same texts whole.
    std::string manifest() const;
    std::string csv() const;

private:
    std::vector<Input> inputs_;
};

} // namespace PhotoAudit
