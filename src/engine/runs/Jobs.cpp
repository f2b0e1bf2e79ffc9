/*
 * Probes the machine afresh on each call to choose a run's default job count and size its core
 * pool.
 */
#include "Limits.h"
#include "runs/Runs.h"
#include "threads/Machine.h"

#include <algorithm>

namespace PhotoAudit {

unsigned defaultJobs(RunKind kind) {
    return Threads::defaultJobs(Threads::Machine::probe(), kind == RunKind::audit
                                                               ? Limits::auditJobBytes
                                                               : Limits::copyJobBytes);
}

std::shared_ptr<Threads::Cores> machineCores(unsigned jobs) {
    // The larger value wins: 12 jobs on 8 usable cores give 12, never fewer than the jobs.
    return std::make_shared<Threads::Cores>(
        std::max(Threads::usableCores(Threads::Machine::probe()), jobs));
}

} // namespace PhotoAudit
