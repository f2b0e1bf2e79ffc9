#pragma once

// The workspace: everything the one window shows, and the commands that change it. State is
// read and written on the GUI thread only; the two long runs hand copies of what they need to
// one background task and take its result back in one step, so no lock is needed and the
// window never sees a half-finished audit.

#include "Dialogs.h"
#include "PhotoAudit.h"
#include "Settings.h"
#include "runs/Runs.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The fixed texts that the commands write into the status line, in English; the status line
// holds them in the user's language (Words::translate with the context "StatusText").
namespace StatusText {
inline constexpr const char* reading =
    QT_TRANSLATE_NOOP("StatusText", "Reading image metadata\u2026");
inline constexpr const char* writing =
    QT_TRANSLATE_NOOP("StatusText", "Writing copies and comparing decoded pixels\u2026");
// The command line's sentence, word for word; the window's copy of it can be translated.
inline constexpr const char* insideScanned =
    QT_TRANSLATE_NOOP("StatusText", "Choose a destination outside the scanned directory.");
static_assert(std::string_view(insideScanned) == PhotoAudit::RunText::insideScanned);
inline constexpr const char* saved = QT_TRANSLATE_NOOP("StatusText", "Manifest saved.");
inline constexpr const char* stopping =
    QT_TRANSLATE_NOOP("StatusText", "Stopping after the current image\u2026");
// Beside the status that a stopped audit puts back.
inline constexpr const char* auditStopped =
    QT_TRANSLATE_NOOP("StatusText", "Audit stopped; the previous results stay.");
// One of the texts above in the user's language.
std::string said(const char* text);
} // namespace StatusText

// A file that a run could not use, for the person at the screen and never for a report: the
// audit's unreadable files and the copy run's skipped images.
struct Problem {
    enum class Kind { unreadable, notAudited, skipped, notReadWhole };
    Kind kind = Kind::unreadable;
    std::string path;   // relative to the audited folder; empty for folders the walk missed
    std::string reason; // a sentence
};

// What the window shows of the selected item beyond its row. Read again from its file, off the
// GUI thread and for that one item only: the audit keeps no evidence, so no report can.
struct ItemDetail {
    std::string id;
    bool ready = false; // false while the file is being read
    std::vector<PhotoAudit::Finding> evidence;
    std::vector<std::string> notes;
    // The image as its copy would show it, shrunk to fit previewWidth by previewHeight.
    std::optional<PhotoAudit::Rendition> preview;
    std::string refusal; // why there is no preview
};

class Corvale : public QObject {
    Q_OBJECT

public:
    // Returns the identifier key, creating and storing it the first time. Called on the run's
    // background task; what it throws fails the run with its message (a stored key too short
    // to use), so anything else it meets it should answer with a key in hand.
    using KeySource = std::function<PhotoAudit::Bytes()>;

    // The two long runs and the reading of one item's detail. The engine's by default; tests
    // put in ones that fail or wait.
    struct Runs {
        std::function<PhotoAudit::AuditResult(const std::filesystem::path& root,
                                              const PhotoAudit::Bytes& key,
                                              const PhotoAudit::RunControl& control)>
            audit;
        std::function<PhotoAudit::CopyResult(
            const std::vector<PhotoAudit::Item>& items, const std::filesystem::path& root,
            const FieldSet& remove, const std::filesystem::path& folder,
            const PhotoAudit::RunControl& control, PhotoAudit::CopyFormat format)>
            copy;
        // Reads one file again for the person at the screen: its evidence and its preview.
        // `stale` turns true once the answer is no longer wanted, so the work may stop early.
        std::function<ItemDetail(const std::filesystem::path& file,
                                 const std::function<bool()>& stale)>
            look;
    };
    // The engine's runs share one budget of cores: a preview read while a run goes on takes a
    // core of the run's, not one more.
    static Runs
    engineRuns(std::shared_ptr<PhotoAudit::Threads::Cores> cores = PhotoAudit::machineCores());

    // Which long run is under way; `busy` is true exactly while an audit or a copy run is. A
    // large report being written or compared (`report`) leaves `busy` alone, as the commands
    // that export and compare never touch it, but the window waits for it all the same.
    enum class Run { none, audit, copy, report };

    // The largest preview, in pixels: a glance at which photo it is, not a viewer.
    static constexpr int previewWidth = 240;
    static constexpr int previewHeight = 160;

    // What closing the window should do now.
    enum class Closing { now, afterRun, no };

    // `resources` is the application's resource directory, absent when it has none.
    Corvale(Dialogs& dialogs, KeySource keySource, std::optional<std::filesystem::path> resources,
            QObject* parent = nullptr);
    ~Corvale() override;

    Corvale(const Corvale&) = delete;
    Corvale& operator=(const Corvale&) = delete;

    // The workspace state, in its declaration order. One item per photo on screen: its row, its
    // path below the audited folder, its format and what the last copy run did with it.
    const std::vector<PhotoAudit::Item>& items() const noexcept { return items_; }
    // The items' rows, as the reports take them; valid until the items are next replaced.
    PhotoAudit::Rows rows() const noexcept { return items_; }
    // The first item whose ID is `id`; none when there is none.
    const PhotoAudit::Item* item(std::string_view id) const noexcept;
    // Where the item's photo is: below the folder whose results are on screen.
    std::filesystem::path location(const PhotoAudit::Item& item) const;
    const std::optional<std::filesystem::path>& root() const noexcept { return root_; }
    const std::optional<std::string>& selection() const noexcept { return selection_; }
    const FieldSet& remove() const noexcept { return remove_; }
    const std::string& status() const noexcept { return status_; }
    // What the status row says after `status`, never in its place: the file an export wrote,
    // what a comparison's differences are, that an audit was stopped, why a folder could not be
    // shown. Empty when there is nothing to add.
    const std::string& statusNote() const noexcept { return statusNote_; }
    bool busy() const noexcept { return busy_; }
    // The comparison on screen, item by item; none while no comparison is shown.
    const std::optional<std::vector<PhotoAudit::Difference>>& changes() const noexcept {
        return comparison_.differences;
    }
    bool example() const noexcept { return example_; }
    Run running() const noexcept { return running_; }
    // True once the user asked the run under way, or the last one, to stop.
    bool stopped() const noexcept { return stop_->load(); }

    // Kept beside the state for the person at the screen: the files a run could not use, the
    // folder of the last copy run and the selected item's evidence and preview.
    const std::vector<Problem>& problems() const noexcept { return problems_; }
    bool problemsShown() const noexcept { return problemsShown_; }
    const std::optional<std::filesystem::path>& copies() const noexcept { return copies_; }
    const std::optional<ItemDetail>& detail() const noexcept { return detail_; }
    // The folder the rows came from: `root` names the folder of the run under way, this one the
    // folder whose results are on screen, which differ while an audit runs or after it failed.
    const std::optional<std::filesystem::path>& audited() const noexcept { return audited_; }
    // The field whose rows alone the table shows; none shows every row.
    const std::optional<Field>& filter() const noexcept { return filter_; }
    // The prior manifest's rows of the comparison on screen, by item ID, so that a row can say
    // what changed since; empty while no comparison is shown.
    const std::map<std::string, AuditRow>& prior() const noexcept { return comparison_.prior; }
    // True when the comparison on screen matched none of the current items although both sides
    // have some: the manifest was made for another folder or with another key.
    bool comparisonMatchedNothing() const noexcept { return comparison_.matchedNothing; }
    // True when a comparison failed after the one on screen, whose lines are then older than
    // what the user last asked for.
    bool comparisonStale() const noexcept { return comparison_.stale; }

    // How far the run under way is: files done and the total, once the total is known. One
    // snapshot per tick, so that the progress bar and a copy run's status never disagree.
    struct Count {
        std::size_t done = 0;
        std::size_t total = 0;
    };
    std::optional<Count> progress() const;
    // Whether JPEG photos are copied as JPEG, and whether every photo is copied in its own
    // format, remembered in the settings.
    bool keepJpeg() const noexcept { return keepJpeg_; }
    bool keepFormat() const noexcept { return keepFormat_; }
    // Counts every replacement of `detail`, so a view redraws the preview only when it changed.
    std::uint64_t detailGeneration() const noexcept { return detailGeneration_; }

    // Counts every replacement of `rows`, so a view can tell a new list from a re-render.
    std::uint64_t rowsGeneration() const noexcept { return rowsGeneration_; }
    // Counts every change of the lines the changes area may show (the comparison's, the
    // problems, or which of them is shown), so that a view builds them once per change.
    std::uint64_t listsGeneration() const noexcept { return listsGeneration_; }

    // The two values the window writes: the selected item ID and the fields to remove.
    void setSelection(std::optional<std::string> id);
    void setRemoving(Field field, bool on);
    // Whether the changes area lists the problems instead of the last comparison.
    void setProblemsShown(bool shown);
    // Shows only the rows that carry `field`, or every row.
    void setFilter(std::optional<Field> field);
    // Whether JPEG photos are copied as JPEG; stored in the settings as it changes.
    void setKeepJpeg(bool on);
    // Whether every photo is copied in its own format; stored in the settings as it changes.
    void setKeepFormat(bool on);

    // Where the choices are remembered; until this is called, in memory only. Takes the choices
    // that `settings` holds.
    void setSettings(std::shared_ptr<Settings> settings);
    // Where audits keep what they read (PhotoAudit::rememberedFolder()), so that a photo
    // unchanged since the last audit of its folder is not read again; none reads every photo.
    void setRemembered(std::optional<std::filesystem::path> folder) {
        remembered_ = std::move(folder);
    }
    bool remembers() const noexcept { return remembered_.has_value(); }

    // Commands. Each runs on the GUI thread and reports its outcome through `status`.
    void choose();
    void scan(const std::filesystem::path& directory, bool sample);
    // Audits the folder that holds `file` and selects the file's line once the audit is back.
    void scanFor(const std::filesystem::path& file);
    // What the application was started on: a folder is audited, a file audits its folder and
    // selects its line, anything else is named in the status.
    void open(const std::filesystem::path& item);
    void clean();
    void save(bool json);
    void compare();
    // Audits the example photos once, when nothing has been audited yet.
    void startup();
    // Audits the folder on screen again, reading every photo, and remembers it anew.
    void auditAfresh();
    // Stops the run under way after its current image. A stopped audit keeps the results it
    // would have replaced; a stopped copy run keeps the copies it verified.
    void cancel();
    // Opens the folder that holds an item's photo, or the folder of the last copy run.
    void showFile(const std::string& id);
    void showCopies();

    // Asked before the window closes. Closing is harmless unless copies are being written: an
    // audit only reads. During a copy run the user is asked; a "stop" answer ends the run after
    // its current image, and the window closes once the run is back (`afterRun`).
    Closing requestClose();

    void setRuns(Runs runs) { runs_ = std::move(runs); }

signals:
    // Any value of the state changed; the window renders again from it.
    void changed();
    // A background run published its result and `busy` is false again.
    void runFinished();
    // A report written or compared off the GUI thread is done, and `running` is none again.
    void reportFinished();
    // Only the run's count moved (and, for a copy run, the status that counts with it): what a
    // view redraws for it costs the same however many rows are on screen.
    void progressed();

private:
    template <class Result, class Work, class Publish>
    void runInBackground(Work work, Publish publish);

    // The comparison on screen, kept whole: made where the work runs, published here in one
    // step, and put back whole when an audit that hid it is stopped.
    struct Comparison {
        std::optional<std::vector<PhotoAudit::Difference>> differences; // none: nothing shown
        std::map<std::string, AuditRow> prior;
        bool matchedNothing = false;
        bool stale = false;
    };
    static Comparison comparison(PhotoAudit::Rows prior, PhotoAudit::Rows rows);
    void publishComparison(Comparison result);

    void notify();
    // The audit of `directory`; `select`, a path below it, is selected once the audit is back.
    void audit(const std::filesystem::path& directory, bool sample,
               std::optional<std::string> select, bool afresh = false);
    // Reads the selected item's evidence and preview in the background, when it has a file.
    void loadDetail();
    void showProgress();
    // Starts a run's own stop flag, raised by requestClose() or when the workspace goes away.
    std::shared_ptr<std::atomic<bool>> startRun(Run run);

    Dialogs& dialogs_;
    KeySource keySource_;
    std::optional<std::filesystem::path> resources_;
    Runs runs_ = engineRuns();

    std::vector<PhotoAudit::Item> items_;
    std::optional<std::filesystem::path> root_;
    std::optional<std::string> selection_;
    FieldSet remove_{allFields.begin(), allFields.end()};
    std::string status_;
    std::string statusNote_;
    bool busy_ = false;
    Comparison comparison_;
    bool example_ = false;

    std::uint64_t rowsGeneration_ = 0;
    std::uint64_t listsGeneration_ = 0;
    Run running_ = Run::none;

    std::vector<Problem> problems_;
    bool problemsShown_ = false;
    std::optional<std::filesystem::path> copies_;
    std::optional<ItemDetail> detail_;
    std::uint64_t detailGeneration_ = 0;
    std::optional<std::filesystem::path> audited_;
    std::optional<Field> filter_;
    std::shared_ptr<Settings> settings_ = std::make_shared<MemorySettings>();
    std::optional<std::filesystem::path> remembered_;
    bool keepJpeg_ = false;
    bool keepFormat_ = false;
    // Raised for every new detail request; a read that finds it moved on drops its work.
    std::shared_ptr<std::atomic<std::uint64_t>> detailTicket_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);

    // Where the run under way is: written by its worker, shown by a timer on this thread.
    struct Progress {
        std::atomic<std::size_t> done{0};
        std::atomic<std::size_t> total{0};
    };
    std::shared_ptr<Progress> progress_;
    std::optional<Count> shownCount_; // the count as last shown, one snapshot for bar and status
    QTimer* progressTimer_ = nullptr;

    // The thread the audit and copy runs take turns on. Its pool waits for a run that is still
    // winding down (told to stop by the destructor) when the workspace goes away.
    QThreadPool runThread_;

    // The run under way stops after its current file when this is raised: on the user's word,
    // or when the workspace goes away, so that no run writes on for a window that is gone.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};
