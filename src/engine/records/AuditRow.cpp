#include "records/AuditRow.h"

#include <algorithm>

AuditRow::AuditRow(std::string id, std::string originalHash, std::optional<std::string> copyHash,
                   std::optional<std::string> pixelHash, std::vector<Field> before,
                   std::optional<std::vector<Field>> after, std::optional<bool> sourceUnchanged,
                   std::optional<bool> pixelsMatch)
    : id_(std::move(id)), originalHash_(std::move(originalHash)), copyHash_(std::move(copyHash)),
      pixelHash_(std::move(pixelHash)), before_(std::move(before)), after_(std::move(after)),
      sourceUnchanged_(sourceUnchanged), pixelsMatch_(pixelsMatch) {}

std::vector<Field> AuditRow::removed() const {
    std::vector<Field> result;
    if (!after_) {
        return result;
    }
    // Duplicates in `before` that the copy lacks are kept as often as they occur.
    std::copy_if(before_.begin(), before_.end(), std::back_inserter(result), [this](Field f) {
        return std::find(after_->begin(), after_->end(), f) == after_->end();
    });
    return result;
}
