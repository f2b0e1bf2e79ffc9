#pragma once

// Reports of an audit: CSV, the comparison of two audits, the JSON manifest and its file, and
// the atomic replacement that every report is stored with. Rows are taken as a view (Rows.h):
// a list of rows, or the rows of an audit's items.

#include "records/AuditRow.h"
#include "records/Rows.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit {

// The audit as CSV text: a header line and one line per row, every line ended by CR LF.
std::string csv(Rows rows);

// One item that two audits disagree on, as data: the front ends and the report writers word it,
// and find its photo by `id` rather than by reading a line back.
struct Difference {
    enum class Kind { added, missing, changed };
    Kind kind = Kind::changed;
    // As the row that has it spells it: the current row's, or the prior one's for a missing item.
    std::string id;
    // What differs in a changed item; all false for an added or a missing one.
    bool bytes = false;  // the source's digest
    bool fields = false; // the fields found, or their order
    bool copy = false;   // the copy's fields or its digest
    // The same photo with a new copy: nothing but its copy state differs (a manifest written
    // after a copy run, compared with a fresh audit).
    bool newCopyOnly() const noexcept { return kind == Kind::changed && !bytes && !fields; }
    bool operator==(const Difference&) const = default;
};

// Every added, missing or changed item, in ascending item ID order. Throws PhotoFault
// "Duplicate item in manifest." when either list repeats an ID.
std::vector<Difference> differences(Rows prior, Rows current);

// "Added · <id>", "Missing · <id>" or "Changed · <id>": the comparison's line for one item.
std::string differenceLine(const Difference& difference);

// The comparison's lines: differenceLine of each of differences(prior, current).
std::vector<std::string> diff(Rows prior, Rows current);

// The audit manifest: compact JSON, members in a fixed order, optional members left out.
std::string writeManifest(Rows rows);

// Strict reader: any fault rejects the whole document with a PhotoFault of kind report whose
// reason() follows a file's name in a sentence. Bytes that are not one JSON document (an empty
// file, invalid UTF-8, a zero byte, comments, trailing text) give a reason that says where the
// parser stopped, for example "it is not a JSON document (it ends early at line 1, column 8)";
// a document of the wrong shape gives a reason that names the row, counted from 1, and the member,
// for example `in row 3, member "before" must be an array of field names`; a member name that
// occurs twice in one object is refused the same way. A null optional member reads as absent,
// unknown members are ignored, and a leading UTF-8 byte-order mark is skipped.
std::vector<AuditRow> readManifest(std::string_view bytes);

// Reads the manifest file at `location` as readManifest does its bytes. The file is opened once,
// without following a symbolic link in its last component and without waiting on a FIFO, and
// must be a regular file of at most Limits::manifestFileBytes (Limits.h). A refusal throws
// PhotoFault of kind notRegular or overLimit whose reason() says why, for example "it is not a
// regular file"; an error of the system throws std::system_error.
std::vector<AuditRow> readManifestFile(const std::filesystem::path& location);

// Replaces the file at `target` atomically: either the complete new bytes or what was there.
// Throws std::system_error carrying the OS error, with what() "Could not save <target>: <OS
// description>"; the target is then untouched and no temporary file remains (only a failed
// flush of the folder after the rename reports an error with the new file already in place).
// A new file gets the usual 0666 & ~umask mode, a replaced file keeps its permission bits.
void storeAtomically(const std::filesystem::path& target, std::string_view bytes);

// The same for a report made piece by piece, so that it never needs to be held whole: `produce`
// is called once and hands each piece, in order, to the writer it is given. An exception from
// `produce` aborts the store like a failed write.
using ReportWriter = std::function<void(std::string_view piece)>;
using ReportProducer = std::function<void(const ReportWriter& write)>;
void storeAtomically(const std::filesystem::path& target, const ReportProducer& produce);

} // namespace PhotoAudit
