/*
 * Checks where an installation's secret key comes from and how it is kept: in a private file, in
 * the desktop's secret store, or made for one audit. The tests run against real files in a fresh
 * temporary folder and compare bytes, permissions and exceptions. A MemoryStore plays the
 * desktop's secret store, and its write count tells a key that was made from one that was only
 * read. Tests of the choice between file and store give the MemoryStore away to an InstallationKey
 * but keep a pointer to it, so they can still look inside.
 */
#include "KeyStore.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace IdentifierKey;

namespace {

// Every test works in its own folder; none of them may reach the user's real stores.
class KeyStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable,
        // null-terminated buffer; data() of a non-const string is one.
        auto pattern = (fs::temp_directory_path() / "corvale-keys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. If stat
    // fails, the zeroed struct yields 0, which matches none of the expected modes.
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777u;
    }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The braces keep this from being parsed as a function declaration, and the empty pair is
        // the end-of-stream iterator. A file that cannot be opened reads as an empty string.
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return bytes;
    }
    static void put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // when put() returns. The file gets the process's default mode, so a test that needs 0600
        // sets it afterwards.
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path root;
};

TEST_F(KeyStoreTest, AKeyFileIsCreatedOnceAndPrivately) {
    const auto file = root / "corvale" / "manifestKey";
    FileStore store(file);
    const auto key = store.key();
    EXPECT_EQ(key.size(), static_cast<std::size_t>(newKeySize));
    EXPECT_EQ(contents(file), key);
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(file.parent_path()), 0700u);
    // A second store on the same path must read the key back; had it made its own, the two random
    // keys would differ.
    EXPECT_EQ(FileStore(file).key(), key);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1); // no leftovers
}

TEST_F(KeyStoreTest, StoredKeysOfSixteenBytesOrMoreAreUsedAsTheyAre) {
    // 16 bytes is the smallest size accepted, and 33 is one more than the 32 of a newly made key,
    // so a stored key must be neither refused at the limit nor cut to the usual length.
    for (const auto& stored : {std::string("sixteen bytes!!!"), std::string(33, '\0')}) {
        const auto file = root / ("key" + std::to_string(stored.size()));
        put(file, stored);
        ::chmod(file.c_str(), 0600);
        FileStore store(file);
        EXPECT_EQ(store.key(), stored);
        EXPECT_EQ(contents(file), stored); // left unchanged
        EXPECT_FALSE(store.warning());

        MemoryStore memory(stored);
        EXPECT_EQ(memory.key(), stored);
        EXPECT_EQ(memory.writes(), 0);
    }
}

// Anyone could compute the item ID of a guessed path under a short key, so it is refused, never
// replaced: a new key would change every ID without a word.
TEST_F(KeyStoreTest, AShortStoredKeyIsRefusedAndLeftAsItIs) {
    // One byte under the limit of 16, the longest key that must still be refused.
    const std::string fifteen(15, 'k');
    put(root / "manifestKey", fifteen);
    EXPECT_THROW(FileStore(root / "manifestKey").key(), WeakKey);
    EXPECT_EQ(contents(root / "manifestKey"), fifteen);

    MemoryStore memory(std::string("abc"));
    try {
        memory.key();
        // Reached only if key() returned. The try block replaces EXPECT_THROW because the wording
        // of the exception is checked too.
        ADD_FAILURE() << "a 3-byte key was used";
    } catch (const WeakKey& refused) {
        EXPECT_STREQ(refused.what(),
                     "The key in the desktop's secret store holds 3 bytes; a key needs at least 16 "
                     "random bytes. Remove its entry \u201cmanifestKey\u201d to have a new 32-byte "
                     "key made, or store a longer one.");
    }
    EXPECT_EQ(memory.writes(), 0);

    auto desktop = std::make_unique<MemoryStore>(std::string());
    InstallationKey installation(root / "other", std::move(desktop));
    EXPECT_THROW(installation.key(), WeakKey);
    // The refusal has to come before anything is recorded in the folder.
    EXPECT_FALSE(fs::exists(root / "other" / "keyStore"));

    // The window's audits get no stand-in key for it either: the user must hear of it.
    FileStore weak(root / "manifestKey");
    EXPECT_THROW(obtain(weak), WeakKey);
}

TEST_F(KeyStoreTest, ProcessesThatRaceAgreeOnOneKey) {
    const auto file = root / "shared" / "manifestKey";
    // Sized before the threads start, so the references they hold stay valid, and each thread
    // writes only its own element, which needs no lock.
    std::vector<std::string> keys(8);
    {
        // The jthreads join when this block ends, so the comparison below starts after all eight
        // are done. The folder "shared" does not exist yet, so the racers compete to make it as
        // well as the file.
        std::vector<std::jthread> racers;
        for (auto& key : keys) {
            racers.emplace_back([&file, &key] { key = FileStore(file).key(); });
        }
    }
    for (const auto& key : keys) {
        EXPECT_EQ(key, contents(file));
    }
}

TEST_F(KeyStoreTest, AKeyFileThatCannotBeUsedIsAnError) {
    fs::create_directories(root / "folder-not-file");
    EXPECT_THROW(FileStore(root / "folder-not-file").key(), Unavailable);
    // A path below a regular file fails with "not a directory". That must be reported, not taken
    // for a missing key file that could simply be created.
    put(root / "plain", "x");
    try {
        FileStore(root / "plain" / "below").key();
        ADD_FAILURE() << "a key file below a file";
    } catch (const Unavailable& error) {
        EXPECT_STREQ(error.what(), "Cannot read the key file \u201cbelow\u201d: not a directory.");
    }
}

TEST_F(KeyStoreTest, AMemoryStoreMakesAKeyWhenEmpty) {
    MemoryStore memory;
    const auto key = memory.key();
    EXPECT_EQ(key.size(), static_cast<std::size_t>(newKeySize));
    EXPECT_EQ(memory.stored(), key);
    EXPECT_EQ(memory.key(), key);
    EXPECT_EQ(memory.writes(), 1);
    // The false makes a store that does not answer, which differs from one that answers that it is
    // empty: no key may be made here.
    EXPECT_THROW(MemoryStore({}, false).key(), Unavailable);
}

// --- Which store an installation uses -------------------------------------------------------

struct Installation {
    std::unique_ptr<InstallationKey> key;
    // Borrowed: `key` was given ownership of the store, so this pointer is good only while `key`
    // lives.
    MemoryStore* secrets = nullptr;
};

Installation installation(const fs::path& folder, std::optional<std::string> stored, bool answers) {
    auto secrets = std::make_unique<MemoryStore>(std::move(stored), answers);
    Installation made;
    // Taken before the move on the next line, which leaves `secrets` null.
    made.secrets = secrets.get();
    made.key = std::make_unique<InstallationKey>(folder, std::move(secrets));
    return made;
}

TEST_F(KeyStoreTest, AnExistingKeyFileWinsOverTheSecretStore) {
    put(root / "manifestKey", "from the key file");
    auto made = installation(root, std::string("from the secret store"), true);
    EXPECT_EQ(made.key->key(), std::string("from the key file"));
    EXPECT_EQ(made.secrets->writes(), 0);
}

TEST_F(KeyStoreTest, AnAnsweringSecretStoreKeepsTheKeyAndNoFileIsMade) {
    auto made = installation(root, std::nullopt, true);
    const auto key = made.key->key();
    EXPECT_EQ(key.size(), static_cast<std::size_t>(newKeySize));
    EXPECT_EQ(made.secrets->stored(), key);
    EXPECT_FALSE(fs::exists(root / "manifestKey"));
    EXPECT_EQ(made.key->key(), key);
    EXPECT_EQ(made.secrets->writes(), 1);
}

TEST_F(KeyStoreTest, WithoutASecretStoreTheKeyFileIsCreated) {
    auto made = installation(root / "corvale", std::nullopt, false);
    const auto key = made.key->key();
    EXPECT_EQ(contents(root / "corvale" / "manifestKey"), key);
    EXPECT_EQ(made.key->key(), key);
}

TEST_F(KeyStoreTest, ASilentSecretStoreThatHoldsTheKeyIsNotReplacedByAFile) {
    // Once the secret store holds the key, a session that cannot reach it must not quietly
    // make a second key: every item ID would change.
    installation(root, std::string("the desktop store key"), true).key->key();
    // The next session: a new object whose store is silent. The folder is all it shares with the
    // first one, so only something left there can tell it that a key exists elsewhere.
    auto later = installation(root, std::nullopt, false);
    EXPECT_THROW(later.key->key(), Unavailable);
    EXPECT_FALSE(fs::exists(root / "manifestKey"));

    // The window's rule: the audit still gets a key, one used for that audit only.
    const auto once = obtain(*later.key);
    EXPECT_EQ(once.size(), static_cast<std::size_t>(newKeySize));
    EXPECT_NE(obtain(*later.key), once);
}

TEST_F(KeyStoreTest, TheDataFolderFollowsXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied into a string at once, because setenv may invalidate the pointer that getenv
    // returned.
    const std::optional<std::string> previous = saved ? std::optional(saved) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    EXPECT_EQ(dataFolder(), root / "data" / "corvale");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative value is ignored and the default under the home folder applies. Only its last two
    // parts are checked, since the home folder differs between machines.
    EXPECT_EQ(dataFolder().filename(), "corvale");
    EXPECT_EQ(dataFolder().parent_path().filename(), "share");
    // Puts the environment back for later tests in this process; a variable that was unset must be
    // unset again, not left empty.
    if (previous) {
        ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(KeyStoreTest, TheDesktopStoreStaysSilentWithoutASessionBus) {
    // No application object: nothing to ask, answered at once.
    EXPECT_EQ(KeychainStore(corvale_keychain).read().first, SecretStore::Answer::silent);

    // A bus address that leads nowhere, so that no real store can be reached from a test.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    // QCoreApplication keeps a reference to argc and uses argv, so both must outlive it.
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    KeychainStore store(corvale_keychain);
    EXPECT_EQ(store.read().first, SecretStore::Answer::silent);
    EXPECT_FALSE(store.write("anything"));
}

} // namespace
