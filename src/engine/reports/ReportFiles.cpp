/*
 * Puts one check in front of both ways of storing a report: a refused target throws before
 * storeAtomically runs, so nothing is written and a producer is never called.
 */
#include "reports/ReportFiles.h"

#include "records/PhotoFault.h"
#include "reports/Reports.h"
#include "text/Sentence.h"

#include <system_error>

namespace fs = std::filesystem;

namespace PhotoAudit::ReportFiles {

void checkTarget(const fs::path& target) {
    std::error_code ec;
    // symlink_status: a link is judged as a link, not as what it points to.
    const auto status = fs::symlink_status(target, ec);
    // A missing target passes, so a new report can be made; so does one whose status cannot be
    // read, since exists is false for file_type::none.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw PhotoFault(PhotoFault::Kind::notRegular,
                         sentence("Did not save", target, Fault::leftAsItIs), Fault::leftAsItIs);
    }
}

void store(const fs::path& target, std::string_view bytes) {
    checkTarget(target);
    storeAtomically(target, bytes);
}

void store(const fs::path& target, const ReportProducer& produce) {
    checkTarget(target);
    storeAtomically(target, produce);
}

} // namespace PhotoAudit::ReportFiles
