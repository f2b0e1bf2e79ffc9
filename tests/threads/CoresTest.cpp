#include "threads/Cores.h"

#include "runs/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using PhotoAudit::Threads::Cores;

namespace {

// Counts the calls under way at once, as each of them enters and leaves.
class Entries {
public:
    void enter() {
        const int now = inside_.fetch_add(1) + 1;
        int most = most_.load();
        while (now > most && !most_.compare_exchange_weak(most, now)) {
        }
        // Long enough that workers which could overlap do.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        inside_.fetch_sub(1);
    }
    int most() const { return most_.load(); }

private:
    std::atomic<int> inside_{0};
    std::atomic<int> most_{0};
};

struct BudgetCase {
    unsigned budget;
    unsigned jobs;
};

class Budget : public testing::TestWithParam<BudgetCase> {};

// However many jobs a run asks for, it never has more workers at once than its budget has cores,
// and every item is worked on exactly once.
TEST_P(Budget, NeverRunsMoreWorkersAtOnceThanItsCores) {
    const auto [budget, jobs] = GetParam();
    Cores cores(budget);
    const Cores::Seat seat(cores);
    Entries entries;
    std::vector<std::atomic<int>> worked(40);
    PhotoAudit::RunControl control;
    control.jobs = jobs;
    const std::size_t handedOut = PhotoAudit::forEachItem(
        worked.size(), control, cores, [](std::size_t) { return std::filesystem::path{}; },
        [&](std::size_t i) {
            entries.enter();
            worked[i].fetch_add(1);
        });
    EXPECT_EQ(handedOut, worked.size());
    for (const auto& count : worked) {
        EXPECT_EQ(count.load(), 1);
    }
    EXPECT_LE(entries.most(), static_cast<int>(std::min(budget, jobs)));
    EXPECT_LE(cores.mostAtWork(), budget);
    EXPECT_EQ(cores.atWork(), 1u); // the helpers gave their cores back
}

INSTANTIATE_TEST_SUITE_P(Cases, Budget,
                         testing::Values(BudgetCase{1, 1}, BudgetCase{1, 4}, BudgetCase{2, 8},
                                         BudgetCase{4, 2}, BudgetCase{3, 3}),
                         [](const auto& param) {
                             return "Budget" + std::to_string(param.param.budget) + "Jobs" +
                                    std::to_string(param.param.jobs);
                         });

// A seat is never refused, but while the seats fill the budget no helper starts, and work that
// found no helper is done by whoever asks for it.
TEST(Cores, LendsOnlyWhatIsFreeAndLaterWorksEitherWay) {
    Cores cores(2);
    const Cores::Seat first(cores);
    {
        const Cores::Seat second(cores);
        const Cores::Seat third(cores); // a preview while a run holds every core
        EXPECT_TRUE(cores.crowded());
        bool ran = false;
        Cores::Helper refused = cores.lend([&ran] { ran = true; });
        EXPECT_FALSE(refused.started());
        refused.join();
        EXPECT_FALSE(ran);
        PhotoAudit::Threads::Later later(&cores, [] { return 7; });
        EXPECT_EQ(later.get(), 7);
    }
    EXPECT_FALSE(cores.crowded());
    const auto helperThread = std::make_shared<std::thread::id>();
    PhotoAudit::Threads::Later later(&cores, [helperThread] {
        *helperThread = std::this_thread::get_id();
        return 8;
    });
    EXPECT_EQ(later.get(), 8);
    EXPECT_NE(*helperThread, std::this_thread::get_id());
    EXPECT_EQ(cores.mostAtWork(), 3u);
    EXPECT_EQ(cores.atWork(), 1u);
}

// A seat that finds the cores held by a copy's helpers waits until one comes back, so that a
// preview and a copy together stay within the budget; one that finds them held for a whole run
// (the read-ahead) does not wait, since that would stall it for as long as the run goes on.
TEST(Cores, ASeatWaitsForABriefHelperButNotForARun) {
    Cores cores(2);
    const Cores::Seat copy(cores);
    std::atomic<bool> release{false};
    const auto hold = [&release] {
        while (!release.load()) {
            std::this_thread::yield();
        }
    };
    Cores::Helper step = cores.lend(hold);
    ASSERT_TRUE(step.started());
    std::atomic<bool> seated{false};
    std::thread preview([&] {
        const Cores::Seat seat(cores);
        seated = true;
    });
    while (!cores.crowded()) { // the preview has come and waits
        std::this_thread::yield();
    }
    EXPECT_FALSE(seated.load());
    EXPECT_FALSE(cores.lend([] {}).started()); // the waiting seat comes first
    release = true;
    step.join();
    preview.join();
    EXPECT_TRUE(seated.load());
    EXPECT_EQ(cores.mostAtWork(), 2u);

    release = false;
    Cores::Helper reader = cores.lend(hold, Cores::Lease::run);
    ASSERT_TRUE(reader.started());
    std::thread another([&] { const Cores::Seat seat(cores); });
    another.join(); // returns although every core is held
    release = true;
    reader.join();
    EXPECT_EQ(cores.mostAtWork(), 3u);
}

// What escapes a helper's work reaches whoever joins it, and the core comes back.
TEST(Cores, AFailureOnAHelperReachesTheCaller) {
    Cores cores(3);
    const Cores::Seat seat(cores);
    EXPECT_THROW(cores.share(2, [] { throw std::runtime_error("failed"); }), std::runtime_error);
    Cores::Helper helper = cores.lend([] { throw std::runtime_error("failed"); });
    ASSERT_TRUE(helper.started());
    EXPECT_THROW(helper.join(), std::runtime_error);
    PhotoAudit::Threads::Later later(&cores, []() -> int { throw std::runtime_error("failed"); });
    EXPECT_THROW(later.get(), std::runtime_error);
    EXPECT_EQ(cores.atWork(), 1u);
}

} // namespace
