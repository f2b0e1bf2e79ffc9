// Audits that take unchanged files' rows from the last audit of their folder: every change that
// could slip past the stamps is read again, a store that cannot be trusted whole is not trusted
// at all, and what the audit hands on is what a fresh audit gives.

#include "Fixtures.h"
#include "ItemMaps.h"
#include "PhotoAudit.h"
#include "runs/Remembered.h"
#include "runs/Runs.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace runs_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const PhotoAudit::ByteView key = ImageMaker::view("a fixed key for the run tests");
const PhotoAudit::ByteView otherKey = ImageMaker::view("another installation's key");

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The audit's clock an hour ahead: as if the audit ran long after the files last changed. Only
// the change time cannot be set back, so the files are aged by moving the audit instead.
std::chrono::system_clock::time_point anHourLater() {
    return std::chrono::system_clock::now() + 1h;
}

// A folder of photos and a cache folder beside it.
class RememberedAudit : public testing::Test {
protected:
    RememberedAudit() {
        tree.file("photos/a.jpg", gpsJpeg());
        tree.file("photos/b.png", promptPng());
        tree.file("photos/sub/c.jpg", plainJpeg());
        tree.file("photos/x.jpg", "GIF89a cut"); // unreadable: read every time, never remembered
        // The kernel stamps a change with its coarse clock, a few milliseconds a tick. A change
        // made by a test in the tick the file was made in would look like no change at all;
        // in real use the audit's own clock shows that case as too recent to trust, but these
        // tests move that clock an hour ahead.
        std::this_thread::sleep_for(20ms);
    }

    PhotoAudit::AuditResult
    audit(PhotoAudit::ByteView withKey = key,
          std::function<std::chrono::system_clock::time_point()> clock = anHourLater,
          bool afresh = false) const {
        PhotoAudit::RunControl control;
        control.remember = PhotoAudit::Remembering{cache, afresh, std::move(clock)};
        return PhotoAudit::auditDirectory(photos, withKey, control);
    }

    fs::path store(PhotoAudit::ByteView withKey = key) const {
        return PhotoAudit::Runs::RememberedStore(cache, photos, withKey).file();
    }

    TempTree tree;
    const fs::path photos = tree / "photos";
    const fs::path cache = tree / "cache/corvale";
};

// What a fresh audit, remembering nothing, gives for the folder as it is now.
std::string freshManifest(const fs::path& folder, PhotoAudit::ByteView withKey = key) {
    return PhotoAudit::writeManifest(PhotoAudit::auditDirectory(folder, withKey).rows());
}

void setModified(const fs::path& file, const timespec& modified) {
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

timespec modifiedOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtim;
}

// Replaces the content of `file` with `bytes` in place and puts its modification time back.
void rewriteInPlace(const fs::path& file, const std::string& bytes) {
    const timespec before = modifiedOf(file);
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    setModified(file, before);
}

struct Change {
    const char* name;
    std::function<void(const fs::path& photos)> make;
    bool newRow = true; // false: the photo reads as before, but it must be read to know that
    friend void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }
};

class BetweenTwoAudits : public RememberedAudit, public testing::WithParamInterface<Change> {};

// Each change between two audits: the photo it touched is read again and gives its new row,
// the others come from the store, and the manifest is the fresh audit's.
TEST_P(BetweenTwoAudits, IsReadAgain) {
    const auto first = audit();
    ASSERT_EQ(first.rows().size(), 3u);
    GetParam().make(photos);

    const auto second = audit();
    EXPECT_EQ(second.unchanged, 2u);
    const auto fresh = freshManifest(photos);
    EXPECT_EQ(PhotoAudit::writeManifest(second.rows()), fresh);
    EXPECT_EQ(PhotoAudit::writeManifest(first.rows()) != fresh, GetParam().newRow);
    EXPECT_EQ(second.unreadable, 1u);
    EXPECT_FALSE(second.notRemembered);
}

// The new bytes have the old length and, for the JPEG's same dimensions, the old fields: only
// the digest tells them apart, which is what a remembered row would get wrong.
std::string sameLengthOtherBytes(const fs::path& file) {
    std::string bytes = slurp(file);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BetweenTwoAudits,
    testing::Values(Change{"ContentChangedWithSizeAndModificationTimeRestored",
                           [](const fs::path& photos) {
                               const auto file = photos / "a.jpg";
                               rewriteInPlace(file, sameLengthOtherBytes(file));
                           }},
                    Change{"ReplacedByRenameWithTheOldTimes",
                           [](const fs::path& photos) {
                               const auto file = photos / "sub/c.jpg";
                               const timespec before = modifiedOf(file);
                               std::ofstream(photos / "sub/.new", std::ios::binary) << plainJpeg(9);
                               setModified(photos / "sub/.new", before);
                               fs::rename(photos / "sub/.new", file);
                           }},
                    Change{"TruncatedAndRewrittenInTheSameSecond",
                           [](const fs::path& photos) {
                               const auto file = photos / "b.png";
                               const std::string bytes = sameLengthOtherBytes(file);
                               const timespec before = modifiedOf(file);
                               fs::resize_file(file, 0);
                               rewriteInPlace(file, bytes);
                               setModified(file, before);
                           }},
                    Change{"PermissionsChanged",
                           [](const fs::path& photos) {
                               fs::permissions(photos / "a.jpg", fs::perms(0600));
                           },
                           false},
                    Change{"GivenAnotherFieldWithTheOldTimes",
                           [](const fs::path& photos) {
                               rewriteInPlace(photos / "b.png", claimPng());
                           }}),
    CaseName{});

// Nothing changed, and the files are older than the stamps' tick: every row is taken from the
// store, the status says so, and the store is left as it is.
TEST_F(RememberedAudit, NothingChangedIsTakenFromTheStore) {
    const auto first = audit();
    EXPECT_FALSE(first.unchanged); // there was no last audit
    EXPECT_EQ(PhotoAudit::auditStatus(first), "3 images audited \u00b7 1 unreadable");
    struct stat written {};
    ASSERT_EQ(::stat(store().c_str(), &written), 0);

    const auto second = audit();
    EXPECT_EQ(second.unchanged, second.rows().size());
    EXPECT_EQ(PhotoAudit::auditStatus(second),
              "3 images audited \u00b7 1 unreadable \u00b7 3 unchanged since the last audit");
    EXPECT_EQ(PhotoAudit::writeManifest(second.rows()), PhotoAudit::writeManifest(first.rows()));
    EXPECT_EQ(paths(second), paths(first));
    EXPECT_EQ(files(second, {}), files(first, {}));
    struct stat after {};
    ASSERT_EQ(::stat(store().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, written.st_ino);

    // Afresh: everything read, and remembered anew.
    const auto afresh = audit(key, anHourLater, true);
    EXPECT_FALSE(afresh.unchanged);
    EXPECT_EQ(PhotoAudit::writeManifest(afresh.rows()), PhotoAudit::writeManifest(first.rows()));
    ASSERT_EQ(::stat(store().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, written.st_ino);
}

// A file that a limit read only in part is read again by every audit, so that each one says so;
// its row is never taken from the store as if it were all that the file holds.
TEST_F(RememberedAudit, AFileReadInPartIsReadEveryTime) {
    tree.file("photos/part.jpg", jpegPastTheBlockLimit());
    std::this_thread::sleep_for(20ms);
    audit();
    const auto second = audit();
    EXPECT_EQ(second.unchanged, 3u);
    ASSERT_EQ(second.notReadWhole.size(), 1u);
    EXPECT_EQ(second.notReadWhole[0].path, "part.jpg");
    EXPECT_EQ(PhotoAudit::auditStatus(second),
              "4 images audited \u00b7 1 unreadable \u00b7 1 read in part \u00b7 3 unchanged "
              "since the last audit");
}

// Files read in the tick they last changed in may change again unseen: they are read once
// more, and remembered from then on.
TEST_F(RememberedAudit, AStoreWrittenInTheTickOfTheFilesIsReadAgainOnce) {
    audit(key, std::chrono::system_clock::now);
    EXPECT_EQ(audit().unchanged, 0u);
    EXPECT_EQ(audit().unchanged, 3u);
}

// A folder renamed has a store of its own, so it is read afresh, with the same rows.
TEST_F(RememberedAudit, AFolderRenamedIsReadAfresh) {
    const auto first = audit();
    const fs::path renamed = tree / "renamed";
    fs::rename(photos, renamed);
    PhotoAudit::RunControl control;
    control.remember = PhotoAudit::Remembering{cache, false, anHourLater};
    const auto moved = PhotoAudit::auditDirectory(renamed, key, control);
    EXPECT_FALSE(moved.unchanged);
    EXPECT_EQ(PhotoAudit::writeManifest(moved.rows()), PhotoAudit::writeManifest(first.rows()));
    EXPECT_EQ(PhotoAudit::auditDirectory(renamed, key, control).unchanged, 3u);
}

struct StoreFault {
    const char* name;
    // Spoils the store of `photos` in `cache`, made under `key`; `otherStore` is the name the
    // audit with the other key looks for.
    std::function<void(const fs::path& store, const fs::path& otherStore)> spoil;
    bool otherKey = false; // the second audit uses the other key
    bool replaced = true;  // the second audit can write a good store in its place
    friend void PrintTo(const StoreFault& fault, std::ostream* out) { *out << fault.name; }
};

class SpoiltStore : public RememberedAudit, public testing::WithParamInterface<StoreFault> {};

// A store that cannot be trusted whole is not used at all: every file is read, the rows are a
// fresh audit's, and the store is replaced so that the next audit can use it.
TEST_P(SpoiltStore, IsIgnoredAndReplaced) {
    audit();
    GetParam().spoil(store(), store(otherKey));
    const auto withKey = GetParam().otherKey ? otherKey : key;

    const auto second = audit(withKey);
    EXPECT_FALSE(second.unchanged);
    EXPECT_EQ(PhotoAudit::writeManifest(second.rows()), freshManifest(photos, withKey));
    EXPECT_EQ(second.notRemembered.has_value(), !GetParam().replaced);
    if (GetParam().replaced) {
        EXPECT_EQ(audit(withKey).unchanged, 3u);
    }
}

void flipByte(const fs::path& file, std::size_t at) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekg(static_cast<std::streamoff>(at));
    const char c = static_cast<char>(out.get());
    out.seekp(static_cast<std::streamoff>(at));
    out.put(static_cast<char>(c ^ 1));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SpoiltStore,
    testing::Values(StoreFault{"Damaged",
                               [](const fs::path& store, const fs::path&) {
                                   flipByte(store, fs::file_size(store) / 2);
                               }},
                    StoreFault{"OfAnotherFormat",
                               [](const fs::path& store, const fs::path&) {
                                   flipByte(store,
                                            std::string_view("corvale remembered audit\n").size());
                               }},
                    StoreFault{"CutShort",
                               [](const fs::path& store, const fs::path&) {
                                   fs::resize_file(store, fs::file_size(store) - 40);
                               }},
                    StoreFault{"Empty",
                               [](const fs::path& store, const fs::path&) {
                                   fs::resize_file(store, 0);
                               }},
                    StoreFault{"FromAnotherKey",
                               [](const fs::path& store, const fs::path& otherStore) {
                                   fs::copy_file(store, otherStore);
                               },
                               true},
                    StoreFault{"ALinkToAGoodOne",
                               [](const fs::path& store, const fs::path&) {
                                   fs::rename(store, store.string() + ".kept");
                                   fs::create_symlink(store.string() + ".kept", store);
                               }},
                    StoreFault{"AFolderInItsPlace",
                               [](const fs::path& store, const fs::path&) {
                                   fs::remove(store);
                                   fs::create_directory(store);
                               },
                               false, false}),
    CaseName{});

// A store that this user cannot read: as root, from a child that gave up its privileges.
TEST_F(RememberedAudit, AStoreThatCannotBeReadIsIgnoredAndReplaced) {
    const auto expected = freshManifest(photos);
    fs::permissions(tree.root(), fs::perms(0755));
    fs::permissions(photos, fs::perms(0755));
    const int status = withoutPrivileges([&] {
        // The child's own cache: the one made by root is not its own, and is refused as such.
        const fs::path own =
            fs::temp_directory_path() / ("corvale-own-" + std::to_string(::getpid()));
        const auto run = [&] {
            PhotoAudit::RunControl control;
            control.remember = PhotoAudit::Remembering{own, false, anHourLater};
            return PhotoAudit::auditDirectory(photos, key, control);
        };
        int failures = 0;
        run();
        const auto file = PhotoAudit::Runs::RememberedStore(own, photos, key).file();
        ::chmod(file.c_str(), 0);
        const auto second = run();
        failures += second.unchanged ? 1 : 0;
        failures += PhotoAudit::writeManifest(second.rows()) == expected ? 0 : 2;
        failures += run().unchanged == 3u ? 0 : 4;
        std::error_code ignored;
        fs::remove_all(own, ignored);
        return failures;
    });
    EXPECT_EQ(status, 0);
}

// The store says which files were read by item ID only: no name, path or folder appears in it,
// and it is private to the user.
TEST_F(RememberedAudit, TheStoreHoldsNoNameAndIsPrivate) {
    tree.file("photos/Harbour at dawn, Lisbon.jpg", gpsJpeg());
    audit();
    const std::string bytes = slurp(store());
    ASSERT_FALSE(bytes.empty());
    for (const auto& entry : fs::recursive_directory_iterator(photos)) {
        const auto relative = fs::relative(entry.path(), photos).string();
        EXPECT_EQ(bytes.find(entry.path().filename().string()), std::string::npos) << relative;
        EXPECT_EQ(bytes.find(relative), std::string::npos) << relative;
    }
    EXPECT_EQ(bytes.find("Harbour"), std::string::npos);
    EXPECT_EQ(bytes.find("photos"), std::string::npos);
    EXPECT_EQ(bytes.find(tree.root().string()), std::string::npos);

    EXPECT_EQ(fs::status(cache).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(cache.parent_path()).permissions(), fs::perms(0700)) << "made for it";
    EXPECT_EQ(fs::status(store()).permissions(), fs::perms(0600));
}

// Shards of one folder share its store: each keeps the entries of the others.
TEST_F(RememberedAudit, ShardsKeepEachOthersEntries) {
    for (std::uint32_t index = 0; index < 2; ++index) {
        PhotoAudit::RunControl control;
        control.remember = PhotoAudit::Remembering{cache, false, anHourLater};
        PhotoAudit::auditDirectory(photos, key, control,
                                   PhotoAudit::Selection{PhotoAudit::Shard{index, 2}, {}});
    }
    EXPECT_EQ(audit().unchanged, 3u);
}

// Over both real-file corpora a remembered audit's manifest and CSV are the fresh audit's byte
// for byte, with every row taken from the store.
TEST(RememberedCorpus, GivesTheFreshAuditsReportsByteForByte) {
    for (const fs::path& corpus : {TestCorpus::folder, TestCorpus::formatsFolder}) {
        TempTree cache;
        PhotoAudit::RunControl control;
        control.jobs = 2;
        const auto fresh = PhotoAudit::auditDirectory(corpus, key, control);
        control.remember = PhotoAudit::Remembering{cache.root(), false, anHourLater};
        PhotoAudit::auditDirectory(corpus, key, control);
        const auto remembered = PhotoAudit::auditDirectory(corpus, key, control);

        ASSERT_GT(remembered.rows().size(), 0u);
        EXPECT_EQ(remembered.unchanged, remembered.rows().size()) << corpus;
        EXPECT_EQ(PhotoAudit::writeManifest(remembered.rows()),
                  PhotoAudit::writeManifest(fresh.rows()))
            << corpus;
        EXPECT_EQ(PhotoAudit::csv(remembered.rows()), PhotoAudit::csv(fresh.rows())) << corpus;
        EXPECT_EQ(auditOnly(remembered), auditOnly(fresh)) << corpus;
        EXPECT_EQ(remembered.unreadable, fresh.unreadable) << corpus;
        EXPECT_EQ(PhotoAudit::auditStatus(remembered), PhotoAudit::auditStatus(fresh) + " \u00b7 " +
                                                           std::to_string(fresh.rows().size()) +
                                                           " unchanged since the last audit");
    }
}

} // namespace
