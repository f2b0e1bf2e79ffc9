#pragma once

// The workspace: everything the one window shows, and the commands that change it. State is
// read and written on the GUI thread only; the two long runs hand copies of what they need to
// one background task and take its result back in one step, so no lock is needed and the
// window never sees a half-finished audit.

#include "Dialogs.h"
#include "PhotoAudit.h"
#include "runs/Runs.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The fixed texts that the commands write into the status line.
namespace StatusText {
inline constexpr const char* reading = "Reading image metadata\u2026";
inline constexpr const char* writing = "Writing copies and comparing decoded pixels\u2026";
inline constexpr const char* insideScanned = "Choose a destination outside the scanned directory.";
inline constexpr const char* saved = "Manifest saved.";
inline constexpr const char* compared = " differences compared by local item ID.";
} // namespace StatusText

class Corvale : public QObject {
    Q_OBJECT

public:
    // Returns the identifier key, creating and storing it the first time. Must not throw: an
    // audit always goes on with a key in hand.
    using KeySource = std::function<PhotoAudit::Bytes()>;

    // `resources` is the application's resource directory, absent when it has none.
    Corvale(Dialogs& dialogs, KeySource keySource, std::optional<std::filesystem::path> resources,
            QObject* parent = nullptr);
    ~Corvale() override;

    Corvale(const Corvale&) = delete;
    Corvale& operator=(const Corvale&) = delete;

    // The workspace state, in its declaration order.
    const std::vector<AuditRow>& rows() const noexcept { return rows_; }
    const std::map<std::string, std::filesystem::path>& files() const noexcept { return files_; }
    const std::optional<std::filesystem::path>& root() const noexcept { return root_; }
    const std::optional<std::string>& selection() const noexcept { return selection_; }
    const FieldSet& remove() const noexcept { return remove_; }
    const std::string& status() const noexcept { return status_; }
    bool busy() const noexcept { return busy_; }
    const std::optional<std::vector<std::string>>& changes() const noexcept { return changes_; }
    bool example() const noexcept { return example_; }

    // Counts every replacement of `rows`, so a view can tell a new list from a re-render.
    std::uint64_t rowsGeneration() const noexcept { return rowsGeneration_; }

    // The two values the window writes: the selected item ID and the fields to remove.
    void setSelection(std::optional<std::string> id);
    void setRemoving(Field field, bool on);

    // Commands. Each runs on the GUI thread and reports its outcome through `status`.
    void choose();
    void scan(const std::filesystem::path& directory, bool sample);
    void clean();
    void save(bool json);
    void compare();
    // Audits the example photos once, when nothing has been audited yet.
    void startup();

    PhotoAudit::Bytes key() const;

signals:
    // Any value of the state changed; the window renders again from it.
    void changed();
    // A background run published its result and `busy` is false again.
    void runFinished();

private:
    template <class Result, class Work, class Publish>
    void runInBackground(Work work, Publish publish);

    void notify();

    Dialogs& dialogs_;
    KeySource keySource_;
    std::optional<std::filesystem::path> resources_;

    std::vector<AuditRow> rows_;
    std::map<std::string, std::filesystem::path> files_;
    std::optional<std::filesystem::path> root_;
    std::optional<std::string> selection_;
    FieldSet remove_{allFields.begin(), allFields.end()};
    std::string status_;
    bool busy_ = false;
    std::optional<std::vector<std::string>> changes_;
    bool example_ = false;

    std::uint64_t rowsGeneration_ = 0;

    // Raised when the workspace goes away, so that a run still under way stops after its current
    // file instead of writing on for a window that no longer exists.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

// What the window derives from the state on every render. Kept here, beside the state, so the
// window only lays out widgets and every rule of what is shown can be tested without them.
namespace Presentation {

// How many rows list `field` in `before`; copy results play no part.
std::size_t tileCount(const std::vector<AuditRow>& rows, Field field);
// "N files"
std::string tileLabel(std::size_t count);

// The first row whose id equals `selection`; none when nothing is selected or no row matches.
const AuditRow* selectedRow(const std::vector<AuditRow>& rows,
                            const std::optional<std::string>& selection);

std::string itemCell(const AuditRow& row);  // first 12 characters of the id
std::string foundCell(const AuditRow& row); // raw values of `before` joined by " · "
std::string copyCell(const AuditRow& row);  // "Verified" or an em dash

// "Source SHA-256  <hash>" and, for a copied row, "Copy SHA-256  <hash>".
std::vector<std::string> detailLines(const AuditRow& row);

// The text of the changes area: the lines, or the sentence for an empty comparison.
std::string changesText(const std::vector<std::string>& changes);

std::string heading(bool example);

struct Enabling {
    bool choose = false;
    bool sidePanel = false; // toggles, export and compare buttons
    bool saveCopies = false;
};
Enabling enabling(const Corvale& workspace);

} // namespace Presentation
