#pragma once

// One row of each report, for writers that go row by row: the whole-list writers
// (writeManifest, csv) and the merge of shards, which must give the same bytes.

#include "records/AuditRow.h"

#include <string>

namespace PhotoAudit {

// The manifest is manifestStart, the rows as appendManifestRow writes them with
// manifestSeparator between them, then manifestEnd.
inline constexpr char manifestStart = '[';
inline constexpr char manifestSeparator = ',';
inline constexpr char manifestEnd = ']';
void appendManifestRow(std::string& text, const AuditRow& row);

// The CSV is its header line, then one line per row; each line ends in CR LF.
std::string csvHeader();
void appendCsvLine(std::string& text, const AuditRow& row);

} // namespace PhotoAudit
