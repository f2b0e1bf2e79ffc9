// The identifier key's stores and the choice between them: which store holds the
// installation's key, and the key an audit gets when none can.

#include "KeyStore.h"

#include "KeyFile.h"
#include "Limits.h"

#include <system_error>

namespace fs = std::filesystem;

namespace IdentifierKey {
namespace {

// Records that the secret store holds the installation's key.
constexpr const char* choiceRecord = "keyStore";

std::string strongStored(std::string key) {
    requireStrong(key, "The key in the desktop's secret store",
                  std::string("Remove its entry \u201c") + entryName +
                      "\u201d to have a new 32-byte key made, or store a longer one.");
    return key;
}

} // namespace

void requireStrong(const std::string& key, const std::string& holder, const std::string& mend) {
    constexpr auto minimum = PhotoAudit::Limits::keyMinimumBytes;
    if (key.size() >= static_cast<std::size_t>(minimum)) {
        return;
    }
    throw WeakKey(holder + " holds " + std::to_string(key.size()) +
                  (key.size() == 1 ? " byte" : " bytes") + "; a key needs at least " +
                  std::to_string(minimum) + " random bytes. " + mend);
}

std::string randomKey() {
    std::string key(newKeySize, '\0');
    if (!PhotoAudit::randomBytes({reinterpret_cast<std::uint8_t*>(key.data()), newKeySize})) {
        throw Unavailable("The system's random generator is not available.");
    }
    return key;
}

std::string SecretStore::key() {
    auto [answer, bytes] = read();
    if (answer == Answer::found) {
        return strongStored(std::move(bytes));
    }
    if (answer == Answer::missing) {
        auto made = randomKey();
        if (write(made)) {
            return made;
        }
    }
    throw Unavailable("The secret store did not answer.");
}

MemoryStore::MemoryStore(std::optional<std::string> stored, bool answers)
    : stored_(std::move(stored)), answers_(answers) {}

std::pair<SecretStore::Answer, std::string> MemoryStore::read() {
    if (!answers_) {
        return {Answer::silent, {}};
    }
    return stored_ ? std::pair{Answer::found, *stored_} : std::pair{Answer::missing, std::string{}};
}

bool MemoryStore::write(const std::string& bytes) {
    if (!answers_) {
        return false;
    }
    stored_ = bytes;
    ++writes_;
    return true;
}

InstallationKey::InstallationKey(fs::path folder, std::unique_ptr<SecretStore> secrets)
    : folder_(std::move(folder)), secrets_(std::move(secrets)) {}

std::string InstallationKey::key() {
    const auto file = folder_ / entryName;
    const auto record = folder_ / choiceRecord;
    std::error_code ec;
    const auto fromFile = [&] {
        FileStore store(file);
        auto key = store.key();
        warning_ = store.warning();
        return key;
    };
    if (fs::exists(fs::symlink_status(file, ec))) {
        return fromFile();
    }
    const auto remember = [&] {
        // Best effort: without the record the key still works; only the guard against a
        // second key in a later session without the secret store is lost.
        std::error_code ignored;
        if (fs::exists(record, ignored)) {
            return;
        }
        try {
            makeKeyFolder(folder_);
            createKeyFile(record, "secret store\n");
        } catch (const std::exception&) {
        }
    };
    auto [answer, bytes] = secrets_->read();
    if (answer == SecretStore::Answer::found) {
        auto key = strongStored(std::move(bytes));
        remember();
        return key;
    }
    if (answer == SecretStore::Answer::missing) {
        auto made = randomKey();
        if (secrets_->write(made)) {
            remember();
            return made;
        }
    } else if (fs::exists(record, ec)) {
        throw Unavailable(
            "The identifier key is kept in the desktop's secret store, which did not answer.");
    }
    return fromFile();
}

KeychainStore::KeychainStore(Door door, std::chrono::milliseconds timeout)
    : door_(door), timeout_(timeout) {}

std::pair<SecretStore::Answer, std::string> KeychainStore::read() {
    std::string bytes;
    const auto take = [](void* context, const char* data, std::size_t size) {
        static_cast<std::string*>(context)->assign(data, size);
    };
    switch (door_()->read(static_cast<long>(timeout_.count()), take, &bytes)) {
    case corvaleKeychainFound:
        return {Answer::found, std::move(bytes)};
    case corvaleKeychainMissing:
        return {Answer::missing, {}};
    default:
        return {Answer::silent, {}};
    }
}

bool KeychainStore::write(const std::string& bytes) {
    return door_()->write(static_cast<long>(timeout_.count()), bytes.data(), bytes.size()) == 1;
}

std::unique_ptr<Source> forInstallation(KeychainStore::Door door) {
    return std::make_unique<InstallationKey>(dataFolder(), std::make_unique<KeychainStore>(door));
}

PhotoAudit::Bytes obtain(Source& source) {
    // Every step below may throw (a store's own failures, no entropy, no memory);
    // none of that may end the program, so each catches everything it can meet.
    try {
        return toBytes(source.key());
    } catch (const WeakKey&) {
        throw;
    } catch (...) {
        // The audit goes on with a key in hand; this one is not stored, so its item IDs match no
        // other audit, which is the honest outcome when the key cannot be found.
    }
    try {
        return toBytes(randomKey());
    } catch (...) {
    }
    try {
        PhotoAudit::Bytes key(newKeySize);
        if (PhotoAudit::randomBytes(key)) {
            return key;
        }
    } catch (...) {
    }
    // Not even 32 bytes of memory, or no entropy at all: the empty key, which needs neither. The
    // audit that asked for it meets the same shortage at once and fails with its own message.
    return {};
}

} // namespace IdentifierKey
