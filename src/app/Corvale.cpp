#include "Corvale.h"

#include "AsyncTask.h"
#include "Presentation.h"
#include "Words.h"
#include "files/NewFile.h"
#include "reports/ReportFiles.h"
#include "text/Sentence.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <exception>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <new>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

using AsyncTask::Outcome;

// The rows of an audit are made on a pool thread and freed here when the next audit replaces
// them; glibc keeps what a thread's arena freed for that arena, so each audit that lands on
// another pool thread would keep a whole audit's worth more. Handing the free pages back once a
// run's result is in place keeps repeated audits of one folder at the memory of one.
void giveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

using PhotoAudit::sentence;
using Presentation::failureReason;

// "Writing “audit.json”…": what a report command is doing while the window waits for it.
std::string writingReport(const fs::path& file) {
    return Words::utf8(Words::translate("Corvale", "Writing \u201c%1\u201d\u2026")
                           .arg(Words::text(file.filename().string())));
}

std::string comparingReport(const fs::path& file) {
    return Words::utf8(Words::translate("Corvale", "Comparing with \u201c%1\u201d\u2026")
                           .arg(Words::text(file.filename().string())));
}

} // namespace

std::string StatusText::said(const char* text) {
    return Words::utf8(Words::translate("StatusText", text));
}

Corvale::Corvale(Dialogs& dialogs, KeySource keySource, std::optional<fs::path> resources,
                 QObject* parent)
    : QObject(parent), dialogs_(dialogs), keySource_(std::move(keySource)),
      resources_(std::move(resources)), progressTimer_(new QTimer(this)) {
    // Often enough to read as live, seldom enough to cost nothing beside a copy.
    progressTimer_->setInterval(100);
    // One run at a time, on one thread that stays: the rows an audit makes are then freed into
    // the allocator's arena that made them, and the next audit reuses it rather than another.
    runThread_.setMaxThreadCount(1);
    runThread_.setExpiryTimeout(-1);
    connect(progressTimer_, &QTimer::timeout, this, &Corvale::showProgress);
}

// A run still under way works on its own copies; it is asked to stop after the current file, and
// its watcher dies with us, so whatever it hands back is dropped.
Corvale::~Corvale() {
    stop_->store(true);
    ++*detailTicket_;
}

Corvale::Runs Corvale::engineRuns(std::shared_ptr<PhotoAudit::Threads::Cores> cores) {
    return {[cores](const fs::path& root, const PhotoAudit::Bytes& key,
                    PhotoAudit::RunControl control) {
                control.cores = cores;
                return PhotoAudit::auditDirectory(root, key, control);
            },
            [cores](const std::vector<PhotoAudit::Item>& items, const fs::path& root,
                    const FieldSet& remove, const fs::path& folder, PhotoAudit::RunControl control,
                    PhotoAudit::CopyFormat format) {
                control.cores = cores;
                return PhotoAudit::copyAll(items, root, remove, folder, control, format);
            },
            [cores](const fs::path& file, const std::function<bool()>& stale) {
                ItemDetail read;
                read.ready = true;
                try {
                    const auto input = PhotoAudit::read(file);
                    read.evidence = input.evidence;
                    read.notes = input.notes;
                    // Rendering is the costly half; a reader who moved on does not wait for it.
                    if (stale()) {
                        return read;
                    }
                    read.preview =
                        PhotoAudit::shrink(PhotoAudit::renditionWithoutDigest(input, cores.get()),
                                           previewWidth, previewHeight);
                } catch (const std::exception& e) {
                    read.refusal = Presentation::imageReason(file, e);
                }
                return read;
            }};
}

std::shared_ptr<std::atomic<bool>> Corvale::startRun(Run run) {
    running_ = run;
    busy_ = true;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    return stop_;
}

Corvale::Closing Corvale::requestClose() {
    if (running_ != Run::copy) {
        return Closing::now;
    }
    if (stop_->load()) {
        return Closing::afterRun; // already asked and answered
    }
    if (!dialogs_.stopCopying()) {
        return Closing::no;
    }
    // The question waits in an event loop of its own, in which the run may have come back: then
    // there is nothing left to wait for, and no finish signal will come again.
    if (running_ == Run::none) {
        return Closing::now;
    }
    cancel();
    return Closing::afterRun;
}

void Corvale::cancel() {
    if ((running_ != Run::audit && running_ != Run::copy) || stop_->load()) {
        return;
    }
    stop_->store(true);
    status_ = StatusText::said(StatusText::stopping);
    notify();
}

std::optional<Corvale::Count> Corvale::progress() const {
    if (running_ == Run::none) {
        return std::nullopt;
    }
    return shownCount_;
}

void Corvale::showProgress() {
    if (running_ == Run::none || stop_->load() || !progress_) {
        return;
    }
    const Count now{progress_->done.load(), progress_->total.load()};
    if (now.total == 0 ||
        (shownCount_ && shownCount_->done == now.done && shownCount_->total == now.total)) {
        return;
    }
    shownCount_ = now;
    // An audit keeps its status while it runs; the window shows the count beside it.
    if (running_ == Run::copy) {
        status_ = Presentation::copyingStatus(now.done, now.total);
    }
    emit progressed();
}

const PhotoAudit::Item* Corvale::item(std::string_view id) const noexcept {
    const auto found =
        std::find_if(items_.begin(), items_.end(),
                     [id](const PhotoAudit::Item& item) { return item.row.id() == id; });
    return found != items_.end() ? &*found : nullptr;
}

fs::path Corvale::location(const PhotoAudit::Item& item) const {
    return audited_.value_or(fs::path()) / item.path;
}

void Corvale::showFile(const std::string& id) {
    const PhotoAudit::Item* shown = item(id);
    if (shown == nullptr) {
        return;
    }
    const fs::path folder = location(*shown).parent_path();
    // Beside the status, which keeps what the last run or command said.
    if (!dialogs_.showFolder(folder)) {
        statusNote_ = sentence("Could not show", folder, "no file manager took it");
        notify();
    }
}

void Corvale::showCopies() {
    if (copies_ && !dialogs_.showFolder(*copies_)) {
        statusNote_ = sentence("Could not show", *copies_, "no file manager took it");
        notify();
    }
}

void Corvale::setProblemsShown(bool shown) {
    if (shown != problemsShown_) {
        problemsShown_ = shown;
        ++listsGeneration_;
        notify();
    }
}

void Corvale::loadDetail() {
    // Every request makes those before it stale, also when there is nothing to read now.
    const std::uint64_t ticket = ++*detailTicket_;
    const PhotoAudit::Item* selected = selection_ ? item(*selection_) : nullptr;
    ++detailGeneration_;
    // An item from elsewhere (a test's audit) may have no file to read.
    if (selected == nullptr || selected->path.empty()) {
        detail_.reset();
        return;
    }
    detail_ = ItemDetail{selected->row.id(), false, {}, {}, std::nullopt, {}};

    AsyncTask::run<ItemDetail>(
        this,
        [look = runs_.look, location = location(*selected), ticket, current = detailTicket_] {
            if (current->load() != ticket) {
                return ItemDetail{};
            }
            return look(location, [&] { return current->load() != ticket; });
        },
        &failureReason,
        [this, ticket](Outcome<ItemDetail> outcome) {
            // A result for a selection that has moved on is dropped, not shown for a moment.
            if (ticket == detailTicket_->load() && detail_ && outcome.value) {
                outcome.value->id = detail_->id;
                detail_ = std::move(*outcome.value);
                ++detailGeneration_;
                notify();
            }
        });
}

void Corvale::notify() {
    emit changed();
}

template <class Result, class Work, class Publish>
void Corvale::runInBackground(Work work, Publish publish) {
    AsyncTask::run<Result>(this, &runThread_, std::move(work), &failureReason,
                           [this, publish = std::move(publish)](Outcome<Result> outcome) mutable {
                               publish(std::move(outcome));
                               emit runFinished();
                           });
}

void Corvale::setSelection(std::optional<std::string> id) {
    if (id == selection_) {
        return;
    }
    selection_ = std::move(id);
    loadDetail();
    notify();
}

void Corvale::setRemoving(Field field, bool on) {
    const bool changedSet = on ? remove_.insert(field).second : remove_.erase(field) > 0;
    if (changedSet) {
        notify();
    }
}

void Corvale::setKeepJpeg(bool on) {
    if (on != keepJpeg_) {
        keepJpeg_ = on;
        settings_->setFlag(SettingName::keepJpeg, on);
        notify();
    }
}

void Corvale::setKeepFormat(bool on) {
    if (on != keepFormat_) {
        keepFormat_ = on;
        settings_->setFlag(SettingName::keepFormat, on);
        notify();
    }
}

void Corvale::setSettings(std::shared_ptr<Settings> settings) {
    settings_ = std::move(settings);
    keepJpeg_ = settings_->flag(SettingName::keepJpeg).value_or(false);
    keepFormat_ = settings_->flag(SettingName::keepFormat).value_or(false);
    notify();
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
    audit(directory, sample, std::nullopt);
}

void Corvale::scanFor(const fs::path& file) {
    audit(file.parent_path(), false, file.filename().string());
}

void Corvale::open(const fs::path& item) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(item, ec);
    const fs::path path = ec ? item : absolute.lexically_normal();
    if (fs::is_directory(path, ec)) {
        scan(path, false);
    } else if (fs::is_regular_file(path, ec)) {
        scanFor(path);
    } else {
        status_ =
            sentence("Could not open", item,
                     fs::exists(fs::symlink_status(item, ec)) ? "it is neither a folder nor a file"
                                                              : "there is no such folder or file");
        notify();
    }
}

void Corvale::auditAfresh() {
    if (audited_) {
        audit(*audited_, example_, std::nullopt, true);
    }
}

void Corvale::audit(const fs::path& directory, bool sample, std::optional<std::string> select,
                    bool afresh) {
    // The window never starts a second run while one is under way; a caller that does would
    // otherwise have two results racing to replace the same rows.
    if (busy_ || running_ != Run::none) {
        return;
    }
    // The items on screen are not touched until the run is back. What the run under way shows
    // in their place is kept until then: the folder the items came from goes with them, so a
    // failed run puts it back and a copy run never checks against a folder it did not audit; a
    // stopped run also puts back the comparison, whole, and the status, since the results they
    // describe stay on screen.
    struct Previous {
        std::optional<fs::path> root;
        bool example;
        std::string status;
        Comparison comparison;
    };
    auto previous = std::make_shared<Previous>(Previous{std::exchange(root_, directory),
                                                        std::exchange(example_, sample), status_,
                                                        std::exchange(comparison_, {})});
    auto stop = startRun(Run::audit);
    statusNote_.clear();
    ++listsGeneration_;
    status_ = StatusText::said(StatusText::reading);
    shownCount_.reset();
    progress_ = std::make_shared<Progress>();
    progressTimer_->start();
    notify();

    runInBackground<PhotoAudit::AuditResult>(
        // The key is obtained here, off the GUI thread: a secret store may take its time to
        // answer, and the window must not freeze meanwhile.
        [audit = runs_.audit, keySource = keySource_, directory, stop, progress = progress_,
         remembered = remembered_, afresh] {
            PhotoAudit::RunControl control;
            control.cancel = stop.get();
            control.jobs = PhotoAudit::defaultJobs(PhotoAudit::RunKind::audit);
            if (remembered) {
                control.remember = PhotoAudit::Remembering{*remembered, afresh};
            }
            // Two stores per file beside reading it whole: the count costs the audit nothing.
            control.progress = [progress](std::size_t done, std::optional<std::size_t> total,
                                          const fs::path&) {
                progress->done = done;
                progress->total = total.value_or(0);
            };
            try {
                return audit(directory, keySource(), control);
            } catch (const std::exception& e) {
                // The audit itself counts per-file failures; anything that escapes it is a
                // fault of the run, and saying so beats showing an empty audit as a result.
                throw std::runtime_error(Presentation::auditFailure(directory, e));
            }
        },
        [this, directory, previous,
         select = std::move(select)](Outcome<PhotoAudit::AuditResult> outcome) mutable {
            progressTimer_->stop();
            progress_.reset();
            const auto restore = [&] {
                root_ = std::move(previous->root);
                example_ = previous->example;
            };
            if (outcome.value && outcome.value->cancelled) {
                restore();
                status_ = std::move(previous->status);
                comparison_ = std::move(previous->comparison);
                ++listsGeneration_;
                statusNote_ = StatusText::said(StatusText::auditStopped);
            } else if (outcome.value) {
                auto& result = *outcome.value;
                status_ = Presentation::auditStatus(result);
                items_ = std::move(result.items);
                audited_ = directory;
                problems_.clear();
                for (auto& file : result.unreadableFiles) {
                    problems_.push_back(
                        {Problem::Kind::unreadable, std::move(file.path), file.reason()});
                }
                for (auto& file : result.notAudited) {
                    problems_.push_back(
                        {Problem::Kind::notAudited, std::move(file.path), file.reason()});
                }
                for (auto& file : result.notReadWhole) {
                    problems_.push_back(
                        {Problem::Kind::notReadWhole, std::move(file.path), file.reason()});
                }
                problemsShown_ = false;
                ++listsGeneration_;
                copies_.reset();
                ++rowsGeneration_;
                if (select) {
                    for (const auto& item : items_) {
                        if (item.path == *select) {
                            selection_ = item.row.id();
                        }
                    }
                }
                loadDetail();
            } else {
                // The rows and the folder they came from stay as they were; the problem is
                // listed first, beside those of the audit still shown.
                status_ = outcome.error;
                std::erase_if(problems_, [](const Problem& p) { return p.path.empty(); });
                problems_.insert(problems_.begin(),
                                 Problem{Problem::Kind::unreadable, {}, outcome.error});
                ++listsGeneration_;
                restore();
            }
            running_ = Run::none;
            busy_ = false;
            notify();
            giveBackFreedMemory();
        });
}

void Corvale::clean() {
    if (!root_ || busy_ || running_ != Run::none) {
        return;
    }
    const auto destination = dialogs_.chooseDestination(*root_);
    if (!destination) {
        return;
    }
    fs::path folder;
    try {
        if (PhotoAudit::insideScanned(*root_, *destination)) {
            status_ = StatusText::said(StatusText::insideScanned);
            notify();
            return;
        }
        folder = PhotoAudit::newCopyFolderName(*destination);
    } catch (const std::exception& e) {
        // A destination that cannot even be resolved is reported before anything is created.
        status_ = Presentation::failure("Could not use", *destination, e);
        notify();
        return;
    }

    auto stop = startRun(Run::copy);
    status_ = StatusText::said(StatusText::writing);
    statusNote_.clear();
    shownCount_.reset();
    progress_ = std::make_shared<Progress>();
    progressTimer_->start();
    notify();

    runInBackground<PhotoAudit::CopyResult>(
        [copy = runs_.copy, items = items_, root = *root_, remove = remove_, folder, stop,
         progress = progress_,
         format = keepFormat_ ? PhotoAudit::CopyFormat::keepFormat
                  : keepJpeg_ ? PhotoAudit::CopyFormat::keepJpeg
                              : PhotoAudit::CopyFormat::png] {
            PhotoAudit::RunControl control;
            control.cancel = stop.get();
            control.jobs = PhotoAudit::defaultJobs(PhotoAudit::RunKind::copy);
            control.progress = [progress](std::size_t done, std::optional<std::size_t> total,
                                          const fs::path&) {
                progress->done = done;
                progress->total = total.value_or(0);
            };
            return copy(items, root, remove, folder, control, format);
        },
        [this, destination = *destination](Outcome<PhotoAudit::CopyResult> outcome) {
            progressTimer_->stop();
            progress_.reset();
            if (outcome.value) {
                auto& result = *outcome.value;
                status_ = result.cancelled ? Presentation::interruptedSummary(result)
                                           : Presentation::copySummary(result);
                items_ = std::move(result.items);
                ++rowsGeneration_;
                std::erase_if(problems_,
                              [](const Problem& p) { return p.kind == Problem::Kind::skipped; });
                for (const auto& item : items_) {
                    if (item.copy.state == PhotoAudit::CopyOutcome::State::skipped) {
                        problems_.push_back({Problem::Kind::skipped,
                                             item.path.empty() ? item.row.id() : item.path,
                                             item.copy.detail});
                    }
                }
                copies_ = result.folder;
                ++listsGeneration_;
            } else {
                // The folder the user chose, not the new one inside it that may never have been
                // made: the chosen one is what they know and what they can fix.
                status_ = sentence("Could not write the copies into", destination, outcome.error);
            }
            running_ = Run::none;
            busy_ = false;
            notify();
        });
}

namespace {

// Whether a report is large enough to be written or read off the GUI thread: below these, the
// work takes less than a frame and the result shows at once; above, a manifest may run to
// hundreds of megabytes, and the window would freeze for seconds.
constexpr std::size_t reportInlineRows = 5000;
constexpr std::uintmax_t reportInlineBytes = 1 << 20;

bool largeFile(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return !ec && size >= reportInlineBytes;
}

} // namespace

Corvale::Comparison Corvale::comparison(PhotoAudit::Rows prior, PhotoAudit::Rows rows) {
    Comparison result;
    result.differences = PhotoAudit::differences(prior, rows);
    const auto missing = static_cast<std::size_t>(
        std::count_if(result.differences->begin(), result.differences->end(),
                      [](const PhotoAudit::Difference& d) {
                          return d.kind == PhotoAudit::Difference::Kind::missing;
                      }));
    for (const auto& row : prior) {
        result.prior.insert_or_assign(row.id(), row);
    }
    result.matchedNothing = !prior.empty() && !rows.empty() && missing == prior.size();
    return result;
}

void Corvale::publishComparison(Comparison result) {
    const auto count = result.differences->size();
    comparison_ = std::move(result);
    problemsShown_ = false; // the comparison asked for is what the area shows now
    ++listsGeneration_;
    status_ = Presentation::comparedStatus(count);
    statusNote_ = Presentation::comparisonSummary(*this);
}

void Corvale::save(bool json) {
    if (busy_ || running_ != Run::none) {
        return;
    }
    const auto target = json ? dialogs_.saveFile("audit.json", ReportType::json)
                             : dialogs_.saveFile("audit.csv", ReportType::csv);
    if (!target) {
        return;
    }
    const auto write = [json](PhotoAudit::Rows rows, const fs::path& to) {
        try {
            const std::string bytes =
                json ? PhotoAudit::writeManifest(rows) : PhotoAudit::csv(rows);
            PhotoAudit::ReportFiles::store(to, bytes);
        } catch (const std::exception& e) {
            throw std::runtime_error(Presentation::saveFailure(to, e));
        }
    };
    const auto done = [this, json, target = *target](const std::string& error) {
        status_ = error.empty() ? StatusText::said(StatusText::saved) : error;
        statusNote_ = error.empty() ? Presentation::savedNote(target, json) : std::string();
    };
    if (items_.size() < reportInlineRows) {
        std::string error;
        try {
            write(items_, *target);
        } catch (const std::exception& e) {
            error = e.what();
        }
        done(error);
        notify();
        return;
    }
    // The rows as they are now go with the work; the window waits, with every command off.
    running_ = Run::report;
    statusNote_ = writingReport(*target);
    notify();
    AsyncTask::run<bool>(
        this,
        [write, rows = PhotoAudit::Rows(items_).copied(), to = *target] {
            write(rows, to);
            return true;
        },
        &failureReason,
        [this, done](Outcome<bool> outcome) {
            running_ = Run::none;
            done(outcome.value ? std::string() : outcome.error);
            notify();
            emit reportFinished();
        });
}

void Corvale::compare() {
    if (busy_ || running_ != Run::none) {
        return;
    }
    const auto source = dialogs_.openFile(ReportType::json);
    if (!source) {
        return;
    }
    const auto failed = [this](const std::string& why) {
        // The lines on screen, if any, are now older than what was asked for, and say so.
        status_ = why;
        statusNote_.clear();
        comparison_.stale = comparison_.differences.has_value();
    };
    if (items_.size() < reportInlineRows && !largeFile(*source)) {
        try {
            publishComparison(comparison(PhotoAudit::readManifestFile(*source), items_));
        } catch (const std::exception& e) {
            failed(Presentation::manifestFailure("Could not compare with", *source, e));
        }
        notify();
        return;
    }
    running_ = Run::report;
    statusNote_ = comparingReport(*source);
    notify();
    AsyncTask::run<Comparison>(
        this,
        [rows = PhotoAudit::Rows(items_).copied(), source = *source] {
            try {
                return comparison(PhotoAudit::readManifestFile(source), rows);
            } catch (const std::exception& e) {
                throw std::runtime_error(
                    Presentation::manifestFailure("Could not compare with", source, e));
            }
        },
        &failureReason,
        [this, failed](Outcome<Comparison> outcome) {
            running_ = Run::none;
            if (outcome.value) {
                publishComparison(std::move(*outcome.value));
            } else {
                failed(outcome.error);
            }
            notify();
            emit reportFinished();
        });
}

void Corvale::setFilter(std::optional<Field> field) {
    if (field != filter_) {
        filter_ = field;
        notify();
    }
}
