// Drives the real window on the offscreen platform: its buttons, toggles and table, with the
// dialogs answered from a script.

#include "CorvaleApp.h"
#include "CorvaleWindow.h"
#include "FileDialogs.h"
#include "Presentation.h"
#include "RowsModel.h"
#include "Translations.h"
#include "Widgets.h"
#include "app/Harness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGraphicsEffect>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QXmlStreamReader>
#include <QtGui/private/qguiapplication_p.h>
#include <gmock/gmock.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <sys/stat.h>

using testing::MatchesRegex;

namespace {

std::string text(const QLabel* label) {
    return label->text().toStdString();
}

// What a screen reader announces as the widget's name.
QString spoken(QWidget* widget) {
    // A widget for which Qt has no accessible interface gives an empty name, so callers such as
    // EveryTabStopHasAName count it as nameless instead of stopping on a null pointer.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// Names a widget in failure messages: its object name, or its class name when it has none, so that
// "overlaps" and "has no name" still point at something that can be found.
std::string describe(const QWidget* widget) {
    const QString name = widget->objectName();
    return (name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name)
        .toStdString();
}

// The visible controls that a user sees side by side: buttons, toggles, labels, scrolling areas,
// tiles and the busy sign, but not the parts inside one of them (a tile's labels, the table's
// header, the changes area's text).
std::vector<QWidget*> visibleControls(QWidget& window) {
    // Gathers candidates first and drops the nested ones afterwards, because whether a control
    // lies inside another can be decided reliably once the whole list is there, whatever order the
    // children were found in.
    std::vector<QWidget*> found;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QLabel*>(w) != nullptr ||
            qobject_cast<QAbstractScrollArea*>(w) != nullptr ||
            qobject_cast<SummaryTile*>(w) != nullptr || qobject_cast<BusyIndicator*>(w) != nullptr;
        // isVisibleTo asks whether the widget would show if the window did, so a control inside a
        // hidden container is left out even though it was not hidden itself.
        if (control && w->isVisibleTo(&window)) {
            found.push_back(w);
        }
    }
    // Walks up from the parent, since a control that started at itself would find itself in the
    // list and drop out. Plain containers on the way are passed over and the walk ends below the
    // window. A scroll area is itself in the list, so everything inside a visible one is dropped
    // here: the side panel's controls get their own check in expectTheSidePanelsWordsToFit.
    const auto insideAnother = [&found, &window](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p != nullptr && p != &window; p = p->parentWidget()) {
            if (std::find(found.begin(), found.end(), p) != found.end()) {
                return true;
            }
        }
        return false;
    };
    // Keeps what has no listed ancestor. A count tile stays, while the labels inside it go, which
    // would otherwise be reported as overlapping the tile they belong to.
    std::vector<QWidget*> outer;
    std::copy_if(found.begin(), found.end(), std::back_inserter(outer),
                 [&](QWidget* w) { return !insideAnother(w); });
    return outer;
}

// The common ground of the window tests: a fresh photo folder, scripted answers, a workspace and a
// shown window for every test. The order of the members matters. Each one uses those above it, and
// C++ destroys them in reverse, so the window goes before its workspace and the workspace before
// the dialogs it asks. A test queues an answer in `dialogs`, clicks, waits with finishRun or
// finishDetail, and then compares what the widgets and the workspace say.
class WindowTest : public testing::Test {
protected:
    // Built anew for each test, so a test may delete, replace or add photos. As it stands it
    // audits to two rows, one with GPS and one with a prompt, and one unreadable file.
    PhotoFolder folder;
    // Must be filled before the click that opens a dialog, as the answer is taken during that
    // click. An empty queue counts as a cancelled dialog.
    ScriptedDialogs dialogs;
    // The fixed key gives the same photos the same item IDs in every run, and some tests depend on
    // the row order that follows from them. Without a resources folder no example audit starts
    // when the window is shown, so a test begins with an idle, empty workspace.
    Corvale workspace{dialogs, fixedKey(), std::nullopt};
    // Declared last, so that it is made over a complete workspace and is the first to go.
    CorvaleWindow window{workspace};

    // Shown, so that layouts are active and clicks land where a user's would.
    void SetUp() override { window.show(); }

    // Looks a child up by both object name and type. A wrong name or a widget of another type
    // records a failure with the name and still returns null. The callers use the result at once,
    // so that message is the one to look for first. Renaming a widget in the window means renaming
    // it in these tests.
    template <class T>
    T* find(const char* name) {
        auto* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    QLabel* label(const char* name) { return find<QLabel>(name); }
    QTableView* table() { return find<QTableView>("results"); }
    // Joins "tile" and the field, so "GPS" reads the tile named "tileGPS", and returns its count
    // words, for example "1 files". The joined string lives until the end of the statement, which
    // covers the lookup.
    std::string tile(const char* field) {
        return find<SummaryTile>((std::string("tile") + field).c_str())->countText().toStdString();
    }
    QCheckBox* toggle(const char* field) {
        return find<QCheckBox>((std::string("toggle") + field).c_str());
    }
    // On the indicator: a check box answers clicks on its box and label, not on blank space.
    void clickToggle(const char* field) {
        auto* box = toggle(field);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    std::string cell(int row, int column) {
        return table()->model()->index(row, column).data().toString().toStdString();
    }

    // Goes the way a user does: the folder is queued, the click takes it from the queue and starts
    // the run, and finishRun lets the event loop deliver the result. On return the workspace is
    // idle and the rows, tiles and status are up to date. It can be called again to repeat the
    // audit.
    void auditThroughTheButton() {
        dialogs.directories.push_back(folder.root);
        QTest::mouseClick(button("chooseDirectory"), Qt::LeftButton);
        finishRun(workspace);
    }

    // Starts a copy run that holds until it is stopped.
    fs::path startHeldCopyRun() {
        // The held runs stay installed after this returns. A test that wants an ordinary audit or
        // copy later has to call setRuns again.
        workspace.setRuns(heldCopyRuns());
        // The folder lies beside the audited one, because a destination inside it is refused and
        // no run would start. The path is returned so that the test can look for the copies there.
        const fs::path destination = folder.outside("copies");
        dialogs.directories.push_back(destination);
        QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
        // On return the run is under way and goes on holding, so the caller has to stop it and
        // wait for it before the fixture is destroyed.
        EXPECT_EQ(workspace.running(), Corvale::Run::copy);
        return destination;
    }

    // Shrinks the window to the smallest size it allows, as a user dragging its corner would,
    // and lets the layout settle; then no two controls may overlap, none may leave the window,
    // and no button may be squeezed below the size its label needs.
    void expectRoomForEverythingAtTheMinimum(const std::string& state) {
        // Laying out the window can change its minimum size, so a single resize may land on a
        // minimum that is already out of date. Each round delivers the waiting layout requests and
        // takes the minimum that results. The assertion below reports a state that has not settled
        // after four rounds.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            window.resize(window.minimumSize());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // An ASSERT leaves this helper and not the test that called it, so a size that has not
        // settled skips the overlap check for this state and the test goes on with the next one.
        ASSERT_EQ(window.size(), window.minimumSize()) << state;
        expectRoomForEverything(state);
    }

    // No two controls overlap, none leaves the window, and no button is squeezed below the size
    // its label needs.
    void expectRoomForEverything(const std::string& state) {
        const auto controls = visibleControls(window);
        // Guards against passing for nothing: with an empty or nearly empty list of controls the
        // loops below would find no fault in any layout.
        ASSERT_GT(controls.size(), 10u) << state;
        // Positions are mapped to the window, because a widget's own geometry is relative to its
        // parent and two controls in different containers could not be compared.
        const auto area = [this](QWidget* w) {
            return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
        };
        for (QWidget* a : controls) {
            EXPECT_TRUE(window.rect().contains(area(a)))
                << state << ": " << describe(a) << " leaves the window";
            // Buttons are held to the size their label needs. Labels and scrolling areas are left
            // out, as the status line shortens its text and the areas scroll when room is short.
            if (qobject_cast<QAbstractButton*>(a) != nullptr) {
                EXPECT_GE(a->width(), a->minimumSizeHint().width())
                    << state << ": " << describe(a) << " is squeezed";
                EXPECT_GE(a->height(), a->minimumSizeHint().height())
                    << state << ": " << describe(a) << " is squeezed";
            }
            for (QWidget* b : controls) {
                // Comparing the pointers takes each pair once and leaves out a control paired with
                // itself, which would always overlap. Twelve controls make 66 comparisons instead
                // of 144.
                if (a < b) {
                    EXPECT_FALSE(area(a).intersects(area(b)))
                        << state << ": " << describe(a) << " overlaps " << describe(b);
                }
            }
        }
    }
};

} // namespace

// Pins what a user meets before choosing a folder: sizes, headings, default choices, and which
// controls are hidden or disabled. The sizes stand here as plain numbers, so a change to the
// window's constants shows up as a failure here.
TEST_F(WindowTest, FreshWindowShowsAnEmptyAudit) {
    EXPECT_EQ(window.windowTitle(), "Corvale");
    EXPECT_EQ(window.size(), QSize(1020, 655));
    EXPECT_EQ(window.minimumWidth(), 810);
    EXPECT_GE(window.minimumHeight(), 490);
    EXPECT_EQ(find<QWidget>("sidePanel")->width(), 206);
    EXPECT_EQ(text(label("title")), "Corvale");
    EXPECT_EQ(text(label("subtitle")), "Directory audit");
    EXPECT_EQ(text(label("heading")), "Audit results");
    // All three fields start out checked for removal, so the first copy run strips everything
    // unless the user says otherwise.
    for (const char* field : {"GPS", "Prompt", "C2PA"}) {
        EXPECT_EQ(tile(field), "0 files") << field;
        EXPECT_TRUE(toggle(field)->isChecked()) << field;
    }
    EXPECT_EQ(table()->model()->rowCount(), 0);
    EXPECT_EQ(table()->model()->headerData(0, Qt::Horizontal).toString(), "Item");
    EXPECT_EQ(table()->model()->headerData(1, Qt::Horizontal).toString(), "Found");
    EXPECT_EQ(table()->model()->headerData(2, Qt::Horizontal).toString(), "Copy");
    EXPECT_FALSE(table()->isSortingEnabled());
    EXPECT_EQ(text(label("status")), "");
    // isHidden asks about the widget's own state. It is true when the widget was hidden itself,
    // and does not depend on whether a parent happens to be shown.
    EXPECT_TRUE(find<QScrollArea>("changes")->isHidden());
    EXPECT_TRUE(find<QWidget>("detailRow")->isHidden());
    EXPECT_TRUE(find<BusyIndicator>("busy")->isHidden());
    for (const char* name : {"problems", "showCopies", "auditAfresh", "cancel"}) {
        EXPECT_TRUE(button(name)->isHidden()) << name;
    }
    // Saving copies needs rows to copy, and there are none yet. Exporting and comparing stay
    // enabled without an audit, as the loop below checks.
    EXPECT_FALSE(button("saveCopies")->isEnabled());
    EXPECT_EQ(button("saveCopies")->text().toStdString(), "Save verified copies\u2026");
    for (const char* name : {"chooseDirectory", "exportJson", "exportCsv", "compare"}) {
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    }
}

// Follows the fixture folder through an audit. a.jpg and b.PNG become rows, broken.jpg is the one
// unreadable file, and the text file and the hidden JPEG are not counted at all.
TEST_F(WindowTest, ChosenDirectoryIsAuditedIntoTheTableAndTiles) {
    auditThroughTheButton();
    EXPECT_EQ(text(label("status")), PhotoFolder::auditedStatus);
    ASSERT_EQ(table()->model()->rowCount(), 2);
    // With no filter on, line and row index agree, so each table line can be held against the
    // workspace row of the same number. The item cell shows the first 12 characters of the ID, and
    // the copy cell a dash because no copy run has taken place.
    for (int line = 0; line < 2; ++line) {
        const auto& row = workspace.rows()[static_cast<std::size_t>(line)];
        EXPECT_EQ(cell(line, RowsModel::item), row.id().substr(0, 12));
        EXPECT_EQ(cell(line, RowsModel::copy), "\u2014");
    }
    // English has the one form "files" for every number, one included. TakeTheLanguagesPluralForms
    // pins the same words.
    EXPECT_EQ(tile("GPS"), "1 files");
    EXPECT_EQ(tile("Prompt"), "1 files");
    EXPECT_EQ(tile("C2PA"), "0 files");
    EXPECT_TRUE(button("saveCopies")->isEnabled());
}

// The selection is an item ID kept by the workspace, and the table follows it. An ID without a row
// empties the table's selection and hides the detail row, yet stays in the workspace as it was
// set.
TEST_F(WindowTest, AnUnknownSelectionShowsNoDetailAndTheTableFollowsTheSelection) {
    auditThroughTheButton();
    table()->selectRow(1);
    EXPECT_EQ(workspace.selection(), workspace.rows()[1].id());
    EXPECT_FALSE(find<QWidget>("detailRow")->isHidden());

    workspace.setSelection("not-in-rows");
    EXPECT_TRUE(table()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(find<QWidget>("detailRow")->isHidden());
    EXPECT_FALSE(workspace.detail());
    EXPECT_EQ(workspace.selection(), "not-in-rows") << "rendering never rewrites the selection";

    // Cleared first, so that the selected line seen afterwards comes from the workspace's
    // selection and not from an earlier click.
    table()->clearSelection();
    workspace.setSelection(workspace.rows()[0].id());
    EXPECT_TRUE(table()->selectionModel()->isRowSelected(0, {}));
}

// The selected line leads to its photo: the path, where each field sits, the digests, and a
// preview as the copy would show it. The item cell's tooltip names the file too.
struct DetailCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    const char* path;
    // The evidence lines in the order in which the details show them, between the file's path and
    // its digest.
    std::vector<std::string> evidence;
    QSize preview; // the fixture's own size: smaller than the preview, it is never enlarged
};

// Adds the parameter to the window fixture, so every case runs with a photo folder and a window of
// its own.
class DetailTest : public WindowTest, public testing::WithParamInterface<DetailCase> {};

TEST_P(DetailTest, SelectingALineShowsItsPathEvidenceDigestAndPreview) {
    const auto& c = GetParam();
    auditThroughTheButton();
    // Rows stand in the order of their item IDs and not of their paths, so the line is looked up
    // by path. A negative result means that the photo has no row, and the assertion stops before
    // it is used as an index.
    const int line = PhotoFolder::lineOf(workspace, c.path);
    ASSERT_GE(line, 0);
    const auto& row = workspace.rows()[static_cast<std::size_t>(line)];
    EXPECT_EQ(table()->model()->index(line, RowsModel::item).data(Qt::ToolTipRole).toString(),
              c.path);

    table()->selectRow(line);
    // Evidence and preview are read in the background after the selection, and finishDetail waits
    // for them. Without it the label would still say that it is reading.
    finishDetail(workspace);
    // Builds the whole text, so that a line too many fails as well. For a.jpg that is "File
    // trip/a.jpg", the one GPS line and "Source SHA-256  " with the digest. There is no copy line,
    // as no copy was made.
    std::string expected = std::string("File  ") + c.path + "\n";
    for (const auto& finding : c.evidence) {
        expected += finding + "\n";
    }
    expected += "Source SHA-256  " + row.originalHash();
    EXPECT_EQ(text(label("details")), expected);
    EXPECT_TRUE(label("details")->textInteractionFlags() & Qt::TextSelectableByMouse);

    // The preview label shows either a picture or a text. An empty pixmap would mean that it shows
    // the reason why there is no picture.
    const QPixmap shown = label("preview")->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), c.preview);
}

// The GPS case reads back the default position of ImageMaker::Gps with six decimals. The two
// previews have the sizes of the generated images, 64 by 48 and 16 by 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailTest,
    testing::Values(DetailCase{"GpsInExif",
                               "trip/a.jpg",
                               {"GPS \u00b7 EXIF GPS group \u00b7 48.858400 N, 2.294500 E"},
                               QSize(64, 48)},
                    DetailCase{
                        "PromptInPngText",
                        "b.PNG",
                        {"Prompt \u00b7 PNG tEXt \"parameters\" \u00b7 a red fox, watercolour"},
                        QSize(16, 12)}),
    [](const testing::TestParamInfo<DetailCase>& param) { return std::string(param.param.name); });

// The row was made while the file was still readable, and the detail read happens on selection, so
// the file can go bad in between. The preview label then carries the reason and the evidence lines
// are missing.
TEST_F(WindowTest, APhotoThatCanNoLongerBeReadShowsWhyInsteadOfAPreview) {
    auditThroughTheButton();
    const int line = PhotoFolder::lineOf(workspace, "b.PNG");
    ASSERT_GE(line, 0);
    const auto& row = workspace.rows()[static_cast<std::size_t>(line)];
    // Replaced after the audit by what the audit refused in broken.jpg.
    fs::copy_file(folder.root / "broken.jpg", folder.root / "b.PNG",
                  fs::copy_options::overwrite_existing);

    table()->selectRow(line);
    finishDetail(workspace);
    // The audit already listed broken.jpg. b.PNG now holds the same bytes, so reading it has to
    // give the same reason, and the test need not spell that reason out.
    ASSERT_FALSE(workspace.problems().empty());
    EXPECT_EQ(text(label("preview")), workspace.problems().front().reason);
    EXPECT_TRUE(label("preview")->pixmap().isNull());
    // The digest comes from the row, so it is still that of the bytes that were audited and not of
    // those now in the file.
    EXPECT_EQ(text(label("details")), "File  b.PNG\nSource SHA-256  " + row.originalHash());
}

// Two reads are under way at once and the older one ends last. Its result belongs to a line that
// is no longer selected and must not replace the details on screen.
TEST_F(WindowTest, AReadForALineNoLongerSelectedIsDroppedWhenItComesBackLate) {
    auditThroughTheButton();
    // The first photo's read holds until the second one's is shown.
    auto runs = Corvale::engineRuns();
    // Shared with the closure below, which runs on another thread and may outlive this function's
    // variables. The flag is atomic because the test sets it while the read polls it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The initialised capture takes the engine's own `look` before the assignment replaces it.
    // Calling runs.look by name inside the closure would reach the closure itself.
    runs.look = [look = runs.look, release](const fs::path& file,
                                            const std::function<bool()>& stale) {
        // Holds back a.jpg and lets every other photo through. The count bounds the wait to about
        // two minutes, so a test that fails before it sets the flag does not hang for good.
        for (int i = 0; i < 120'000 && file.filename() == "a.jpg" && !release->load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return look(file, stale);
    };
    workspace.setRuns(runs);
    // The first selection starts the read that is held, and the second makes it stale straight
    // away. The text kept below is what b.PNG's read brought.
    table()->selectRow(PhotoFolder::lineOf(workspace, "trip/a.jpg"));
    table()->selectRow(PhotoFolder::lineOf(workspace, "b.PNG"));
    finishDetail(workspace);
    const auto shown = text(label("details"));

    release->store(true);
    // The late result has to arrive before the checks, or they would pass without the case having
    // happened. The pool is waited for until the read has ended, and then its events are delivered
    // on this thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(workspace.detail());
    // All three signs have to agree that b.PNG is still shown: the detail's ID, the unchanged
    // text, and a single finding which is a prompt. The held a.jpg would have brought a GPS
    // finding.
    EXPECT_EQ(workspace.detail()->id, *workspace.selection());
    EXPECT_EQ(text(label("details")), shown);
    ASSERT_EQ(workspace.detail()->evidence.size(), 1u);
    EXPECT_EQ(workspace.detail()->evidence.front().field, Field::prompt);
}

// Three ways lead to the same command, and each must log "show" with the folder that holds the
// photo, not with the audited root: for trip/a.jpg that is the folder "trip".
TEST_F(WindowTest, EnterDoubleClickAndTheContextMenuShowThePhotoInItsFolder) {
    auditThroughTheButton();
    const std::string shown = "show " + (folder.root / "trip").string();
    const int line = PhotoFolder::lineOf(workspace, "trip/a.jpg");
    // Key events act on the widget that has the focus, and Return opens the line that is selected.
    table()->setFocus(Qt::OtherFocusReason);
    table()->selectRow(line);
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_EQ(dialogs.asked.back(), shown);

    // Emptied before each way is tried, so that an entry left by the one before cannot satisfy the
    // next check.
    dialogs.asked.clear();
    // visualRect is in the coordinates of the viewport, so the clicks go to the viewport and not
    // to the table around it.
    const QRect cell = table()->visualRect(table()->model()->index(line, RowsModel::found));
    // QTest's double click lacks the press before it, which the view needs to know the line.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_THAT(dialogs.asked, testing::Contains(shown));

    dialogs.asked.clear();
    auto* action = table()->findChild<QAction*>("showInFileManager");
    ASSERT_NE(action, nullptr);
    // With this policy the table's own actions make up its context menu, so triggering the action
    // does what choosing it from the menu does.
    EXPECT_EQ(table()->contextMenuPolicy(), Qt::ActionsContextMenu);
    action->trigger();
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{shown});
}

// The toggles start checked, so one click on each leaves nothing to remove. A copy would then have
// no field to take out and the button goes off. Checking a single field again is enough to bring
// it back.
TEST_F(WindowTest, TogglesEditRemovalAndGateTheCopyButton) {
    auditThroughTheButton();
    for (const char* field : {"GPS", "Prompt", "C2PA"}) {
        clickToggle(field);
    }
    EXPECT_TRUE(workspace.remove().empty());
    EXPECT_FALSE(button("saveCopies")->isEnabled());

    clickToggle("Prompt");
    EXPECT_EQ(workspace.remove(), FieldSet{Field::prompt});
    EXPECT_TRUE(button("saveCopies")->isEnabled());
}

// Between starting a run and waiting for it the test lets no events through, so the run cannot be
// reported as finished, however fast it is, and the window stays busy for all these checks.
TEST_F(WindowTest, BusyDisablesEverythingButTheTable) {
    auditThroughTheButton();
    table()->selectRow(0);
    // The second argument tells whether this is the example audit. False makes it an ordinary one.
    workspace.scan(folder.root, false);

    EXPECT_FALSE(button("chooseDirectory")->isEnabled());
    // The side panel is disabled as a whole. Its toggles then count as disabled through their
    // parent, which the loop over the fields checks.
    EXPECT_FALSE(find<QWidget>("sidePanel")->isEnabled());
    for (const char* name : {"saveCopies", "exportJson", "exportCsv", "compare"}) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    }
    for (const char* field : {"GPS", "Prompt", "C2PA"}) {
        EXPECT_FALSE(toggle(field)->isEnabled()) << field;
    }
    EXPECT_FALSE(find<QCheckBox>("keepJpeg")->isEnabled());
    EXPECT_FALSE(find<BusyIndicator>("busy")->isHidden());
    EXPECT_EQ(text(label("status")), "Reading image metadata\u2026");
    EXPECT_TRUE(table()->isEnabled());
    // Selecting still works during a run, so the old results can be read while new ones are made.
    table()->selectRow(1);
    EXPECT_EQ(workspace.selection(), workspace.rows()[1].id());

    // The end of the run has to undo all of it: the busy sign goes and the commands come back.
    finishRun(workspace);
    EXPECT_TRUE(find<BusyIndicator>("busy")->isHidden());
    EXPECT_TRUE(button("chooseDirectory")->isEnabled());
    EXPECT_TRUE(find<QWidget>("sidePanel")->isEnabled());
}

// A destination below the audited folder is refused with a message and without a run, since the
// next audit would find the copies among the photos. With a destination outside, the same click
// copies and fills in the rows.
TEST_F(WindowTest, CopyRunUpdatesRowsKeepsSelectionAndRefusesTheScannedDirectory) {
    auditThroughTheButton();
    dialogs.directories.push_back(folder.root / "trip");
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    EXPECT_EQ(text(label("status")), "Choose a destination outside the scanned directory.");
    EXPECT_FALSE(workspace.busy());

    table()->selectRow(0);
    const std::string selected = workspace.rows()[0].id();
    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);

    // MatchesRegex compares the whole text. The eight hexadecimal digits end the name of the run's
    // folder and are not known to the test, so they are matched by kind.
    EXPECT_THAT(
        text(label("status")),
        MatchesRegex("2 verified copies \u00b7 0 skipped \u00b7 Verified photos [0-9A-F]{8}"));
    EXPECT_EQ(cell(0, RowsModel::copy), "Verified");
    EXPECT_EQ(cell(1, RowsModel::copy), "Verified");
    // The copy run updates the rows, and the selection survives because it is kept as an item ID,
    // which a copy does not change.
    EXPECT_EQ(workspace.selection(), selected);
    EXPECT_TRUE(table()->selectionModel()->isRowSelected(0, {}));
    // Taken after the run, when the row carries the digest of its copy.
    const auto& row = workspace.rows()[0];
    ASSERT_TRUE(row.copyHash());
    // The details are read again once the run has changed the row. Without this wait the text
    // could still be the one from before the copy.
    finishDetail(workspace);
    // The copy line follows the file line, and the copy's digest closes the text after the
    // source's. The copy is a PNG whichever photo the row is, as neither keep option is on.
    const auto shown = text(label("details"));
    EXPECT_THAT(shown, testing::StartsWith("File  " + workspace.items()[0].path + "\nCopy  Photo-" +
                                           row.id() + ".png\n"));
    EXPECT_THAT(shown, testing::EndsWith("Source SHA-256  " + row.originalHash() +
                                         "\nCopy SHA-256  " + *row.copyHash()));

    // The status row opens the new folder.
    auto* show = button("showCopies");
    ASSERT_TRUE(show->isVisible());
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(dialogs.asked.back(),
              "show " + copiesFolder(workspace, folder.outside("copies")).string());
}

// An audit that remembers offers, beside its status, to read every photo again.
TEST_F(WindowTest, AuditAfreshSitsBesideTheStatusOfARememberingAudit) {
    // With nothing remembered every audit reads all the photos anyway, so there is nothing to
    // offer.
    auditThroughTheButton();
    EXPECT_TRUE(button("auditAfresh")->isHidden()) << "nothing is remembered";

    // An empty folder of the test's own, so that no results remembered by an earlier run can play
    // a part.
    const QTemporaryDir cache;
    workspace.setRemembered(fs::path(cache.path().toStdString()));
    auditThroughTheButton();
    auto* afresh = button("auditAfresh");
    ASSERT_TRUE(afresh->isVisible());
    // The click starts a run at once, and the button goes away for as long as it lasts. The
    // finished audit has to give the same counts as the first.
    QTest::mouseClick(afresh, Qt::LeftButton);
    EXPECT_TRUE(workspace.busy());
    EXPECT_TRUE(afresh->isHidden());
    finishRun(workspace);
    EXPECT_EQ(text(label("status")), PhotoFolder::auditedStatus);
}

// Follows the choice from the click into the settings, the copy run, the details and a second
// window.
TEST_F(WindowTest, KeepJpegIsRememberedAndTheRunSaysHowManyCopiesStayedJpeg) {
    // Stands in for the user's stored settings. It is shared, because the second workspace below
    // has to see what the first one stored.
    auto settings = std::make_shared<MemorySettings>();
    workspace.setSettings(settings);
    auditThroughTheButton();
    auto* keep = find<QCheckBox>("keepJpeg");
    EXPECT_EQ(keep->text().toStdString(), "Keep JPEG");
    EXPECT_FALSE(keep->isChecked());
    // Under the field toggles, in the panel that a run disables as a whole.
    EXPECT_GT(keep->y(), toggle("C2PA")->y());
    EXPECT_EQ(keep->parentWidget(), find<QWidget>("sidePanel"));

    // Aimed at the check box's indicator as in clickToggle, since blank space beside the label
    // takes no click.
    QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(6, keep->height() / 2));
    EXPECT_TRUE(workspace.keepJpeg());
    EXPECT_EQ(settings->flag(SettingName::keepJpeg), true);

    table()->selectRow(PhotoFolder::lineOf(workspace, "trip/a.jpg"));
    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    // One of the two photos is a JPEG and keeps its format. b.PNG is copied as a PNG as before and
    // is not counted in the last part.
    EXPECT_THAT(
        text(label("status")),
        MatchesRegex("2 verified copies \u00b7 0 skipped \u00b7 Verified photos [0-9A-F]{8} "
                     "\u00b7 1 kept as JPEG"));
    finishDetail(workspace);
    // Looks the row up through the selection, which the copy run has left on a.jpg. The name of
    // the copy shows the choice too: it ends in .jpg where it would otherwise end in .png.
    const auto& row = *Presentation::selectedRow(workspace.rows(), workspace.selection());
    EXPECT_THAT(text(label("details")), testing::HasSubstr("\nCopy  Photo-" + row.id() + ".jpg\n"));

    // A new window over the same settings starts with the choice made.
    Corvale next{dialogs, fixedKey(), std::nullopt};
    // Set before the window is made, so the window has the stored choice when it sets up its check
    // box.
    next.setSettings(settings);
    CorvaleWindow nextWindow{next};
    EXPECT_TRUE(nextWindow.findChild<QCheckBox*>(QStringLiteral("keepJpeg"))->isChecked());
}

// The wider of the two choices. It switches the JPEG one off in the panel, and the summary counts
// every copy that kept its format, here both the JPEG and the PNG.
TEST_F(WindowTest, KeepFormatIsRememberedAndTheRunSaysHowManyCopiesKeptTheirFormat) {
    auto settings = std::make_shared<MemorySettings>();
    workspace.setSettings(settings);
    auditThroughTheButton();
    auto* keep = find<QCheckBox>("keepFormat");
    EXPECT_EQ(keep->text().toStdString(), "Keep format");
    EXPECT_EQ(keep->parentWidget(), find<QWidget>("sidePanel"));

    QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(6, keep->height() / 2));
    EXPECT_TRUE(workspace.keepFormat());
    EXPECT_EQ(settings->flag(SettingName::keepFormat), true);
    // Keeping every format keeps JPEG's as well, so that choice has nothing left to say.
    EXPECT_FALSE(find<QCheckBox>("keepJpeg")->isEnabled());

    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    EXPECT_THAT(
        text(label("status")),
        MatchesRegex("2 verified copies \u00b7 0 skipped \u00b7 Verified photos [0-9A-F]{8} "
                     "\u00b7 2 kept their format"));

    Corvale next{dialogs, fixedKey(), std::nullopt};
    next.setSettings(settings);
    CorvaleWindow nextWindow{next};
    EXPECT_TRUE(nextWindow.findChild<QCheckBox*>(QStringLiteral("keepFormat"))->isChecked());
}

// Small reports are written during the click, so the status can be read straight after it without
// waiting. Large ones go through the background, see
// LargeReportsAreWrittenAndComparedWhileTheWindowWaits.
TEST_F(WindowTest, ExportButtonsSaveJsonAndCsv) {
    auditThroughTheButton();
    // Beside the audited folder, so that the reports do not turn up in a later audit.
    const fs::path reports = folder.outside("reports");
    dialogs.saves.push_back(reports / "audit.json");
    QTest::mouseClick(button("exportJson"), Qt::LeftButton);
    EXPECT_EQ(text(label("status")), "Manifest saved.");
    dialogs.saves.push_back(reports / "audit.csv");
    QTest::mouseClick(button("exportCsv"), Qt::LeftButton);
    EXPECT_EQ(text(label("status")), "Manifest saved.");
    EXPECT_TRUE(fs::exists(reports / "audit.json"));
    EXPECT_TRUE(fs::exists(reports / "audit.csv"));
    // The log holds the suggested name followed by the kind of report. This shows that each button
    // asked for its own type and proposed a name that fits it.
    EXPECT_THAT(dialogs.asked, testing::Contains("save audit.json json"));
    EXPECT_THAT(dialogs.asked, testing::Contains("save audit.csv csv"));

    // Cancelled: nothing at all changes, not even the status line.
    PhotoAudit::storeAtomically(reports / "audit.json", "[]");
    // The new audit replaces "Manifest saved." with its counts. If the cancelled export below
    // wrote a status after all, the comparison would notice.
    workspace.scan(folder.root, false);
    finishRun(workspace);
    // No answer is queued, so the dialog counts as cancelled.
    QTest::mouseClick(button("exportJson"), Qt::LeftButton);
    EXPECT_EQ(text(label("status")), PhotoFolder::auditedStatus);
}

// Goes through a comparison without differences, one with more lines than fit, one that fails, and
// a new audit that takes the area away.
TEST_F(WindowTest, CompareShowsTheChangesAreaAndKeepsItThroughABadFile) {
    auditThroughTheButton();
    const fs::path reports = folder.outside("reports");
    // Written from the rows on screen, so the comparison has nothing to report. An empty result
    // still opens the area and says so.
    PhotoAudit::storeAtomically(reports / "same.json", PhotoAudit::writeManifest(workspace.rows()));
    dialogs.opens.push_back(reports / "same.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    auto* area = find<QScrollArea>("changes");
    EXPECT_FALSE(area->isHidden());
    EXPECT_LE(area->height(), 82);
    EXPECT_EQ(text(label("changesText")), "No changes to matched items.");
    EXPECT_EQ(text(label("status")), "0 differences compared by local item ID.");

    // Many lines scroll inside the area, which stays at its maximum height.
    std::vector<AuditRow> many;
    // Each ID is a number padded with zeros to 24 digits, and the buffer has one place more for
    // the closing zero. None of them is a photo's ID, so all 30 count as missing and the folder's
    // two photos as added, which makes 32 differences.
    for (int i = 0; i < 30; ++i) {
        char id[25];
        std::snprintf(id, sizeof id, "%024d", i);
        many.emplace_back(AuditRow::Values{.id = id, .originalHash = std::string(64, 'a')});
    }
    PhotoAudit::storeAtomically(reports / "many.json", PhotoAudit::writeManifest(many));
    dialogs.opens.push_back(reports / "many.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    EXPECT_EQ(text(label("status")), "32 differences compared by local item ID.");
    EXPECT_EQ(area->height(), 82);
    const auto shown = text(label("changesText"));
    // 32 lines are joined by 31 line breaks, so every difference has its line even though the area
    // shows only a few at a time.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 31);

    // Broken JSON: the comparison fails, and the lines on screen stay those of the last one that
    // worked.
    PhotoAudit::storeAtomically(reports / "bad.json", "{");
    dialogs.opens.push_back(reports / "bad.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    EXPECT_EQ(text(label("changesText")), shown);
    EXPECT_FALSE(area->isHidden());
    // The status must have changed to say that it failed. Its exact words are not pinned here.
    EXPECT_NE(text(label("status")), "32 differences compared by local item ID.");

    // A new audit run takes the comparison away.
    workspace.scan(folder.root, false);
    // Checked before the run has come back: the area goes as soon as the audit starts, because its
    // lines compare rows that are about to be replaced.
    EXPECT_TRUE(area->isHidden());
    finishRun(workspace);
}

TEST_F(WindowTest, ButtonsNameTheirShortcutsAndEveryControlHasAnAccessibleName) {
    // Each button with the shortcut it must carry. The tooltip has to name the same keys in the
    // platform's own spelling, which is how a user gets to know them.
    const std::pair<const char*, QKeySequence> shortcuts[] = {
        {"chooseDirectory", QKeySequence::Open},
        {"saveCopies", QKeySequence::Save},
        {"exportJson", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"exportCsv", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
        {"compare", QKeySequence(Qt::CTRL | Qt::Key_D)}};
    for (const auto& [name, keys] : shortcuts) {
        auto* b = button(name);
        EXPECT_EQ(b->shortcut(), keys) << name;
        EXPECT_TRUE(b->toolTip().contains(keys.toString(QKeySequence::NativeText))) << name;
        EXPECT_FALSE(b->accessibleName().isEmpty()) << name;
    }
    for (const char* field : {"GPS", "Prompt", "C2PA"}) {
        // The visible label is just the field. The spoken name has to say what checking it does,
        // as in "Remove GPS from copies".
        EXPECT_EQ(toggle(field)->accessibleName().toStdString(),
                  std::string("Remove ") + field + " from copies");
    }
    EXPECT_FALSE(table()->accessibleName().isEmpty());
}

// A name replaces a label's text for a screen reader: the status and the digests must be read
// out as what they say.
TEST_F(WindowTest, StatusAndDigestsAreReadOutAsTheirText) {
    auditThroughTheButton();
    table()->selectRow(0);
    // An accessible name set once on these labels would hide every later text from a screen
    // reader, so the name has to equal the current text.
    for (const char* name : {"status", "details"}) {
        ASSERT_FALSE(label(name)->text().isEmpty()) << name;
        EXPECT_EQ(spoken(label(name)).toStdString(), text(label(name))) << name;
    }
}

// A table view takes Tab for moving between its cells by default, which would trap a keyboard user
// inside the results. Here Tab has to leave in both directions, and the arrow keys remain for
// moving within.
TEST_F(WindowTest, TabLeavesTheResultsTableBothWaysAndArrowsMoveWithinIt) {
    auditThroughTheButton();
    auto* results = table();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier},
                {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
    // Each round starts again from the first cell with the focus in the table, since the round
    // before has moved the focus away. Shift+Tab reaches a widget as Key_Backtab with the Shift
    // modifier.
    for (const auto& k : keys) {
        results->setFocus(Qt::OtherFocusReason);
        results->setCurrentIndex(results->model()->index(0, RowsModel::item));
        // Asks the window for its focus widget and not the application, so that it does not matter
        // whether the window is the active one.
        ASSERT_EQ(window.focusWidget(), results);
        QTest::keyClick(results, k.key, k.modifiers);
        EXPECT_NE(window.focusWidget(), results) << k.name << " stays in the table";
        // Leaving the table must also arrive somewhere. A lost focus would pass the check above.
        EXPECT_NE(window.focusWidget(), nullptr) << k.name;
    }

    results->setFocus(Qt::OtherFocusReason);
    results->setCurrentIndex(results->model()->index(0, RowsModel::item));
    QTest::keyClick(results, Qt::Key_Down);
    EXPECT_EQ(results->currentIndex().row(), 1);
    EXPECT_EQ(window.focusWidget(), results);
}

// Builds up the fullest window step by step and checks the smallest size after each step, ending
// with a status far wider than the window.
TEST_F(WindowTest, TheMinimumSizeLeavesRoomForEverythingInEveryState) {
    expectRoomForEverythingAtTheMinimum("fresh");

    auditThroughTheButton();
    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    table()->selectRow(0);
    finishDetail(workspace);
    // Makes sure that the details really are several lines long, so that the state tested is a
    // full one.
    ASSERT_GE(label("details")->text().count(QLatin1Char('\n')), 3);
    expectRoomForEverythingAtTheMinimum("detail lines and a preview");

    const fs::path reports = folder.outside("reports");
    // An empty manifest makes every photo an added one, which is the simplest way to get lines
    // into the changes area.
    PhotoAudit::storeAtomically(reports / "prior.json", "[]");
    dialogs.opens.push_back(reports / "prior.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    ASSERT_FALSE(find<QScrollArea>("changes")->isHidden());
    expectRoomForEverythingAtTheMinimum("detail lines and changes");
    // Kept to compare with the width after the long status, which has to shorten itself and leave
    // the window's minimum alone.
    const int widthBefore = window.minimumWidth();

    // A failed save names its file, here one with a very long name.
    dialogs.saves.push_back(reports / "missing" / (std::string(240, 'x') + ".json"));
    // The folder "missing" does not exist, so the save fails and the status quotes the file name
    // of 245 characters. The length check below shows that it really is in there.
    QTest::mouseClick(button("exportJson"), Qt::LeftButton);
    const QString status = label("status")->text();
    ASSERT_GT(status.size(), 240);
    expectRoomForEverythingAtTheMinimum("detail lines, changes and a long status");
    EXPECT_EQ(window.minimumWidth(), widthBefore) << "a long status must not widen the window";

    // The same label as above, taken by its own type to ask whether it is shortened. Its text
    // stays whole, which is what the tooltip and the spoken name give.
    auto* line = find<ElidingLabel>("status");
    EXPECT_TRUE(line->elided());
    EXPECT_EQ(line->toolTip().toStdString(), status.toStdString()) << "the whole text is a tooltip";
    EXPECT_EQ(spoken(line).toStdString(), status.toStdString()) << "and read out whole";

    // Wide enough again and with a short status, so nothing is cut and the tooltip has to go.
    window.resize(CorvaleWindow::defaultWidth, CorvaleWindow::defaultHeight);
    dialogs.saves.push_back(reports / "audit.json");
    QTest::mouseClick(button("exportJson"), Qt::LeftButton);
    EXPECT_FALSE(line->elided());
    EXPECT_TRUE(line->toolTip().isEmpty()) << "no tooltip repeats a text shown whole";
}

// One button stands for all the files that something went wrong with. It opens and closes their
// list in the same area that a comparison uses, and the test goes through who gives way to whom.
TEST_F(WindowTest, TheProblemsListHoldsEveryUnreadableFileAndSkippedCopy) {
    ImageMaker::writeFile(folder.root / "trip" / "empty.png", ImageMaker::view(""));
    auditThroughTheButton();
    // A reference to the workspace's own list. The copy run below adds to it, so the later checks
    // see three entries through the same name.
    const auto& problems = workspace.problems();
    ASSERT_EQ(problems.size(), 2u);
    auto* link = button("problems");
    ASSERT_TRUE(link->isVisible());
    EXPECT_EQ(link->text().toStdString(), "2 unreadable");

    // Reached from the keyboard: Tab to it, Space opens the list in the changes area.
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Space);
    auto* area = find<QScrollArea>("changes");
    ASSERT_FALSE(area->isHidden());
    // Each line gives the kind of problem, the path below the audited folder and the reason, in
    // the order of the paths. The two reasons differ because one file begins like a GIF and the
    // other is empty.
    EXPECT_EQ(text(label("changesText")),
              "unreadable  broken.jpg: This GIF file is damaged: its metadata could not be read.\n"
              "unreadable  trip/empty.png: Use a single-frame JPEG, PNG or HEIC up to 50 MP. This "
              "file is empty.");

    // A copy run adds the images it skipped, here one deleted after the audit.
    fs::remove(folder.root / "trip" / "a.jpg");
    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    // The count of the audit and that of the copy run stand side by side, since the unreadable
    // files are still unreadable.
    EXPECT_EQ(link->text().toStdString(), "2 unreadable \u00b7 1 skipped");
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems.back().path, "trip/a.jpg");
    EXPECT_THAT(
        text(label("changesText")),
        testing::EndsWith("skipped  trip/a.jpg: Cannot read \u201ca.jpg\u201d: no such file or "
                          "directory."));

    // The mouse closes it again; with no comparison to show the area goes away.
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_TRUE(area->isHidden());

    // Open, the list gives way to a comparison asked for, and closed it gives way to it too.
    QTest::mouseClick(link, Qt::LeftButton);
    const fs::path reports = folder.outside("reports");
    PhotoAudit::storeAtomically(reports / "prior.json", "[]");
    dialogs.opens.push_back(reports / "prior.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    // Asking for a comparison releases the button, so that its state goes on telling whether the
    // list is open.
    EXPECT_FALSE(link->isChecked());
    EXPECT_THAT(text(label("changesText")), testing::StartsWith("Added "));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_THAT(text(label("changesText")), testing::StartsWith("unreadable  "));
    // Closing the list now uncovers the comparison, which was kept underneath, where earlier the
    // area went away.
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_FALSE(area->isHidden());
    EXPECT_THAT(text(label("changesText")), testing::StartsWith("Added "));
}

// A TIFF and a GIF are audited for their metadata; a file named as a movie that is none is
// unreadable, and an SVG is named, never silently passed over.
TEST_F(WindowTest, EveryPictureInTheFolderIsAccountedFor) {
    // A folder with one file of each kind: two that are audited without being copied or previewed,
    // one that cannot be read and one that is named as not read at all.
    const fs::path mixed = folder.outside("mixed");
    ImageMaker::TiffOptions tiff;
    tiff.gps = ImageMaker::Gps{};
    ImageMaker::writeFile(mixed / "scan.tif", ImageMaker::tiff(tiff));
    // A GIF cut down to its signature, a screen of 1 by 1 and the closing semicolon. It contains
    // zero bytes, so the length of 14 is given; taken as a plain string it would end at the first
    // of them.
    ImageMaker::writeFile(mixed / "anim.gif",
                          ImageMaker::view(std::string_view("GIF89a\x01\0\x01\0\0\0\0;", 14)));
    ImageMaker::writeFile(mixed / "clip.mov", ImageMaker::view("a movie"));
    ImageMaker::writeFile(mixed / "icon.svg", ImageMaker::view("<svg/>"));
    dialogs.directories.push_back(mixed);
    QTest::mouseClick(button("chooseDirectory"), Qt::LeftButton);
    finishRun(workspace);

    // The TIFF and the GIF are the two audited images, clip.mov is the unreadable one and icon.svg
    // the one not audited. The four files in the folder are all counted.
    EXPECT_EQ(workspace.status(), "2 images audited \u00b7 1 unreadable \u00b7 1 not audited");
    ASSERT_EQ(table()->model()->rowCount(), 2);
    const int tiffLine = PhotoFolder::lineOf(workspace, "scan.tif");
    ASSERT_GE(tiffLine, 0);
    EXPECT_EQ(cell(tiffLine, 1), "GPS");
    auto* link = button("problems");
    EXPECT_EQ(link->text().toStdString(), "1 unreadable \u00b7 1 not audited");
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(text(label("changesText")),
              "unreadable  clip.mov: Use a single-frame JPEG, PNG or HEIC up to 50 MP. This file "
              "is not a picture: its first bytes match none of the formats Corvale reads.\n"
              "not audited  icon.svg: Corvale does not read SVG files.");

    // The row's details say what the file is, and why no picture shows.
    table()->selectRow(tiffLine);
    finishDetail(workspace);
    // The place of the preview holds the reason, and the second detail line says that no copy is
    // made of such a file.
    EXPECT_EQ(text(label("preview")), Fault::notDecoded("TIFF"));
    EXPECT_THAT(text(label("details")),
                testing::StartsWith("File  scan.tif\nFormat  TIFF, audited for its metadata; no "
                                    "copy is made\nGPS \u00b7 EXIF GPS group \u00b7 "));
}

// A chosen folder that cannot be read fails the audit by name; the audit shown before stays.
TEST_F(WindowTest, AFolderThatCannotBeReadIsNamedAndTheLastAuditStays) {
    // A first audit that works, so that there are results to keep when the second one fails.
    auditThroughTheButton();
    const auto rows = workspace.rows().size();
    dialogs.directories.push_back(folder.root.parent_path() / "Gone");
    QTest::mouseClick(button("chooseDirectory"), Qt::LeftButton);
    finishRun(workspace);

    // The message names the last part of the path and not the whole of it.
    const std::string message =
        "Cannot read the folder \u201cGone\u201d: no such file or directory.";
    EXPECT_EQ(workspace.status(), message);
    EXPECT_EQ(workspace.rows().size(), rows);
    // The root must go back as well. Otherwise the rows on screen would be taken for those of a
    // folder that could not be read.
    EXPECT_EQ(workspace.root(), folder.root);
    ASSERT_FALSE(workspace.problems().empty());
    EXPECT_EQ(workspace.problems().front().reason, message);
    QTest::mouseClick(button("problems"), Qt::LeftButton);
    // The failed folder comes first in the list and further lines follow it. Its line has no path
    // in front, as the message already names the folder.
    EXPECT_THAT(text(label("changesText")), testing::StartsWith("unreadable  " + message + "\n"));
}

// Stops a run in the middle of its second of three images. The image under way is finished, the
// third is not begun, and the folder is marked as interrupted.
TEST_F(WindowTest, CancelCountsAndStopsACopyRunBetweenFiles) {
    // A third photo, so that something is left to do when the run stops at the second.
    ImageMaker::writeFile(folder.root / "c.jpg", ImageMaker::jpeg({}));
    auditThroughTheButton();
    ASSERT_EQ(workspace.rows().size(), 3u);
    // Esc reaches the window as a shortcut, and shortcuts work in an active window, so the test
    // waits until it is active.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    workspace.setRuns(copyRunsHeldAtTheSecondImage());
    const fs::path destination = folder.outside("copies");
    dialogs.directories.push_back(destination);
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);

    // Waits until the run has reported its second image. From then on it holds, so the checks and
    // the key press below find it in a known place.
    ASSERT_TRUE(waitUntil([this] { return workspace.status() == "Copying 2 of 3\u2026"; }))
        << workspace.status();
    EXPECT_EQ(text(label("status")), "Copying 2 of 3\u2026");
    ASSERT_TRUE(button("cancel")->isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil(
        [this] { return text(label("status")) == "Stopping after the current image\u2026"; }));
    finishRun(workspace);

    EXPECT_THAT(text(label("status")),
                MatchesRegex("Interrupted \u00b7 2 of 3 verified copies \u00b7 0 skipped \u00b7 "
                             "Verified photos [0-9A-F]{8}"));
    const fs::path copies = copiesFolder(workspace, destination);
    // Only the PNG files count as copies, because the folder also holds the note about the
    // interruption.
    std::size_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(copies)) {
        pngs += entry.path().extension() == ".png" ? 1u : 0u;
    }
    EXPECT_EQ(pngs, 2u) << "the image under way is finished, the next one never begun";
    EXPECT_TRUE(fs::exists(copies / PhotoAudit::InterruptedNote::name));
    EXPECT_TRUE(button("cancel")->isHidden());
    EXPECT_TRUE(button("showCopies")->isVisible());
}

// Four closings: with nothing under way, with the question dismissed, with it accepted, and once
// more after the window was shown again.
TEST_F(WindowTest, ClosingDuringACopyRunAsksFirstAndClosesOnceTheRunHasStopped) {
    window.close();
    EXPECT_FALSE(window.isVisible()) << "nothing under way: closes at once";
    EXPECT_THAT(dialogs.asked, testing::Not(testing::Contains("stop copying")));
    window.show();

    auditThroughTheButton();
    const fs::path destination = startHeldCopyRun();
    // No answer is queued, which dismisses the question. The close is then refused and the copy
    // run goes on.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible()) << "the question was dismissed: copying goes on";
    EXPECT_EQ(dialogs.asked.back(), "stop copying");
    EXPECT_TRUE(workspace.busy());

    dialogs.stops.push_back(true);
    // Refused too, although the user agreed: the window must not go before the run has ended. It
    // closes by itself when the run comes back, as the checks after finishRun show.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible()) << "open until the run is back";
    EXPECT_EQ(text(label("status")), "Stopping after the current image\u2026");
    finishRun(workspace);
    EXPECT_FALSE(window.isVisible());
    EXPECT_THAT(workspace.status(), testing::StartsWith("Interrupted \u00b7 "));
    EXPECT_TRUE(
        fs::exists(copiesFolder(workspace, destination) / PhotoAudit::InterruptedNote::name));

    window.show();
    startHeldCopyRun();
    // The consent given for the first run must not carry over to this one.
    EXPECT_FALSE(window.close()) << "shown again, the window asks again";
    EXPECT_TRUE(window.isVisible());
    // Ends the second run as well, so that none is still at work when the fixture is taken down.
    dialogs.stops.push_back(true);
    window.close();
    finishRun(workspace);
}

// Ctrl+W with nothing under way closes without a question. Ctrl+Q during a copy run takes the same
// path as closing the window: dismissed it changes nothing, accepted it closes after the run.
TEST_F(WindowTest, CtrlWClosesTheWindowAndCtrlQQuitsThroughTheSameQuestion) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());

    window.show();
    window.activateWindow();
    // The window has to be active again after it was hidden and shown, or the shortcut would not
    // reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auditThroughTheButton();
    startHeldCopyRun();
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(dialogs.asked.back(), "stop copying");
    EXPECT_TRUE(window.isVisible());

    dialogs.stops.push_back(true);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    finishRun(workspace);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, DroppedFolderIsAuditedUnlessARunIsUnderWay) {
    // What the drop event hands over; a synthetic drop event never gets past QApplication
    // without a real drag in progress.
    const auto drop = [this](const std::vector<fs::path>& paths) {
        // Packs the paths as file URLs, which is what a file manager puts on a drag, and returns
        // whether the window took them.
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
        }
        mime.setUrls(urls);
        return window.auditDropped(&mime);
    };
    EXPECT_FALSE(drop({folder.root / "b.PNG", folder.root / "c.txt"}))
        << "several files name no one folder";
    // A refused drop leaves no trace: no folder is set and no run begins.
    EXPECT_FALSE(workspace.root());

    EXPECT_TRUE(drop({folder.root / "trip"}));
    EXPECT_TRUE(workspace.busy());
    // A second drop during the run is turned away, and the root stays that of the first.
    EXPECT_FALSE(drop({folder.root}));
    EXPECT_EQ(workspace.root(), folder.root / "trip") << "ignored while busy";
    finishRun(workspace);
    // "trip" holds a.jpg alone, so the photos and the broken file of the folder above are not
    // counted.
    EXPECT_EQ(text(label("status")), "1 images audited \u00b7 0 unreadable");
    EXPECT_FALSE(workspace.example());

    // A single photo audits its folder and selects its line.
    EXPECT_TRUE(drop({folder.root / "b.PNG"}));
    finishRun(workspace);
    EXPECT_EQ(workspace.root(), folder.root);
    const int line = PhotoFolder::lineOf(workspace, "b.PNG");
    ASSERT_GE(line, 0);
    // The selection could not be made at the drop, when the photo had no row yet. It has to be in
    // place once the audit has come back, in the workspace and in the table.
    EXPECT_EQ(workspace.selection(), workspace.rows()[static_cast<std::size_t>(line)].id());
    EXPECT_TRUE(table()->selectionModel()->isRowSelected(line, {}));
}

// What the window says to a screen reader beyond names: each alert of its announcer, read back
// through the announcer's accessible interface as a screen reader would read it.
class Announcements {
public:
    // Starts recording when it is made, so a test creates it after the steps whose announcements
    // it does not want. A constructor cannot use ASSERT, so a missing announcer is recorded as a
    // failure and left without a connection.
    explicit Announcements(QWidget& window) {
        auto* announcer = window.findChild<Announcer*>("announcer");
        EXPECT_NE(announcer, nullptr);
        if (announcer == nullptr) {
            return;
        }
        QObject::connect(announcer, &Announcer::announced, &context, [this, announcer] {
            // The text is read at the moment of the signal, as a later announcement would replace
            // it.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(announcer);
            EXPECT_EQ(face->role(), QAccessible::AlertMessage);
            said.push_back(face->text(QAccessible::Name).toStdString());
        });
    }
    // The announcements in the order they were made, so back() is the latest.
    std::vector<std::string> said;

private:
    // The receiver of the connection. It is declared after `said` and therefore destroyed before
    // it, which ends the connection while the list it writes to still exists.
    QObject context;
};

// Dimming is done with a graphics effect. One that is set but switched off counts as not dimmed.
bool dimmed(QWidget* widget) {
    return widget->graphicsEffect() != nullptr && widget->graphicsEffect()->isEnabled();
}

// The engine's audit, held before its second file until it is told to stop, so that a test
// can look at a run under way and stop it between two files.
Corvale::Runs auditHeldAtTheSecondFile() {
    // Wraps the engine's audit and passes it a control that holds at the second file. Everything
    // else is the engine's own work, so the counts and rows are real. A test that starts such a
    // run has to cancel it, as nothing else releases it.
    auto runs = Corvale::engineRuns();
    runs.audit = [audit = runs.audit](const fs::path& root, const PhotoAudit::Bytes& key,
                                      const PhotoAudit::RunControl& control) {
        return audit(root, key, heldAtTheSecondFile(control));
    };
    return runs;
}

// Stopping an audit is not the same as stopping a copy run: nothing of the new folder is kept, and
// rows, root, title, selection and status have to be those of the audit before.
TEST_F(WindowTest, ALongAuditCountsItsFilesAndEscStopsItKeepingThePreviousResults) {
    auditThroughTheButton();
    table()->selectRow(0);
    // Changes when the rows are replaced. Equal before and after, it shows that the old rows were
    // left alone and not rebuilt to look the same.
    const auto generation = workspace.rowsGeneration();
    const std::string previousFolder = label("folder")->text().toStdString();
    const auto previousTitle = window.windowTitle();
    Announcements announcements(window);

    // A large folder: many small photos, of which only the first is audited before the stop.
    const fs::path large = folder.outside("large");
    // One image serves for all 300 files, which saves encoding it each time. Starting the numbers
    // at 1000 gives every name the same length.
    const auto photo = ImageMaker::jpeg({});
    for (int i = 0; i < 300; ++i) {
        ImageMaker::writeFile(large / ("p" + std::to_string(1000 + i) + ".jpg"), photo);
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    workspace.setRuns(auditHeldAtTheSecondFile());
    workspace.scan(large, false);

    auto* progress = find<QProgressBar>("progress");
    // Waits for the first file to be counted and for the bar to appear. The audit then holds
    // before its second file, so "1 of 300" stands still while the checks run.
    ASSERT_TRUE(waitUntil([&] { return progress->isVisible() && progress->value() == 1; }));
    EXPECT_EQ(progress->text().toStdString(), "1 of 300");
    EXPECT_EQ(text(label("status")), "Reading image metadata\u2026") << "the status is kept";
    EXPECT_TRUE(dimmed(table()));
    EXPECT_TRUE(dimmed(find<SummaryTile>("tileGPS")));
    EXPECT_EQ(table()->model()->rowCount(), 2) << "the previous rows stay until replaced";
    EXPECT_THAT(announcements.said, testing::Contains("Reading image metadata\u2026"));
    ASSERT_TRUE(button("cancel")->isVisible());

    QTest::keyClick(&window, Qt::Key_Escape);
    // The stopped run still comes back through the usual signal, and the old state is restored by
    // then.
    finishRun(workspace);
    EXPECT_EQ(workspace.rowsGeneration(), generation);
    EXPECT_EQ(workspace.root(), folder.root);
    EXPECT_EQ(text(label("status")), PhotoFolder::auditedStatus);
    EXPECT_EQ(label("folder")->text().toStdString(), previousFolder);
    EXPECT_EQ(window.windowTitle(), previousTitle);
    EXPECT_FALSE(dimmed(table()));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(button("cancel")->isVisible());
    EXPECT_TRUE(table()->selectionModel()->isRowSelected(0, {}));
    // The stop has to be said aloud, since the status returns to the text it had before and would
    // not show a listener that anything happened.
    EXPECT_EQ(announcements.said.back(), std::string("Audit stopped. The previous results stay: ") +
                                             PhotoFolder::auditedStatus);

    // Not stopped, the same folder replaces them.
    workspace.setRuns(Corvale::engineRuns());
    // The same folder without the hold, to show that the stopped run has left nothing in the way
    // of a complete one.
    workspace.scan(large, false);
    finishRun(workspace);
    EXPECT_EQ(text(label("status")), "300 images audited \u00b7 0 unreadable");
    EXPECT_EQ(announcements.said.back(), "300 images audited \u00b7 0 unreadable");
}

// The line under the heading gives the full path, and the title bar the folder's own name before
// the program's.
TEST_F(WindowTest, TheFolderIsNamedUnderTheHeadingAndInTheTitleBar) {
    EXPECT_EQ(label("folder")->text(), "");
    auditThroughTheButton();
    EXPECT_EQ(label("folder")->text().toStdString(), folder.root.string());
    EXPECT_EQ(window.windowTitle().toStdString(), "photos \u2014 Corvale");
    EXPECT_EQ(text(label("heading")), "Audit results");
}

TEST_F(WindowTest, DetailLinesSayTheyAreBeingReadUntilTheFindingsArrive) {
    auditThroughTheButton();
    auto runs = Corvale::engineRuns();
    // Holds the read until the test has seen what stands in its place. The flag is shared with the
    // closure, as the read runs on another thread.
    auto release = std::make_shared<std::atomic<bool>>(false);
    runs.look = [look = runs.look, release](const fs::path& file,
                                            const std::function<bool()>& stale) {
        for (int i = 0; i < 120'000 && !release->load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return look(file, stale);
    };
    workspace.setRuns(runs);
    const int line = PhotoFolder::lineOf(workspace, "trip/a.jpg");
    table()->selectRow(line);
    // No waiting before this check: the path is known from the row and shows at once, and a
    // placeholder stands where the findings will go. A screen reader has to hear the same.
    EXPECT_EQ(text(label("details")), "File  trip/a.jpg\nReading\u2026");
    EXPECT_EQ(spoken(label("details")).toStdString(), "File  trip/a.jpg\nReading\u2026");

    release->store(true);
    finishDetail(workspace);
    // The placeholder has given way to the GPS line and the digest. The pattern covers the whole
    // text, so nothing may stand between them or after them.
    EXPECT_THAT(text(label("details")),
                testing::MatchesRegex("File  trip/a.jpg\nGPS \u00b7 EXIF GPS group \u00b7 [^\n]+\n"
                                      "Source SHA-256  [0-9a-f]{64}"));
}

// The tiles work as filters over the rows. The tests of counts, selection and accessible state all
// make sure that the audit itself is left as it is.
TEST_F(WindowTest, ACountTileFiltersTheTableByItsFieldAndAgainShowsAll) {
    auditThroughTheButton();
    auto* gps = find<SummaryTile>("tileGPS");
    auto* prompt = find<SummaryTile>("tilePrompt");
    QTest::mouseClick(gps, Qt::LeftButton);
    ASSERT_EQ(table()->model()->rowCount(), 1);
    // Here the two ways of counting lines part. cell(0, ...) is the first line on screen, while
    // lineOf gives the place among all the rows of the audit, and both must be the same photo.
    EXPECT_EQ(
        cell(0, RowsModel::item),
        workspace.rows()[static_cast<std::size_t>(PhotoFolder::lineOf(workspace, "trip/a.jpg"))]
            .id()
            .substr(0, 12));
    EXPECT_TRUE(gps->isOn());
    // The pressed look is not enough for a screen reader, so the tile has to report it as its
    // checked state as well.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(gps)->state().checked);
    EXPECT_EQ(label("filterLine")->text().toStdString(), "Showing 1 of 2 \u00b7 only GPS");
    EXPECT_EQ(tile("GPS"), "1 files") << "the counts stay those of the whole audit";
    EXPECT_EQ(tile("Prompt"), "1 files");

    // From the keyboard: Space on the focused tile; one filter at a time.
    prompt->setFocus(Qt::TabFocusReason);
    QTest::keyClick(prompt, Qt::Key_Space);
    // The first filter goes off when the second comes on. With both in force no line would remain,
    // as neither photo has both fields.
    EXPECT_FALSE(gps->isOn());
    EXPECT_TRUE(prompt->isOn());
    EXPECT_EQ(label("filterLine")->text().toStdString(), "Showing 1 of 2 \u00b7 only Prompt");
    table()->selectRow(0);
    EXPECT_EQ(
        workspace.selection(),
        workspace.rows()[static_cast<std::size_t>(PhotoFolder::lineOf(workspace, "b.PNG"))].id());

    // A second press on the same tile takes the filter away, and with it the line that describes
    // it.
    QTest::mouseClick(prompt, Qt::LeftButton);
    EXPECT_FALSE(prompt->isOn());
    EXPECT_EQ(table()->model()->rowCount(), 2);
    EXPECT_TRUE(label("filterLine")->isHidden());
    EXPECT_TRUE(
        table()->selectionModel()->isRowSelected(PhotoFolder::lineOf(workspace, "b.PNG"), {}))
        << "the selection survives the filter";
}

// The photo is deleted after the audit and before the copy run, so its row exists but there is
// nothing to copy. The reason has to be found in the cell's tooltip, its spoken text and the
// detail lines.
TEST_F(WindowTest, ASkippedCopySaysWhyInItsCellAndDetailLines) {
    auditThroughTheButton();
    fs::remove(folder.root / "trip" / "a.jpg");
    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    const int line = PhotoFolder::lineOf(workspace, "trip/a.jpg");
    const QModelIndex copy = table()->model()->index(line, RowsModel::copy);
    // The cell shows the same dash as before the run. What tells the two apart is the tooltip and
    // the accessible text.
    EXPECT_EQ(copy.data().toString().toStdString(), "\u2014");
    EXPECT_EQ(copy.data(Qt::ToolTipRole).toString().toStdString(),
              "Skipped: Cannot read \u201ca.jpg\u201d: no such file or directory.");
    EXPECT_EQ(copy.data(Qt::AccessibleTextRole).toString().toStdString(),
              "copy skipped: Cannot read \u201ca.jpg\u201d: no such file or directory.");
    // There is no wait for the detail read, because the copy line comes from the row and has to be
    // there at once. What follows it depends on that read, so the start of the text is compared.
    table()->selectRow(line);
    EXPECT_THAT(text(label("details")),
                testing::StartsWith("File  trip/a.jpg\nCopy  skipped: Cannot read "
                                    "\u201ca.jpg\u201d: no such file or directory.\n"));
}

// A comparison line leads to its item, whose detail lines say what changed.
TEST_F(WindowTest, ComparisonLinesLeadToTheirItemsAndSayWhatChanged) {
    auditThroughTheButton();
    const auto& rows = workspace.rows();
    // Copies, not references, so that the IDs and fields stay at hand for the whole test whatever
    // happens to the workspace's rows.
    const auto a = rows[static_cast<std::size_t>(PhotoFolder::lineOf(workspace, "trip/a.jpg"))];
    const auto b = rows[static_cast<std::size_t>(PhotoFolder::lineOf(workspace, "b.PNG"))];
    // An ID with the 24 characters of a real one that belongs to no photo in the folder, so the
    // comparison must call it missing.
    const std::string gone = "ffffffffffffffffffffffff";
    // Before: a.jpg had other bytes with the same fields, b.PNG had a location as well.
    const std::vector<AuditRow> prior{
        AuditRow({.id = a.id(), .originalHash = std::string(64, 'c'), .before = a.before()}),
        AuditRow({.id = b.id(),
                  .originalHash = b.originalHash(),
                  .before = {Field::gps, Field::prompt}}),
        AuditRow({.id = gone, .originalHash = std::string(64, 'd')})};
    const fs::path reports = folder.outside("reports");
    PhotoAudit::storeAtomically(reports / "prior.json", PhotoAudit::writeManifest(prior));
    dialogs.opens.push_back(reports / "prior.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    auto* lines = find<LineList>("changesText");
    ASSERT_EQ(text(lines).find("Missing \u00b7 " + gone) != std::string::npos, true);
    Announcements announcements(window);

    // Finds the place of an item among the changes. The list shows one line for each change in the
    // same order, so the index serves as the line number too.
    const auto lineOf = [&](const std::string& id) {
        const auto& changes = *workspace.changes();
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (changes[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // By mouse.
    QTest::mouseClick(lines, Qt::LeftButton, {}, lines->lineRect(lineOf(b.id())).center());
    EXPECT_EQ(workspace.selection(), b.id());
    finishDetail(workspace);
    // The prior manifest gave b.PNG a location and a prompt, and the file has the prompt alone, so
    // the change reads "GPS removed".
    EXPECT_THAT(text(label("details")),
                testing::HasSubstr("\nSince the prior manifest: GPS removed\nSource SHA-256  "));

    // By keyboard, to the line above or below.
    lines->setFocus(Qt::TabFocusReason);
    // Starts on a.jpg's line and goes one down and one up again, which has to end on that line
    // with its photo selected in the table.
    lines->setCurrent(lineOf(a.id()));
    QTest::keyClick(lines, Qt::Key_Down);
    QTest::keyClick(lines, Qt::Key_Up);
    EXPECT_EQ(workspace.selection(), a.id());
    finishDetail(workspace);
    EXPECT_THAT(text(label("details")),
                testing::HasSubstr("\nSince the prior manifest: same fields, different bytes\n"));

    // An item that is gone has no line in the table; the note says so.
    lines->setCurrent(lineOf(gone) - 1);
    // Began one line above the missing item, so a single step down reaches it. That requires the
    // missing item not to be the first line.
    QTest::keyClick(lines, Qt::Key_Down);
    EXPECT_EQ(workspace.selection(), a.id()) << "the table's selection stays";
    EXPECT_EQ(text(label("changesNote")), gone + " is no longer in the folder.");
    // A listener hears the line itself and then the note, because the table's selection does not
    // move and would say nothing.
    EXPECT_EQ(announcements.said.back(),
              "Missing \u00b7 " + gone + ". " + gone + " is no longer in the folder.");

    // A manifest of another folder matches nothing, and a failed comparison marks the lines
    // on screen as older than the one asked for.
    PhotoAudit::storeAtomically(reports / "other.json",
                                PhotoAudit::writeManifest({AuditRow({.id = gone})}));
    // Its single item matches nothing in the folder, which the note explains instead of leaving
    // the user with a list of added and missing items.
    dialogs.opens.push_back(reports / "other.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    EXPECT_EQ(text(label("changesNote")),
              "No item matched: the manifest looks like one of another folder, or made with "
              "another key.");
    PhotoAudit::storeAtomically(reports / "bad.json", "{");
    dialogs.opens.push_back(reports / "bad.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    EXPECT_EQ(text(label("changesNote")),
              "The last comparison failed; these lines are from the one before it.");
    // The lines stay readable but step back, as they belong to an older comparison.
    EXPECT_TRUE(dimmed(lines));
}

TEST_F(WindowTest, LinesBreakInEvidenceAndTheTableNamesEachPhotoToAScreenReader) {
    ImageMaker::PngOptions png;
    png.colorType = 2;
    // The parameters hold a line break in the Windows manner. The detail text has to break there
    // too, without a stray carriage return.
    png.beforeImage.push_back(ImageMaker::textChunk("parameters", "a fox\r\nSteps: 20"));
    ImageMaker::writeFile(folder.root / "lines.png", ImageMaker::png(png));
    auditThroughTheButton();
    const int line = PhotoFolder::lineOf(workspace, "lines.png");
    table()->selectRow(line);
    finishDetail(workspace);
    EXPECT_THAT(text(label("details")),
                testing::HasSubstr("\nPrompt \u00b7 PNG tEXt \"parameters\" \u00b7 a fox\n"
                                   "Steps: 20\n"));

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(table());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Audit results") << "named as its heading";
    auto* cells = face->tableInterface();
    ASSERT_NE(cells, nullptr);
    // Reads a cell as a screen reader would, through the table's accessible interface and not
    // through the model.
    const auto said = [cells](int row, int column) {
        return cells->cellAt(row, column)->text(QAccessible::Name).toStdString();
    };
    // The cell shows a shortened ID, which says little when spoken, so the spoken name is the
    // file's.
    EXPECT_EQ(said(line, RowsModel::item), "lines.png");
    EXPECT_EQ(said(PhotoFolder::lineOf(workspace, "trip/a.jpg"), RowsModel::found), "GPS");
    EXPECT_EQ(said(line, RowsModel::copy), "no copy");
    EXPECT_EQ(table()
                  ->model()
                  ->index(line, RowsModel::found)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .toStdString(),
              "lines.png \u00b7 Prompt");
    // The header has to explain that the cells show the first 12 of an ID's 24 characters. Just
    // those words are looked for, the rest of the tooltip being free.
    const auto header =
        table()->model()->headerData(RowsModel::item, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_TRUE(header.contains("first 12 characters") && header.contains("all 24"))
        << header.toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
}

TEST_F(WindowTest, EveryControlShowsItsFocusAndShiftF10OpensTheLinesMenu) {
    ImageMaker::writeFile(folder.root / "trip" / "empty.png", ImageMaker::view(""));
    auditThroughTheButton();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const fs::path reports = folder.outside("reports");
    PhotoAudit::storeAtomically(reports / "prior.json", "[]");
    dialogs.opens.push_back(reports / "prior.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);

    // One control of each kind: a link-like button, a check box, a push button, a tile and the
    // list of lines. Each draws its focus in its own way, so each is compared.
    const std::pair<const char*, QWidget*> controls[] = {
        {"problems", button("problems")},
        {"toggleGPS", toggle("GPS")},
        {"exportJson", button("exportJson")},
        {"tilePrompt", find<SummaryTile>("tilePrompt")},
        {"changesText", find<LineList>("changesText")}};
    for (const auto& [name, control] : controls) {
        // The focus goes to the table first, so the first picture is of the control without it.
        // The only thing that changes between the two pictures is the focus.
        table()->setFocus(Qt::TabFocusReason);
        const QImage unfocused = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << name;
        const QImage focused = control->grab().toImage();
        // Counts the pixels that differ between the two pictures, which works for any colour or
        // style of focus mark.
        int differing = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                differing += focused.pixel(x, y) != unfocused.pixel(x, y) ? 1 : 0;
            }
        }
        // A ring, not a speck: at least the length of the control's sides.
        EXPECT_GT(differing, control->width() + control->height()) << name;
    }

    table()->setFocus(Qt::TabFocusReason);
    table()->selectRow(0);
    QString menuShown;
    // The menu runs an event loop of its own, and the key press below does not return until it is
    // closed. So the reader has to be queued beforehand; it then runs inside that loop, notes the
    // menu's entries and closes it.
    QTimer::singleShot(0, [&menuShown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (auto* action : menu->actions()) {
                menuShown += action->text();
            }
            menu->close();
        }
    });
    // The texts of all entries were strung together, so the comparison also shows that the menu
    // has just the one.
    QTest::keyClick(table(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menuShown, "Show in File Manager");
}

// Every region the window can show at once: at the default size the table keeps room for
// `tableLinesKept` lines, the window growing for the fullest states only, and at the smallest
// size the window allows nothing overlaps.
TEST_F(WindowTest, TheDefaultSizeHoldsEveryStateAndNothingOverlapsAtTheMinimum) {
    // Together with the fixture this gives 14 photos and 13 unreadable files, more than the table
    // and the problems list can show at once.
    for (int i = 0; i < 12; ++i) {
        ImageMaker::writeFile(folder.root / ("more" + std::to_string(i) + ".jpg"),
                              ImageMaker::jpeg({}));
        // Enough unreadable files to fill the problems list to its full height.
        ImageMaker::writeFile(folder.root / ("bad" + std::to_string(i) + ".png"),
                              ImageMaker::view(""));
    }
    // At the default size, or as little above it as the state needs: a window that grows lets
    // the user see it whole, but never past what a 768-pixel-high screen leaves a window below
    // its title bar and above a panel.
    const auto atTheDefaultSize = [&](const std::string& state, bool mayGrow) {
        // Each state starts from the default size, as the check before it has left the window at
        // its minimum.
        window.resize(CorvaleWindow::defaultWidth, CorvaleWindow::defaultHeight);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The simpler states must fit the default size exactly. The fullest ones may make the
        // window taller, up to the limit explained above.
        if (mayGrow) {
            EXPECT_LE(window.height(), 700) << state;
        } else {
            EXPECT_EQ(window.size(),
                      QSize(CorvaleWindow::defaultWidth, CorvaleWindow::defaultHeight))
                << state;
        }
        const int lineHeight = table()->verticalHeader()->defaultSectionSize();
        // Measured on the viewport, which leaves out the header, so whole lines of photos are what
        // is counted.
        EXPECT_GE(table()->viewport()->height(), CorvaleWindow::tableLinesKept * lineHeight)
            << state;
        EXPECT_GE(CorvaleWindow::tableLinesKept, 8);
        expectRoomForEverythingAtTheMinimum(state);
    };
    auditThroughTheButton();
    table()->selectRow(PhotoFolder::lineOf(workspace, "trip/a.jpg"));
    finishDetail(workspace);
    ASSERT_FALSE(find<QWidget>("detailArea")->isHidden());
    atTheDefaultSize("a selected line", false);

    QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);
    ASSERT_FALSE(label("filterLine")->isHidden());
    atTheDefaultSize("a filter and a selected line", false);
    // A second click takes the filter off again, so that it does not run on into the states that
    // follow.
    QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);

    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    const fs::path reports = folder.outside("reports");
    // A manifest whose one item matches nothing brings up both the note and a long list, as every
    // photo counts as added.
    PhotoAudit::storeAtomically(reports / "other.json",
                                PhotoAudit::writeManifest({AuditRow({.id = "0"})}));
    dialogs.opens.push_back(reports / "other.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    ASSERT_FALSE(label("changesNote")->isHidden());
    // Proves that the list fills the area to its limit, without which the layout check would not
    // be testing the worst case.
    ASSERT_EQ(find<QWidget>("changes")->height(), CorvaleWindow::changesMaximumHeight);
    atTheDefaultSize("copies, a selected line, a comparison and its note", true);

    QTest::mouseClick(button("problems"), Qt::LeftButton);
    ASSERT_EQ(find<QWidget>("changes")->height(), CorvaleWindow::changesMaximumHeight);
    atTheDefaultSize("the problems list", true);

    QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);
    atTheDefaultSize("the problems list and a filter", true);
    QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);

    workspace.setRuns(auditHeldAtTheSecondFile());
    workspace.scan(folder.root, false);
    ASSERT_TRUE(waitUntil([&] { return find<QProgressBar>("progress")->isVisible(); }));
    atTheDefaultSize("an audit under way", true);
    // The held audit goes on until it is cancelled, and it must have come back before the fixture
    // goes.
    workspace.cancel();
    finishRun(workspace);
}

#ifdef CORVALE_EXAMPLE_RESOURCES
// Uses its own workspace and window instead of the fixture, because here the resources folder is
// passed in and showing the window has to start the example audit by itself.
TEST(WindowStart, AuditsTheExamplePhotosWhenFirstShown) {
    const fs::path resources = CORVALE_EXAMPLE_RESOURCES;
    if (!fs::exists(resources / "Photos")) {
        GTEST_SKIP() << "the example photos are made with the application target";
    }
    ScriptedDialogs dialogs;
    Corvale workspace(dialogs, fixedKey(), resources);
    CorvaleWindow window(workspace);
    window.show();
    // Made after show() and still in time: the run reports its end through the event loop, which
    // does not turn before the wait.
    QSignalSpy finished(&workspace, &Corvale::runFinished);
    ASSERT_TRUE(finished.wait(120'000));

    auto* heading = window.findChild<QLabel*>("heading");
    auto* status = window.findChild<QLabel*>("status");
    EXPECT_EQ(text(heading), "Example audit");
    EXPECT_EQ(text(status), "8 images audited \u00b7 0 unreadable");
    const auto tile = [&window](const char* name) {
        return window.findChild<SummaryTile*>(QString("tile") + name)->countText().toStdString();
    };
    EXPECT_EQ(tile("GPS"), "3 files");
    EXPECT_EQ(tile("Prompt"), "2 files");
    EXPECT_EQ(tile("C2PA"), "1 files");
    EXPECT_EQ(workspace.root(), resources / "Photos");

    // The harbour photo carries its location twice, and each place is named.
    auto* table = window.findChild<QTableView*>("results");
    table->selectRow(PhotoFolder::lineOf(workspace, "harbour-gps.jpg"));
    finishDetail(workspace);
    const auto shown = text(window.findChild<QLabel*>("details"));
    EXPECT_THAT(shown, testing::HasSubstr("\nGPS \u00b7 EXIF GPS group \u00b7 "));
    EXPECT_THAT(shown, testing::HasSubstr("\nGPS \u00b7 XMP exif:GPSLatitude"));
    EXPECT_FALSE(window.findChild<QLabel*>("preview")->pixmap().isNull());

    // The rotated photo is previewed upright, as its copy shows it: 480 by 320 stored, turned
    // a quarter, then fitted to the preview's height.
    table->selectRow(PhotoFolder::lineOf(workspace, "portrait-rotated.jpg"));
    finishDetail(workspace);
    // Upright the photo is 320 by 480. Fitted to a height of 160 its width is 320 * 160 / 480,
    // about 106.7, which rounds to 107. Without the turn it would be wider than high.
    EXPECT_EQ(window.findChild<QLabel*>("preview")->pixmap().size(), QSize(107, 160));

    // Choosing a directory afterwards is an ordinary audit again.
    PhotoFolder folder;
    dialogs.directories.push_back(folder.root);
    // The same command as the button's, taking the folder queued just before. The heading has to
    // drop the word "Example".
    workspace.choose();
    finishRun(workspace);
    EXPECT_EQ(text(heading), "Audit results");
}
#endif

// The real chooser of where copies go, answered as a user would: a name typed into it, then
// "Save Here"; any warning it raises meanwhile is read and dismissed.
TEST(CopiesChooser, MakesATypedNewFolderAndRefusesANameTakenByAnythingElse) {
    QStandardPaths::setTestModeEnabled(true); // the remembered folders stay out of the user's
    // One name to type, what already stands under it, and the warning to expect. An empty warning
    // means that the name is accepted and a folder is made.
    struct Case {
        const char* typed;
        const char* takenBy; // what already has the name: nothing, a file or a dangling link
        const char* warning;
    };
    const Case cases[] = {
        {"New photos", "", ""},
        {"notes.txt", "file",
         "\u201cnotes.txt\u201d is not a folder. Choose a folder, or type the "
         "name of a new one."},
        {"gone", "link",
         "\u201cgone\u201d is not a folder. Choose a folder, or type the name of a "
         "new one."},
    };
    for (const Case& c : cases) {
        // Each case has a folder of its own, so a name made or taken in one is free in the next.
        const QTemporaryDir temp;
        const fs::path parent = temp.path().toStdString();
        const std::string taken = c.takenBy;
        if (taken == "file") {
            ImageMaker::writeFile(parent / c.typed, ImageMaker::view("not a folder"));
        } else if (taken == "link") {
            // The target "elsewhere" is never created, so the link points at nothing. Its absence
            // afterwards shows that no folder was made through the link.
            fs::create_directory_symlink(parent / "elsewhere", parent / c.typed);
        }
        QString warning;
        bool stayedOpen = false;
        // The chooser below blocks in a modal loop. This is queued before it opens and runs inside
        // that loop, once the dialog is the active one.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(QString::fromStdString(parent.string()));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QString::fromUtf8(c.typed));
            // Queued before accept(), as a warning box opened by it would block there in turn. If
            // no box comes up, this finds none and leaves the warning empty.
            QTimer::singleShot(0, [&warning] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    warning = box->text();
                    box->accept();
                }
            });
            // Called through QDialog, where accept() is public; in QFileDialog it is protected.
            // The call is virtual, so the dialog's own handling still runs.
            static_cast<QDialog*>(dialog)->accept(); // "Save Here"
            stayedOpen = dialog->isVisible();
            // A refused name leaves the dialog open, and the chooser would wait for ever.
            // Cancelling it lets the test go on with no folder chosen.
            if (stayedOpen) {
                dialog->reject();
            }
        });
        FileDialogs dialogs;
        const auto chosen = dialogs.chooseDestination();

        EXPECT_EQ(warning.toStdString(), c.warning) << c.typed;
        if (taken.empty()) {
            ASSERT_EQ(chosen, parent / c.typed);
            EXPECT_TRUE(fs::is_directory(*chosen));
            // Made as any folder of the user's is: the mode that the umask leaves.
            const mode_t umask = ::umask(0);
            ::umask(umask);
            // A umask can be read only by setting it, hence the two calls above, the second of
            // which puts it back. With 022, for example, the folder must have the mode 0755.
            EXPECT_EQ(static_cast<mode_t>(fs::status(*chosen).permissions()), 0777 & ~umask);
        } else {
            EXPECT_TRUE(stayedOpen) << c.typed;
            EXPECT_EQ(chosen, std::nullopt) << c.typed;
            EXPECT_FALSE(fs::exists(parent / "elsewhere")) << "nothing is made through a link";
            // Asks through the link, so for the dangling one it is false as long as nothing was
            // made at its target.
            EXPECT_FALSE(fs::is_directory(parent / c.typed)) << c.typed;
        }
    }
}

// The folder chooser as a user types into it: the dialog is found once it is up, `typed` goes
// into its name field, and "Choose" is pressed; a warning it raises meanwhile is read and
// dismissed, and a dialog that stays open is cancelled.
struct TypedAnswer {
    std::string opened; // the folder the dialog showed first
    // Empty when the dialog was cancelled, which is how every refused input ends here.
    std::optional<fs::path> chosen;
    // Empty when no warning came up.
    std::string warning;
    bool stayedOpen = false;
};

// `open` must show the dialog and return when it is closed. An empty `shown` leaves the dialog in
// the folder it opened in, and an empty `typed` answers with that folder itself.
template <class Open>
TypedAnswer typeIntoFolderDialog(const fs::path& shown, const QString& typed, Open open) {
    TypedAnswer answer;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Read before the directory is changed below, as the folder the dialog opens in is
        // something the tests check.
        answer.opened = dialog->directory().absolutePath().toStdString();
        if (!shown.empty()) {
            dialog->setDirectory(QString::fromStdString(shown.string()));
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        // Waits for a warning box in the same way as the chooser test above: queued first, run
        // while the box blocks accept().
        QTimer::singleShot(0, [&answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answer.warning = box->text().toStdString();
                box->accept();
            }
        });
        static_cast<QDialog*>(dialog)->accept();
        answer.stayedOpen = dialog->isVisible();
        if (answer.stayedOpen) {
            dialog->reject();
        }
    });
    // The whole conversation takes place inside this call. The closure above refers to local
    // variables, which is all right because it has run by the time this returns.
    answer.chosen = open();
    return answer;
}

// Qt's dialog takes a typed path that it cannot match to an entry of the shown folder as the
// shown folder itself; what was typed is what is audited, or refused by name.
TEST(FolderChooser, AuditsTheTypedFolderExactlyAndRefusesWhatIsNotOne) {
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir temp;
    const fs::path shown = fs::path(temp.path().toStdString()) / "shown";
    fs::create_directories(shown / "2024" / "trip");
    fs::create_directories(shown.parent_path() / "elsewhere");
    ImageMaker::writeFile(shown / "notes.txt", ImageMaker::view("not a folder"));
    // Kept so that the tests after this one in the same process find the home folder they expect.
    const QByteArray home = qgetenv("HOME");
    // With the temporary folder as home, "~/shown/2024" has to lead to the "2024" made above.
    qputenv("HOME", QByteArray::fromStdString(shown.parent_path().string()));
    const std::string notAFolder = "\u201c" + (shown / "notes.txt").string() +
                                   "\u201d is not a folder. Choose a folder to audit.";
    // What is typed, the folder that must come out, and the warning. Either there is a folder and
    // no warning, or a warning and no folder.
    const struct {
        const char* name;
        std::string typed;
        std::optional<fs::path> chosen;
        std::string warning;
    } cases[] = {
        {"whole path", (shown / "2024" / "trip").string(), shown / "2024" / "trip", ""},
        {"whole path and /", (shown / "2024").string() + "/", shown / "2024", ""},
        {"a folder outside the shown one", (shown.parent_path() / "elsewhere").string(),
         shown.parent_path() / "elsewhere", ""},
        {"relative to the shown folder", "2024/trip", shown / "2024" / "trip", ""},
        {"below ~", "~/shown/2024", shown / "2024", ""},
        {"nothing typed", "", shown, ""},
        {"a file", (shown / "notes.txt").string(), std::nullopt, notAFolder},
        {"a file, relative", "notes.txt", std::nullopt, notAFolder},
        {"nothing there", "2025", std::nullopt,
         "There is no folder \u201c" + (shown / "2025").string() +
             "\u201d. Choose a folder to audit."},
    };
    for (const auto& c : cases) {
        FileDialogs dialogs;
        const auto answer = typeIntoFolderDialog(shown, QString::fromStdString(c.typed),
                                                 [&] { return dialogs.chooseDirectory(); });
        EXPECT_EQ(answer.chosen, c.chosen) << c.name;
        EXPECT_EQ(answer.warning, c.warning) << c.name;
        // The dialog stays open exactly when it has warned, so the user can correct the name.
        EXPECT_EQ(answer.stayedOpen, !c.warning.empty()) << c.name;
    }
    qputenv("HOME", home);
}

// Copies saved inside the audited folder would be audited with the photos the next time: the
// chooser never opens there, and refuses it when it is typed.
TEST(CopiesChooser, OpensOutsideTheAuditedFolderAndRefusesOneInsideIt) {
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir temp;
    const fs::path audited = fs::path(temp.path().toStdString()) / "photos";
    fs::create_directories(audited / "trip");
    // Last time, copies went inside what is now the audited folder.
    QSettings().setValue(QStringLiteral("folders/copies"),
                         QString::fromStdString((audited / "trip").string()));
    FileDialogs dialogs;
    // Passes the audited folder along, which the chooser needs to know where it must neither open
    // nor end.
    const auto open = [&] {
        return dialogs.chooseDestination(audited);
    };
    // No folder is set in the dialog, so `opened` tells where the chooser chose to start by
    // itself.
    const auto answer =
        typeIntoFolderDialog({}, QString::fromStdString((audited / "trip").string()), open);
    // The remembered folder lies inside the audited one and is passed over in favour of the folder
    // above the audited one.
    EXPECT_EQ(answer.opened, audited.parent_path().string());
    EXPECT_EQ(answer.chosen, std::nullopt);
    EXPECT_EQ(answer.warning, "\u201c" + (audited / "trip").string() +
                                  "\u201d is inside the audited folder \u201c" + audited.string() +
                                  "\u201d, so its copies would be audited with the photos next "
                                  "time. Choose a folder outside it.");
    // A directory iterator equals the default one when there is nothing to list, so the refused
    // folder is still empty.
    EXPECT_EQ(fs::directory_iterator(audited / "trip"), fs::directory_iterator());

    // The folder last used for copies, when it lies outside, is where the chooser opens.
    const fs::path outside = audited.parent_path() / "copies";
    fs::create_directories(outside);
    QSettings().setValue(QStringLiteral("folders/copies"),
                         QString::fromStdString(outside.string()));
    // Nothing is typed, so pressing the button takes the folder the dialog opened in, now the
    // remembered one.
    const auto next = typeIntoFolderDialog({}, QString(), open);
    EXPECT_EQ(next.opened, outside.string());
    EXPECT_EQ(next.chosen, outside);
}

// What the accessibility bridge is told, as a screen reader hears it: each event's kind, the
// object's name at that moment and, for a value change, the value.
struct HeardEvent {
    QAccessible::Event type;
    // Compared with the widget a test asks about, to pick out that widget's events.
    QObject* object;
    // Kept as it was when the event came. A tile's name changes with its count, so asking later
    // would give the last name for every event.
    QString name;
    // Stays an invalid QVariant for every kind of event but a value change.
    QVariant value;
};
// QAccessible takes a plain function as its handler, which cannot carry a reference to the
// fixture. The list is therefore reached through this pointer, set while a ScreenReaderTest runs
// and null otherwise.
std::vector<HeardEvent>* heard = nullptr;

// Stands in for the bridge to a screen reader: notes each event in the list of the current test,
// and drops it when no test is listening.
void hear(QAccessibleEvent* event) {
    if (heard == nullptr) {
        return;
    }
    QAccessibleInterface* face = event->accessibleInterface();
    QVariant value;
    // The type is checked before the cast, since only this kind of event carries a value.
    if (event->type() == QAccessible::ValueChanged) {
        value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    }
    heard->push_back({event->type(), event->object(),
                      face != nullptr ? face->text(QAccessible::Name) : QString(), value});
}

// The window fixture with a listener in place of a screen reader. Tests act as usual and then
// search `events` for what was said about a widget.
class ScreenReaderTest : public WindowTest {
protected:
    std::vector<HeardEvent> events;
    void SetUp() override {
        // The window is shown first, so the events of its first appearance are not recorded.
        WindowTest::SetUp();
        // Set before the handler is installed, so there is a list for the first event that comes.
        heard = &events;
        QAccessible::installUpdateHandler(&hear);
        // What a screen reader's bridge does when it connects; without it Qt sends no event.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    void TearDown() override {
        // Undone before the members go. `events` belongs to this class and is destroyed before the
        // window, which could still send events while it is taken down.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        heard = nullptr;
    }
    // The names that one widget announced, in the order they came. Events of other kinds and of
    // other widgets are passed over.
    std::vector<QString> namesHeard(QObject* object) {
        std::vector<QString> names;
        for (const auto& e : events) {
            if (e.object == object && e.type == QAccessible::NameChanged) {
                names.push_back(e.name);
            }
        }
        return names;
    }
};

TEST_F(ScreenReaderTest, TilesAreCheckableButtonsWhoseNamesFollowTheirCounts) {
    auto* gps = find<SummaryTile>("tileGPS");
    // Kept across the audit on purpose: the same interface has to give the new count afterwards.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(gps);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_TRUE(face->state().checkable);
    EXPECT_FALSE(face->state().checked);
    EXPECT_EQ(face->text(QAccessible::Name), "GPS, 0 files");

    auditThroughTheButton();
    EXPECT_EQ(face->text(QAccessible::Name), "GPS, 1 files");
    // It is not enough that the name has changed. The change must have been announced, or a screen
    // reader would go on with the old count.
    EXPECT_THAT(namesHeard(gps), testing::Contains(QStringLiteral("GPS, 1 files")));

    // Pressed through the accessibility interface, as a screen reader would press it.
    ASSERT_NE(face->actionInterface(), nullptr);
    EXPECT_THAT(face->actionInterface()->actionNames(),
                testing::Contains(QAccessibleActionInterface::toggleAction()));
    // Must do what a click does: set the workspace's filter, check the tile and send a state
    // change.
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(workspace.filter(), Field::gps);
    EXPECT_TRUE(face->state().checked);
    const bool checkedHeard = std::any_of(events.begin(), events.end(), [&](const HeardEvent& e) {
        return e.object == gps && e.type == QAccessible::StateChanged;
    });
    EXPECT_TRUE(checkedHeard);
}

TEST_F(ScreenReaderTest, TheProgressBarSaysEachValueAndTheEndOfARunIsShownAsWellAsSaid) {
    auditThroughTheButton();
    Announcements announcements(window);
    const fs::path large = folder.outside("large");
    for (int i = 0; i < 20; ++i) {
        ImageMaker::writeFile(large / ("p" + std::to_string(i) + ".jpg"), ImageMaker::jpeg({}));
    }
    workspace.setRuns(auditHeldAtTheSecondFile());
    workspace.scan(large, false);
    auto* progress = find<QProgressBar>("progress");
    // The audit is held at its second file, so the value stays at 1 and cannot run past it between
    // the wait and the check.
    ASSERT_TRUE(waitUntil([&] { return progress->value() == 1; }));
    const bool valueHeard = std::any_of(events.begin(), events.end(), [&](const HeardEvent& e) {
        return e.object == progress && e.type == QAccessible::ValueChanged && e.value == 1;
    });
    EXPECT_TRUE(valueHeard);

    workspace.cancel();
    finishRun(workspace);
    // Said, and shown beside the status that the stopped audit put back.
    EXPECT_EQ(text(label("status")), PhotoFolder::auditedStatus);
    // For those who see the window the status looks as it did before the run, so a note beside it
    // has to say that the audit was stopped.
    EXPECT_TRUE(label("statusNote")->isVisible());
    EXPECT_EQ(text(label("statusNote")), "Audit stopped; the previous results stay.");
    EXPECT_THAT(announcements.said.back(), testing::StartsWith("Audit stopped."));
}

TEST_F(ScreenReaderTest, EveryTabStopHasAName) {
    auditThroughTheButton();
    table()->selectRow(0);
    finishDetail(workspace);
    const fs::path reports = folder.outside("reports");
    PhotoAudit::storeAtomically(reports / "prior.json", "[]");
    dialogs.opens.push_back(reports / "prior.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);

    int stops = 0;
    // The focus chain is a ring through all the widgets of the window. Starting at the window and
    // going on until it comes round again visits each of them once.
    QWidget* w = &window;
    do {
        w = w->nextInFocusChain();
        // Counts the stops that Tab really makes: shown, enabled, and with Tab in their focus
        // policy.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) {
            ++stops;
            EXPECT_FALSE(spoken(w).isEmpty()) << describe(w) << " has no name";
        }
    } while (w != &window);
    // Guards against a walk that met no tab stops and so found no fault.
    EXPECT_GT(stops, 10);
}

// An item ID read from a manifest is any text, spaces included: a comparison line leads to the
// item it names, not to another whose ID ends the same way, and the count beside the status
// counts it.
TEST_F(WindowTest, AComparisonLineLeadsToTheItemItNamesWhateverItsIdHolds) {
    auto runs = Corvale::engineRuns();
    // Replaces the engine's audit, as real item IDs are hexadecimal and could never contain a
    // space. The folder chosen by the button is ignored.
    runs.audit = [](const fs::path&, const PhotoAudit::Bytes&, const PhotoAudit::RunControl&) {
        PhotoAudit::AuditResult result;
        // The second ID ends in the first. Looking an item up by the end of the line's text would
        // find "one" where "photo one" is meant.
        for (const char* id : {"one", "photo one"}) {
            result.items.push_back(
                {AuditRow({.id = id, .originalHash = std::string(64, 'a')}), {}, {}, {}});
        }
        return result;
    };
    workspace.setRuns(runs);
    auditThroughTheButton();
    const fs::path reports = folder.outside("reports");
    PhotoAudit::storeAtomically(
        reports / "prior.json",
        PhotoAudit::writeManifest({AuditRow({.id = "one", .originalHash = std::string(64, 'a')}),
                                   AuditRow({.id = "photo one",
                                             .originalHash = std::string(64, 'a'),
                                             .before = {Field::gps}})}));
    dialogs.opens.push_back(reports / "prior.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    // "one" is the same on both sides and has no line. "photo one" lost its GPS since the manifest
    // was written.
    EXPECT_EQ(text(label("changesText")), "Changed \u00b7 photo one");
    EXPECT_EQ(text(label("statusNote")), "1 photos changed \u00b7 0 with a new copy");

    auto* lines = find<LineList>("changesText");
    QTest::mouseClick(lines, Qt::LeftButton, {}, lines->lineRect(0).center());
    EXPECT_EQ(workspace.selection(), "photo one");
}

// A manifest written after a copy run, compared with a fresh audit of the same photos: every row
// differs in its copy state only. That is the same photo with a new copy, counted apart from the
// photos that changed; the fixed status text stays, and what it counts follows it.
TEST_F(WindowTest, AComparisonCountsNewCopiesApartFromPhotosThatChanged) {
    auditThroughTheButton();
    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    const fs::path reports = folder.outside("reports");
    dialogs.saves.push_back(reports / "after-copies.json");
    // Exported while the rows carry their verified copies. The audit below starts without copies,
    // which is the difference in copy state that the test is about.
    QTest::mouseClick(button("exportJson"), Qt::LeftButton);

    // One photo changes its bytes, and keeps its fields.
    ImageMaker::PngOptions png;
    png.colorType = 2;
    // Another width gives other bytes, while the prompt and so the fields stay the same.
    png.width = 3;
    png.beforeImage.push_back(ImageMaker::textChunk("parameters", "a red fox, watercolour"));
    ImageMaker::writeFile(folder.root / "b.PNG", ImageMaker::png(png));
    workspace.scan(folder.root, false);
    finishRun(workspace);
    dialogs.opens.push_back(reports / "after-copies.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    // Two differences, told apart by the note: b.PNG changed its bytes and counts as a changed
    // photo, a.jpg differs in its copy alone.
    EXPECT_EQ(text(label("status")), "2 differences compared by local item ID.");
    EXPECT_EQ(text(label("statusNote")), "1 photos changed \u00b7 1 with a new copy");

    table()->selectRow(PhotoFolder::lineOf(workspace, "trip/a.jpg"));
    finishDetail(workspace);
    EXPECT_THAT(text(label("details")),
                testing::HasSubstr("\nSince the prior manifest: same photo, new copy\n"));

    // Another folder's manifest: the count as it is, then that nothing matched.
    PhotoAudit::storeAtomically(reports / "other.json",
                                PhotoAudit::writeManifest({AuditRow({.id = "0"})}));
    dialogs.opens.push_back(reports / "other.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    // Two photos that the manifest does not have and one item that the folder does not have make
    // three.
    EXPECT_EQ(text(label("status")), "3 differences compared by local item ID.");
    EXPECT_EQ(text(label("statusNote")),
              "No item matched: the manifest looks like one of another folder, or made with "
              "another key.");
    EXPECT_TRUE(label("status")->x() < label("statusNote")->x()) << "after the status, in its row";

    // A failed comparison leaves the changes as they were.
    const auto shown = *workspace.changes();
    PhotoAudit::storeAtomically(reports / "bad.json", "{");
    dialogs.opens.push_back(reports / "bad.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    // Compares all the changes and not just their number with the copy taken before the failure.
    EXPECT_EQ(*workspace.changes(), shown);
}

// What the status says beside its fixed texts: the file an export wrote, why a folder could not
// be shown; the summary of the copy run stays.
TEST_F(WindowTest, TheStatusKeepsItsTextAndSaysBesideItWhatItLeavesOut) {
    auditThroughTheButton();
    const fs::path reports = folder.outside("reports");
    // A button, the file it is to write, and the note expected beside the status, which names the
    // kind of report and the whole path.
    const struct {
        const char* button;
        fs::path target;
        std::string note;
    } exports[] = {
        {"exportCsv", reports / "audit.csv",
         "CSV written to \u201c" + (reports / "audit.csv").string() + "\u201d."},
        {"exportJson", reports / "audit.json",
         "JSON written to \u201c" + (reports / "audit.json").string() + "\u201d."},
    };
    for (const auto& e : exports) {
        dialogs.saves.push_back(e.target);
        QTest::mouseClick(button(e.button), Qt::LeftButton);
        EXPECT_EQ(text(label("status")), "Manifest saved.") << e.button;
        EXPECT_EQ(text(label("statusNote")), e.note) << e.button;
    }

    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    finishRun(workspace);
    const std::string summary = workspace.status();
    // The note about the last export must not stand beside the summary of a copy run.
    EXPECT_TRUE(label("statusNote")->isHidden()) << "a new command says its own";
    // Makes the scripted dialogs report that no file manager took the folder.
    dialogs.fileManager = false;
    QTest::mouseClick(button("showCopies"), Qt::LeftButton);
    // The failure goes into the note, so the summary with the name of the copies' folder stays
    // readable.
    EXPECT_EQ(workspace.status(), summary);
    EXPECT_THAT(text(label("statusNote")),
                MatchesRegex("Could not show .*Verified photos [0-9A-F]{8}.*no file manager took "
                             "it.*"));
}

// A stopped copy run leaves the photos it never reached without a copy and without a reason:
// their cell is empty, while a skipped photo's shows the dash, and a screen reader hears which.
TEST_F(WindowTest, ACopyNotReachedIsToldFromOneSkippedAndTheBarCountsAsTheStatusDoes) {
    ImageMaker::writeFile(folder.root / "c.jpg", ImageMaker::jpeg({}));
    auditThroughTheButton();
    fs::remove(folder.root / "b.PNG"); // the first row in item order may be any of the three
    workspace.setRuns(copyRunsHeldAtTheSecondImage());
    dialogs.directories.push_back(folder.outside("copies"));
    QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
    auto* progress = find<QProgressBar>("progress");
    // The bar's value counts the images that are done, its text the one under way: with one
    // finished and the second begun the value is 1 and the text "2 of 3", as in the status.
    ASSERT_TRUE(waitUntil([&] { return progress->isVisible() && progress->value() == 1; }));
    EXPECT_EQ(text(label("status")), "Copying 2 of 3\u2026");
    EXPECT_EQ(progress->text().toStdString(), "2 of 3") << "the bar names the image under way too";
    workspace.cancel();
    finishRun(workspace);

    // The item IDs, under the fixed key, put the missing b.PNG first, a.jpg second and c.jpg
    // third: one skipped, one copied, one never reached.
    std::map<std::string, int> cells;
    for (int line = 0; line < table()->model()->rowCount(); ++line) {
        const QModelIndex copy = table()->model()->index(line, RowsModel::copy);
        const std::string shown = copy.data().toString().toStdString();
        const std::string said = copy.data(Qt::AccessibleTextRole).toString().toStdString();
        // Counts the rows by what their copy cell shows and says. The spoken text is cut at its
        // colon, which takes off the reason; without a colon find gives npos and substr keeps the
        // whole.
        ++cells[shown + " | " + said.substr(0, said.find(':'))];
    }
    EXPECT_EQ(cells["Verified | verified copy"], 1);
    EXPECT_EQ(cells["\u2014 | copy skipped"], 1);
    EXPECT_EQ(cells[" | no copy"], 1) << "empty, and said to be not reached";
    // The same row must be marked in the workspace's items as not reached, and not merely lack a
    // copy.
    EXPECT_EQ(std::count_if(workspace.items().begin(), workspace.items().end(),
                            [](const PhotoAudit::Item& item) {
                                return item.copy.state ==
                                       PhotoAudit::CopyOutcome::State::notReached;
                            }),
              1);
    const int notReached = PhotoFolder::lineOf(workspace, "c.jpg");
    EXPECT_EQ(table()
                  ->model()
                  ->index(notReached, RowsModel::copy)
                  .data(Qt::AccessibleTextRole)
                  .toString()
                  .toStdString(),
              "no copy: the copy run was stopped before this photo");
}

TEST_F(WindowTest, TheTableStepsBackDuringAnAuditAndADroppedFileIsScrolledTo) {
    // More lines than fit, so that the last photo lies out of view until the table scrolls to it.
    for (int i = 0; i < 60; ++i) {
        ImageMaker::writeFile(folder.root / ("p" + std::to_string(100 + i) + ".jpg"),
                              ImageMaker::jpeg({}));
    }
    auditThroughTheButton();
    // The rows, not only the frame around them: what is drawn in the viewport is fainter.
    const auto ink = [this] {
        // Measures how strongly the table is drawn: a picture of the viewport in which every pixel
        // darker than middle grey counts. Faded text has fewer of them.
        const QImage shot = table()->viewport()->grab().toImage();
        long dark = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return dark;
    };
    const long before = ink();
    // Without any dark pixels at the start the comparisons below would mean nothing.
    ASSERT_GT(before, 0);
    workspace.setRuns(auditHeldAtTheSecondFile());
    workspace.scan(folder.root, false);
    ASSERT_TRUE(waitUntil([&] { return find<QProgressBar>("progress")->isVisible(); }));
    // While the audit runs, fewer than half of the dark pixels may be left. Afterwards more than
    // nine tenths must be back, with some allowance for small differences in drawing.
    EXPECT_LT(ink(), before / 2);
    workspace.cancel();
    finishRun(workspace);
    EXPECT_GT(ink(), before * 9 / 10);

    // The last photo in item order, dropped: its line is selected and in view.
    workspace.setRuns(Corvale::engineRuns());
    // A copy of the path, since the audit started by the drop replaces the items it comes from.
    const std::string last = workspace.items().back().path;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder.root / last).string()))});
    ASSERT_TRUE(window.auditDropped(&mime));
    finishRun(workspace);
    const int line = PhotoFolder::lineOf(workspace, last);
    ASSERT_TRUE(table()->selectionModel()->isRowSelected(line, {}));
    const auto inView = [&] {
        const QRect shown = table()->visualRect(table()->model()->index(line, 0));
        return table()->viewport()->rect().contains(shown);
    };
    // The detail row takes room from the table when it appears, so the line may go out of view
    // after it was scrolled to. The wait finds it in view, and the second check after a pause
    // makes sure that it stays.
    EXPECT_TRUE(waitUntil(inView)) << "line " << line;
    QTest::qWait(50);
    EXPECT_TRUE(inView()) << "and stays in view once the details have taken their room";
}

TEST_F(WindowTest, TheExampleAuditNamesItsFolderForAPerson) {
    // True marks this as the example audit. The same folder audited through the button must show
    // its path again.
    workspace.scan(folder.root, true);
    finishRun(workspace);
    EXPECT_EQ(text(label("folder")), "Example photos");
    EXPECT_EQ(text(label("heading")), "Example audit");
    auditThroughTheButton();
    EXPECT_EQ(text(label("folder")), folder.root.string());
}

// What the desktop hands the program: a folder, a photo (or its file: URL) whose folder is
// audited with its line selected, and anything else named in the status.
TEST_F(WindowTest, TheFolderOrFileTheProgramIsGivenIsAudited) {
    using Items = std::vector<fs::path>;
    // An empty list means that nothing was given, std::nullopt that the arguments were not
    // understood. After "--" even a name that begins with a dash is a file.
    EXPECT_EQ(CorvaleApp::openedItems({"corvale"}), Items{});
    EXPECT_EQ(CorvaleApp::openedItems({"corvale", "--", "-odd"}), Items{"-odd"});
    EXPECT_EQ(CorvaleApp::openedItems({"corvale", "--bogus"}), std::nullopt);
    const QString url =
        QUrl::fromLocalFile(QString::fromStdString((folder.root / "b.PNG").string())).toString();
    // A file: URL becomes a path, while a plain name is taken as it stands.
    EXPECT_EQ(CorvaleApp::openedItems({"corvale", url, "x"}), (Items{folder.root / "b.PNG", "x"}));

    workspace.open(folder.root / "trip");
    finishRun(workspace);
    EXPECT_EQ(workspace.audited(), folder.root / "trip");

    // The detour through ".." has to come out as the folder itself, or it would not compare equal
    // to the root and the photo would not be found among the rows.
    workspace.open(folder.root / "trip" / ".." / "b.PNG");
    finishRun(workspace);
    EXPECT_EQ(workspace.audited(), folder.root);
    EXPECT_EQ(
        workspace.selection(),
        workspace.rows()[static_cast<std::size_t>(PhotoFolder::lineOf(workspace, "b.PNG"))].id());

    // Refused before any run begins, so the status can be read straight away.
    workspace.open(folder.root / "gone");
    EXPECT_FALSE(workspace.busy());
    EXPECT_EQ(text(label("status")),
              "Could not open \u201cgone\u201d: there is no such folder or file.");
}

// The stop question waits in an event loop of its own; a run that ends meanwhile has sent its
// one finish signal before the window decided to wait for it, and the window must close anyway.
TEST_F(WindowTest, ARunThatEndsWhileTheStopQuestionIsOpenStillLetsTheWindowClose) {
    auditThroughTheButton();
    startHeldCopyRun();
    dialogs.stops.push_back(true);
    // Runs while the question is open, and lets the run end before the answer is given. The window
    // then has no finish signal left to wait for and has to notice that the run is over.
    dialogs.whileAsking = [this] {
        workspace.cancel();
        finishRun(workspace);
    };
    window.close();
    EXPECT_FALSE(workspace.busy());
    EXPECT_FALSE(window.isVisible());
}

// Small screens: a 1024 by 600 one leaves the content 1024 by 560 below a title bar, a 1280 by 720
// one 1280 by 680. In every state the window fits, nothing overlaps, and a selected line keeps
// six detail lines and most of its preview; the lists take what is left and scroll. Runs where
// the offscreen platform has those screens (the test `window_small_screens`).
TEST_F(WindowTest, SmallScreensHoldEveryState) {
    QList<QScreen*> screens;
    // Looks the screens up by their size, so the smaller one comes first in the list whatever
    // order the platform gives them in.
    for (const QSize size : {QSize(1024, 600), QSize(1280, 720)}) {
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->availableGeometry().size() == size) {
                screens << s;
            }
        }
    }
    if (screens.size() != 2) {
        GTEST_SKIP() << "needs the offscreen screens of window_small_screens";
    }
    for (int i = 0; i < 12; ++i) {
        ImageMaker::writeFile(folder.root / ("more" + std::to_string(i) + ".jpg"),
                              ImageMaker::jpeg({}));
        ImageMaker::writeFile(folder.root / ("bad" + std::to_string(i) + ".png"),
                              ImageMaker::view(""));
    }
    const auto fits = [&](const std::string& state, bool selected) {
        for (QScreen* screen : screens) {
            // Moves the window to each screen in turn, as its layout may depend on the room that
            // the screen offers.
            window.windowHandle()->setScreen(screen);
            // Takes 40 pixels off the height for a title bar, which makes 1024 by 560 and 1280 by
            // 680.
            const QSize content = screen->availableGeometry().size() - QSize(0, 40);
            const std::string where = state + " on " + std::to_string(content.width()) + "x" +
                                      std::to_string(content.height());
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                window.resize(content);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // A window whose minimum is larger than the screen would not take this size, so this
            // is the check that it fits at all.
            ASSERT_EQ(window.size(), content) << where;
            expectRoomForEverything(where);
            // The details keep six lines and at least 96 pixels whenever a photo is selected. The
            // table gets what is left, but no fewer than two lines.
            if (selected) {
                auto* details = find<QScrollArea>("detailArea");
                const int line = label("details")->fontMetrics().lineSpacing();
                EXPECT_GE(details->viewport()->height(), 6 * line) << where;
                EXPECT_GE(details->viewport()->height(), 96) << where;
            }
            const int lineHeight = table()->verticalHeader()->defaultSectionSize();
            EXPECT_GE(table()->viewport()->height(), 2 * lineHeight) << where;
        }
    };
    fits("fresh", false);
    auditThroughTheButton();

    // On the small screen the side panel scrolls; Tab brings its last button into view.
    window.windowHandle()->setScreen(screens.front());
    window.resize(screens.front()->availableGeometry().size() - QSize(0, 40));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    table()->selectRow(PhotoFolder::lineOf(workspace, "trip/a.jpg"));
    finishDetail(workspace);
    button("exportCsv")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button("exportCsv"), Qt::Key_Tab);
    ASSERT_EQ(window.focusWidget(), button("compare"));
    auto* panel = find<QScrollArea>("sidePanelArea");
    // If the panel did not scroll, the button would be in view anyway and the check below would
    // prove nothing.
    ASSERT_GT(panel->verticalScrollBar()->maximum(), 0) << "the panel scrolls on this screen";
    // The button's place within the viewport of the panel. It has to lie inside completely once
    // Tab has moved the focus there.
    const QRect shown(button("compare")->mapTo(panel->viewport(), QPoint(0, 0)),
                      button("compare")->size());
    EXPECT_TRUE(panel->viewport()->rect().contains(shown));
    table()->selectRow(PhotoFolder::lineOf(workspace, "trip/a.jpg"));
    finishDetail(workspace);
    fits("a selected line", true);

    QTest::mouseClick(button("problems"), Qt::LeftButton);
    ASSERT_FALSE(find<QScrollArea>("changes")->isHidden());
    fits("the problems list and a selected line", true);
    // Closes the list again, so the next state shows the comparison in the area.
    QTest::mouseClick(button("problems"), Qt::LeftButton);

    const fs::path reports = folder.outside("reports");
    PhotoAudit::storeAtomically(reports / "other.json",
                                PhotoAudit::writeManifest({AuditRow({.id = "0"})}));
    dialogs.opens.push_back(reports / "other.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    ASSERT_FALSE(label("changesNote")->isHidden());
    fits("a comparison, its note and a selected line", true);

    QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);
    fits("a comparison, a filter and a selected line", true);
    QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);

    startHeldCopyRun();
    fits("a copy run under way", true);
    // Ends the held run, which leaves the summary of an interrupted run as the next state to
    // measure.
    workspace.cancel();
    finishRun(workspace);
    fits("an interrupted copy run's summary", true);

    workspace.setRuns(auditHeldAtTheSecondFile());
    workspace.scan(folder.root, false);
    ASSERT_TRUE(waitUntil([&] { return find<QProgressBar>("progress")->isVisible(); }));
    fits("an audit under way", true);
    workspace.cancel();
    finishRun(workspace);
}

// The default size is cut to the room in each direction on its own. 1024 by 560 leaves the width
// at 1020 and takes the height down to 560, while 800 by 440 is below the minimum, so 810 by 490
// comes out although it does not fit.
TEST(WindowSize, TheDefaultSizeShrinksToTheScreenOnlyWhereItMust) {
    const struct {
        QSize room;
        QSize first;
    } cases[] = {
        {{1366, 728}, {1020, 655}},
        {{1280, 680}, {1020, 655}},
        {{1024, 560}, {1020, 560}},
        {{800, 440}, {810, 490}}, // never below the content's own minimum
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CorvaleWindow::initialSize(c.room), c.first)
            << c.room.width() << "x" << c.room.height();
    }
}

// A large audit's reports are written and compared off the GUI thread: the window waits with
// every command off and says what it is doing, then shows the outcome as for a small one.
TEST_F(WindowTest, LargeReportsAreWrittenAndComparedWhileTheWindowWaits) {
    auto runs = Corvale::engineRuns();
    // Makes up 6000 rows instead of auditing as many files. IDs and digests have the length of
    // real ones, so the reports have a realistic size.
    runs.audit = [](const fs::path&, const PhotoAudit::Bytes&, const PhotoAudit::RunControl&) {
        PhotoAudit::AuditResult result;
        for (int i = 0; i < 6000; ++i) {
            char id[25];
            std::snprintf(id, sizeof id, "%024x", i);
            result.items.push_back(
                {AuditRow({.id = id, .originalHash = std::string(64, 'a')}), {}, {}, {}});
        }
        return result;
    };
    workspace.setRuns(runs);
    auditThroughTheButton();
    ASSERT_EQ(workspace.rows().size(), 6000u);
    const fs::path reports = folder.outside("reports");
    // Waits on running() and not with finishRun: a report is not a run that makes the workspace
    // busy, so finishRun would return at once without waiting for it.
    const auto waitForReport = [&] {
        return waitUntil([&] { return workspace.running() == Corvale::Run::none; });
    };

    dialogs.saves.push_back(reports / "large.json");
    QTest::mouseClick(button("exportJson"), Qt::LeftButton);
    EXPECT_EQ(workspace.running(), Corvale::Run::report);
    // Commands are off during a report although busy() is false, so a new command must not rely on
    // busy() alone to know whether it may start.
    EXPECT_FALSE(workspace.busy());
    for (const char* name : {"chooseDirectory", "exportJson", "exportCsv", "compare"}) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(find<BusyIndicator>("busy")->isVisible());
    EXPECT_EQ(text(label("statusNote")), "Writing \u201clarge.json\u201d\u2026");
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(text(label("status")), "Manifest saved.");
    EXPECT_TRUE(button("compare")->isEnabled());
    // Reads the file back to make sure that the report is complete and not just that the status
    // says so.
    EXPECT_EQ(PhotoAudit::readManifestFile(reports / "large.json").size(), 6000u);

    dialogs.opens.push_back(reports / "large.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    EXPECT_EQ(workspace.running(), Corvale::Run::report);
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(text(label("status")), "0 differences compared by local item ID.");
    ASSERT_TRUE(workspace.changes());

    // A failed one, read in the background too, leaves the changes as they were.
    PhotoAudit::storeAtomically(reports / "bad.json", std::string(2 << 20, '['));
    dialogs.opens.push_back(reports / "bad.json");
    QTest::mouseClick(button("compare"), Qt::LeftButton);
    ASSERT_TRUE(waitForReport());
    EXPECT_THAT(text(label("status")),
                testing::StartsWith("Could not compare with \u201cbad.json\u201d"));
    // The earlier comparison had no differences, so what has to survive is a list that exists and
    // is empty, now marked as out of date.
    EXPECT_TRUE(workspace.changes() && workspace.changes()->empty());
    EXPECT_TRUE(workspace.comparisonStale());

    // A write that fails says why, and names the file.
    dialogs.saves.push_back(reports / "missing" / "large.csv");
    // The folder "missing" does not exist, so writing fails in the background. The reason has to
    // come back to the status, and the note about writing has to go.
    QTest::mouseClick(button("exportCsv"), Qt::LeftButton);
    ASSERT_TRUE(waitForReport());
    EXPECT_THAT(text(label("status")), testing::HasSubstr("large.csv"));
    EXPECT_TRUE(label("statusNote")->isHidden());
}

// The cells are read-only: a screen reader finds their words and whether their line is selected,
// and no action to take on them; a line is selected through the table, as by a click.
TEST_F(ScreenReaderTest, TheTablesCellsOfferNoActionAndSayTheirWords) {
    auditThroughTheButton();
    QAccessibleInterface* results = QAccessible::queryAccessibleInterface(table());
    ASSERT_NE(results->tableInterface(), nullptr);
    EXPECT_EQ(results->role(), QAccessible::Table);
    EXPECT_EQ(results->tableInterface()->rowCount(), 2);
    // The headers come first among the table's children and are shifted by one, so the header of a
    // column is the child with the column's number plus one.
    EXPECT_EQ(results->child(RowsModel::found + 1)->text(QAccessible::Name), "Found");
    const int a = PhotoFolder::lineOf(workspace, "trip/a.jpg");
    for (int column = 0; column < RowsModel::columnCount_; ++column) {
        // Every cell must be a plain cell without actions, whose words are those the model gives
        // for a screen reader.
        QAccessibleInterface* cell = results->tableInterface()->cellAt(a, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->actionInterface(), nullptr) << column;
        EXPECT_EQ(cell->text(QAccessible::Name),
                  table()->model()->index(a, column).data(Qt::AccessibleTextRole).toString());
        // A child's index must lead back to the same interface, which a screen reader relies on
        // when it moves from cell to cell.
        EXPECT_EQ(results->child(results->indexOfChild(cell)), cell);
    }

    // Selects through the accessible interface, which has to reach the workspace just as a click
    // does.
    ASSERT_TRUE(results->tableInterface()->selectRow(a));
    EXPECT_EQ(workspace.selection(), workspace.rows()[static_cast<std::size_t>(a)].id());
    EXPECT_TRUE(results->tableInterface()->cellAt(a, RowsModel::copy)->state().selected);

    // The view's own focus event names the cell that has the focus here.
    table()->setFocus(Qt::OtherFocusReason);
    // Earlier focus events are dropped, so the one found below belongs to the move that follows.
    events.clear();
    // There are two rows, so 1 - a is the other one: the current cell really changes.
    table()->setCurrentIndex(table()->model()->index(1 - a, RowsModel::found));
    const auto focus = std::find_if(events.begin(), events.end(), [&](const HeardEvent& e) {
        return e.object == table() && e.type == QAccessible::Focus;
    });
    ASSERT_NE(focus, events.end());
    EXPECT_EQ(
        focus->name,
        table()->model()->index(1 - a, RowsModel::found).data(Qt::AccessibleTextRole).toString());
}

// ---- a GPS finding's place on a map

namespace {

// Takes the geo: URIs that the window hands to the desktop, as a map application would.
class MapApplication : public QObject {
    Q_OBJECT

public:
    // Qt calls the handler by its name, so `open` has to be known to the meta-object system. That
    // is why the class has Q_OBJECT and the file includes its moc output at the end.
    MapApplication() { QDesktopServices::setUrlHandler(QStringLiteral("geo"), this, "open"); }
    // Taken back when the test ends, as Qt would otherwise go on calling an object that is gone.
    ~MapApplication() override { QDesktopServices::unsetUrlHandler(QStringLiteral("geo")); }
    Q_INVOKABLE void open(const QUrl& url) { opened << url.toString(); }
    QStringList opened;
};

} // namespace

TEST_F(WindowTest, AGpsFindingOffersItsPositionToTheMapApplication) {
    // In place before anything is clicked, so the link comes here and does not open a program on
    // the machine that runs the tests.
    MapApplication maps;
    auditThroughTheButton();
    table()->selectRow(PhotoFolder::lineOf(workspace, "trip/a.jpg"));
    finishDetail(workspace);
    auto* places = label("places");
    ASSERT_TRUE(places->isVisible());
    EXPECT_EQ(text(places),
              "GPS \u00b7 EXIF GPS group  <a href=\"geo:48.858400,2.294500\">Open in map</a>");
    EXPECT_THAT(places->toolTip().toStdString(), testing::HasSubstr("may go online"));
    // Only the desktop goes further, through its handler of geo: links.
    places->setFocus(Qt::TabFocusReason);
    // The focus is on the label. Tab moves on to the link inside it, and Return opens that link as
    // a keyboard user would.
    QTest::keyClick(places, Qt::Key_Tab);
    QTest::keyClick(places, Qt::Key_Return);
    EXPECT_EQ(maps.opened, QStringList{QStringLiteral("geo:48.858400,2.294500")});

    // A photo without a position has no link.
    table()->selectRow(PhotoFolder::lineOf(workspace, "b.PNG"));
    finishDetail(workspace);
    // The text is emptied as well as hidden, so no link to the place of the photo before is left
    // behind.
    EXPECT_TRUE(places->isHidden());
    EXPECT_TRUE(places->text().isEmpty());
}

TEST(Presentation, AGeoUriHasPointDecimalsInEveryLocale) {
    const QLocale before;
    // German writes a decimal comma, which in a geo: URI would separate the coordinates. The
    // positions have to keep their point and six decimals, for zero and negative values too.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(Presentation::geoUri({-33.8568, 151.2153}), "geo:-33.856800,151.215300");
    EXPECT_EQ(Presentation::geoUri({0, -0.5}), "geo:0.000000,-0.500000");
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(before);
}

// ---- the window in German and in Arabic

namespace {

// A text on screen that one of these matches whole was left in English: the source texts that
// the translation changes, each split at " · " as the status line joins its parts, with each
// placeholder standing for any text.
std::vector<QRegularExpression> untranslatedPatterns(const QString& language) {
    // Reads the translation source of the language. If it cannot be opened the list stays empty,
    // and the assertion on its size in expectEveryTextTranslated fails.
    QFile ts(QStringLiteral(CORVALE_TS_DIR "/corvale_%1.ts").arg(language));
    EXPECT_TRUE(ts.open(QIODevice::ReadOnly)) << ts.fileName().toStdString();
    QXmlStreamReader xml(&ts);
    std::vector<QRegularExpression> patterns;
    QString source;
    QStringList translated;
    // The placeholders that Qt fills in: numbered ones such as %1 and %L1, the count %n, and %v
    // and %m of a progress bar.
    const QRegularExpression placeholder(QStringLiteral("%(L?[0-9]+|L?n|[vm])"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.isStartElement() && (xml.name() == QLatin1String("translation") ||
                                            xml.name() == QLatin1String("numerusform"))) {
            translated << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The parts are what the window shows between its middle dots, so the search can name
            // the part that was left in English.
            for (const QString& part : source.split(QStringLiteral(" \u00b7 "))) {
                // A part that occurs unchanged in the translation is meant to look the same in
                // both languages and would be reported wrongly.
                const bool kept = std::any_of(translated.begin(), translated.end(),
                                              [&](const QString& t) { return t.contains(part); });
                if (kept || QString(part).remove(placeholder).trimmed().isEmpty()) {
                    continue; // the same in both languages: a name, a file type, a format
                }
                // The text between the placeholders is escaped, since full stops and brackets have
                // a meaning in a pattern, and ".+" takes each placeholder's place. A part "Copying
                // %1 of %2" would give "Copying .+ of .+", which matches "Copying 2 of 3".
                QStringList pieces = part.split(placeholder);
                for (QString& piece : pieces) {
                    piece = QRegularExpression::escape(piece);
                }
                patterns.emplace_back(
                    QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".+"))));
            }
            // The translations belong to one message. Carried over to the next they would excuse
            // source texts that have nothing to do with them.
            translated.clear();
        }
    }
    return patterns;
}

// Every text the window shows or says in its current state: labels, buttons, tooltips,
// accessible names and descriptions, the table's headers and cells, the progress bar's words.
QStringList shownTexts(QWidget& window) {
    QStringList texts{window.windowTitle()};
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // A hidden widget may still hold an old or empty text. It is checked in the state in which
        // it shows.
        if (!w->isVisibleTo(&window)) {
            continue;
        }
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        // Rich text is turned into plain text first, as the tags of a link would keep any pattern
        // from matching the whole.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            texts << (label->textFormat() == Qt::RichText
                          ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                          : label->text());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            texts << button->text();
        }
        if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            texts << bar->text();
        }
        // Headers and cells are no widgets, so their texts come from the model, including the
        // tooltips and the words for a screen reader.
        if (auto* view = qobject_cast<QTableView*>(w)) {
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(); ++column) {
                for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
                    texts << model->headerData(column, Qt::Horizontal, role).toString();
                }
                for (int row = 0; row < model->rowCount(); ++row) {
                    for (const int role :
                         {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole),
                          int(Qt::AccessibleDescriptionRole)}) {
                        texts << model->index(row, column).data(role).toString();
                    }
                }
            }
        }
        for (const QAction* action : w->actions()) {
            texts << action->text();
        }
    }
    return texts;
}

// The side panel scrolls rather than squeeze, so the layout's own check passes over its
// controls; a language's longer words must still fit its fixed width.
void expectTheSidePanelsWordsToFit(QWidget& window, const std::string& state) {
    // Compares with the full size hint, at which the label is shown completely, and not with the
    // smaller minimum that a layout may go down to.
    for (auto* control :
         window.findChild<QWidget*>("sidePanel")->findChildren<QAbstractButton*>()) {
        EXPECT_GE(control->width(), control->sizeHint().width())
            << state << ": " << control->text().toStdString() << " is cut off";
    }
}

// Installs a translation while it is constructed. Bases are built in the order they are listed, so
// a fixture that names this one before WindowTest has the language in place when the window makes
// its texts. In the other order the window would be made in English.
struct Installed {
    explicit Installed(const char* language)
        : translations(QStringLiteral(CORVALE_TRANSLATIONS_DIR)) {
        EXPECT_TRUE(translations.install(QLocale(QString::fromLatin1(language)))) << language;
    }
    Translations translations;
};
// The two structs give the fixture template a type for each language. `name` picks the translation
// source that the screen is searched against.
struct German : Installed {
    German() : Installed("de") {}
    static constexpr const char* name = "de";
};
struct Arabic : Installed {
    Arabic() : Installed("ar") {}
    static constexpr const char* name = "ar";
};

// The window made while the language's translation is installed, as the application makes it.
template <class Language>
class TranslatedWindowTest : public Language, public WindowTest {
protected:
    // Finds the source texts still on screen.
    void expectEveryTextTranslated(const std::string& state) {
        // Built once for each language and kept, as reading the file and compiling its patterns
        // for every state would be slow. The number below makes sure that the file really was
        // read.
        static const auto patterns = untranslatedPatterns(QString::fromLatin1(Language::name));
        ASSERT_GT(patterns.size(), 100u);
        // Taken apart as the patterns were: first into lines, then at the middle dots. A whole
        // status line would match none of the patterns made from its parts.
        for (const QString& shown : shownTexts(window)) {
            for (const QString& line : shown.split(QLatin1Char('\n'))) {
                for (const QString& part : line.split(QStringLiteral(" \u00b7 "))) {
                    for (const auto& pattern : patterns) {
                        EXPECT_FALSE(pattern.match(part).hasMatch())
                            << state << ": \u201c" << part.toStdString()
                            << "\u201d is the source text " << pattern.pattern().toStdString();
                    }
                }
            }
        }
    }

    // The states that the layout test at the default size goes through, each checked by `check`.
    void walkTheLayoutStates(const std::function<void(const std::string&)>& check) {
        // Fills the table and the problems list, as in the test at the default size, so that long
        // translated texts meet the fullest layout.
        for (int i = 0; i < 12; ++i) {
            ImageMaker::writeFile(folder.root / ("more" + std::to_string(i) + ".jpg"),
                                  ImageMaker::jpeg({}));
            ImageMaker::writeFile(folder.root / ("bad" + std::to_string(i) + ".png"),
                                  ImageMaker::view(""));
        }
        check("a fresh window");
        auditThroughTheButton();
        // As a click on the line selects it: QTableView::selectRow finds no cell to start
        // from in a right-to-left table.
        table()->setCurrentIndex(
            table()->model()->index(PhotoFolder::lineOf(workspace, "trip/a.jpg"), 0));
        finishDetail(workspace);
        check("a selected line");

        QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);
        check("a filter and a selected line");
        // Takes the filter off again, so that it is not part of the next state.
        QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);

        dialogs.directories.push_back(folder.outside("copies"));
        QTest::mouseClick(button("saveCopies"), Qt::LeftButton);
        finishRun(workspace);
        const fs::path reports = folder.outside("reports");
        PhotoAudit::storeAtomically(reports / "other.json",
                                    PhotoAudit::writeManifest({AuditRow({.id = "0"})}));
        dialogs.opens.push_back(reports / "other.json");
        QTest::mouseClick(button("compare"), Qt::LeftButton);
        check("copies, a selected line, a comparison and its note");

        // The list stays open from here to the end, so a caller finds the problems button checked
        // after the walk unless a state has released it.
        QTest::mouseClick(button("problems"), Qt::LeftButton);
        check("the problems list");
        QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);
        check("the problems list and a filter");
        QTest::mouseClick(find<SummaryTile>("tileGPS"), Qt::LeftButton);

        workspace.setRuns(auditHeldAtTheSecondFile());
        workspace.scan(folder.root, false);
        ASSERT_TRUE(waitUntil([&] { return find<QProgressBar>("progress")->isVisible(); }));
        check("an audit under way");
        // The held audit has to be stopped here, since the tests go on to read the window after
        // the walk.
        workspace.cancel();
        finishRun(workspace);
    }
};

using GermanWindowTest = TranslatedWindowTest<German>;
using ArabicWindowTest = TranslatedWindowTest<Arabic>;

} // namespace

// German words run longer than the English ones, so each state is checked for leftover English,
// for overlaps at the smallest size and for words cut off in the side panel.
TEST_F(GermanWindowTest, ShowsNoSourceTextAndHasRoomForItsLongerWords) {
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    walkTheLayoutStates([this](const std::string& state) {
        expectEveryTextTranslated(state);
        expectRoomForEverythingAtTheMinimum(state);
        expectTheSidePanelsWordsToFit(window, state);
    });
}

TEST_F(ArabicWindowTest, IsLaidOutRightToLeftWithItemIdsAndDigestsLeftToRight) {
    // Everything below depends on the mirrored layout, so the test ends here if the language did
    // not bring it.
    ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    walkTheLayoutStates([this](const std::string& state) {
        expectEveryTextTranslated(state);
        expectRoomForEverythingAtTheMinimum(state);
        expectTheSidePanelsWordsToFit(window, state);
        // Mirrored: the folder button at the left edge, the side panel left of the results.
        const auto left = [this](QWidget* w) {
            return w->mapTo(&window, QPoint(0, 0)).x();
        };
        EXPECT_LT(left(button("chooseDirectory")), left(label("title"))) << state;
        EXPECT_LT(left(find<QWidget>("sidePanelArea")), left(table())) << state;
    });
    // A path and the engine's English sentences read from the left, the Arabic status from the
    // right, each at the right-hand edge where the window's lines start.
    auto* folderLine = find<ElidingLabel>("folder");
    // Makes sure that the line holds a path, whose direction is what the next check is about.
    ASSERT_TRUE(folderLine->text().startsWith(QLatin1Char('/')));
    EXPECT_EQ(folderLine->textDirection(), Qt::LeftToRight);
    EXPECT_EQ(find<ElidingLabel>("status")->textDirection(), Qt::RightToLeft);
    // The item IDs are drawn left to right; the model's text is the ID itself, no marks added.
    auto* ids = qobject_cast<LeftToRightDelegate*>(table()->itemDelegateForColumn(RowsModel::item));
    ASSERT_NE(ids, nullptr);
    // Asks the delegate how it would draw the cell. The direction is set in the drawing option,
    // and so the text in the model stays free of invisible marks.
    QStyleOptionViewItem option;
    option.initFrom(table());
    ids->initStyleOption(&option, table()->model()->index(0, RowsModel::item));
    EXPECT_EQ(option.direction, Qt::LeftToRight);
    // Twelve hexadecimal digits and nothing else: a direction mark added to the text would not be
    // seen on screen but would fail here.
    EXPECT_THAT(cell(0, RowsModel::item), MatchesRegex("[0-9a-f]{12}"));

    // A problem's path and its English reason are isolated after the Arabic label, so that the
    // reason's full stop stays at its end.
    if (!button("problems")->isChecked()) {
        // Opens the list if the walk has left it closed; a click on an open one would close it.
        QTest::mouseClick(button("problems"), Qt::LeftButton);
    }
    const QStringList lines = label("changesText")->text().split(QLatin1Char('\n'));
    const auto problem = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("bad0.png"));
    });
    ASSERT_NE(problem, lines.end());
    // The line as a whole counts as right-to-left because it begins with the Arabic label.
    EXPECT_TRUE(problem->isRightToLeft()) << problem->toStdString();
    EXPECT_TRUE(problem->contains(QStringLiteral("\u2068bad0.png\u2069: \u2068")))
        << problem->toStdString();
    EXPECT_TRUE(problem->endsWith(QStringLiteral(".\u2069"))) << problem->toStdString();
}

// Takes the language from the test's parameter. GetParam is static and the parameter is set before
// the fixture is made, so it can be used here, although the parameter interface is a later base of
// EveryLanguageTest.
struct ParameterLanguage : Installed {
    ParameterLanguage() : Installed(testing::WithParamInterface<const char*>::GetParam()) {}
};

// The language comes first among the bases for the same reason as in TranslatedWindowTest: the
// window has to be made after the translation is installed.
class EveryLanguageTest : public ParameterLanguage,
                          public WindowTest,
                          public testing::WithParamInterface<const char*> {};

TEST_P(EveryLanguageTest, FitsItsWordsIntoTheWindowsMinimum) {
    auditThroughTheButton();
    // Sets the current cell instead of calling selectRow, which does not work in a right-to-left
    // table, and Arabic is among the languages.
    table()->setCurrentIndex(
        table()->model()->index(PhotoFolder::lineOf(workspace, "trip/a.jpg"), 0));
    finishDetail(workspace);
    QTest::mouseClick(button("problems"), Qt::LeftButton);
    expectRoomForEverythingAtTheMinimum(GetParam());
    expectTheSidePanelsWordsToFit(window, GetParam());
}

// A shipped language has to be added here to have its layout checked.
INSTANTIATE_TEST_SUITE_P(Shipped, EveryLanguageTest,
                         testing::Values("de", "fr", "es", "pt_BR", "uk", "ru", "zh_CN", "ar"));

// Qt's file dialogs and message boxes take Qt's own translation of the language, where the
// system has it (qt6-translations-l10n).
TEST(TranslatedCounts, QtsOwnDialogsSpeakTheLanguageToo) {
    Translations translations(QStringLiteral(CORVALE_TRANSLATIONS_DIR));
    ASSERT_TRUE(translations.install(QLocale(QLocale::German)));
    // Compared with the English text and not with a fixed translation, so Qt may change its
    // wording without breaking the test.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // Removing must take Qt's own texts away too, so "Cancel" is English again for the tests that
    // follow.
    translations.remove();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

struct PluralCase {
    const char* language;
    std::vector<std::pair<std::size_t, const char*>> tiles; // count, the tile's words
};

TEST(TranslatedCounts, TakeTheLanguagesPluralForms) {
    // The counts are chosen to tell the forms apart. 21 takes the singular in Russian, "21 файл",
    // the plural in German, and the form for many in Arabic. "C" stands for no translation and has
    // the one form "files".
    const PluralCase cases[] = {
        {"C", {{0, "0 files"}, {1, "1 files"}, {2, "2 files"}, {5, "5 files"}, {21, "21 files"}}},
        {"de",
         {{0, "0 Dateien"},
          {1, "1 Datei"},
          {2, "2 Dateien"},
          {5, "5 Dateien"},
          {21, "21 Dateien"}}},
        // Arabic has a form for none, one, two, a few (3 to 10) and many (11 to 99).
        {"ar", {{0, "0 ملف"}, {1, "1 ملف"}, {2, "2 ملفان"}, {5, "5 ملفات"}, {21, "21 ملفًا"}}},
        {"ru", {{0, "0 файлов"}, {1, "1 файл"}, {2, "2 файла"}, {5, "5 файлов"}, {21, "21 файл"}}},
    };
    for (const auto& c : cases) {
        Translations translations(QStringLiteral(CORVALE_TRANSLATIONS_DIR));
        // The result is not checked, as the "C" locale has no translation to install and the words
        // below show whether the right one is in use.
        translations.install(QLocale(QString::fromLatin1(c.language)));
        for (const auto& [count, words] : c.tiles) {
            EXPECT_EQ(Presentation::tileLabel(count), words) << c.language << " " << count;
        }
    }
    // Under English, the status line is the command line's, "1 images audited" included.
    Translations english(QStringLiteral(CORVALE_TRANSLATIONS_DIR));
    // There is nothing to install for English, which is written in the source, so this has to be
    // false and the texts stay as they are.
    EXPECT_FALSE(english.install(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(Presentation::tileLabel(1), "1 files");
}

TEST(TranslatedCounts, TheLanguageOptionIsTakenOutOfTheArguments) {
    // The option and its value are both taken out, wherever they stand, so the rest of the program
    // sees just the folder. The form with an equals sign is one argument and goes as one.
    QStringList arguments{"corvale", "--language", "ar", "photos"};
    EXPECT_EQ(Translations::takeLanguage(arguments), QStringLiteral("ar"));
    EXPECT_EQ(arguments, (QStringList{"corvale", "photos"}));
    arguments = {"corvale", "--language=pt_BR"};
    EXPECT_EQ(Translations::takeLanguage(arguments), QStringLiteral("pt_BR"));
    EXPECT_EQ(arguments, QStringList{"corvale"});
    // Without a name the option stays, and the program refuses it as unknown.
    arguments = {"corvale", "--language"};
    // An option without a value is left in the list, and openedItems then refuses it like any
    // other unknown option.
    EXPECT_EQ(Translations::takeLanguage(arguments), std::nullopt);
    EXPECT_EQ(CorvaleApp::openedItems(arguments), std::nullopt);
}

#include "WindowTest.moc"
