#include "CorvaleWindow.h"

#include "Corvale.h"
#include "Presentation.h"
#include "RowsModel.h"
#include "TextStyles.h"
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Gives a button its shortcut and names the shortcut in its tooltip, where users look for it.
void bindShortcut(QPushButton* button, const QKeySequence& keys, const QString& what) {
    button->setShortcut(keys);
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText)));
}

// The first local directory among dropped items, or an empty string.
QString droppedDirectory(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return {};
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
            return url.toLocalFile();
        }
    }
    return {};
}

} // namespace

CorvaleWindow::CorvaleWindow(Corvale& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    setWindowTitle(tr("Corvale"));
    setObjectName(QStringLiteral("corvaleWindow"));
    setMinimumSize(contentMinimumWidth, contentMinimumHeight);
    resize(defaultWidth, defaultHeight);
    setAcceptDrops(true);

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(22, 22, 22, 22);
    content->setSpacing(16);
    content->addLayout(buildHeader());
    content->addLayout(buildTiles());
    content->addLayout(buildMainRow(), 1);
    content->addWidget(buildChanges());
    content->addWidget(divider(this));
    content->addLayout(buildStatusRow());
    addWindowShortcuts();

    connect(&workspace_, &Corvale::changed, this, &CorvaleWindow::render);
    connect(&workspace_, &Corvale::runFinished, this, [this] {
        if (closeAfterRun_) {
            close();
            closeAfterRun_ = false; // a window shown again asks again
        }
    });
    render();
    followContentMinimum();
}

// The desktop's usual keys for leaving: Ctrl+W closes the window, Ctrl+Q quits. Both pass
// through closeEvent, so a copy run under way is never cut short without asking.
void CorvaleWindow::addWindowShortcuts() {
    auto* closeWindow = new QAction(tr("Close window"), this);
    closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    auto* quit = new QAction(tr("Quit"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [] { QApplication::closeAllWindows(); });
    addActions({closeWindow, quit});
}

// The content's minimum changes with what is shown (detail lines, the changes area) and with
// the desktop's fonts; the window's minimum follows it, never below the design size, so no size
// the window allows squeezes widgets on top of each other.
void CorvaleWindow::followContentMinimum() {
    const QSize minimum =
        QSize(contentMinimumWidth, contentMinimumHeight).expandedTo(layout()->totalMinimumSize());
    if (minimum != minimumSize()) {
        setMinimumSize(minimum);
    }
}

bool CorvaleWindow::event(QEvent* event) {
    // The layout has already been brought up to date when this arrives, so its minimum is the
    // one of what is shown now.
    if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(event);
        followContentMinimum();
        return handled;
    }
    return QWidget::event(event);
}

void CorvaleWindow::closeEvent(QCloseEvent* event) {
    // A second close while the run winds down is the user insisting; the run still stops after
    // its current image, and the workspace going away sees to that.
    if (closeAfterRun_) {
        event->accept();
        return;
    }
    switch (workspace_.requestClose()) {
    case Corvale::Closing::now:
        event->accept();
        return;
    case Corvale::Closing::afterRun:
        closeAfterRun_ = true;
        event->ignore();
        return;
    case Corvale::Closing::no:
        event->ignore();
        return;
    }
}

QLayout* CorvaleWindow::buildHeader() {
    auto* row = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(tr("Corvale"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TextStyle::largeTitle());
    auto* subtitle = new QLabel(tr("Directory audit"), this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setFont(TextStyle::body());
    TextStyle::makeSecondary(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);

    choose_ = new QPushButton(
        QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon)),
        tr("Choose directory\u2026"), this);
    choose_->setObjectName(QStringLiteral("chooseDirectory"));
    choose_->setAccessibleName(tr("Choose directory"));
    bindShortcut(choose_, QKeySequence::Open, tr("Choose a directory to audit"));
    connect(choose_, &QPushButton::clicked, &workspace_, &Corvale::choose);

    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(choose_, 0, Qt::AlignVCenter);
    return row;
}

QLayout* CorvaleWindow::buildTiles() {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    for (std::size_t i = 0; i < allFields.size(); ++i) {
        const QString name = text(std::string(rawValue(allFields[i])));
        tiles_[i] = new SummaryTile(name, this);
        tiles_[i]->setObjectName(QStringLiteral("tile") + name);
        row->addWidget(tiles_[i], 1, Qt::AlignVCenter);
    }
    return row;
}

QLayout* CorvaleWindow::buildMainRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(20);

    auto* results = new QVBoxLayout;
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setFont(TextStyle::title3());

    model_ = new RowsModel(workspace_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("results"));
    table_->setAccessibleName(tr("Audit results"));
    table_->setModel(model_);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    // Tab leaves the table for the next control; the arrow keys move within it.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    auto* header = table_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(RowsModel::item, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(RowsModel::found, QHeaderView::Stretch);
    header->setSectionResizeMode(RowsModel::copy, QHeaderView::Fixed);
    // Wide enough for "Verified", so the column does not jump when the copies arrive.
    header->resizeSection(RowsModel::copy, 90);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CorvaleWindow::selectionEdited);
    // Double-click or Enter on a line, or the line's context menu, opens the photo's folder.
    // Not `activated`: desktops that activate on a single click would open a file manager for
    // every line the user merely selects.
    connect(table_, &QAbstractItemView::doubleClicked, this, &CorvaleWindow::showSelectedFile);
    auto* showFile = new QAction(tr("Show in File Manager"), table_);
    showFile->setObjectName(QStringLiteral("showInFileManager"));
    showFile->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    showFile->setShortcutContext(Qt::WidgetShortcut);
    connect(showFile, &QAction::triggered, this, &CorvaleWindow::showSelectedFile);
    table_->addAction(showFile);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);

    detailRow_ = new QWidget(this);
    detailRow_->setObjectName(QStringLiteral("detailRow"));
    auto* detailLayout = new QHBoxLayout(detailRow_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    details_ = new QLabel(detailRow_);
    details_->setObjectName(QStringLiteral("details"));
    // No accessible name: a name replaces the text for a screen reader, and the path, the
    // evidence and the digests are the content. The description says what they are.
    details_->setAccessibleDescription(tr("File, findings and digests of the selected item"));
    details_->setFont(TextStyle::monospaced(TextStyle::caption()));
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details_->setTextFormat(Qt::PlainText);
    details_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An excerpt can be longer than any window is wide: the lines wrap where they can and are
    // cut where they cannot, but never widen the window. Selecting still copies them whole.
    details_->setWordWrap(true);
    details_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    preview_ = new QLabel(detailRow_);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAccessibleDescription(tr("Preview of the selected item"));
    preview_->setFixedSize(Corvale::previewWidth, Corvale::previewHeight);
    preview_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    preview_->setWordWrap(true);
    preview_->setFont(TextStyle::caption());
    TextStyle::makeSecondary(preview_);
    detailLayout->addWidget(details_, 1, Qt::AlignTop);
    detailLayout->addWidget(preview_, 0, Qt::AlignTop);

    results->addWidget(heading_);
    results->addWidget(table_, 1);
    results->addWidget(detailRow_);

    row->addLayout(results, 1);
    row->addWidget(buildSidePanel(), 0, Qt::AlignTop);
    return row;
}

QWidget* CorvaleWindow::buildSidePanel() {
    sidePanel_ = new QWidget(this);
    sidePanel_->setObjectName(QStringLiteral("sidePanel"));
    sidePanel_->setFixedWidth(sidePanelWidth);
    auto* panel = new QVBoxLayout(sidePanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(12);

    auto* heading = new QLabel(tr("Remove from copies"), sidePanel_);
    heading->setFont(TextStyle::headline());
    panel->addWidget(heading);

    for (std::size_t i = 0; i < allFields.size(); ++i) {
        const Field field = allFields[i];
        const QString name = text(std::string(rawValue(field)));
        toggles_[i] = new QCheckBox(name, sidePanel_);
        toggles_[i]->setObjectName(QStringLiteral("toggle") + name);
        toggles_[i]->setAccessibleName(tr("Remove %1 from copies").arg(name));
        connect(toggles_[i], &QCheckBox::toggled, this, [this, field](bool on) {
            if (!rendering_) {
                workspace_.setRemoving(field, on);
            }
        });
        panel->addWidget(toggles_[i]);
    }

    auto* note = new QLabel(tr("Creates standard sRGB PNGs. Other metadata and auxiliary images "
                               "are omitted. Source files stay in place."),
                            sidePanel_);
    note->setObjectName(QStringLiteral("note"));
    note->setFont(TextStyle::caption());
    note->setWordWrap(true);
    TextStyle::makeSecondary(note);
    // A wrapped label asks for one line's height unless told how tall its lines make it at the
    // panel's fixed width; without this a small window cuts the note off.
    note->setMinimumHeight(note->heightForWidth(sidePanelWidth));
    panel->addWidget(note);

    const auto button = [this](const char* name, const QString& label) {
        auto* b = new QPushButton(label, sidePanel_);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString(label).remove(QChar(0x2026)));
        return b;
    };
    saveCopies_ = button("saveCopies", tr("Save verified copies\u2026"));
    bindShortcut(saveCopies_, QKeySequence::Save, tr("Write verified copies to a new folder"));
    connect(saveCopies_, &QPushButton::clicked, &workspace_, &Corvale::clean);
    panel->addWidget(saveCopies_);

    panel->addWidget(divider(sidePanel_));

    exportJson_ = button("exportJson", tr("Export audit JSON\u2026"));
    bindShortcut(exportJson_, QKeySequence(Qt::CTRL | Qt::Key_E), tr("Save the audit manifest"));
    connect(exportJson_, &QPushButton::clicked, &workspace_, [this] { workspace_.save(true); });
    exportCsv_ = button("exportCsv", tr("Export audit CSV\u2026"));
    bindShortcut(exportCsv_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                 tr("Save the audit as CSV"));
    connect(exportCsv_, &QPushButton::clicked, &workspace_, [this] { workspace_.save(false); });
    compare_ = button("compare", tr("Compare prior JSON\u2026"));
    bindShortcut(compare_, QKeySequence(Qt::CTRL | Qt::Key_D),
                 tr("Compare a prior manifest with this audit"));
    connect(compare_, &QPushButton::clicked, &workspace_, &Corvale::compare);
    for (auto* b : {exportJson_, exportCsv_, compare_}) {
        panel->addWidget(b);
    }
    return sidePanel_;
}

QWidget* CorvaleWindow::buildChanges() {
    changes_ = new QScrollArea(this);
    changes_->setObjectName(QStringLiteral("changes"));
    changes_->setAccessibleName(tr("Changes since the prior audit"));
    changes_->setWidgetResizable(true);
    changes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    changes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    changes_->setMaximumHeight(changesMaximumHeight);
    changesText_ = new QLabel(changes_);
    changesText_->setObjectName(QStringLiteral("changesText"));
    changesText_->setFont(TextStyle::monospaced(TextStyle::caption()));
    changesText_->setTextFormat(Qt::PlainText);
    changesText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    changesText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    changesText_->setMargin(4);
    changes_->setWidget(changesText_);
    changes_->hide();
    return changes_;
}

QLayout* CorvaleWindow::buildStatusRow() {
    auto* row = new QHBoxLayout;
    busy_ = new BusyIndicator(this);
    busy_->setObjectName(QStringLiteral("busy"));
    status_ = new ElidingLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // Read out as its text, which is the message; the description says what it is.
    status_->setAccessibleDescription(tr("Status"));
    status_->setFont(TextStyle::callout());
    TextStyle::makeSecondary(status_);

    // Small buttons beside the status: the problems of the last runs, the copies' folder and,
    // while copies are written, a way to stop after the current image.
    problems_ = new QPushButton(this);
    problems_->setObjectName(QStringLiteral("problems"));
    problems_->setCheckable(true);
    problems_->setFlat(true);
    problems_->setCursor(Qt::PointingHandCursor);
    problems_->setToolTip(tr("List the unreadable files and skipped copies"));
    connect(problems_, &QPushButton::toggled, this, [this](bool on) {
        if (!rendering_) {
            workspace_.setProblemsShown(on);
        }
    });
    showCopies_ = new QPushButton(tr("Show copies"), this);
    showCopies_->setObjectName(QStringLiteral("showCopies"));
    showCopies_->setToolTip(tr("Open the folder of the verified copies"));
    connect(showCopies_, &QPushButton::clicked, &workspace_, &Corvale::showCopies);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // A shortcut of a hidden button is off, so Esc stops copies only while they are written.
    bindShortcut(cancel_, QKeySequence(Qt::Key_Escape), tr("Stop after the current image"));
    connect(cancel_, &QPushButton::clicked, &workspace_, &Corvale::cancel);

    row->addWidget(busy_, 0, Qt::AlignVCenter);
    row->addWidget(status_, 1, Qt::AlignVCenter);
    for (auto* b : {problems_, showCopies_, cancel_}) {
        b->setAccessibleName(b->text());
        b->hide();
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
    return row;
}

void CorvaleWindow::render() {
    rendering_ = true;
    const auto& rows = workspace_.rows();

    for (std::size_t i = 0; i < allFields.size(); ++i) {
        tiles_[i]->setCountText(
            text(Presentation::tileLabel(Presentation::tileCount(rows, allFields[i]))));
        toggles_[i]->setChecked(workspace_.remove().contains(allFields[i]));
    }
    heading_->setText(text(Presentation::heading(workspace_.example())));
    model_->refresh();
    renderSelection();
    renderChanges();

    const auto enabled = Presentation::enabling(workspace_);
    choose_->setEnabled(enabled.choose);
    sidePanel_->setEnabled(enabled.sidePanel);
    saveCopies_->setEnabled(enabled.saveCopies);

    busy_->setVisible(workspace_.busy());
    status_->setLine(text(workspace_.status()));
    renderStatusRow();
    rendering_ = false;
}

void CorvaleWindow::renderStatusRow() {
    const QString link = text(Presentation::problemsLink(workspace_));
    problems_->setText(link);
    problems_->setAccessibleName(link);
    problems_->setChecked(workspace_.problemsShown());
    problems_->setVisible(!link.isEmpty());
    showCopies_->setVisible(workspace_.copies().has_value() && !workspace_.busy());
    cancel_->setVisible(workspace_.running() == Corvale::Run::copy);
}

void CorvaleWindow::renderSelection() {
    const auto& rows = workspace_.rows();
    const AuditRow* selected = Presentation::selectedRow(rows, workspace_.selection());
    auto* selection = table_->selectionModel();
    if (selected == nullptr) {
        selection->clearSelection();
        details_->clear();
        preview_->clear();
        detailRow_->hide();
        return;
    }
    const int line = static_cast<int>(selected - rows.data());
    const QModelIndex index = model_->index(line, RowsModel::item);
    if (!selection->isRowSelected(line, {})) {
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QStringList lines;
    for (const auto& detail : Presentation::itemLines(workspace_, *selected)) {
        lines << text(detail);
    }
    details_->setText(lines.join(QLatin1Char('\n')));
    renderPreview();
    detailRow_->show();
}

void CorvaleWindow::renderPreview() {
    if (previewShown_ == workspace_.detailGeneration()) {
        return;
    }
    previewShown_ = workspace_.detailGeneration();
    const auto& detail = workspace_.detail();
    if (!detail || !detail->ready) {
        preview_->clear();
        return;
    }
    if (!detail->preview) {
        preview_->setText(text(detail->refusal));
        return;
    }
    const auto& small = *detail->preview;
    // The rendition is premultiplied RGBA in rows packed without padding, as Qt reads it; the
    // copy keeps the pixels alive only until the pixmap has its own.
    const QImage image(small.pixels.data(), small.width, small.height, small.width * 4,
                       QImage::Format_RGBA8888_Premultiplied);
    preview_->setPixmap(QPixmap::fromImage(image.copy()));
}

void CorvaleWindow::renderChanges() {
    const auto& changes = workspace_.changes();
    const bool problems = workspace_.problemsShown() && !workspace_.problems().empty();
    if (!changes && !problems) {
        changes_->hide();
        return;
    }
    if (problems) {
        QStringList lines;
        for (const auto& line : Presentation::problemLines(workspace_.problems())) {
            lines << text(line);
        }
        changesText_->setText(lines.join(QLatin1Char('\n')));
        changes_->setAccessibleName(tr("Unreadable files and skipped copies"));
    } else {
        changesText_->setText(text(Presentation::changesText(*changes)));
        changes_->setAccessibleName(tr("Changes since the prior audit"));
    }
    // As tall as the lines need, up to the maximum; longer lists scroll inside it.
    const int frame = 2 * changes_->frameWidth();
    changes_->setFixedHeight(
        std::min(changesMaximumHeight, changesText_->sizeHint().height() + frame));
    changes_->show();
}

void CorvaleWindow::selectionEdited() {
    if (rendering_) {
        return;
    }
    const auto selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        workspace_.setSelection(std::nullopt);
        return;
    }
    workspace_.setSelection(selected.front().data(RowsModel::idRole).toString().toStdString());
}

void CorvaleWindow::showSelectedFile() {
    if (const auto& id = workspace_.selection()) {
        workspace_.showFile(*id);
    }
}

void CorvaleWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        // Queued, so that the window is drawn before the example audit begins.
        QTimer::singleShot(0, &workspace_, &Corvale::startup);
    }
}

bool CorvaleWindow::acceptsDrop(const QMimeData* mime) const {
    return !workspace_.busy() && !droppedDirectory(mime).isEmpty();
}

bool CorvaleWindow::auditDropped(const QMimeData* mime) {
    if (!acceptsDrop(mime)) {
        return false;
    }
    workspace_.scan(QFile::encodeName(droppedDirectory(mime)).toStdString(), false);
    return true;
}

void CorvaleWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CorvaleWindow::dropEvent(QDropEvent* event) {
    if (auditDropped(event->mimeData())) {
        event->acceptProposedAction();
    }
}
