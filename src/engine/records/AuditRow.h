#pragma once

#include "records/Field.h"

#include <optional>
#include <string>
#include <vector>

// The immutable record of one audited image, identified by its item ID. A row made by the
// audit fills id, originalHash and before; a verified copy fills all eight, and pixelDepth
// beside them for a picture of more than 8 bits. An absent `after`
// (no copy made) and an empty one (a copy with no field left) are different values.
class AuditRow {
public:
    // A row's values by name, so that a row is built as `AuditRow({.id = ..., .before = ...})`
    // and no two of the four optional values can be swapped unnoticed.
    struct Values {
        std::string id{};
        std::string originalHash{};
        std::optional<std::string> copyHash{};
        std::optional<std::string> pixelHash{};
        // The bits per sample of a picture whose pixelHash is the digest of its decoded planes
        // at their own depth (ten or twelve), where no 8-bit rendition stands for it; absent
        // for the digest of the 8-bit rendition.
        std::optional<int> pixelDepth{};
        std::vector<Field> before{};
        std::optional<std::vector<Field>> after{};
        std::optional<bool> sourceUnchanged{};
        std::optional<bool> pixelsMatch{};
    };

    explicit AuditRow(Values values);

    const std::string& id() const noexcept { return id_; }
    const std::string& originalHash() const noexcept { return originalHash_; }
    const std::optional<std::string>& copyHash() const noexcept { return copyHash_; }
    const std::optional<std::string>& pixelHash() const noexcept { return pixelHash_; }
    const std::optional<int>& pixelDepth() const noexcept { return pixelDepth_; }
    const std::vector<Field>& before() const noexcept { return before_; }
    const std::optional<std::vector<Field>>& after() const noexcept { return after_; }
    const std::optional<bool>& sourceUnchanged() const noexcept { return sourceUnchanged_; }
    const std::optional<bool>& pixelsMatch() const noexcept { return pixelsMatch_; }

    // The fields of `before` that the copy no longer shows; empty while no copy exists.
    std::vector<Field> removed() const;

private:
    std::string id_;
    std::string originalHash_;
    std::optional<std::string> copyHash_;
    std::optional<std::string> pixelHash_;
    std::optional<int> pixelDepth_;
    std::vector<Field> before_;
    std::optional<std::vector<Field>> after_;
    std::optional<bool> sourceUnchanged_;
    std::optional<bool> pixelsMatch_;
};
