#include "CorvaleWindow.h"

#include "Corvale.h"
#include "Presentation.h"
#include "RowsModel.h"
#include "TextStyles.h"
#include "Widgets.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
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

// What a drop brings to audit: the first local folder among the dropped items, or else a
// single local file; an empty string when it brings neither.
QString droppedItem(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return {};
    }
    const auto urls = mime->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
            return url.toLocalFile();
        }
    }
    // Several files would each ask for their own folder; one file names one.
    if (urls.size() == 1 && urls.front().isLocalFile() &&
        QFileInfo(urls.front().toLocalFile()).isFile()) {
        return urls.front().toLocalFile();
    }
    return {};
}

// Results that are about to be replaced stay readable but step back, so that nobody takes them
// for the folder being read.
void setDimmed(QWidget* widget, bool dimmed) {
    if (dimmed == (widget->graphicsEffect() != nullptr)) {
        return;
    }
    if (dimmed) {
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(0.4);
        widget->setGraphicsEffect(effect);
    } else {
        widget->setGraphicsEffect(nullptr);
    }
}

// An item view draws its lines in its viewport, past an effect on the view itself; their text
// steps back through the view's palette instead, two thirds of the way to the background.
void setTextFaded(QAbstractItemView* view, bool faded) {
    if (faded == view->testAttribute(Qt::WA_SetPalette)) {
        return;
    }
    if (!faded) {
        view->setPalette(QPalette());
        view->setAttribute(Qt::WA_SetPalette, false);
        return;
    }
    QPalette palette = view->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText}) {
        const QColor ink = palette.color(role);
        const QColor paper =
            palette.color(role == QPalette::Text ? QPalette::Base : QPalette::Highlight);
        palette.setColor(role, QColor::fromRgbF((ink.redF() + 2 * paper.redF()) / 3,
                                                (ink.greenF() + 2 * paper.greenF()) / 3,
                                                (ink.blueF() + 2 * paper.blueF()) / 3));
    }
    view->setPalette(palette);
}

} // namespace

CorvaleWindow::CorvaleWindow(Corvale& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    installAccessibility();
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
    // The note stands beside the lines it is about, where it costs the table no height.
    auto* changesRow = new QHBoxLayout;
    changesRow->setSpacing(20);
    changesRow->addWidget(buildChanges(), 1);
    changesRow->addWidget(changesNote_, 0, Qt::AlignTop);
    content->addLayout(changesRow);
    content->addWidget(divider(this));
    content->addLayout(buildStatusRow());
    addWindowShortcuts();
    showFocusClearly(this);
    announcer_ = new Announcer(this);
    announcer_->setObjectName(QStringLiteral("announcer"));

    connect(&workspace_, &Corvale::changed, this, &CorvaleWindow::render);
    connect(&workspace_, &Corvale::progressed, this, &CorvaleWindow::renderProgress);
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
// the desktop's fonts; the window's minimum follows it, so no size the window allows squeezes
// widgets on top of each other. Where the screen has room, the minimum also keeps the table its
// `tableLinesKept` lines and the changes area its usual height; on a small screen the window
// stays within the screen, and those lists give up the difference and scroll.
void CorvaleWindow::followContentMinimum() {
    const QSize least = layout()->totalMinimumSize();
    const int comfortable =
        least.height() + (tableHeightKept() - table_->minimumHeight()) +
        (changes_->isHidden() ? 0 : changesUsualHeight() - changes_->minimumHeight());
    const int room = roomOnScreen().height();
    const int height =
        std::max({contentMinimumHeight, least.height(), std::min(comfortable, room)});
    comfortableHeight_ = std::max(height, comfortable);
    const QSize minimum(std::max(contentMinimumWidth, least.width()), height);
    if (minimum != minimumSize()) {
        setMinimumSize(minimum);
    }
}

QSize CorvaleWindow::roomOnScreen() const {
    const QScreen* shown = screen();
    if (shown == nullptr) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    return shown->availableGeometry().size() - QSize(0, titleBarAllowance);
}

QSize CorvaleWindow::initialSize(const QSize& room) {
    return QSize(defaultWidth, defaultHeight)
        .boundedTo(room)
        .expandedTo(QSize(contentMinimumWidth, contentMinimumHeight));
}

// The lines' own height, the most the area ever takes.
int CorvaleWindow::changesNeededHeight() const {
    return changesText_->sizeHint().height() + 2 * changes_->frameWidth();
}

int CorvaleWindow::changesUsualHeight() const {
    return std::min(changesMaximumHeight, changesNeededHeight());
}

// The changes area is as tall as its lines, up to its usual 82 pixels; a window taller than the
// one that holds everything comfortably gives it half of the difference, and a smaller one takes
// it down to three lines. Longer lists scroll inside it.
void CorvaleWindow::shareChangesHeight() {
    const int needed = changesNeededHeight();
    const int least =
        std::min(needed, changesLinesKept * changesText_->fontMetrics().lineSpacing() +
                             2 * changesText_->margin() + 2 * changes_->frameWidth());
    const int extra = std::max(0, height() - std::max(comfortableHeight_, defaultHeight));
    const int most = std::min(needed, changesUsualHeight() + extra / 2);
    // Where the window holds everything comfortably, exactly that; below, what the layout can
    // give down to three lines.
    const int lower = height() >= comfortableHeight_ ? most : least;
    if (changes_->minimumHeight() != lower || changes_->maximumHeight() != most) {
        changes_->setMinimumHeight(lower);
        changes_->setMaximumHeight(most);
    }
}

void CorvaleWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!changes_->isHidden()) {
        shareChangesHeight();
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
    // The toolkit's default spacing, not the 16 of the content that a nested layout inherits.
    titles->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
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
        connect(tiles_[i], &SummaryTile::clicked, this,
                [this, field = allFields[i]] { tileClicked(field); });
        row->addWidget(tiles_[i], 1, Qt::AlignVCenter);
    }
    return row;
}

QLayout* CorvaleWindow::buildMainRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(20);

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("resultsColumn"));
    auto* results = new QVBoxLayout(column);
    results->setContentsMargins(0, 0, 0, 0);
    heading_ = new QLabel(column);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setFont(TextStyle::title3());

    // Which folder the results are of, and how many of them the filter shows.
    auto* folderRow = new QHBoxLayout;
    folder_ = new ElidingLabel(column);
    folder_->setObjectName(QStringLiteral("folder"));
    folder_->setAccessibleDescription(tr("Audited folder"));
    folder_->setFont(TextStyle::caption());
    TextStyle::makeSecondary(folder_);
    filterLine_ = new QLabel(column);
    filterLine_->setObjectName(QStringLiteral("filterLine"));
    filterLine_->setFont(TextStyle::caption());
    filterLine_->hide();
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(filterLine_, 0);

    model_ = new RowsModel(workspace_, this);
    table_ = new ResultsTable(column);
    table_->setObjectName(QStringLiteral("results"));
    table_->setAccessibleName(tr("Audit results"));
    table_->setModel(model_);
    table_->setItemDelegateForColumn(RowsModel::item, new LeftToRightDelegate(table_));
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
    // A line as tall as its text and a little air, as list views draw theirs: the style's
    // default is made for editable cells, and costs a small screen two lines of results.
    table_->verticalHeader()->setMinimumSectionSize(0);
    table_->verticalHeader()->setDefaultSectionSize(
        QFontMetrics(TextStyle::monospaced(TextStyle::body())).height() + 6);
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
    // The desktop's other key for a context menu besides the Menu key; a shortcut rather than
    // an action, so that it does not appear in the menu it opens.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), table_);
    menuKey->setContext(Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this, &CorvaleWindow::showLineMenu);

    detailArea_ = new QScrollArea(column);
    detailArea_->setObjectName(QStringLiteral("detailArea"));
    // A Tab stop of its own, for scrolling long details by keyboard; named for what it holds.
    detailArea_->setAccessibleName(tr("Details of the selected photo"));
    detailArea_->setFrameShape(QFrame::NoFrame);
    detailArea_->setWidgetResizable(true);
    detailRow_ = new QWidget(detailArea_);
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
    // Lines are never cut or wrapped inside a digest: a line longer than the room scrolls
    // sideways, and selecting copies it whole.
    details_->setWordWrap(false);
    preview_ = new QLabel(detailRow_);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAccessibleDescription(tr("Preview of the selected item"));
    preview_->setFixedSize(Corvale::previewWidth, Corvale::previewHeight);
    preview_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    preview_->setWordWrap(true);
    preview_->setFont(TextStyle::caption());
    TextStyle::makeSecondary(preview_);
    // Each GPS finding that states a position, as a link that the desktop hands to the user's
    // map application (a geo: URI); Corvale itself fetches nothing.
    places_ = new QLabel(detailRow_);
    places_->setObjectName(QStringLiteral("places"));
    places_->setAccessibleName(tr("Positions of the GPS findings"));
    places_->setTextFormat(Qt::RichText);
    places_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    places_->setOpenExternalLinks(false);
    places_->setFont(TextStyle::monospaced(TextStyle::caption()));
    places_->setToolTip(tr("Opens the position in your map application, which may go online to "
                           "show it. Corvale itself sends nothing."));
    places_->hide();
    connect(places_, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    auto* findings = new QVBoxLayout;
    findings->setContentsMargins(0, 0, 0, 0);
    findings->addWidget(details_);
    findings->addWidget(places_);
    findings->addStretch(1);
    detailLayout->addLayout(findings, 1);
    detailLayout->addWidget(preview_, 0, Qt::AlignTop);
    detailArea_->setWidget(detailRow_);
    // Six lines and most of the preview at the least, on any screen, beside the scroll bar that
    // a digest line longer than the room brings; the rest scrolls.
    detailArea_->setMinimumHeight(
        std::max(detailLinesKept * details_->fontMetrics().lineSpacing(), previewHeightKept) + 4 +
        detailArea_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    detailArea_->hide();

    results->addWidget(heading_);
    results->addLayout(folderRow);
    results->addWidget(table_, 1);
    results->addWidget(detailArea_);
    table_->setMinimumHeight(tableHeightAtLeast());
    column->installEventFilter(this);

    row->addWidget(column, 1);
    // On a small screen the panel is taller than the room beside the results; it scrolls there,
    // in a gutter of its own, rather than pushing the window past the screen's edge.
    sidePanelArea_ = new QScrollArea(this);
    sidePanelArea_->setObjectName(QStringLiteral("sidePanelArea"));
    sidePanelArea_->setFrameShape(QFrame::NoFrame);
    sidePanelArea_->setFocusPolicy(Qt::NoFocus);
    sidePanelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidePanelArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sidePanelArea_->setWidgetResizable(true);
    sidePanelArea_->setWidget(buildSidePanel());
    sidePanelArea_->setFixedWidth(sidePanelWidth +
                                  sidePanelArea_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    sidePanelArea_->setMinimumHeight(0);
    sidePanelArea_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    row->addWidget(sidePanelArea_, 0);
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

    keepJpeg_ = new QCheckBox(tr("Keep JPEG"), sidePanel_);
    keepJpeg_->setObjectName(QStringLiteral("keepJpeg"));
    const QString keepJpegMeaning =
        tr("Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other "
           "photos are copied as PNG.");
    keepJpeg_->setToolTip(keepJpegMeaning);
    keepJpeg_->setAccessibleDescription(keepJpegMeaning);
    connect(keepJpeg_, &QCheckBox::toggled, this, [this](bool on) {
        if (!rendering_) {
            workspace_.setKeepJpeg(on);
        }
    });
    keepFormat_ = new QCheckBox(tr("Keep format"), sidePanel_);
    keepFormat_->setObjectName(QStringLiteral("keepFormat"));
    const QString keepFormatMeaning =
        tr("Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded "
           "picture, without its metadata, at about the source's size.");
    keepFormat_->setToolTip(keepFormatMeaning);
    keepFormat_->setAccessibleDescription(keepFormatMeaning);
    connect(keepFormat_, &QCheckBox::toggled, this, [this](bool on) {
        if (!rendering_) {
            workspace_.setKeepFormat(on);
        }
    });
    // Side by side: two choices of one kind, and the panel keeps its height; one over the other
    // where a language's words for them do not fit the panel's width together.
    auto* keepRow = new QBoxLayout(QBoxLayout::LeftToRight);
    keepRow->setContentsMargins(0, 0, 0, 0);
    const int together =
        keepJpeg_->sizeHint().width() + keepFormat_->sizeHint().width() +
        style()->layoutSpacing(QSizePolicy::CheckBox, QSizePolicy::CheckBox, Qt::Horizontal);
    if (together > sidePanelWidth) {
        keepRow->setDirection(QBoxLayout::TopToBottom);
        keepRow->setSpacing(panel->spacing());
    }
    keepRow->addWidget(keepJpeg_);
    keepRow->addWidget(keepFormat_);
    keepRow->addStretch(1);
    panel->addLayout(keepRow);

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
    // Packed at the top, 12 apart, however tall the scrolling area around it is.
    panel->addStretch(1);
    return sidePanel_;
}

QWidget* CorvaleWindow::buildChanges() {
    changes_ = new QScrollArea(this);
    changes_->setObjectName(QStringLiteral("changes"));
    changes_->setAccessibleName(tr("Changes since the prior audit"));
    changes_->setWidgetResizable(true);
    changes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    changes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    changes_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    changesText_ = new LineList(changes_);
    changesText_->setObjectName(QStringLiteral("changesText"));
    changesText_->setFont(TextStyle::monospaced(TextStyle::caption()));
    connect(changesText_, &LineList::chosen, this, &CorvaleWindow::changeChosen);
    changes_->setWidget(changesText_);
    // One step of the scroll bar is one line.
    changes_->verticalScrollBar()->setSingleStep(changesText_->fontMetrics().lineSpacing());
    changes_->hide();

    // Beside the lines: what a chosen line cannot show in the table, and what the comparison
    // as a whole suggests.
    changesNote_ = new QLabel(this);
    changesNote_->setObjectName(QStringLiteral("changesNote"));
    changesNote_->setFont(TextStyle::caption());
    changesNote_->setWordWrap(true);
    changesNote_->setTextFormat(Qt::PlainText);
    changesNote_->setFixedWidth(sidePanelWidth);
    changesNote_->hide();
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
    // What the status says more, after it: the fixed texts of the commands stay as they are.
    statusNote_ = new ElidingLabel(this);
    statusNote_->setObjectName(QStringLiteral("statusNote"));
    statusNote_->setAccessibleDescription(tr("Status"));
    statusNote_->setFont(TextStyle::callout());
    statusNote_->hide();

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
    // A shortcut of a hidden button is off, so Esc stops a run only while one is under way.
    bindShortcut(cancel_, QKeySequence(Qt::Key_Escape), tr("Stop after the current image"));
    connect(cancel_, &QPushButton::clicked, &workspace_, &Corvale::cancel);
    // Beside the status that says how many photos were taken from the last audit: reading every
    // one again, for whoever wants to see that done.
    auditAfresh_ = new QPushButton(tr("Audit afresh"), this);
    auditAfresh_->setObjectName(QStringLiteral("auditAfresh"));
    auditAfresh_->setFlat(true);
    auditAfresh_->setCursor(Qt::PointingHandCursor);
    bindShortcut(auditAfresh_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                 tr("Read every photo of this folder again"));
    connect(auditAfresh_, &QPushButton::clicked, &workspace_, &Corvale::auditAfresh);

    // How far a run is, in files, once it knows how many there are.
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(tr("Progress"));
    progress_->setFormat(tr("%v of %m"));
    progress_->setFont(TextStyle::caption());
    progress_->setFixedWidth(180);
    progress_->hide();

    row->addWidget(busy_, 0, Qt::AlignVCenter);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    row->addWidget(statusNote_, 1, Qt::AlignVCenter);
    row->addStretch(0);
    row->addWidget(progress_, 0, Qt::AlignVCenter);
    for (auto* b : {problems_, showCopies_, auditAfresh_, cancel_}) {
        b->setAccessibleName(b->text());
        b->hide();
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
    return row;
}

void CorvaleWindow::render() {
    rendering_ = true;
    const auto& rows = workspace_.rows();

    // Counted once per list of rows, not on every render: a long audit renders often.
    if (countedGeneration_ != workspace_.rowsGeneration() || !counted_) {
        counted_ = true;
        countedGeneration_ = workspace_.rowsGeneration();
        for (std::size_t i = 0; i < allFields.size(); ++i) {
            tiles_[i]->setCountText(
                text(Presentation::tileLabel(Presentation::tileCount(rows, allFields[i]))));
        }
    }
    for (std::size_t i = 0; i < allFields.size(); ++i) {
        tiles_[i]->setOn(workspace_.filter() == allFields[i]);
        toggles_[i]->setChecked(workspace_.remove().contains(allFields[i]));
    }
    keepJpeg_->setChecked(workspace_.keepJpeg());
    keepFormat_->setChecked(workspace_.keepFormat());
    // Keeping every format keeps JPEG's too.
    keepJpeg_->setEnabled(!workspace_.keepFormat());
    const QString heading = text(Presentation::heading(workspace_.example()));
    heading_->setText(heading);
    // Read out as the heading above it says, also for the example.
    table_->setAccessibleName(heading);
    setWindowTitle(text(Presentation::windowTitle(workspace_)));
    const auto& audited = workspace_.audited();
    // The example's folder lies wherever the application is installed; its name is what a
    // person needs to read.
    folder_->setLine(!audited               ? QString()
                     : workspace_.example() ? tr("Example photos")
                                            : QFile::decodeName(audited->c_str()));
    model_->refresh();
    const QString filter =
        text(Presentation::filterLine(workspace_, static_cast<std::size_t>(model_->rowCount())));
    filterLine_->setText(filter);
    filterLine_->setVisible(!filter.isEmpty());
    renderSelection();
    renderChanges();
    renderDimming();

    const auto enabled = Presentation::enabling(workspace_);
    choose_->setEnabled(enabled.choose);
    sidePanel_->setEnabled(enabled.sidePanel);
    saveCopies_->setEnabled(enabled.saveCopies);

    busy_->setVisible(workspace_.busy() || workspace_.running() == Corvale::Run::report);
    const QString note = text(workspace_.statusNote());
    statusNote_->setLine(note);
    statusNote_->setVisible(!note.isEmpty());
    renderProgress();
    renderStatusRow();
    announceChanges();
    rendering_ = false;
}

// Says what a sighted user sees change in the status line, when it is news: a run begins, is
// being stopped or ends, or a command reports. A run's progress is the progress bar's, whose
// value a screen reader follows at its own pace.
void CorvaleWindow::announceChanges() {
    const bool busy = workspace_.busy();
    const std::string& status = workspace_.status();
    const std::string& note = workspace_.statusNote();
    const bool runEnded = wasBusy_ && !busy;
    const bool auditEnded = runEnded && lastRunAudit_;
    if (busy) {
        lastRunAudit_ = workspace_.running() == Corvale::Run::audit;
    }
    const bool news = status != announcedStatus_ &&
                      (!busy || !wasBusy_ || status == StatusText::said(StatusText::stopping));
    // A note that comes alone (a folder that could not be shown) is news of its own.
    const bool noteNews = !note.empty() && note != announcedNote_;
    wasBusy_ = busy;
    announcedNote_ = note;
    if (!runEnded && !news) {
        if (noteNews) {
            announcer_->announce(text(note));
        }
        return;
    }
    announcedStatus_ = status;
    if (auditEnded && workspace_.stopped()) {
        announcer_->announce(tr("Audit stopped. The previous results stay: %1").arg(text(status)));
        return;
    }
    if (!status.empty()) {
        announcer_->announce(note.empty() ? text(status) : text(status + " " + note));
    }
}

// All that a progress tick changes: the status line and the bar, whatever the number of rows.
void CorvaleWindow::renderProgress() {
    status_->setLine(text(workspace_.status()));
    const auto count = workspace_.progress();
    if (count) {
        const int total = static_cast<int>(count->total);
        const int done = static_cast<int>(count->done);
        if (progress_->maximum() != total) {
            progress_->setRange(0, total);
        }
        // A copy run's status counts the image under way; its bar says the same number, and
        // fills for the images done.
        const int named =
            workspace_.running() == Corvale::Run::copy ? std::min(done + 1, total) : done;
        progress_->setFormat(tr("%1 of %2").arg(named).arg(total));
        if (progress_->value() != done) {
            progress_->setValue(done);
            // Screen readers follow the bar by its value events; Qt's bar sends none itself.
            QAccessibleValueChangeEvent changed(progress_, done);
            QAccessible::updateAccessibility(&changed);
        }
    }
    progress_->setVisible(count.has_value());
}

void CorvaleWindow::renderDimming() {
    const bool stale = workspace_.running() == Corvale::Run::audit;
    for (QWidget* w : {static_cast<QWidget*>(table_), static_cast<QWidget*>(detailArea_)}) {
        setDimmed(w, stale);
    }
    setTextFaded(table_, stale);
    for (auto* tile : tiles_) {
        setDimmed(tile, stale);
    }
    table_->setAccessibleDescription(
        stale ? tr("Results of the previous audit, shown until the new one is done") : QString());
}

void CorvaleWindow::renderStatusRow() {
    const QString link = text(Presentation::problemsLink(workspace_));
    problems_->setText(link);
    problems_->setAccessibleName(link);
    problems_->setChecked(workspace_.problemsShown());
    problems_->setVisible(!link.isEmpty());
    showCopies_->setVisible(workspace_.copies().has_value() && !workspace_.busy());
    auditAfresh_->setVisible(workspace_.remembers() && workspace_.audited().has_value() &&
                             !workspace_.busy() && workspace_.running() == Corvale::Run::none);
    cancel_->setVisible(workspace_.running() == Corvale::Run::audit ||
                        workspace_.running() == Corvale::Run::copy);
    cancel_->setEnabled(!workspace_.stopped());
}

void CorvaleWindow::renderSelection() {
    const auto& items = workspace_.items();
    const PhotoAudit::Item* selected =
        workspace_.selection() ? workspace_.item(*workspace_.selection()) : nullptr;
    auto* selection = table_->selectionModel();
    if (selected == nullptr) {
        selection->clearSelection();
        details_->clear();
        places_->clear();
        places_->hide();
        preview_->clear();
        detailRow_->hide();
        detailArea_->hide();
        return;
    }
    const int line = model_->lineOf(static_cast<std::size_t>(selected - items.data()));
    if (line < 0) {
        selection->clearSelection();
    } else if (!selection->isRowSelected(line, {})) {
        const QModelIndex index = model_->index(line, RowsModel::item);
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Selected from elsewhere (a dropped file, a comparison line): brought into view, and
        // again once the detail lines that now appear have taken their height from the table.
        table_->doItemsLayout();
        table_->scrollTo(index);
        QTimer::singleShot(0, table_, [this] { table_->scrollTo(table_->currentIndex()); });
    }
    QStringList lines;
    for (const auto& detail : Presentation::itemLines(workspace_, *selected)) {
        lines << text(detail);
    }
    details_->setText(lines.join(QLatin1Char('\n')));
    QStringList places;
    for (const auto& [where, uri] : Presentation::mapLinks(workspace_, selected->row)) {
        places << QStringLiteral("%1  <a href=\"%2\">%3</a>")
                      .arg(text(where).toHtmlEscaped(), text(uri).toHtmlEscaped(),
                           tr("Open in map"));
    }
    places_->setText(places.join(QStringLiteral("<br>")));
    places_->setVisible(!places.isEmpty());
    renderPreview();
    detailRow_->show();
    detailArea_->show();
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
        changesNote_->hide();
        return;
    }
    // Built once per new list, not on every render: a comparison may hold tens of thousands.
    if (linesShown_ != workspace_.listsGeneration()) {
        linesShown_ = workspace_.listsGeneration();
        QStringList lines;
        if (problems) {
            const auto problemLines = Presentation::problemLines(workspace_.problems());
            lines.reserve(static_cast<qsizetype>(problemLines.size()));
            for (const auto& line : problemLines) {
                lines << text(line);
            }
        } else if (changes->empty()) {
            lines << text(Presentation::changesText({}));
        } else {
            lines.reserve(static_cast<qsizetype>(changes->size()));
            for (const auto& difference : *changes) {
                lines << text(PhotoAudit::differenceLine(difference));
            }
        }
        changesText_->setLines(lines);
    }
    changes_->setAccessibleName(problems ? tr("Unreadable files and skipped copies")
                                         : tr("Changes since the prior audit"));
    // Lines of a comparison that a later one failed to replace step back.
    setDimmed(changesText_, !problems && workspace_.comparisonStale());
    changes_->show();
    shareChangesHeight();
    renderComparisonNote();
}

void CorvaleWindow::renderComparisonNote() {
    std::string note;
    const auto& changes = workspace_.changes();
    const int line = changesText_->current();
    if (changes && !workspace_.problemsShown() && line >= 0 &&
        static_cast<std::size_t>(line) < changes->size()) {
        note = Presentation::changeNote((*changes)[static_cast<std::size_t>(line)]);
    }
    if (note.empty()) {
        note = Presentation::comparisonNote(workspace_);
    }
    changesNote_->setText(text(note));
    changesNote_->setVisible(!note.empty() && !changes_->isHidden());
}

// A comparison line leads to its item: the line of the table, when the audit has it, with
// its detail lines saying what changed; an item that is gone is said to be gone.
void CorvaleWindow::changeChosen(int line) {
    const auto& changes = workspace_.changes();
    if (workspace_.problemsShown() || !changes || line < 0 ||
        static_cast<std::size_t>(line) >= changes->size()) {
        return;
    }
    const auto& difference = (*changes)[static_cast<std::size_t>(line)];
    const std::string chosen = PhotoAudit::differenceLine(difference);
    const std::string id = difference.id;
    if (const PhotoAudit::Item* found = workspace_.item(id)) {
        const auto index = static_cast<std::size_t>(found - workspace_.items().data());
        // A filter that hides the item gives way to it.
        if (model_->lineOf(index) < 0) {
            workspace_.setFilter(std::nullopt);
        }
        workspace_.setSelection(id);
        const int shown = model_->lineOf(index);
        table_->scrollTo(model_->index(shown, RowsModel::item));
    }
    renderComparisonNote();
    const QString note = changesNote_->text();
    announcer_->announce(note.isEmpty() ? text(chosen)
                                        : text(chosen) + QStringLiteral(". ") + note);
}

void CorvaleWindow::tileClicked(Field field) {
    workspace_.setFilter(workspace_.filter() == field ? std::nullopt : std::optional(field));
    const QString line = filterLine_->text();
    announcer_->announce(line.isEmpty() ? tr("Showing all %n", nullptr, model_->rowCount()) : line);
}

void CorvaleWindow::showLineMenu() {
    const QModelIndex current = table_->currentIndex();
    const QRect cell = current.isValid() ? table_->visualRect(current) : QRect();
    const QPoint at = table_->viewport()->mapTo(table_, cell.isValid() ? cell.center() : QPoint());
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, table_->mapToGlobal(at));
    QCoreApplication::sendEvent(table_, &event);
}

bool CorvaleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == table_->parentWidget()) {
        shareResultsHeight();
    }
    return QWidget::eventFilter(watched, event);
}

// The table keeps room for `tableLinesKept` lines: that is its minimum, which the window's
// minimum follows, so no state squeezes it. The detail lines get the rest, at least a few lines,
// and scroll within it. The room is taken from the table's own parts rather than predicted from
// the layout's spacings, which the layout rounds in its own way.
// What the table takes beside its lines: its header and frame, as laid out once it is, since the
// header's hint and its height differ by the style's margins.
int CorvaleWindow::tableChrome() const {
    const int laidOut = table_->height() - table_->viewport()->height();
    return table_->isVisible() && laidOut > 0
               ? laidOut
               : table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth();
}

int CorvaleWindow::tableHeightAtLeast() const {
    return tableChrome() + tableLinesAtLeast * table_->verticalHeader()->defaultSectionSize();
}

int CorvaleWindow::tableHeightKept() const {
    return tableChrome() + tableLinesKept * table_->verticalHeader()->defaultSectionSize();
}

void CorvaleWindow::shareResultsHeight() {
    const int kept = tableHeightAtLeast();
    if (table_->minimumHeight() != kept) {
        table_->setMinimumHeight(kept);
    }
    // The details take what the table leaves above its kept lines, and at least their minimum;
    // what lies above the table is measured where the layout put it.
    const QWidget* column = table_->parentWidget();
    const int spacing = std::max(0, column->layout()->spacing());
    const int room = std::max(detailArea_->minimumHeight(),
                              column->height() - table_->y() - tableHeightKept() - spacing);
    detailArea_->setMaximumHeight(room);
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
        // Moved to another screen, the window keeps within that one.
        if (QWindow* handle = windowHandle()) {
            connect(handle, &QWindow::screenChanged, this, &CorvaleWindow::followContentMinimum);
        }
        // Queued, so that the window is drawn before the example audit begins.
        QTimer::singleShot(0, &workspace_, &Corvale::startup);
    }
}

bool CorvaleWindow::acceptsDrop(const QMimeData* mime) const {
    return !workspace_.busy() && workspace_.running() == Corvale::Run::none &&
           !droppedItem(mime).isEmpty();
}

bool CorvaleWindow::auditDropped(const QMimeData* mime) {
    if (!acceptsDrop(mime)) {
        return false;
    }
    const QString item = droppedItem(mime);
    const std::filesystem::path path = QFile::encodeName(item).toStdString();
    if (QFileInfo(item).isDir()) {
        workspace_.scan(path, false);
    } else {
        workspace_.scanFor(path);
    }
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
