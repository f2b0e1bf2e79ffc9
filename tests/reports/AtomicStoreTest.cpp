#include "reports/AtomicStore.h"

#include "PhotoAudit.h"
#include "support/CaseName.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using PhotoAudit::detail::StoreStep;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

fs::perms permissions(const fs::path& file) {
    return fs::status(file).permissions();
}

class AtomicStore : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised names contain '/', which must not become nested folders.
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = fs::path(testing::TempDir()) / ("store-" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        previousMask = ::umask(022);
    }
    void TearDown() override {
        ::umask(previousMask);
        fs::remove_all(folder);
    }

    fs::path folder;
    mode_t previousMask = 0;
};

TEST_F(AtomicStore, CreatesFileWithUmaskedMode) {
    ::umask(027);
    const fs::path target = folder / "audit.json";
    PhotoAudit::storeAtomically(target, "[]");
    EXPECT_EQ(contents(target), "[]");
    EXPECT_EQ(permissions(target), fs::perms(0640));
    EXPECT_EQ(entries(folder), std::set<std::string>{"audit.json"});
}

TEST_F(AtomicStore, ReplacesWholeFileAndKeepsItsMode) {
    const fs::path target = folder / "audit.csv";
    put(target, "a much longer previous content that must not survive as a tail");
    fs::permissions(target, fs::perms(0600));
    PhotoAudit::storeAtomically(target, std::string_view("new\0bytes", 9));
    EXPECT_EQ(contents(target), std::string("new\0bytes", 9));
    EXPECT_EQ(permissions(target), fs::perms(0600));
    EXPECT_EQ(entries(folder), std::set<std::string>{"audit.csv"});
}

TEST_F(AtomicStore, WritesTemporaryFileBesideTarget) {
    // A temporary file on another file system could not be renamed into place atomically.
    fs::path seen;
    PhotoAudit::detail::storeAtomically(folder / "audit.json", "[]",
                                        [&](StoreStep step, const fs::path& temporary) {
                                            if (step == StoreStep::opened) {
                                                seen = temporary;
                                            }
                                        });
    EXPECT_EQ(seen.parent_path(), folder);
    EXPECT_FALSE(fs::exists(seen));
}

// A report written in pieces (the merge of shards) is the pieces in order; a maker that fails
// half-way leaves the old report and nothing else.
TEST_F(AtomicStore, StoresAReportMadeInPiecesOrNothing) {
    const fs::path target = folder / "audit.json";
    PhotoAudit::storeAtomically(target, [](const PhotoAudit::ReportWriter& write) {
        write("[");
        write("");
        write("{\"id\":\"a\"}]");
    });
    EXPECT_EQ(contents(target), "[{\"id\":\"a\"}]");

    EXPECT_THROW(PhotoAudit::storeAtomically(target,
                                             [](const PhotoAudit::ReportWriter& write) {
                                                 write("[{\"id\":");
                                                 throw std::runtime_error("cut short");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(contents(target), "[{\"id\":\"a\"}]");
    EXPECT_EQ(entries(folder), std::set<std::string>{"audit.json"});
}

enum class Failure { missingFolder, targetIsFolder, faultAfterOpen, faultAfterSync };

struct FailureCase {
    const char* name;
    Failure failure;
    std::errc expected;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class AtomicStoreFailure : public AtomicStore, public testing::WithParamInterface<FailureCase> {};

// Whatever step fails, the error reaches the caller with the system's own description, the
// previous file is intact and no temporary file is left in the folder.
TEST_P(AtomicStoreFailure, LeavesTargetAndFolderAsTheyWere) {
    const FailureCase& c = GetParam();
    fs::path target = folder / "audit.json";
    PhotoAudit::detail::StoreProbe probe;
    switch (c.failure) {
    case Failure::missingFolder:
        target = folder / "gone" / "audit.json";
        break;
    case Failure::targetIsFolder:
        fs::create_directory(target);
        put(target / "inside", "kept");
        break;
    case Failure::faultAfterOpen:
    case Failure::faultAfterSync:
        put(target, "previous");
        probe = [&c](StoreStep step, const fs::path&) {
            if ((step == StoreStep::opened) == (c.failure == Failure::faultAfterOpen)) {
                throw std::system_error(std::make_error_code(c.expected));
            }
        };
        break;
    }
    const std::set<std::string> before = entries(folder);

    try {
        PhotoAudit::detail::storeAtomically(target, "new content", probe);
        ADD_FAILURE() << "store reported success";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(c.expected));
        EXPECT_NE(std::string(error.what()).find(std::make_error_code(c.expected).message()),
                  std::string::npos)
            << error.what();
    }

    EXPECT_EQ(entries(folder), before);
    if (c.failure == Failure::targetIsFolder) {
        EXPECT_EQ(contents(target / "inside"), "kept");
    } else if (c.failure != Failure::missingFolder) {
        EXPECT_EQ(contents(target), "previous");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicStoreFailure,
    testing::Values(
        FailureCase{"MissingFolder", Failure::missingFolder, std::errc::no_such_file_or_directory},
        FailureCase{"TargetIsFolder", Failure::targetIsFolder, std::errc::is_a_directory},
        FailureCase{"DiskFullWhileWriting", Failure::faultAfterOpen, std::errc::no_space_on_device},
        FailureCase{"FaultBeforeRename", Failure::faultAfterSync, std::errc::io_error}),
    CaseName());

TEST_F(AtomicStore, NamesTargetAndSystemReasonInMessage) {
    const fs::path target = folder / "gone" / "audit.csv";
    try {
        PhotoAudit::storeAtomically(target, "x");
        ADD_FAILURE() << "store reported success";
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Could not save " + target.string() + ": No such file or directory");
    }
}

} // namespace
