/*
 * Names the audit-only content types by exact, case-sensitive comparison.
 */
#include "records/ContentType.h"

namespace PhotoAudit {

// Having a name is the whole test, so a branch added to formatName also makes its type audit-only.
bool auditOnly(std::string_view type) noexcept {
    return !formatName(type).empty();
}

std::string_view formatName(std::string_view type) noexcept {
    if (type == ContentType::tiff) {
        return "TIFF";
    }
    if (type == ContentType::dng) {
        return "DNG";
    }
    if (type == ContentType::cameraRaw) {
        return "camera raw";
    }
    if (type == ContentType::photoshop) {
        return "Photoshop";
    }
    if (type == ContentType::jpeg2000) {
        return "JPEG 2000";
    }
    return {};
}

} // namespace PhotoAudit
