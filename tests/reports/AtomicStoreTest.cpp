#include "reports/AtomicStore.h"

#include "PhotoAudit.h"
#include "support/CaseName.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using PhotoAudit::Reports::StoreStep;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// with the expected text and not as an exception.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates an existing file in place, so its mode stays. The stream is a temporary object, closed
// and flushed by the end of the statement.
void put(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Names come back in a set because directory order is unspecified; dot files are included, so a
// leftover temporary cannot hide.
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
        // Parameterised names contain '/', which must not become nested folders. The process
        // is named too: another run of the suite may be storing into its own copy meanwhile.
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder =
            fs::path(testing::TempDir()) / ("store-" + std::to_string(::getpid()) + "-" + name);
        // Process ids are reused, so a folder left by a run that died may already carry this name.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The umask belongs to the whole process: it is fixed here so that expected modes don't
        // depend on the shell, and put back in TearDown.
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
    // 0666 with the bits of umask 027 cleared is 0640; a temporary's private mode must not remain
    // on the new file.
    EXPECT_EQ(permissions(target), fs::perms(0640));
    EXPECT_EQ(entries(folder), std::set<std::string>{"audit.json"});
}

TEST_F(AtomicStore, ReplacesWholeFileAndKeepsItsMode) {
    const fs::path target = folder / "audit.csv";
    put(target, "a much longer previous content that must not survive as a tail");
    // Under the fixture's umask 022 a new file would get 0644, so 0600 can only come from the file
    // being replaced.
    fs::permissions(target, fs::perms(0600));
    // The length is given because the text holds a null byte: 3 + 1 + 5 = 9. Without it the view
    // would end after "new".
    PhotoAudit::storeAtomically(target, std::string_view("new\0bytes", 9));
    EXPECT_EQ(contents(target), std::string("new\0bytes", 9));
    EXPECT_EQ(permissions(target), fs::perms(0600));
    EXPECT_EQ(entries(folder), std::set<std::string>{"audit.csv"});
}

// A temporary file on another file system could not be renamed into place atomically. While
// it is written it has no name at all where the file system allows that, and one of ours
// beside the target where it does not.
TEST_F(AtomicStore, WritesTheTemporaryFileInTheTargetsFolder) {
    for (const bool unnamed : {true, false}) {
        std::set<std::string> during;
        dev_t device = 0;
        PhotoAudit::Reports::StoreOptions options;
        options.unnamed = unnamed;
        options.probe = [&](StoreStep step, const fs::path& temporary) {
            struct stat info {};
            ASSERT_EQ(::stat(temporary.c_str(), &info), 0) << temporary;
            device = info.st_dev;
            if (step == StoreStep::synced) {
                during = entries(folder);
                during.erase("audit.json");
            }
        };
        PhotoAudit::Reports::storeAtomically(folder / "audit.json", "[]", options);
        struct stat inFolder {};
        ASSERT_EQ(::stat(folder.c_str(), &inFolder), 0);
        EXPECT_EQ(device, inFolder.st_dev);
        if (unnamed) {
            EXPECT_EQ(during, std::set<std::string>{});
        } else {
            ASSERT_EQ(during.size(), 1u);
            EXPECT_TRUE(PhotoAudit::Reports::isTemporaryName(*during.begin())) << *during.begin();
        }
        EXPECT_EQ(entries(folder), std::set<std::string>{"audit.json"});
    }
}

// A report written in pieces (the merge of shards) is the pieces in order; a maker that fails
// half-way leaves the old report and nothing else.
TEST_F(AtomicStore, StoresAReportMadeInPiecesOrNothing) {
    const fs::path target = folder / "audit.json";
    PhotoAudit::storeAtomically(target, [](const PhotoAudit::ReportWriter& write) {
        write("[");
        // An empty piece must add nothing and must not end the report.
        write("");
        write("{\"id\":\"a\"}]");
    });
    EXPECT_EQ(contents(target), "[{\"id\":\"a\"}]");

    // The target now holds the complete report from above, so a partial write or an early
    // truncation would show in the contents.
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
    bool unnamed = true;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class AtomicStoreFailure : public AtomicStore, public testing::WithParamInterface<FailureCase> {};

// Whatever step fails, the error reaches the caller with the system's own description, the
// previous file is intact and no temporary file is left in the folder.
TEST_P(AtomicStoreFailure, LeavesTargetAndFolderAsTheyWere) {
    const FailureCase& c = GetParam();
    fs::path target = folder / "audit.json";
    PhotoAudit::Reports::StoreOptions options;
    options.unnamed = c.unnamed;
    auto& probe = options.probe;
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
        PhotoAudit::Reports::storeAtomically(target, "new content", options);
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

// The first four cases use the default unnamed temporary; the last two repeat a failure with a
// named one, which has to be deleted on the way out. The full disk is simulated by the probe.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicStoreFailure,
    testing::Values(
        FailureCase{"MissingFolder", Failure::missingFolder, std::errc::no_such_file_or_directory},
        FailureCase{"TargetIsFolder", Failure::targetIsFolder, std::errc::is_a_directory},
        FailureCase{"DiskFullWhileWriting", Failure::faultAfterOpen, std::errc::no_space_on_device},
        FailureCase{"FaultBeforeRename", Failure::faultAfterSync, std::errc::io_error},
        FailureCase{"TargetIsFolderWithANamedTemporary", Failure::targetIsFolder,
                    std::errc::is_a_directory, false},
        FailureCase{"FaultBeforeRenameWithANamedTemporary", Failure::faultAfterSync,
                    std::errc::io_error, false}),
    CaseName());

TEST_F(AtomicStore, NamesTargetAndSystemReasonInMessage) {
    const fs::path target = folder / "gone" / "audit.csv";
    try {
        PhotoAudit::storeAtomically(target, "x");
        ADD_FAILURE() << "store reported success";
    } catch (const std::system_error& error) {
        // The whole message is compared, so it must name the path the caller asked for and not
        // that of a temporary.
        EXPECT_EQ(std::string(error.what()),
                  "Could not save " + target.string() + ": No such file or directory");
    }
}

// A store that was killed leaves at most a temporary file of ours; the next run that stores in
// the folder removes it, and nothing else: not a file of the user's, not a link or a folder
// that happens to carry such a name, not a temporary that a store under way may still need.
TEST_F(AtomicStore, ALaterRunRemovesTheLeftoversOfAKilledStoreAndNothingElse) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto age = [&](const std::string& name, system_clock::duration ago) {
        const auto when = duration_cast<nanoseconds>((now - ago).time_since_epoch()).count();
        const timespec times[2] = {{when / 1'000'000'000, when % 1'000'000'000},
                                   {when / 1'000'000'000, when % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    const std::string leftover = ".corvale-0123456789abcdef.tmp";
    const std::string underWay = ".corvale-fedcba9876543210.tmp";
    const std::string linked = ".corvale-00112233445566ff.tmp";
    const std::string folderLike = ".corvale-aaaaaaaaaaaaaaaa.tmp";
    const std::string notOurs = ".corvale-notours.tmp";
    put(folder / leftover, "killed");
    put(folder / underWay, "still being written");
    put(folder / notOurs, "the user's");
    fs::create_symlink(notOurs, folder / linked);
    fs::create_directory(folder / folderLike);
    for (const auto& name : {leftover, notOurs, linked, folderLike}) {
        age(name, hours(1));
    }
    age(underWay, seconds(1));

    PhotoAudit::Reports::StoreOptions options;
    options.leftoversBefore = now - minutes(1);
    PhotoAudit::Reports::storeAtomically(folder / "audit.json", "[]", options);
    EXPECT_EQ(entries(folder),
              (std::set<std::string>{"audit.json", underWay, linked, folderLike, notOurs}));
}

class AtomicStoreKilled : public AtomicStore, public testing::WithParamInterface<bool> {};

// SIGKILL at random moments of a store, in a child process: the target is always the old report
// or the new one, whole, and anything else in the folder is a temporary file of ours, which the
// next run removes. The moments are spread over the time one store takes on this machine.
TEST_P(AtomicStoreKilled, LeavesTheOldReportOrTheNewOneAndNoOtherFile) {
    using namespace std::chrono;
    const bool unnamed = GetParam();
    const fs::path target = folder / "audit.json";
    const std::string before(1 << 18, 'o');
    const std::string after((1 << 18) + 7, 'n');
    PhotoAudit::Reports::StoreOptions options;
    options.unnamed = unnamed;
    const auto storeInChild = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                PhotoAudit::Reports::storeAtomically(target, after, options);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        return child;
    };

    put(target, before);
    const auto start = steady_clock::now();
    int status = 0;
    const pid_t timed = storeInChild();
    ASSERT_GT(timed, 0);
    ASSERT_EQ(::waitpid(timed, &status, 0), timed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto once = duration_cast<microseconds>(steady_clock::now() - start);

    // The moments are drawn from a seed that the log shows, and CORVALE_KILL_SEED sets, so a
    // failure found once can be replayed: the same kills at the same fractions of one store.
    const char* const given = std::getenv("CORVALE_KILL_SEED");
    const std::uint32_t seed = given != nullptr
                                   ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10))
                                   : std::random_device{}();
    std::cout << "kill moments: CORVALE_KILL_SEED=" << seed << " (one store took " << once.count()
              << " us)\n";
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("CORVALE_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> permille(0, 1250);
    const auto moment = [&](std::mt19937& r) {
        return once.count() * permille(r) / 1000;
    };
    int oldKept = 0;
    std::set<std::string> leftovers;
    for (int kill = 0; kill < 30; ++kill) {
        put(target, before);
        const pid_t child = storeInChild();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(microseconds(moment(random)));
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string found = contents(target);
        ASSERT_TRUE(found == before || found == after)
            << "a report of " << found.size() << " bytes after kill " << kill;
        oldKept += found == before ? 1 : 0;
        for (const auto& name : entries(folder)) {
            if (name != "audit.json") {
                ASSERT_TRUE(PhotoAudit::Reports::isTemporaryName(name)) << name;
                leftovers.insert(name);
            }
        }
    }
    RecordProperty("killsThatKeptTheOldReport", oldKept);
    RecordProperty("leftoversSeen", static_cast<int>(leftovers.size()));

    options.leftoversBefore = system_clock::now();
    PhotoAudit::Reports::storeAtomically(target, after, options);
    EXPECT_EQ(entries(folder), std::set<std::string>{"audit.json"});
    EXPECT_EQ(contents(target), after);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicStoreKilled, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& unnamed) {
                             return unnamed.param ? "Unnamed" : "Named";
                         });

} // namespace
