// The bridge to the desktop's secret store: the application layer's one door to QtKeychain.

#include "Keychain.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <qt6keychain/keychain.h>

namespace IdentifierKey {
namespace {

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

int read(long timeoutMs, void (*take)(void*, const char*, size_t), void* context) {
    try {
        const auto outcome =
            runJob([] { return new QKeychain::ReadPasswordJob(QString::fromLatin1(serviceName)); },
                   std::chrono::milliseconds(timeoutMs));
        if (!outcome) {
            return corvaleKeychainSilent;
        }
        switch (outcome->error) {
        case QKeychain::NoError:
            take(context, outcome->data.constData(), static_cast<size_t>(outcome->data.size()));
            return corvaleKeychainFound;
        case QKeychain::EntryNotFound:
            return corvaleKeychainMissing;
        default:
            return corvaleKeychainSilent;
        }
    } catch (...) {
        // Nothing may cross the C table; a store that cannot be asked is a silent one.
        return corvaleKeychainSilent;
    }
}

int write(long timeoutMs, const char* bytes, size_t size) {
    try {
        const QByteArray data(bytes, static_cast<qsizetype>(size));
        const auto outcome = runJob(
            [data] {
                auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(serviceName));
                job->setBinaryData(data);
                return job;
            },
            std::chrono::milliseconds(timeoutMs));
        return outcome && outcome->error == QKeychain::NoError ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int unanswered() {
    return KeychainThread::unanswered.load() > 0 ? 1 : 0;
}

constexpr CorvaleKeychain door{read, write, unanswered};

} // namespace
} // namespace IdentifierKey

const CorvaleKeychain* corvale_keychain() {
    return &IdentifierKey::door;
}
