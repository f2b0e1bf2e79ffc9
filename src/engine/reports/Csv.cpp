// The audit as comma-separated text. Every value a row can hold is a hexadecimal digest or ID,
// a field name, "true", "false" or nothing, none of which contains a comma, quote, bar or line
// break, so the text is valid CSV without any quoting.

#include "records/AuditRow.h"
#include "reports/Reports.h"
#include "reports/RowText.h"

namespace PhotoAudit {
namespace {

constexpr std::string_view lineEnd = "\r\n";
// The bar cannot occur in a field name and is not the column separator.
constexpr std::string_view fieldSeparator = "|";

void appendTruth(std::string& line, const std::optional<bool>& value) {
    if (value) {
        line += *value ? "true" : "false";
    }
}

} // namespace

std::string csvHeader() {
    return std::string("item,original_sha256,copy_sha256,pixel_sha256,before,after,removed,"
                       "original_unchanged,matching_pixels") +
           std::string(lineEnd);
}

void appendCsvLine(std::string& text, const AuditRow& row) {
    text += row.id();
    text += ',';
    text += row.originalHash();
    text += ',';
    text += row.copyHash().value_or("");
    text += ',';
    text += row.pixelHash().value_or("");
    text += ',';
    text += joinedRawValues(row.before(), fieldSeparator);
    text += ',';
    // An absent and an empty `after` both read as empty here; the manifest keeps them apart.
    if (row.after()) {
        text += joinedRawValues(*row.after(), fieldSeparator);
    }
    text += ',';
    text += joinedRawValues(row.removed(), fieldSeparator);
    text += ',';
    appendTruth(text, row.sourceUnchanged());
    text += ',';
    appendTruth(text, row.pixelsMatch());
    text += lineEnd;
}

std::string csv(Rows rows) {
    std::string text = csvHeader();
    for (const AuditRow& row : rows) {
        appendCsvLine(text, row);
    }
    return text;
}

} // namespace PhotoAudit
