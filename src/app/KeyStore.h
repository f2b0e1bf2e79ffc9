#pragma once

// Where the identifier key lives. Item IDs are only comparable between audits made with the
// same key, so the window and the command line must find the same key on the same installation:
// `InstallationKey` is the one place that decides which store holds it, and it keeps to that
// decision once made.

#include "Keychain.h"
#include "PhotoAudit.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace IdentifierKey {

// The bytes of a newly made key. A stored key of another length is used as it is when it holds
// at least Limits::keyMinimumBytes, and refused (WeakKey) when it holds fewer.
inline constexpr int newKeySize = 32;

// Raised when a store cannot hand out a key; what() is a sentence for the user.
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised for a stored key too short to keep item IDs secret. It is never replaced by a new key
// on the quiet, since every item ID would change; what() says how to mend it.
class WeakKey : public Unavailable {
public:
    using Unavailable::Unavailable;
};

// A store of the identifier key. key() returns the stored bytes, or makes 32 random bytes,
// stores them and returns them when there are none. It throws when neither is possible, and
// WeakKey for stored bytes too few to be a key.
class Source {
public:
    Source() = default;
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    virtual std::string key() = 0;

    // After key(): a sentence for the user about a key that works but is less private than it
    // should be (a key file that other users may read), or none.
    const std::optional<std::string>& warning() const noexcept { return warning_; }

protected:
    std::optional<std::string> warning_;
};

// A protected per-user store that may or may not answer.
class SecretStore : public Source {
public:
    enum class Answer { found, missing, silent };

    // `silent`: no store answered in time, or it refused; the entry's state is unknown.
    virtual std::pair<Answer, std::string> read() = 0;
    // True once the store has confirmed that it holds `bytes` under the entry.
    virtual bool write(const std::string& bytes) = 0;

    // found: the bytes; missing: a new key, written; silent or a failed write: Unavailable.
    std::string key() override;
};

// The desktop's secret store through its door (Keychain.h), which `door` hands out when first
// asked: the door linked in, or one that loads it. `door` may throw Unavailable, which the
// store's request passes on. Each request waits at most `timeout`, so a session whose bus has no
// secret service costs a second, never a hang.
class KeychainStore final : public SecretStore {
public:
    using Door = const CorvaleKeychain* (*)();
    explicit KeychainStore(Door door, std::chrono::milliseconds timeout = std::chrono::seconds(1));
    std::pair<Answer, std::string> read() override;
    bool write(const std::string& bytes) override;

private:
    Door door_;
    std::chrono::milliseconds timeout_;
};

// A store held in memory, for tests and for front ends that must not touch any real store.
class MemoryStore final : public SecretStore {
public:
    // `answers` false makes a store that stays silent, like a session without a secret service.
    explicit MemoryStore(std::optional<std::string> stored = {}, bool answers = true);
    std::pair<Answer, std::string> read() override;
    bool write(const std::string& bytes) override;

    const std::optional<std::string>& stored() const noexcept { return stored_; }
    int writes() const noexcept { return writes_; }

private:
    std::optional<std::string> stored_;
    bool answers_;
    int writes_ = 0;
};

// A key file readable only by its owner: the raw bytes, nothing else. A missing file is created
// with mode 0600 in a folder made with mode 0700; creation is exclusive, so two processes that
// race both end up with the one key that won. Throws Unavailable, with a sentence that names
// the file, when the file can neither be read nor created, and WeakKey when it is too short.
// An existing file that group or others may read or write is used, with a warning().
class FileStore final : public Source {
public:
    explicit FileStore(std::filesystem::path file);
    std::string key() override;
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    std::filesystem::path file_;
};

// $XDG_DATA_HOME/corvale, or ~/.local/share/corvale when XDG_DATA_HOME is unset or relative.
std::filesystem::path dataFolder();

// The installation's key, wherever the installation keeps it:
// 1. a key file in `folder` (manifestKey) is used whenever it exists;
// 2. otherwise the secret store, when it answers; the folder then records that choice (a file
//    "keyStore"), so that a later session without the secret store fails instead of quietly
//    making a second key and with it a second set of item IDs;
// 3. otherwise, and only if no such record exists, a new key file.
class InstallationKey final : public Source {
public:
    InstallationKey(std::filesystem::path folder, std::unique_ptr<SecretStore> secrets);
    std::string key() override;

private:
    std::filesystem::path folder_;
    std::unique_ptr<SecretStore> secrets_;
};

// The key store of this user's installation: dataFolder() and the desktop's secret store behind
// `door`.
std::unique_ptr<Source> forInstallation(KeychainStore::Door door);

// 32 bytes from the engine's random generator. Throws Unavailable if it has no entropy.
std::string randomKey();

// The key for one audit: the store's key, or, when the store cannot give one, a fresh random
// key that is used for this audit only (its item IDs will match no other audit). Whatever the
// store throws is caught, except WeakKey: a stored key that is too short is the user's to mend,
// and an audit under a stand-in key would hide it. With neither memory nor entropy left the
// key is empty.
PhotoAudit::Bytes obtain(Source& source);

inline PhotoAudit::Bytes toBytes(const std::string& key) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    return {bytes, bytes + key.size()};
}

} // namespace IdentifierKey
