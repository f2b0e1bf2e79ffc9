#pragma once

// The one window: renders the workspace and turns each control into one command. It keeps no
// data of its own; the only values it writes are the selection, the fields to remove and the
// copies' format.

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

class Announcer;
class BusyIndicator;
class AuditRow;
class Corvale;
enum class Field; // records/Field.h, which moc cannot read
class ElidingLabel;
class LineList;
class QGraphicsOpacityEffect;
class QProgressBar;
class QCheckBox;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class QTableView;
class RowsModel;
class SummaryTile;

class CorvaleWindow : public QWidget {
    Q_OBJECT

public:
    explicit CorvaleWindow(Corvale& workspace, QWidget* parent = nullptr);

    // The layout's fixed measures, in logical pixels.
    static constexpr int defaultWidth = 1020;
    static constexpr int defaultHeight = 655;
    static constexpr int contentMinimumWidth = 810;
    static constexpr int contentMinimumHeight = 490;
    static constexpr int sidePanelWidth = 206;
    static constexpr int changesMaximumHeight = 82;

    // The table keeps room for this many lines where the screen allows; the detail lines and
    // the lists below it share what is left, and scroll. On a small screen it keeps at least
    // `tableLinesAtLeast`, while the detail lines keep six lines and most of the preview.
    static constexpr int tableLinesKept = 8;
    static constexpr int tableLinesAtLeast = 2;
    static constexpr int detailLinesKept = 6;
    static constexpr int previewHeightKept = 96;
    static constexpr int changesLinesKept = 3;
    // What the desktop's title bar and frame take beside the content, for the window's first
    // size and its minimum on a small screen; the content cannot measure them before it shows.
    static constexpr int titleBarAllowance = 40;

    // The first size on a screen that leaves `room` for the content: the default where it fits.
    static QSize initialSize(const QSize& room);

    // A folder dropped on the window is audited as if it had been chosen, and a single file
    // audits its folder and selects its line; anything else, or anything while a run is under
    // way, is refused. True when an audit started.
    bool acceptsDrop(const QMimeData* mime) const;
    bool auditDropped(const QMimeData* mime);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QLayout* buildHeader();
    QLayout* buildTiles();
    QLayout* buildMainRow();
    QWidget* buildSidePanel();
    QWidget* buildChanges();
    QLayout* buildStatusRow();
    void addWindowShortcuts();
    void followContentMinimum();

    void render();
    void renderSelection();
    void renderPreview();
    void renderChanges();
    void renderStatusRow();
    void renderProgress();
    void renderComparisonNote();
    void renderDimming();
    void announceChanges();
    void selectionEdited();
    void showSelectedFile();
    void showLineMenu();
    void changeChosen(int line);
    void tileClicked(Field field);
    int tableHeightKept() const;
    int tableHeightAtLeast() const;
    int tableChrome() const;
    void shareResultsHeight();
    int changesNeededHeight() const;
    int changesUsualHeight() const;
    void shareChangesHeight();
    QSize roomOnScreen() const;

    Corvale& workspace_;
    RowsModel* model_ = nullptr;

    // The header: the folder button and one tile per field.
    QPushButton* choose_ = nullptr;
    std::array<SummaryTile*, 3> tiles_{};

    // The results and the selected line's details.
    QLabel* heading_ = nullptr;
    ElidingLabel* folder_ = nullptr;
    QLabel* filterLine_ = nullptr;
    QTableView* table_ = nullptr;
    QScrollArea* detailArea_ = nullptr;
    QWidget* detailRow_ = nullptr;
    QLabel* details_ = nullptr;
    QLabel* places_ = nullptr;
    QLabel* preview_ = nullptr;

    // The side panel: what copies remove, and the reports.
    QWidget* sidePanel_ = nullptr;
    QScrollArea* sidePanelArea_ = nullptr;
    std::array<QCheckBox*, 3> toggles_{};
    QCheckBox* keepJpeg_ = nullptr;
    QCheckBox* keepFormat_ = nullptr;
    QPushButton* saveCopies_ = nullptr;
    QPushButton* exportJson_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* auditAfresh_ = nullptr;

    QScrollArea* changes_ = nullptr;
    LineList* changesText_ = nullptr;
    QLabel* changesNote_ = nullptr;

    // The status row.
    BusyIndicator* busy_ = nullptr;
    ElidingLabel* status_ = nullptr;
    ElidingLabel* statusNote_ = nullptr;
    QProgressBar* progress_ = nullptr;
    Announcer* announcer_ = nullptr;
    QPushButton* problems_ = nullptr;
    QPushButton* showCopies_ = nullptr;
    QPushButton* cancel_ = nullptr;

    // The detail generation whose preview is on screen, so that a render redraws it only when
    // the workspace has a new one.
    std::uint64_t previewShown_ = 0;
    // The lists generation whose lines the changes area holds.
    std::uint64_t linesShown_ = ~std::uint64_t{0};
    // The list of rows whose counts the tiles show.
    bool counted_ = false;
    std::uint64_t countedGeneration_ = 0;

    // What was last said to a screen reader about the runs, so that each end is said once.
    bool wasBusy_ = false;
    bool lastRunAudit_ = false;
    std::string announcedStatus_;
    std::string announcedNote_;

    // The height at which the table has its kept lines and the changes area its usual height.
    int comfortableHeight_ = 0;
    bool started_ = false;
    // Set when the user chose to stop a copy run in order to close: the window closes as soon
    // as the run is back.
    bool closeAfterRun_ = false;
    // Set while the window writes its own widgets from the state, so that the widgets'
    // change signals are not mistaken for the user's edits.
    bool rendering_ = false;
};
