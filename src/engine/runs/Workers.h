#pragma once

// Hands out the indexes of a run's items to a few threads. Each thread holds one item at a time,
// so memory stays at `jobs` images; results go into slots by index, which is what makes the
// outcome independent of the number of threads and of their timing. The threads are the run's
// budget's: the caller's own and as many helpers as `jobs` asks for and the budget has free.

#include "runs/Runs.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

namespace PhotoAudit {

// The run's budget of cores: its control's, or one of `jobs` cores for this run alone.
inline std::shared_ptr<Threads::Cores> coresOf(const RunControl& control) {
    return control.cores ? control.cores
                         : std::make_shared<Threads::Cores>(std::max(control.jobs, 1u));
}

// Calls work(i) for each index in [0, count), in ascending order of hand-out, until `cancel` is
// set; `locate(i)` names the item for the progress display. The calling thread holds a seat of
// `cores` and works too. Returns how many indexes were handed out: all of them unless the run was
// cancelled. An exception escaping `work` stops the run and is rethrown here once every thread
// has finished.
template <class Work, class Locate>
std::size_t forEachItem(std::size_t count, const RunControl& control, Threads::Cores& cores,
                        Locate locate, Work work) {
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex reporting; // serialises the progress callback and `done`
    std::exception_ptr failure;
    std::atomic<bool> failed{false};

    const auto cancelled = [&] {
        return failed.load() || (control.cancel != nullptr && control.cancel->load());
    };

    const auto worker = [&] {
        for (;;) {
            if (cancelled()) {
                return;
            }
            const std::size_t index = next.fetch_add(1);
            if (index >= count) {
                return;
            }
            if (control.progress) {
                std::lock_guard lock(reporting);
                control.progress(done, count, locate(index));
            }
            try {
                work(index);
            } catch (...) {
                std::lock_guard lock(reporting);
                if (!failure) {
                    failure = std::current_exception();
                }
                failed = true;
                return;
            }
            std::lock_guard lock(reporting);
            ++done;
        }
    };

    // One job is strictly one image after another, on the caller's thread.
    const std::size_t threads = std::min<std::size_t>(std::max(control.jobs, 1u), count);
    cores.share(threads > 1 ? static_cast<unsigned>(threads - 1) : 0, worker);
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (control.progress) {
        control.progress(done, count, {});
    }
    return std::min(next.load(), count);
}

} // namespace PhotoAudit
