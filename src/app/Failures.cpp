/*
 * Turns a caught exception into words for the user by testing its dynamic type; the first match
 * decides. manifestFailure and saveFailure pick out the cases that need their own opening words
 * and leave the rest to reason, whose answer ends the sentence.
 */
#include "Failures.h"

#include "PhotoAudit.h"
#include "reports/Manifest.h"
#include "reports/ReportFiles.h"
#include "text/Sentence.h"

#include <new>
#include <stdexcept>
#include <system_error>

namespace Failures {

std::string reason(const std::exception& error) {
    if (dynamic_cast<const PhotoFault*>(&error) != nullptr) {
        return error.what();
    }
    if (const auto* manifest = dynamic_cast<const PhotoAudit::ManifestFault*>(&error)) {
        return manifest->reason();
    }
    // A system_error is also a runtime_error, so it must be tested before that wider type, or its
    // what() with the library's prefix would be returned.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return PhotoAudit::systemReason(system->code());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "there was not enough memory";
    }
    // Our own layers and Qt's file layer raise runtime errors with a plain description.
    if (dynamic_cast<const std::runtime_error*>(&error) != nullptr) {
        return error.what();
    }
    // A plain std::logic_error, for instance, ends here.
    return {};
}

std::string manifestFailure(const std::string& failed, const std::filesystem::path& source,
                            const std::exception& error) {
    if (dynamic_cast<const PhotoFault*>(&error) != nullptr) {
        return error.what();
    }
    // An unreadable manifest passes this test by, like an error of another type: both become
    // "Could not read", and `failed` goes unused.
    const auto* manifest = dynamic_cast<const PhotoAudit::ManifestFault*>(&error);
    if (manifest != nullptr && manifest->kind() != PhotoAudit::ManifestFault::Kind::unreadable) {
        return PhotoAudit::sentence(failed, source, manifest->reason());
    }
    return PhotoAudit::sentence("Could not read", source, reason(error));
}

std::string saveFailure(const std::filesystem::path& target, const std::exception& error) {
    if (dynamic_cast<const PhotoAudit::ReportFiles::NotRegular*>(&error) != nullptr) {
        return PhotoAudit::sentence("Did not save", target,
                                    PhotoAudit::ReportFiles::notRegularReason);
    }
    return PhotoAudit::sentence("Could not save", target, reason(error));
}

} // namespace Failures
