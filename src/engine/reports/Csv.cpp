// The audit as comma-separated text. Every value a row can hold is a hexadecimal digest or ID,
// a field name, "true", "false" or nothing, none of which contains a comma, quote, bar or line
// break, so the text is valid CSV without any quoting.

#include "PhotoAudit.h"

namespace PhotoAudit {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// Fields joined by '|': the bar cannot occur in a field name and is not the column separator.
void appendFields(std::string& line, const std::vector<Field>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) {
            line += '|';
        }
        line += rawValue(fields[i]);
    }
}

void appendTruth(std::string& line, const std::optional<bool>& value) {
    if (value) {
        line += *value ? "true" : "false";
    }
}

} // namespace

std::string csv(const std::vector<AuditRow>& rows) {
    std::string text = "item,original_sha256,copy_sha256,pixel_sha256,before,after,removed,"
                       "original_unchanged,matching_pixels";
    text += lineEnd;
    for (const AuditRow& row : rows) {
        text += row.id();
        text += ',';
        text += row.originalHash();
        text += ',';
        text += row.copyHash().value_or("");
        text += ',';
        text += row.pixelHash().value_or("");
        text += ',';
        appendFields(text, row.before());
        text += ',';
        // An absent and an empty `after` both read as empty here; the manifest keeps them apart.
        if (row.after()) {
            appendFields(text, *row.after());
        }
        text += ',';
        appendFields(text, row.removed());
        text += ',';
        appendTruth(text, row.sourceUnchanged());
        text += ',';
        appendTruth(text, row.pixelsMatch());
        text += lineEnd;
    }
    return text;
}

} // namespace PhotoAudit
