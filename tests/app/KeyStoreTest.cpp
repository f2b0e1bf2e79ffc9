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
        auto pattern = (fs::temp_directory_path() / "corvale-keys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    static unsigned mode(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777u;
    }
    static QByteArray contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return QByteArray::fromStdString(bytes);
    }
    static void put(const fs::path& path, const QByteArray& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    }

    fs::path root;
};

TEST_F(KeyStoreTest, AKeyFileIsCreatedOnceAndPrivately) {
    const auto file = root / "corvale" / "manifestKey";
    FileStore store(file);
    const auto key = store.key();
    EXPECT_EQ(key.size(), newKeySize);
    EXPECT_EQ(contents(file), key);
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(file.parent_path()), 0700u);
    EXPECT_EQ(FileStore(file).key(), key);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1); // no leftovers
}

TEST_F(KeyStoreTest, StoredBytesOfAnyLengthAreUsedAsTheyAre) {
    for (const auto& stored :
         {QByteArray(), QByteArray("sixteen bytes!!!"), QByteArray("\0\xff\n", 3)}) {
        const auto file = root / ("key" + std::to_string(stored.size()));
        put(file, stored);
        EXPECT_EQ(FileStore(file).key(), stored);
        EXPECT_EQ(contents(file), stored); // left unchanged

        MemoryStore memory(stored);
        EXPECT_EQ(memory.key(), stored);
        EXPECT_EQ(memory.writes(), 0);
    }
}

TEST_F(KeyStoreTest, ProcessesThatRaceAgreeOnOneKey) {
    const auto file = root / "shared" / "manifestKey";
    std::vector<QByteArray> keys(8);
    {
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
    EXPECT_THROW(FileStore(root / "folder-not-file").key(), std::system_error);
    put(root / "plain", "x");
    EXPECT_THROW(FileStore(root / "plain" / "below").key(), std::system_error);
}

TEST_F(KeyStoreTest, AMemoryStoreMakesAKeyWhenEmpty) {
    MemoryStore memory;
    const auto key = memory.key();
    EXPECT_EQ(key.size(), newKeySize);
    EXPECT_EQ(memory.stored(), key);
    EXPECT_EQ(memory.key(), key);
    EXPECT_EQ(memory.writes(), 1);
    EXPECT_THROW(MemoryStore({}, false).key(), Unavailable);
}

// --- Which store an installation uses -------------------------------------------------------

struct Installation {
    std::unique_ptr<InstallationKey> key;
    MemoryStore* secrets = nullptr;
};

Installation installation(const fs::path& folder, std::optional<QByteArray> stored, bool answers) {
    auto secrets = std::make_unique<MemoryStore>(std::move(stored), answers);
    Installation made;
    made.secrets = secrets.get();
    made.key = std::make_unique<InstallationKey>(folder, std::move(secrets));
    return made;
}

TEST_F(KeyStoreTest, AnExistingKeyFileWinsOverTheSecretStore) {
    put(root / "manifestKey", "from the file");
    auto made = installation(root, QByteArray("from the secret store"), true);
    EXPECT_EQ(made.key->key(), QByteArray("from the file"));
    EXPECT_EQ(made.secrets->writes(), 0);
}

TEST_F(KeyStoreTest, AnAnsweringSecretStoreKeepsTheKeyAndNoFileIsMade) {
    auto made = installation(root, std::nullopt, true);
    const auto key = made.key->key();
    EXPECT_EQ(key.size(), newKeySize);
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
    installation(root, QByteArray("desktop key"), true).key->key();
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
    const std::optional<std::string> previous = saved ? std::optional(saved) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    EXPECT_EQ(dataFolder(), root / "data" / "corvale");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(dataFolder().filename(), "corvale");
    EXPECT_EQ(dataFolder().parent_path().filename(), "share");
    if (previous) {
        ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(KeyStoreTest, TheDesktopStoreStaysSilentWithoutASessionBus) {
    // No application object: nothing to ask, answered at once.
    EXPECT_EQ(KeychainStore().read().first, SecretStore::Answer::silent);

    // A bus address that leads nowhere, so that no real store can be reached from a test.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    KeychainStore store;
    EXPECT_EQ(store.read().first, SecretStore::Answer::silent);
    EXPECT_FALSE(store.write("anything"));
}

} // namespace
