#pragma once

// One audited photo: the row that reports carry and, beside it, what only the person at the
// screen is shown. Kept as one record so that nothing about a photo has to be looked up by its
// ID in a second list kept in step with the first.

#include "records/AuditRow.h"
#include "records/ContentType.h"

#include <string>
#include <string_view>

namespace PhotoAudit {

// What the last copy run did with a photo.
struct CopyOutcome {
    enum class State {
        none,       // no copy run has looked at it
        verified,   // its copy was written and checked
        skipped,    // the run reached it and made no copy; `detail` says why
        notReached, // the run was stopped before it
    };
    State state = State::none;
    // For a skipped photo, why, a sentence; for a verified one, the extension of a copy that
    // kept its source's format ("jpg", "webp"), empty for a PNG copy.
    std::string detail;

    bool operator==(const CopyOutcome&) const = default;
};

struct Item {
    AuditRow row;
    // Below the audited folder, components joined by "/": never in a report.
    std::string path;
    // The content type the intake recognised (ContentType); empty when it is not known.
    std::string_view type;
    CopyOutcome copy;

    // Audited for its metadata only: no copy is ever made of it.
    bool auditOnly() const noexcept { return PhotoAudit::auditOnly(type); }
};

} // namespace PhotoAudit
