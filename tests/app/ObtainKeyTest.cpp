// The key for an audit must come back whatever fails on the way: obtain() is noexcept, so an
// exception escaping it would end the program. The faults are made real here: a store that
// throws something that is not a std::exception, and a process whose every allocation fails.

#include "KeyStore.h"
#include "support/CaseName.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {
std::atomic<bool> refuseAllocations{false};
} // namespace

// Every allocation of this test program passes here, so it can be made to fail on request.
void* operator new(std::size_t size) {
    if (refuseAllocations.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

class ThrowingStore final : public IdentifierKey::Source {
public:
    explicit ThrowingStore(bool standard) : standard_(standard) {}
    std::string key() override {
        if (standard_) {
            throw IdentifierKey::Unavailable("The secret store did not answer.");
        }
        throw 7;
    }

private:
    bool standard_;
};

struct ObtainCase {
    const char* name;
    bool standardException;
    bool refuseAllocations;
    int keySize; // what the caller gets
    friend void PrintTo(const ObtainCase& c, std::ostream* os) { *os << c.name; }
};

class ObtainKeyTest : public testing::TestWithParam<ObtainCase> {};

// Run in a child process, which an escaping exception would abort: its exit code is the size of
// the key it got.
TEST_P(ObtainKeyTest, ReturnsAKeyInsteadOfEndingTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto& c = GetParam();
    EXPECT_EXIT(
        {
            ThrowingStore store(c.standardException);
            refuseAllocations = c.refuseAllocations;
            const auto key = IdentifierKey::obtain(store);
            refuseAllocations = false;
            std::_Exit(static_cast<int>(key.size()));
        },
        testing::ExitedWithCode(c.keySize), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ObtainKeyTest,
                         testing::Values(ObtainCase{"StoreFails", true, false, 32},
                                         ObtainCase{"StoreThrowsANonStandardValue", false, false,
                                                    32},
                                         ObtainCase{"NoMemoryLeft", true, true, 0}),
                         CaseName());

} // namespace
