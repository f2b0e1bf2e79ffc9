// The bridge to the desktop's secret store: the application layer's one door to QtKeychain.

#include "KeyStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <future>
#include <mutex>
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

} // namespace

bool lookupUnanswered() {
    return KeychainThread::unanswered.load() > 0;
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

} // namespace IdentifierKey
