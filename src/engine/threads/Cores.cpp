/*
 * Keeps a count of the threads at work against a fixed budget, and starts helper threads only
 * while that count leaves room. Seats and helpers change the same counters under one mutex, and
 * each core returned wakes the seats that wait. A helper is refused where a seat would wait or go
 * over the budget, so callers of lend must be ready to do the work themselves, as share does.
 */
#include "threads/Cores.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

namespace PhotoAudit::Threads {

Cores::Cores(unsigned budget) : budget_(std::max(budget, 1u)) {}

bool Cores::crowded() const noexcept {
    const std::lock_guard hold(lock_);
    return waiting_ > 0 || atWork_.load() > budget_;
}

Cores::Seat::Seat(Cores& cores) : cores_(cores) {
    cores_.sit();
}

Cores::Seat::~Seat() {
    cores_.give(Lease::run);
}

void Cores::sit() {
    std::unique_lock hold(lock_);
    ++waiting_;
    // With no brief helper at work nothing will come back soon, so the seat goes ahead even when
    // full: with a budget of 4 and four run leases, the count becomes 5.
    returned_.wait(hold, [this] { return atWork_.load() < budget_ || brief_ == 0; });
    --waiting_;
    const unsigned now = atWork_.fetch_add(1) + 1;
    mostAtWork_.store(std::max(mostAtWork_.load(), now));
}

bool Cores::take(Lease lease) {
    const std::lock_guard hold(lock_);
    // A seat that waits has the first claim on the core it waits for.
    if (atWork_.load() >= budget_ || waiting_ > 0) {
        return false;
    }
    const unsigned now = atWork_.fetch_add(1) + 1;
    mostAtWork_.store(std::max(mostAtWork_.load(), now));
    brief_ += lease == Lease::brief ? 1 : 0;
    return true;
}

void Cores::give(Lease lease) {
    {
        const std::lock_guard hold(lock_);
        atWork_.fetch_sub(1);
        brief_ -= lease == Lease::brief ? 1 : 0;
    }
    // Wakes every seat, since the end of the last brief helper lets all of them through at once,
    // not just one.
    returned_.notify_all();
}

Cores::Helper& Cores::Helper::operator=(Helper&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread ends the program, and the old thread may still
        // write to the old failure_.
        if (thread_.joinable()) {
            thread_.join();
        }
        thread_ = std::move(other.thread_);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

Cores::Helper::~Helper() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Cores::Helper::join() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.join();
    if (*failure_) {
        std::rethrow_exception(std::exchange(*failure_, nullptr));
    }
}

Cores::Helper Cores::lend(std::function<void()> work, Lease lease) {
    Helper helper;
    if (!take(lease)) {
        return helper;
    }
    helper.failure_ = std::make_unique<std::exception_ptr>();
    try {
        // The thread gets the address of the heap slot, not of the Helper, so the Helper can be
        // moved while the work runs.
        helper.thread_ =
            std::thread([this, lease, work = std::move(work), failure = helper.failure_.get()] {
                try {
                    work();
                } catch (...) {
                    *failure = std::current_exception();
                }
                give(lease);
            });
    } catch (const std::system_error&) {
        // A thread the system will not start leaves the work to the caller.
        give(lease);
        helper.failure_.reset();
    }
    return helper;
}

unsigned Cores::share(unsigned extra, const std::function<void()>& work) {
    std::vector<Helper> helpers;
    helpers.reserve(extra);
    for (unsigned i = 0; i < extra; ++i) {
        Helper helper = lend(work, Lease::run);
        if (!helper.started()) {
            break;
        }
        helpers.push_back(std::move(helper));
    }
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        // Held back until the helpers are joined, because their work may refer to objects in the
        // caller's frame. The caller's own exception wins over a helper's.
        failure = std::current_exception();
    }
    for (Helper& helper : helpers) {
        try {
            helper.join();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return static_cast<unsigned>(helpers.size()) + 1;
}

} // namespace PhotoAudit::Threads
