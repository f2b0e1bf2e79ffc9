#include "Corvale.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What a background run hands back: its value, or the description of the error that ended it.
// Exceptions do not cross the thread boundary; their text is all the status line needs.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::string error;
};

template <class T, class Work>
Outcome<T> capture(Work& work) {
    try {
        return {work(), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

} // namespace

Corvale::Corvale(Dialogs& dialogs, KeySource keySource, std::optional<fs::path> resources,
                 QObject* parent)
    : QObject(parent), dialogs_(dialogs), keySource_(std::move(keySource)),
      resources_(std::move(resources)) {}

// A run still under way works on its own copies; it is asked to stop after the current file, and
// its watcher dies with us, so whatever it hands back is dropped.
Corvale::~Corvale() {
    closing_->store(true);
}

void Corvale::notify() {
    emit changed();
}

template <class Result, class Work, class Publish>
void Corvale::runInBackground(Work work, Publish publish) {
    auto* watcher = new QFutureWatcher<Outcome<Result>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, publish = std::move(publish)]() mutable {
                publish(watcher->result());
                watcher->deleteLater();
                emit runFinished();
            });
    watcher->setFuture(
        QtConcurrent::run([work = std::move(work)]() mutable { return capture<Result>(work); }));
}

void Corvale::setSelection(std::optional<std::string> id) {
    if (id == selection_) {
        return;
    }
    selection_ = std::move(id);
    notify();
}

void Corvale::setRemoving(Field field, bool on) {
    const bool changedSet = on ? remove_.insert(field).second : remove_.erase(field) > 0;
    if (changedSet) {
        notify();
    }
}

PhotoAudit::Bytes Corvale::key() const {
    return keySource_();
}

void Corvale::choose() {
    if (auto directory = dialogs_.chooseDirectory()) {
        scan(*directory, false);
    }
}

void Corvale::startup() {
    if (root_ || !resources_) {
        return;
    }
    const fs::path photos = *resources_ / "Photos";
    std::error_code ec;
    if (!fs::exists(photos, ec)) {
        return;
    }
    scan(photos, true);
}

void Corvale::scan(const fs::path& directory, bool sample) {
    // The window never starts a second run while one is under way; a caller that does would
    // otherwise have two results racing to replace the same rows.
    if (busy_) {
        return;
    }
    root_ = directory;
    example_ = sample;
    busy_ = true;
    changes_.reset();
    status_ = StatusText::reading;
    notify();

    runInBackground<PhotoAudit::AuditResult>(
        [directory, key = key(), closing = closing_] {
            PhotoAudit::RunControl control;
            control.cancel = closing.get();
            return PhotoAudit::auditDirectory(directory, key, control);
        },
        [this](Outcome<PhotoAudit::AuditResult> outcome) {
            if (outcome.value) {
                status_ = PhotoAudit::auditStatus(*outcome.value);
                rows_ = std::move(outcome.value->rows);
                files_ = std::move(outcome.value->files);
                ++rowsGeneration_;
            } else {
                // The audit itself counts per-file failures; anything that escapes it is a
                // fault of the run, and saying so beats showing an empty audit as a result.
                status_ = std::move(outcome.error);
            }
            busy_ = false;
            notify();
        });
}

void Corvale::clean() {
    if (!root_ || busy_) {
        return;
    }
    const auto destination = dialogs_.chooseDirectory();
    if (!destination) {
        return;
    }
    fs::path folder;
    try {
        if (PhotoAudit::insideScanned(*root_, *destination)) {
            status_ = StatusText::insideScanned;
            notify();
            return;
        }
        folder = PhotoAudit::newCopyFolderName(*destination);
    } catch (const std::exception& e) {
        // A destination that cannot even be resolved is reported before anything is created.
        status_ = e.what();
        notify();
        return;
    }

    busy_ = true;
    status_ = StatusText::writing;
    notify();

    runInBackground<PhotoAudit::CopyResult>(
        [rows = rows_, files = files_, root = *root_, remove = remove_, folder,
         closing = closing_] {
            PhotoAudit::RunControl control;
            control.cancel = closing.get();
            return PhotoAudit::copyAll(rows, files, root, remove, folder, control);
        },
        [this](Outcome<PhotoAudit::CopyResult> outcome) {
            if (outcome.value) {
                rows_ = outcome.value->rows;
                ++rowsGeneration_;
                status_ = PhotoAudit::copySummary(*outcome.value);
            } else {
                status_ = std::move(outcome.error);
            }
            busy_ = false;
            notify();
        });
}

void Corvale::save(bool json) {
    const auto target = json ? dialogs_.saveFile("audit.json", ReportType::json)
                             : dialogs_.saveFile("audit.csv", ReportType::csv);
    if (!target) {
        return;
    }
    try {
        const std::string bytes = json ? PhotoAudit::writeManifest(rows_) : PhotoAudit::csv(rows_);
        PhotoAudit::storeAtomically(*target, bytes);
        status_ = StatusText::saved;
    } catch (const std::exception& e) {
        status_ = e.what();
    }
    notify();
}

void Corvale::compare() {
    const auto source = dialogs_.openFile(ReportType::json);
    if (!source) {
        return;
    }
    try {
        const auto prior = PhotoAudit::readManifestFile(*source);
        auto lines = PhotoAudit::diff(prior, rows_);
        const auto count = lines.size();
        changes_ = std::move(lines);
        status_ = std::to_string(count) + StatusText::compared;
    } catch (const std::exception& e) {
        status_ = e.what();
    }
    notify();
}

namespace Presentation {

std::size_t tileCount(const std::vector<AuditRow>& rows, Field field) {
    std::size_t count = 0;
    for (const auto& row : rows) {
        const auto& before = row.before();
        if (std::find(before.begin(), before.end(), field) != before.end()) {
            ++count;
        }
    }
    return count;
}

std::string tileLabel(std::size_t count) {
    return std::to_string(count) + " files";
}

const AuditRow* selectedRow(const std::vector<AuditRow>& rows,
                            const std::optional<std::string>& selection) {
    if (!selection) {
        return nullptr;
    }
    for (const auto& row : rows) {
        if (row.id() == *selection) {
            return &row;
        }
    }
    return nullptr;
}

// Item IDs are ASCII hexadecimal, so 12 bytes are 12 characters.
std::string itemCell(const AuditRow& row) {
    return row.id().substr(0, 12);
}

std::string foundCell(const AuditRow& row) {
    std::string text;
    for (const Field field : row.before()) {
        if (!text.empty()) {
            text += " \u00b7 ";
        }
        text += rawValue(field);
    }
    return text;
}

std::string copyCell(const AuditRow& row) {
    return row.pixelsMatch().value_or(false) ? "Verified" : "\u2014";
}

std::vector<std::string> detailLines(const AuditRow& row) {
    std::vector<std::string> lines{"Source SHA-256  " + row.originalHash()};
    if (row.copyHash()) {
        lines.push_back("Copy SHA-256  " + *row.copyHash());
    }
    return lines;
}

std::string changesText(const std::vector<std::string>& changes) {
    if (changes.empty()) {
        return "No changes to matched items.";
    }
    std::string text = changes.front();
    for (std::size_t i = 1; i < changes.size(); ++i) {
        text += '\n';
        text += changes[i];
    }
    return text;
}

std::string heading(bool example) {
    return example ? "Example audit" : "Audit results";
}

Enabling enabling(const Corvale& workspace) {
    const bool idle = !workspace.busy();
    return {idle, idle, idle && !workspace.rows().empty() && !workspace.remove().empty()};
}

} // namespace Presentation
