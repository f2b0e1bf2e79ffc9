// The identifier key's stores. This file is the application layer's one door to QtKeychain and
// to OpenSSL's random generator.

#include "KeyStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <openssl/rand.h>
#include <pwd.h>
#include <qt6keychain/keychain.h>
#include <span>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace IdentifierKey {
namespace {

// A key file longer than this is not a key someone meant to give us (a photo passed to
// --key-file by mistake, say); refusing it beats hashing every path with a megabyte of noise.
constexpr std::size_t keyFileLimit = 1 << 20;

// Records that the secret store holds the installation's key.
constexpr const char* choiceRecord = "keyStore";

[[noreturn]] void throwErrno(const char* what, const fs::path& path) {
    const int code = errno; // before anything below can change it
    throw std::system_error(code, std::generic_category(), std::string(what) + " " + path.string());
}

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }
    // close() can report a deferred write error; the caller decides what it means.
    int release() noexcept {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The folder that holds key files: made with 0700 when missing, its parents as usual.
void makeFolder(const fs::path& folder) {
    if (folder.empty()) {
        return;
    }
    if (!folder.parent_path().empty() && folder.parent_path() != folder) {
        fs::create_directories(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throwErrno("Cannot create the folder", folder);
    }
}

// The bytes of an existing key file, or none when it does not exist.
std::optional<QByteArray> readKeyFile(const fs::path& file) {
    // O_NONBLOCK: opening a FIFO placed at the key's path must not wait for a writer.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwErrno("Cannot read the key file", file);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throwErrno("Cannot read the key file", file);
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        throwErrno("The key file is not a regular file:", file);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > keyFileLimit) {
        errno = EFBIG;
        throwErrno("The key file is larger than a key can be:", file);
    }
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const auto got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throwErrno("Cannot read the key file", file);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<qsizetype>(got));
        if (static_cast<std::size_t>(bytes.size()) > keyFileLimit) {
            errno = EFBIG;
            throwErrno("The key file is larger than a key can be:", file);
        }
    }
    return bytes;
}

void writeAll(int fd, const QByteArray& bytes, const fs::path& file) {
    const char* data = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const auto put = ::write(fd, data, left);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            throwErrno("Cannot write the key file", file);
        }
        data += put;
        left -= static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0) {
        throwErrno("Cannot write the key file", file);
    }
}

// Makes the key file with `bytes` unless another process made it first. The bytes go to a
// private temporary file that link() then puts in place: link fails when the name exists, like
// O_EXCL, and unlike O_EXCL on the final name it never shows a half-written key to a process
// that reads at the wrong moment. File systems without hard links get O_EXCL on the name.
// Returns false when the file already existed.
bool createKeyFile(const fs::path& file, const QByteArray& bytes) {
    auto pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    Descriptor temp(::mkostemp(pattern.data(), O_CLOEXEC)); // mode 0600
    if (temp.get() < 0) {
        throwErrno("Cannot create the key file", file);
    }
    const fs::path tempPath = pattern;
    try {
        writeAll(temp.get(), bytes, file);
        if (temp.release() != 0) {
            throwErrno("Cannot write the key file", file);
        }
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    const int linked = ::link(tempPath.c_str(), file.c_str());
    const int linkError = errno;
    ::unlink(tempPath.c_str());
    if (linked == 0) {
        return true;
    }
    if (linkError == EEXIST) {
        return false;
    }
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS) {
        errno = linkError;
        throwErrno("Cannot create the key file", file);
    }
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throwErrno("Cannot create the key file", file);
    }
    writeAll(fd.get(), bytes, file);
    if (fd.release() != 0) {
        throwErrno("Cannot write the key file", file);
    }
    return true;
}

// QtKeychain's jobs finish through queued signals, and its job queue is an object that stays in
// the thread that first used it. So every job runs on one thread of its own that lives as long
// as the QCoreApplication: callers on any thread (the window's included) only wait, bounded, on
// a future, and no caller ever spins a nested event loop.
class KeychainThread {
public:
    static QObject* context() {
        std::lock_guard lock(mutex_);
        if (thread_ == nullptr) {
            thread_ = new QThread;
            thread_->setObjectName(QStringLiteral("keychain"));
            context_ = new QObject;
            context_->moveToThread(thread_);
            thread_->start();
            qAddPostRoutine(&KeychainThread::stop);
        }
        return context_;
    }

private:
    // Runs while the QCoreApplication is destroyed: a running QThread must not outlive it.
    static void stop() {
        std::lock_guard lock(mutex_);
        if (thread_ == nullptr) {
            return;
        }
        thread_->quit();
        // A bus that accepted the connection but never answers blocks the thread inside
        // QtDBus, where quit() cannot reach it. Leave such a thread to the end of the process
        // rather than hang the application's shutdown on it.
        if (!thread_->wait(QDeadlineTimer(std::chrono::milliseconds(500)))) {
            return;
        }
        delete context_; // its thread has ended, so nothing else can touch it
        delete thread_;
        context_ = nullptr;
        thread_ = nullptr;
    }

public:
    // Requests sent to the store that have not been answered yet, timed out ones included.
    static inline std::atomic<int> unanswered{0};

private:
    static inline std::mutex mutex_;
    static inline QThread* thread_ = nullptr;
    static inline QObject* context_ = nullptr;
};

struct JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts the job made by `make` on the keychain thread and waits for it at most `timeout`.
// A job that answers later finishes into a promise nobody waits for, and deletes itself.
template <class Make>
std::optional<JobOutcome> runJob(Make make, std::chrono::milliseconds timeout) {
    if (QCoreApplication::instance() == nullptr) {
        return std::nullopt; // no application, no bus connection to ask
    }
    auto promise = std::make_shared<std::promise<JobOutcome>>();
    auto outcome = promise->get_future();
    ++KeychainThread::unanswered;
    QMetaObject::invokeMethod(
        KeychainThread::context(),
        [make, promise] {
            QKeychain::Job* job = make();
            job->setAutoDelete(true);
            job->setKey(QString::fromLatin1(entryName));
            QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
                JobOutcome result;
                result.error = done->error();
                if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
                    result.data = reading->binaryData();
                }
                promise->set_value(std::move(result));
                --KeychainThread::unanswered;
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (outcome.wait_for(timeout) != std::future_status::ready) {
        return std::nullopt;
    }
    return outcome.get();
}

// The kernel's generator straight into `key`: no allocation, no exception, no file to open.
bool kernelRandom(std::span<std::uint8_t> key) noexcept {
    std::size_t filled = 0;
    while (filled < key.size()) {
        const auto got = ::getrandom(key.data() + filled, key.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

bool lookupUnanswered() {
    return KeychainThread::unanswered.load() > 0;
}

QByteArray randomKey() {
    QByteArray key(newKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), newKeySize) != 1) {
        throw Unavailable("The system's random generator is not available.");
    }
    return key;
}

QByteArray SecretStore::key() {
    auto [answer, bytes] = read();
    if (answer == Answer::found) {
        return bytes;
    }
    if (answer == Answer::missing) {
        auto made = randomKey();
        if (write(made)) {
            return made;
        }
    }
    throw Unavailable("The secret store did not answer.");
}

KeychainStore::KeychainStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

std::pair<SecretStore::Answer, QByteArray> KeychainStore::read() {
    const auto outcome = runJob(
        [] { return new QKeychain::ReadPasswordJob(QString::fromLatin1(serviceName)); }, timeout_);
    if (!outcome) {
        return {Answer::silent, {}};
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        return {Answer::found, outcome->data};
    case QKeychain::EntryNotFound:
        return {Answer::missing, {}};
    default:
        return {Answer::silent, {}};
    }
}

bool KeychainStore::write(const QByteArray& bytes) {
    const auto outcome = runJob(
        [bytes] {
            auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(serviceName));
            job->setBinaryData(bytes);
            return job;
        },
        timeout_);
    return outcome && outcome->error == QKeychain::NoError;
}

MemoryStore::MemoryStore(std::optional<QByteArray> stored, bool answers)
    : stored_(std::move(stored)), answers_(answers) {}

std::pair<SecretStore::Answer, QByteArray> MemoryStore::read() {
    if (!answers_) {
        return {Answer::silent, {}};
    }
    return stored_ ? std::pair{Answer::found, *stored_} : std::pair{Answer::missing, QByteArray{}};
}

bool MemoryStore::write(const QByteArray& bytes) {
    if (!answers_) {
        return false;
    }
    stored_ = bytes;
    ++writes_;
    return true;
}

FileStore::FileStore(fs::path file) : file_(std::move(file)) {}

QByteArray FileStore::key() {
    if (auto stored = readKeyFile(file_)) {
        return *stored;
    }
    makeFolder(file_.parent_path());
    auto made = randomKey();
    if (createKeyFile(file_, made)) {
        return made;
    }
    // Another process created the file between our look and our link: its key is the key.
    if (auto stored = readKeyFile(file_)) {
        return *stored;
    }
    errno = ENOENT;
    throwErrno("The key file vanished while it was being created:", file_);
}

fs::path dataFolder() {
    // XDG's base directory rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg) / "corvale";
    }
    fs::path home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
        home = env;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
        home = entry->pw_dir;
    }
    return home / ".local" / "share" / "corvale";
}

InstallationKey::InstallationKey(fs::path folder, std::unique_ptr<SecretStore> secrets)
    : folder_(std::move(folder)), secrets_(std::move(secrets)) {}

QByteArray InstallationKey::key() {
    const auto file = folder_ / entryName;
    const auto record = folder_ / choiceRecord;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) {
        return FileStore(file).key();
    }
    const auto remember = [&] {
        // Best effort: without the record the key still works; only the guard against a
        // second key in a later session without the secret store is lost.
        std::error_code ignored;
        if (fs::exists(record, ignored)) {
            return;
        }
        try {
            makeFolder(folder_);
            createKeyFile(record, QByteArrayLiteral("secret store\n"));
        } catch (const std::exception&) {
        }
    };
    auto [answer, bytes] = secrets_->read();
    if (answer == SecretStore::Answer::found) {
        remember();
        return bytes;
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
    return FileStore(file).key();
}

std::unique_ptr<Source> forInstallation() {
    return std::make_unique<InstallationKey>(dataFolder(), std::make_unique<KeychainStore>());
}

PhotoAudit::Bytes obtain(Source& source) noexcept {
    // Every step below may throw (a store's own failures, OpenSSL without entropy, no memory);
    // none of that may end the program, so each catches everything it can meet.
    try {
        return toBytes(source.key());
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
        if (kernelRandom(key)) {
            return key;
        }
    } catch (...) {
    }
    // Not even 32 bytes of memory, or no entropy at all: the empty key, which needs neither. The
    // audit that asked for it meets the same shortage at once and fails with its own message.
    return {};
}

} // namespace IdentifierKey
