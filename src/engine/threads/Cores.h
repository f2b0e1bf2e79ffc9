#pragma once

// The one owner of the engine's threads. A front end makes one budget of cores and hands it down
// through the run's control; every thread the engine starts comes from it: a run's workers, the
// read-ahead, and the second core a lone copy or preview lends itself. Threads count against the
// budget while they work, so a preview during a copy, or a copy at the end of a run, sees the
// cores the others already hold, and what one front end does never takes more than it was given.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace PhotoAudit::Threads {

class Cores {
public:
    // `budget` cores (at least one): the number of threads that may work at once.
    explicit Cores(unsigned budget);
    Cores(const Cores&) = delete;
    Cores& operator=(const Cores&) = delete;

    unsigned budget() const noexcept { return budget_; }
    // Threads at work now, seats and helpers, and the most there ever were at once.
    unsigned atWork() const noexcept { return atWork_.load(); }
    unsigned mostAtWork() const noexcept { return mostAtWork_.load(); }
    // Whether a seat waits for a core, or more threads work than the budget allows. A helper that
    // can stop between pieces of its work stands back then.
    bool crowded() const noexcept;

    // The calling thread at work under the budget while the seat lives. A thread that found every
    // core held by a copy's helpers waits the few milliseconds until one comes back. A seat is
    // never refused, though: where the cores are held by seats or a run's workers (a preview
    // while a run holds every core), it is taken at once, since waiting would stall the thread
    // for as long as the run goes on; it takes no helper until cores come back.
    class Seat {
    public:
        explicit Seat(Cores& cores);
        ~Seat();
        Seat(const Seat&) = delete;
        Seat& operator=(const Seat&) = delete;

    private:
        Cores& cores_;
    };

    // A thread of its own for `work`, started only when a core of the budget is free; it gives
    // the core back as soon as `work` returns. An exception escaping `work` is kept for `join`.
    class Helper {
    public:
        Helper() = default;
        Helper(Helper&&) noexcept = default;
        Helper& operator=(Helper&&) noexcept;
        ~Helper();

        bool started() const noexcept { return thread_.joinable(); }
        // Waits for the work of a helper that started and rethrows what escaped it; nothing for
        // one that did not.
        void join();

    private:
        friend class Cores;
        std::thread thread_;
        std::unique_ptr<std::exception_ptr> failure_;
    };
    // How long a helper holds its core: for a step of one copy or preview, which a seat waits
    // for, or for as long as a run goes on (the read-ahead), which it does not.
    enum class Lease { brief, run };
    [[nodiscard]] Helper lend(std::function<void()> work, Lease lease = Lease::brief);

    // `work()` on the calling thread and on up to `extra` helpers more, as many as the budget has
    // free; returns when every one has returned, rethrowing the first exception that escaped.
    // Returns how many threads ran it.
    unsigned share(unsigned extra, const std::function<void()>& work);

private:
    bool take(Lease lease);
    void give(Lease lease);
    void sit();

    unsigned budget_;
    mutable std::mutex lock_;
    std::condition_variable returned_;
    std::atomic<unsigned> atWork_{0};
    std::atomic<unsigned> mostAtWork_{0};
    unsigned brief_ = 0;   // helpers of the brief kind at work
    unsigned waiting_ = 0; // seats that wait for one of them
};

// A value made on a helper of `cores` when a core is free, else by whoever asks for it (always,
// without a budget): the answer is the same either way. A value never asked for is never made
// when no helper started.
template <class T>
class Later {
public:
    Later() = default;
    template <class Work>
    Later(Cores* cores, Work work) : state_(std::make_unique<State>()) {
        state_->work = std::move(work);
        if (cores != nullptr) {
            helper_ = cores->lend([state = state_.get()] { state->value.emplace(state->work()); });
        }
    }
    Later(Later&&) noexcept = default;
    // The helper first: it is joined before the state it writes goes.
    Later& operator=(Later&& other) noexcept {
        helper_ = std::move(other.helper_);
        state_ = std::move(other.state_);
        return *this;
    }

    bool valid() const noexcept { return state_ != nullptr; }

    T get() {
        if (helper_.started()) {
            helper_.join();
        } else {
            state_->value.emplace(state_->work());
        }
        T value = std::move(*state_->value);
        state_.reset();
        return value;
    }

private:
    struct State {
        std::function<T()> work;
        std::optional<T> value;
    };
    // Declared before the helper, so that the helper is joined before its state goes.
    std::unique_ptr<State> state_;
    Cores::Helper helper_;
};

template <class Work>
Later(Cores*, Work) -> Later<std::invoke_result_t<Work>>;

} // namespace PhotoAudit::Threads
