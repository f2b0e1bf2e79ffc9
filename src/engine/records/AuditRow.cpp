/*
 * Takes over a row's values by move and works out which fields a copy lost by comparing the two
 * stored lists.
 */
#include "records/AuditRow.h"

#include <algorithm>

AuditRow::AuditRow(Values values)
    : id_(std::move(values.id)), originalHash_(std::move(values.originalHash)),
      copyHash_(std::move(values.copyHash)), pixelHash_(std::move(values.pixelHash)),
      pixelDepth_(values.pixelDepth), before_(std::move(values.before)),
      after_(std::move(values.after)), sourceUnchanged_(values.sourceUnchanged),
      pixelsMatch_(values.pixelsMatch) {}

// Keeps the order of `before_`: {gps, prompt, c2pa} against an `after_` of {prompt} gives {gps,
// c2pa}.
std::vector<Field> AuditRow::removed() const {
    std::vector<Field> result;
    // Without this return the lambda would dereference an empty optional.
    if (!after_) {
        return result;
    }
    // Duplicates in `before` that the copy lacks are kept as often as they occur.
    std::copy_if(before_.begin(), before_.end(), std::back_inserter(result), [this](Field f) {
        return std::find(after_->begin(), after_->end(), f) == after_->end();
    });
    return result;
}
