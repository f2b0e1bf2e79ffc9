#pragma once

// Work on Qt's thread pool whose result comes back on the thread of a QObject, as one value:
// exceptions do not cross the thread boundary, so a failure arrives as the words that describe
// it.

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace AsyncTask {

// What a task hands back: its value, or why it failed.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::string error;
};

// Runs `work` (returning T) on `pool`; `done` then receives its Outcome on `context`'s thread,
// unless `context` is gone by then. An exception from `work` becomes `describe(e)`.
template <class T, class Work, class Done>
void run(QObject* context, QThreadPool* pool, Work work,
         std::string (*describe)(const std::exception&), Done done) {
    auto* watcher = new QFutureWatcher<Outcome<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         done(watcher->result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(pool, [work = std::move(work), describe]() mutable {
        try {
            return Outcome<T>{work(), {}};
        } catch (const std::exception& e) {
            return Outcome<T>{std::nullopt, describe(e)};
        }
    }));
}

// The same on Qt's global thread pool.
template <class T, class Work, class Done>
void run(QObject* context, Work work, std::string (*describe)(const std::exception&), Done done) {
    run<T>(context, QThreadPool::globalInstance(), std::move(work), describe, std::move(done));
}

} // namespace AsyncTask
