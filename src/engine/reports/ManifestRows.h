#pragma once

// The manifest reader, one row at a time: what readManifest does for a whole document, for a
// reader that must not hold it (the merge of shards, which holds one row per input).

#include "files/Descriptor.h"
#include "records/AuditRow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace PhotoAudit {

class ManifestRows {
public:
    // The rows of the manifest `bytes`, which must outlive the reader.
    explicit ManifestRows(std::string_view bytes);
    // The rows of the manifest in the open file `file`, read from its start in blocks as the rows
    // are asked for; memory holds one block and one row.
    explicit ManifestRows(Files::Descriptor file);
    ~ManifestRows();
    ManifestRows(ManifestRows&&) noexcept;
    ManifestRows& operator=(ManifestRows&&) noexcept;

    // The next row, or nothing after the last. Every fault is readManifest's, with the same
    // reasons and the same precedence: a zero byte anywhere, then bytes that are not JSON or a
    // member named twice, then the first row of the wrong shape. So a fault is only known once
    // the rest of the document has been looked at, and rows handed out before it are to be
    // dropped with it. Throws std::system_error when the file cannot be read.
    std::optional<AuditRow> next();

    // The number, counted from 1, of the row that next() gave last.
    std::size_t number() const noexcept;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace PhotoAudit
