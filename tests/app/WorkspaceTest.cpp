// The workspace's commands and what the window derives from its state, without widgets.

#include "Harness.h"
#include "Presentation.h"
#include "support/CaseName.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <gmock/gmock.h>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/stat.h>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

namespace {

// Reads in binary, so the comparison is with the bytes as they were stored. A file that cannot be
// opened gives an empty string and no failure of its own; a check against text that is not empty
// is what shows it to be missing.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A row as it stands before a copy run: the copy's hashes, the fields left afterwards and the
// pixel verdict stay at their defaults. The fields in `before` keep the order given here, which
// the cell cases rely on. The hash is filler of 64 characters, so an expected line can be built
// from the same letter.
AuditRow auditedRow(std::string id, std::vector<Field> before) {
    return AuditRow(
        {.id = std::move(id), .originalHash = std::string(64, 'a'), .before = std::move(before)});
}

// A row as a copy run leaves it. Each hash repeats a letter of its own, so a cell that showed the
// wrong one would be noticed. `after` is set but empty, which differs from leaving it out. The
// pixel verdict is a parameter because a row may have a copy hash and still not count as verified.
AuditRow copiedRow(std::string id, std::vector<Field> before, bool pixelsMatch) {
    return AuditRow({.id = std::move(id),
                     .originalHash = std::string(64, 'a'),
                     .copyHash = std::string(64, 'b'),
                     .pixelHash = std::string(64, 'c'),
                     .before = std::move(before),
                     .after = std::vector<Field>{},
                     .sourceUnchanged = true,
                     .pixelsMatch = pixelsMatch});
}

// The order of the members matters: the workspace is given `dialogs`, so it must be built after
// them and destroyed before them. It gets no resource directory, so no example folder is on offer
// here. Suites with parameters derive from this class too and share its helper.
class WorkspaceTest : public testing::Test {
protected:
    PhotoFolder folder;
    ScriptedDialogs dialogs;
    Corvale workspace{dialogs, fixedKey(), std::nullopt};

    // Brings the workspace to the state most commands start from: two rows, from trip/a.jpg and
    // b.PNG, with broken.jpg counted as unreadable. The run has ended on return, so a test may
    // replace the runs or start another one straight away. A failed ASSERT leaves this helper but
    // not the test that called it.
    void audit() {
        workspace.scan(folder.root, false);
        finishRun(workspace);
        ASSERT_EQ(workspace.status(), PhotoFolder::auditedStatus);
    }
};

} // namespace

TEST_F(WorkspaceTest, StartsEmptyWithEveryFieldSelectedForRemoval) {
    EXPECT_THAT(workspace.rows(), IsEmpty());
    EXPECT_THAT(workspace.items(), IsEmpty());
    EXPECT_FALSE(workspace.root());
    EXPECT_FALSE(workspace.selection());
    // Compared as a whole set, so a field added to the default or dropped from it fails here.
    EXPECT_EQ(workspace.remove(), (FieldSet{Field::gps, Field::prompt, Field::c2pa}));
    EXPECT_EQ(workspace.status(), "");
    EXPECT_FALSE(workspace.busy());
    EXPECT_FALSE(workspace.changes());
    EXPECT_FALSE(workspace.example());
}

// A secret store may take a second to answer; asking it on the GUI thread would freeze the window.
TEST(WorkspaceKey, IsObtainedOffTheGuiThread) {
    PhotoFolder folder;
    ScriptedDialogs dialogs;
    // Atomic because the key source writes these on the run's thread while the test body belongs
    // to another. They are declared before the workspace, so they outlive the lambda that refers
    // to them.
    std::atomic<int> asked{0};
    std::atomic<bool> onGuiThread{false};
    Corvale workspace{dialogs,
                      [&] {
                          ++asked;
                          // The thread is compared inside the callback, since that is the one
                          // place where the calling thread is the current one. The application
                          // object lives on the GUI thread, so its thread is the one to avoid.
                          onGuiThread = QThread::currentThread() == qApp->thread();
                          return PhotoAudit::Bytes(32, 0x5a);
                      },
                      std::nullopt};
    workspace.scan(folder.root, false);
    finishRun(workspace);
    // One audit asks once. A second request would mean a second wait for the store, and possibly a
    // second prompt to the user.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(workspace.status(), PhotoFolder::auditedStatus);
}

TEST_F(WorkspaceTest, AuditSetsBusyAtOnceThenPublishesSortedRowsAndTheirFiles) {
    // An ID that no row has. The scan must neither clear it nor check it against the rows, so it
    // is expected back unchanged at the end.
    workspace.setSelection("kept-even-if-unknown");
    dialogs.opens.push_back(std::nullopt);
    workspace.scan(folder.root, false);
    // These checks need no held run. The result arrives as an event on this thread, and the event
    // loop does not turn before finishRun(), so even a run that is already done cannot have
    // changed the state yet.
    EXPECT_TRUE(workspace.busy());
    EXPECT_EQ(workspace.status(), "Reading image metadata\u2026");
    EXPECT_EQ(workspace.root(), folder.root);
    EXPECT_THAT(workspace.rows(), IsEmpty()) << "rows change only when the run ends";

    finishRun(workspace);
    EXPECT_EQ(workspace.status(), PhotoFolder::auditedStatus);
    ASSERT_EQ(workspace.rows().size(), 2u);
    EXPECT_TRUE(std::is_sorted(workspace.rows().begin(), workspace.rows().end(),
                               [](const auto& a, const auto& b) { return a.id() < b.id(); }));
    // The same 32 bytes as fixedKey() returns, so the identifiers worked out here are those the
    // workspace gave its rows. They are made from the path below the root, with its folder and its
    // upper-case extension as found.
    const auto key = PhotoAudit::Bytes(32, 0x5a);
    const std::map<std::string, fs::path> expectedFiles{
        {PhotoAudit::identifier("trip/a.jpg", key), folder.root / "trip" / "a.jpg"},
        {PhotoAudit::identifier("b.PNG", key), folder.root / "b.PNG"}};
    // A map makes the order of the items irrelevant. It also catches two items with one ID:
    // emplace() keeps the first of them, which leaves one entry where two are expected.
    std::map<std::string, fs::path> files;
    for (const auto& item : workspace.items()) {
        files.emplace(item.row.id(), workspace.location(item));
    }
    EXPECT_EQ(files, expectedFiles);
    EXPECT_EQ(workspace.selection(), "kept-even-if-unknown");
    EXPECT_FALSE(workspace.example());
}

// Given a place to remember audits in, as the window is: the second audit of an unchanged
// folder takes its photos from the first and says so, and "Audit afresh" reads them all again.
TEST_F(WorkspaceTest, RemembersAuditsWhenGivenAPlaceAndAuditsAfreshOnRequest) {
    const QTemporaryDir cache;
    workspace.setRemembered(fs::path(cache.path().toStdString()));
    // The real audit is captured by value before `runs.audit` is replaced. A lambda that looked up
    // the member when called would find itself and recurse without end.
    auto runs = Corvale::engineRuns();
    // The photos were made a moment ago, too recently to be trusted to their stamps; the audit
    // is moved an hour ahead, as if they had been made long before it.
    runs.audit = [audit = runs.audit](const fs::path& root, const PhotoAudit::Bytes& key,
                                      const PhotoAudit::RunControl& control) {
        auto later = control;
        if (later.remember) {
            later.remember->clock = [] {
                return std::chrono::system_clock::now() + 1h;
            };
        }
        return audit(root, key, later);
    };
    // Set before the first audit, because that run stores what the second one relies on; both must
    // see the clock moved ahead.
    workspace.setRuns(runs);
    workspace.auditAfresh(); // nothing audited yet: nothing to do
    EXPECT_FALSE(workspace.busy());

    // The helper also checks that the first audit claims nothing as unchanged: it expects the bare
    // status. The second one adds "2 unchanged", for the two readable images; broken.jpg stays in
    // the unreadable count.
    audit();
    workspace.scan(folder.root, false);
    finishRun(workspace);
    EXPECT_EQ(workspace.status(),
              std::string(PhotoFolder::auditedStatus) + " \u00b7 2 unchanged since the last audit");
    // Copied out, because the fresh audit below replaces the workspace's rows and the two sets are
    // compared after it.
    const std::vector<AuditRow> remembered = workspace.rows().copied();

    workspace.auditAfresh();
    EXPECT_EQ(workspace.root(), folder.root);
    finishRun(workspace);
    EXPECT_EQ(workspace.status(), PhotoFolder::auditedStatus);
    // Comparing whole manifests shows that a row taken from memory carries the same content as one
    // read from the file, and not just the same ID.
    EXPECT_EQ(PhotoAudit::writeManifest(workspace.rows()), PhotoAudit::writeManifest(remembered));
}

TEST_F(WorkspaceTest, ChooseAuditsThePickedDirectoryAndCancelChangesNothing) {
    // The queue of directories is still empty, so this first request is answered as cancelled. The
    // log at the end of the test holds two entries, which shows that the dialog did open here.
    workspace.choose();
    EXPECT_FALSE(workspace.root());
    EXPECT_EQ(workspace.status(), "");

    dialogs.directories.push_back(folder.root);
    workspace.choose();
    EXPECT_TRUE(workspace.busy());
    finishRun(workspace);
    EXPECT_EQ(workspace.status(), PhotoFolder::auditedStatus);
    EXPECT_THAT(dialogs.asked, ElementsAre("directory", "directory"));
}

// Closing the window destroys the workspace while its run may still be going; the run must
// neither call back into the dead workspace nor keep writing copies for it.
TEST(WorkspaceLifetime, ARunOutlivingItsWorkspaceIsDroppedSafely) {
    PhotoFolder folder;
    ScriptedDialogs dialogs;
    // The audit holds before its second file until it is told to stop, so the workspace dies
    // while it is under way; what it hands back is kept here, out of the workspace's reach.
    auto ended = std::make_shared<std::optional<PhotoAudit::AuditResult>>();
    // `ended` is shared and captured by value, so the run's function can store its result after
    // the workspace and its own copy of the runs are gone.
    auto runs = Corvale::engineRuns();
    runs.audit = [audit = runs.audit, ended](const fs::path& root, const PhotoAudit::Bytes& key,
                                             const PhotoAudit::RunControl& control) {
        auto result = audit(root, key, heldAtTheSecondFile(control));
        *ended = result;
        return result;
    };
    {
        // The inner scope ends while the run is held, so the destructor meets a run in progress
        // every time and not just when the timing happens to allow it.
        Corvale workspace(dialogs, fixedKey(), std::nullopt);
        workspace.setRuns(runs);
        workspace.scan(folder.root, false);
        ASSERT_TRUE(workspace.busy());
    }
    // First the worker has to finish, so that anything it posts is already in the queue; then the
    // queue is emptied. A late call into the destroyed workspace would happen in the second step,
    // which is why the order counts. The wait also makes it valid to read `ended` from this
    // thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The workspace's end stopped the run after the file it was on.
    ASSERT_TRUE(ended->has_value()) << "the run never ended";
    // The run waits at its second file until the cancel flag is set. Had the destructor not set
    // it, the wait would run out after about two minutes and the audit would go on to its normal
    // end, with `cancelled` false.
    EXPECT_TRUE((*ended)->cancelled);
}

TEST_F(WorkspaceTest, ANewAuditHidesTheLastComparison) {
    audit();
    // The folder lies beside the scanned one, so storing a report there does not alter what the
    // next audit finds.
    const fs::path prior = folder.outside("reports") / "prior.json";
    PhotoAudit::storeAtomically(prior, PhotoAudit::writeManifest(workspace.rows()));
    dialogs.opens.push_back(prior);
    workspace.compare();
    // Without a comparison to begin with, the check after the scan would pass for the wrong
    // reason.
    ASSERT_TRUE(workspace.changes());

    workspace.scan(folder.root, false);
    // Checked before the run ends: the comparison goes when the scan starts, not when the new rows
    // arrive. The old rows are still shown at this point, but they are about to be replaced.
    EXPECT_FALSE(workspace.changes());
    finishRun(workspace);
}

// A failed run must leave the rows and the folder they came from together, or a copy run would
// check its destination against a folder whose files it does not have.
TEST_F(WorkspaceTest, AFailedAuditKeepsThePreviousRowsAndRoot) {
    audit();
    const auto rows = PhotoAudit::writeManifest(workspace.rows());
    // The manifest shows that the rows have the same content, and the generation that they were
    // not published again. Whoever redraws on a new generation has nothing to do after a failed
    // run.
    const auto generation = workspace.rowsGeneration();
    auto runs = Corvale::engineRuns();
    // The exception leaves the run's function on the worker's side and must come back as a status.
    // It carries the full path and the library's own wording, while the status is expected to hold
    // just the folder's name and the reason.
    runs.audit = [](const fs::path& root, const PhotoAudit::Bytes&,
                    const PhotoAudit::RunControl&) -> PhotoAudit::AuditResult {
        throw fs::filesystem_error("walk", root, std::make_error_code(std::errc::io_error));
    };
    workspace.setRuns(runs);

    const fs::path other = folder.outside("other");
    // Scanned as an example on purpose: the failure must take back that flag as well as the root,
    // and the check for example() below would prove nothing if the flag had been false all along.
    workspace.scan(other, true);
    EXPECT_EQ(workspace.root(), other) << "the run under way is the one shown";
    finishRun(workspace);
    EXPECT_EQ(workspace.status(), "Could not audit \u201cother\u201d: input/output error.");
    EXPECT_EQ(workspace.root(), folder.root);
    EXPECT_FALSE(workspace.example());
    EXPECT_EQ(PhotoAudit::writeManifest(workspace.rows()), rows);
    EXPECT_EQ(workspace.rowsGeneration(), generation);

    // A copy run after it checks the destination against the folder that was audited.
    dialogs.directories.push_back(folder.root / "trip");
    // "trip" lies inside the folder audited first but not inside "other". The refusal therefore
    // shows that the check uses the restored root; against the failed scan's root this destination
    // would have looked like an outside one.
    workspace.clean();
    EXPECT_EQ(workspace.status(), "Choose a destination outside the scanned directory.");
}

TEST_F(WorkspaceTest, ClosingAsksOnlyWhileCopiesAreWritten) {
    EXPECT_EQ(workspace.requestClose(), Corvale::Closing::now);
    workspace.scan(folder.root, false);
    EXPECT_EQ(workspace.running(), Corvale::Run::audit);
    EXPECT_EQ(workspace.requestClose(), Corvale::Closing::now) << "an audit only reads";
    finishRun(workspace);
    EXPECT_THAT(dialogs.asked, IsEmpty());

    // The audit has ended, so the runs can be exchanged. The held copy run makes no progress by
    // itself, which keeps the state still while the questions below are asked and answered.
    workspace.setRuns(heldCopyRuns());
    const fs::path destination = folder.outside("copies");
    dialogs.directories.push_back(destination);
    workspace.clean();
    ASSERT_EQ(workspace.running(), Corvale::Run::copy);

    // False is the answer that goes on copying, so the window has to stay open and the status must
    // not mention stopping.
    dialogs.stops.push_back(false);
    EXPECT_EQ(workspace.requestClose(), Corvale::Closing::no);
    EXPECT_EQ(dialogs.asked.back(), "stop copying");
    EXPECT_EQ(workspace.status(), "Writing copies and comparing decoded pixels\u2026");

    dialogs.stops.push_back(true);
    // Closing is put off and not done at once: the run has been told to stop but still has to
    // return, so the workspace stays busy until finishRun().
    EXPECT_EQ(workspace.requestClose(), Corvale::Closing::afterRun);
    EXPECT_EQ(workspace.status(), "Stopping after the current image\u2026");
    EXPECT_TRUE(workspace.busy());
    // No further answer is queued, so a second question would be answered with false and give
    // Closing::no. Both the return value and the unchanged count show that the earlier answer
    // still holds.
    const auto questions = dialogs.asked.size();
    EXPECT_EQ(workspace.requestClose(), Corvale::Closing::afterRun);
    EXPECT_EQ(dialogs.asked.size(), questions) << "asked once";
    finishRun(workspace);
    EXPECT_EQ(workspace.running(), Corvale::Run::none);
}

// A stopped run still writes audit.json for the copies it made, so without a mark its folder
// would look like a finished run whose images were all refused.
TEST_F(WorkspaceTest, AnInterruptedCopyRunSaysSoInItsStatusAndItsFolder) {
    audit();
    workspace.setRuns(heldCopyRuns());
    const fs::path destination = folder.outside("copies");
    dialogs.directories.push_back(destination);
    workspace.clean();
    dialogs.stops.push_back(true);
    ASSERT_EQ(workspace.requestClose(), Corvale::Closing::afterRun);
    finishRun(workspace);

    // The run is held before its first image and stopped there, so the count is 0 of 2. Neither
    // image counts as skipped: that number is for images the run dealt with and left out, not for
    // those it did not reach.
    EXPECT_THAT(workspace.status(),
                MatchesRegex("Interrupted \u00b7 0 of 2 verified copies \u00b7 0 skipped \u00b7 "
                             "Verified photos [0-9A-F]{8}"));
    const fs::path copies = copiesFolder(workspace, destination);
    EXPECT_EQ(readText(copies / "INTERRUPTED.txt"), PhotoAudit::InterruptedNote::text);
    EXPECT_TRUE(fs::exists(copies / "audit.json"));

    // A run that is not stopped leaves no note.
    workspace.setRuns(Corvale::engineRuns());
    // The destination can be used again because a run makes a folder of its own in it.
    // copiesFolder() reads the current status, so the check for the note looks into the second
    // run's folder and not into the interrupted one's.
    dialogs.directories.push_back(destination);
    workspace.clean();
    finishRun(workspace);
    EXPECT_THAT(workspace.status(), testing::StartsWith("2 verified copies"));
    EXPECT_FALSE(fs::exists(copiesFolder(workspace, destination) / "INTERRUPTED.txt"));
}

// `resources` says whether the workspace is given a resource directory, `photos` whether that
// directory has a "Photos" entry, and `auditedBefore` whether another folder was audited first.
// `audits` is the expected outcome: true in the single case where the first two hold and the third
// does not.
struct StartupCase {
    const char* name;
    bool resources;
    bool photos;
    bool auditedBefore;
    bool audits;
    friend void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }
};

class StartupTest : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, AuditsTheExampleFolderOnlyWhenItExistsAndNothingWasAudited) {
    const auto& c = GetParam();
    PhotoFolder folder;
    const fs::path resources = folder.outside("resources");
    if (c.photos) {
        // A copy of the same folder, so the example audit ends with the status already known. The
        // root tells the two apart: resources/Photos here, the folder itself in an earlier audit.
        fs::copy(folder.root, resources / "Photos", fs::copy_options::recursive);
    }
    ScriptedDialogs dialogs;
    Corvale workspace(dialogs, fixedKey(),
                      c.resources ? std::optional<fs::path>(resources) : std::nullopt);
    if (c.auditedBefore) {
        workspace.scan(folder.root, false);
        finishRun(workspace);
    }
    // Either empty or the result of the earlier audit. When startup() declines, it has to leave
    // this text alone, so it is compared with what was there and not with a fixed string.
    const auto statusBefore = workspace.status();

    workspace.startup();
    EXPECT_EQ(workspace.busy(), c.audits);
    // Returns at once when no run was started, so the cases that do not audit can share this line.
    finishRun(workspace);
    if (c.audits) {
        EXPECT_TRUE(workspace.example());
        EXPECT_EQ(workspace.root(), resources / "Photos");
        EXPECT_EQ(workspace.status(), PhotoFolder::auditedStatus);
    } else {
        EXPECT_FALSE(workspace.example());
        EXPECT_EQ(workspace.status(), statusBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupTest,
                         testing::Values(StartupCase{"ExampleFolder", true, true, false, true},
                                         StartupCase{"NoResourceDirectory", false, false, false,
                                                     false},
                                         StartupCase{"NoPhotosEntry", true, false, false, false},
                                         StartupCase{"AlreadyAudited", true, true, true, false}),
                         CaseName());

TEST_F(WorkspaceTest, CopyRunWithoutAnAuditOrWithACancelledChooserDoesNothing) {
    workspace.clean();
    EXPECT_THAT(dialogs.asked, IsEmpty()) << "no scanned directory: not even a dialog";

    audit();
    // Taken after the audit, so that a cancelled chooser can be shown to have published nothing.
    const auto rowsBefore = workspace.rowsGeneration();
    workspace.clean();
    EXPECT_FALSE(workspace.busy());
    EXPECT_EQ(workspace.status(), PhotoFolder::auditedStatus);
    EXPECT_EQ(workspace.rowsGeneration(), rowsBefore);
}

// `make` is a plain function pointer, so the lambdas in the cases cannot capture; what they need
// is passed in. A case may also create something on disk, as the link does.
struct DestinationCase {
    const char* name;
    // Builds the destination from the scanned directory.
    fs::path (*make)(const fs::path& root);
    friend void PrintTo(const DestinationCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedDestinationTest : public testing::TestWithParam<DestinationCase> {};

TEST_P(RefusedDestinationTest, IsRefusedAndNothingIsCreated) {
    PhotoFolder folder;
    ScriptedDialogs dialogs;
    Corvale workspace(dialogs, fixedKey(), std::nullopt);
    workspace.scan(folder.root, false);
    finishRun(workspace);

    const fs::path destination = GetParam().make(folder.root);
    // Counts all entries below the scanned folder, hidden ones included: "trip", a.jpg, b.PNG,
    // c.txt, .d.jpg and broken.jpg make 6. The link of the third case lies beside the folder and
    // is not counted. An equal number afterwards means that no folder for copies was made before
    // the refusal.
    const auto before = std::distance(fs::recursive_directory_iterator(folder.root),
                                      fs::recursive_directory_iterator());
    dialogs.directories.push_back(destination);
    workspace.clean();
    EXPECT_EQ(workspace.status(), "Choose a destination outside the scanned directory.");
    EXPECT_FALSE(workspace.busy());
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder.root),
                            fs::recursive_directory_iterator()),
              before);
}

// The link is the case that a comparison of path text would let through: it reads as a sibling of
// the scanned folder but leads into "trip". The path has to be resolved before it is checked.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedDestinationTest,
                         testing::Values(DestinationCase{"ScannedDirectory",
                                                         [](const fs::path& r) {
                                                             return r;
                                                         }},
                                         DestinationCase{"Subdirectory",
                                                         [](const fs::path& r) {
                                                             return r / "trip";
                                                         }},
                                         DestinationCase{"SymlinkIntoScanned",
                                                         [](const fs::path& r) {
                                                             const fs::path link =
                                                                 r.parent_path() / "link";
                                                             fs::create_directory_symlink(
                                                                 r / "trip", link);
                                                             return link;
                                                         }}),
                         CaseName());

TEST_F(WorkspaceTest, CopyRunPublishesTheCopiedRowsAndKeepsSelectionAndComparison) {
    audit();
    const std::string selected = workspace.rows().front().id();
    workspace.setSelection(selected);
    const fs::path prior = folder.outside("reports") / "prior.json";
    PhotoAudit::storeAtomically(prior, "[]");
    dialogs.opens.push_back(prior);
    workspace.compare();
    // A copy of the comparison, so that the check at the end compares two values and would notice
    // if the copy run had altered or cleared the workspace's own.
    const auto changes = workspace.changes();
    ASSERT_TRUE(changes);

    // A sibling whose name starts with the scanned directory's name is outside it.
    const fs::path destination = folder.outside("photos-out");
    dialogs.directories.push_back(destination);
    workspace.clean();
    EXPECT_TRUE(workspace.busy());
    EXPECT_EQ(workspace.status(), "Writing copies and comparing decoded pixels\u2026");
    finishRun(workspace);

    EXPECT_THAT(workspace.status(), MatchesRegex("2 verified copies \u00b7 0 skipped \u00b7 "
                                                 "Verified photos [0-9A-F]{8}"));
    // The search is case-sensitive and runs from the end. In "2 verified copies · 0 skipped ·
    // Verified photos 0A1B2C3D" the lower-case word does not match, so the rest of the string from
    // the capital V is the folder's name.
    const std::string folderName = workspace.status().substr(workspace.status().rfind("Verified"));
    const fs::path copies = destination / folderName;
    EXPECT_TRUE(fs::exists(copies / "audit.json"));
    // The manifest on disk and the rows on show must describe the same run, byte for byte.
    // Publishing the rows without their copy hashes, for example, would fail here.
    EXPECT_EQ(readText(copies / "audit.json"), PhotoAudit::writeManifest(workspace.rows()));
    for (const auto& row : workspace.rows()) {
        // The verdict is optional. Comparing it with true rejects both a missing value and false,
        // whereas testing it as a condition would accept a stored false.
        EXPECT_EQ(row.pixelsMatch(), true) << row.id();
        EXPECT_TRUE(row.copyHash()) << row.id();
    }
    EXPECT_EQ(workspace.selection(), selected);
    EXPECT_EQ(workspace.changes(), changes);
}

TEST_F(WorkspaceTest, CopyRunThatCannotCreateItsFolderReportsWhyAndKeepsTheRows) {
    audit();
    // Nobody, not even root, can make a directory in /proc.
    const fs::path destination = "/proc";
    // Skipped where /proc is absent, because creating the folder there would fail for another
    // reason or, with enough rights to the parent, not at all.
    if (!fs::is_directory(destination)) {
        GTEST_SKIP() << "no /proc on this system";
    }
    const auto rows = workspace.rowsGeneration();
    dialogs.directories.push_back(destination);
    workspace.clean();
    finishRun(workspace);
    // A sentence naming the folder the user chose, not the new one that could not be made, nor
    // the file library's "filesystem error: ... [path]".
    EXPECT_THAT(workspace.status(),
                MatchesRegex("Could not write the copies into \u201cproc\u201d: [a-z ]+\\."));
    EXPECT_EQ(workspace.rowsGeneration(), rows);
}

// `name` is also the file's extension in the test, which is why these names are in lower case.
// `asked` is the log entry that ScriptedDialogs builds from the suggested name and the type, and
// `expected` writes the same rows with the engine's own function.
struct SaveCase {
    const char* name;
    bool json;
    const char* asked;
    std::string (*expected)(const std::vector<AuditRow>& rows);
    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in testing::Test a second
// time, next to the one that WorkspaceTest already derives from.
class SaveTest : public WorkspaceTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, WritesTheReportAtTheChosenPathAndSaysSo) {
    const auto& c = GetParam();
    // The pass without rows must come first, since audit() fills the workspace for good. It shows
    // that saving before any audit still writes a valid empty report: the targets are
    // "empty.json", then "rows.json".
    for (const bool withRows : {false, true}) {
        if (withRows) {
            audit();
        }
        const fs::path target =
            folder.outside("reports") / (std::string(withRows ? "rows." : "empty.") + c.name);
        dialogs.saves.push_back(target);
        workspace.save(c.json);
        EXPECT_EQ(workspace.status(), "Manifest saved.");
        EXPECT_EQ(readText(target), c.expected(workspace.rows().copied()));
    }
    EXPECT_EQ(dialogs.asked.back(), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveTest,
                         testing::Values(SaveCase{"json", true, "save audit.json json",
                                                  [](const std::vector<AuditRow>& rows) {
                                                      return PhotoAudit::writeManifest(rows);
                                                  }},
                                         SaveCase{"csv", false, "save audit.csv csv",
                                                  [](const std::vector<AuditRow>& rows) {
                                                      return PhotoAudit::csv(rows);
                                                  }}),
                         CaseName());

TEST_F(WorkspaceTest, SaveCancelledOrFailingLeavesFilesAlone) {
    audit();
    workspace.save(true);
    EXPECT_EQ(workspace.status(), PhotoFolder::auditedStatus) << "cancel changes nothing";

    // outside() creates "reports" but not "missing" below it. The save has to fail and must not
    // make the folder on the way, as the last check shows.
    const fs::path missingFolder = folder.outside("reports") / "missing" / "audit.json";
    dialogs.saves.push_back(missingFolder);
    workspace.save(false);
    EXPECT_EQ(workspace.status(),
              "Could not save \u201caudit.json\u201d: no such file or directory.");
    EXPECT_FALSE(fs::exists(missingFolder.parent_path()));
}

struct OddTargetCase {
    const char* name;
    // Puts something other than a regular file at `target`.
    void (*make)(const fs::path& target, const fs::path& elsewhere);
    friend void PrintTo(const OddTargetCase& c, std::ostream* os) { *os << c.name; }
};

class OddSaveTargetTest : public WorkspaceTest,
                          public testing::WithParamInterface<OddTargetCase> {};

// Storing renames a new file onto the target, which would replace a link with a file (or a
// device node, for root) instead of writing where the user meant.
TEST_P(OddSaveTargetTest, IsRefusedAndLeftAsItIs) {
    audit();
    const fs::path reports = folder.outside("reports");
    const fs::path target = reports / "audit.json";
    GetParam().make(target, reports / "elsewhere.json");
    // symlink_status() looks at the entry itself. status() would follow a link and report the kind
    // of its target, so a link replaced by a regular file could go unnoticed in the case where it
    // leads to one.
    const auto type = fs::symlink_status(target).type();
    // Both report types are tried on the same target. The second pass also shows that the first
    // one left the entry in place, since it has to be refused for the same reason.
    for (const bool json : {true, false}) {
        dialogs.saves.push_back(target);
        workspace.save(json);
        EXPECT_EQ(workspace.status(),
                  "Did not save \u201caudit.json\u201d: it is a link or a special file, not a "
                  "regular file, so it was left as it is.");
        EXPECT_EQ(fs::symlink_status(target).type(), type);
    }
    // This covers two cases. For a link to a file the old text must still be there. For a dangling
    // link nothing should exist; if a save had written through it, the file would now appear here
    // with a report in place of "kept".
    if (fs::exists(reports / "elsewhere.json")) {
        EXPECT_EQ(readText(reports / "elsewhere.json"), "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddSaveTargetTest,
    testing::Values(OddTargetCase{"LinkToAFile",
                                  [](const fs::path& target, const fs::path& elsewhere) {
                                      PhotoAudit::storeAtomically(elsewhere, "kept");
                                      fs::create_symlink(elsewhere, target);
                                  }},
                    OddTargetCase{"LinkToADevice",
                                  [](const fs::path& target, const fs::path&) {
                                      fs::create_symlink("/dev/null", target);
                                  }},
                    OddTargetCase{"DanglingLink",
                                  [](const fs::path& target, const fs::path& elsewhere) {
                                      fs::create_symlink(elsewhere, target);
                                  }},
                    OddTargetCase{"Pipe",
                                  [](const fs::path& target, const fs::path&) {
                                      // The lambda returns nothing, as ASSERT requires. A pipe
                                      // with no reader would hold up a plain open for writing, so
                                      // the target's kind has to be known before it is opened.
                                      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
                                  }},
                    OddTargetCase{"Folder",
                                  [](const fs::path& target, const fs::path&) {
                                      fs::create_directory(target);
                                  }}),
    CaseName());

TEST_F(WorkspaceTest, CompareStoresTheDifferencesAndCountsThem) {
    audit();
    const fs::path reports = folder.outside("reports");
    const fs::path same = reports / "same.json";
    PhotoAudit::storeAtomically(same, PhotoAudit::writeManifest(workspace.rows()));
    dialogs.opens.push_back(same);
    workspace.compare();
    ASSERT_TRUE(workspace.changes());
    // Set but empty means that a comparison was made and found nothing; unset means that none was
    // made. The window needs both states, so the check for a value comes first.
    EXPECT_THAT(*workspace.changes(), IsEmpty());
    EXPECT_EQ(workspace.status(), "0 differences compared by local item ID.");

    const fs::path extra = reports / "extra.json";
    std::vector<AuditRow> rows = workspace.rows().copied();
    // A row that the audited folder does not have, added to an otherwise equal prior manifest. It
    // is the one difference expected: an item in the earlier report with no match now.
    rows.push_back(auditedRow("ffffffffffffffffffffffff", {Field::gps}));
    PhotoAudit::storeAtomically(extra, PhotoAudit::writeManifest(rows));
    dialogs.opens.push_back(extra);
    workspace.compare();
    // The prior rows come first and the current ones second. Swapped, the item that is gone would
    // be reported as a new one.
    EXPECT_EQ(*workspace.changes(), PhotoAudit::differences(rows, workspace.rows()));
    EXPECT_EQ(workspace.status(), "1 differences compared by local item ID.");
    EXPECT_THAT(dialogs.asked.back(), "open json");
}

struct BadPriorCase {
    const char* name;
    // Absent and empty are separate cases: with no value the file is not created and reading
    // fails, while an empty string creates a file of zero bytes that can be read but not parsed.
    std::optional<std::string> content; // none: the file does not exist
    const char* status; // a sentence naming the file, never the JSON library's own text
    friend void PrintTo(const BadPriorCase& c, std::ostream* os) { *os << c.name; }
};

class BadPriorTest : public WorkspaceTest, public testing::WithParamInterface<BadPriorCase> {};

TEST_P(BadPriorTest, ReportsTheErrorAndKeepsThePreviousChanges) {
    const auto& c = GetParam();
    audit();
    const fs::path reports = folder.outside("reports");
    // A comparison that works comes first, so that there is something for the failed one to keep.
    PhotoAudit::storeAtomically(reports / "empty.json", "[]");
    dialogs.opens.push_back(reports / "empty.json");
    workspace.compare();
    const auto previous = workspace.changes();
    ASSERT_TRUE(previous);

    const fs::path bad = reports / "bad.json";
    if (c.content) {
        PhotoAudit::storeAtomically(bad, *c.content);
    }
    dialogs.opens.push_back(bad);
    workspace.compare();
    EXPECT_EQ(workspace.changes(), previous);
    EXPECT_EQ(workspace.status(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPriorTest,
    testing::Values(
        BadPriorCase{"Missing", std::nullopt,
                     "Could not read \u201cbad.json\u201d: no such file or directory."},
        BadPriorCase{"NotJson", "GIF89a",
                     "Could not compare with \u201cbad.json\u201d: it is not a JSON "
                     "document (at line 1, column 1)."},
        BadPriorCase{"Empty", "",
                     "Could not compare with \u201cbad.json\u201d: it is not a JSON "
                     "document (it is empty)."},
        BadPriorCase{
            "OtherShape", R"({"rows":[]})",
            "Could not compare with \u201cbad.json\u201d: it is not a JSON array of rows."},
        BadPriorCase{
            "DuplicateItem",
            PhotoAudit::writeManifest({auditedRow("0123456789abcdef01234567", {Field::gps}),
                                       auditedRow("0123456789abcdef01234567", {})}),
            "Duplicate item in manifest."}),
    CaseName());

// The prior manifest is read under the engine's rules for any input: a FIFO once blocked the
// window for ever and a device was read until memory ran out.
TEST_F(WorkspaceTest, CompareRefusesAPriorThatIsNotARegularFile) {
    const fs::path fifo = folder.outside("reports") / "prior.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both entries can be opened by name, yet neither has an end to read to: nobody writes to the
    // pipe, and the device yields bytes without limit. The kind of file has to be settled before
    // reading. A relapse would show as a hanging test, not as a wrong status.
    for (const fs::path& prior : {fifo, fs::path("/dev/zero")}) {
        dialogs.opens.push_back(prior);
        workspace.compare();
        EXPECT_EQ(workspace.status(), "Could not read \u201c" + prior.filename().string() +
                                          "\u201d: it is not a regular file.");
        EXPECT_FALSE(workspace.changes());
    }
}

TEST_F(WorkspaceTest, CompareCancelledChangesNothing) {
    workspace.compare();
    EXPECT_FALSE(workspace.changes());
    EXPECT_EQ(workspace.status(), "");
}

TEST_F(WorkspaceTest, TogglesEditTheRemovalSet) {
    for (const Field f : allFields) {
        workspace.setRemoving(f, false);
    }
    EXPECT_THAT(workspace.remove(), IsEmpty());
    workspace.setRemoving(Field::prompt, true);
    EXPECT_EQ(workspace.remove(), FieldSet{Field::prompt});
}

// ---- what the window derives from the state

TEST(Presentation, TilesCountRowsByTheirFieldsBeforeAnyCopy) {
    // Row 3 has been copied with its prompt removed and still counts for that tile, because the
    // tiles look at the fields found before the copy. Row 1 counts in two tiles, so the tile
    // numbers need not add up to the number of rows.
    const std::vector<AuditRow> rows{auditedRow("1", {Field::c2pa, Field::gps}),
                                     auditedRow("2", {Field::gps}),
                                     copiedRow("3", {Field::prompt}, true), auditedRow("4", {})};
    EXPECT_EQ(Presentation::tileCount(rows, Field::gps), 2u);
    EXPECT_EQ(Presentation::tileCount(rows, Field::prompt), 1u);
    EXPECT_EQ(Presentation::tileCount(rows, Field::c2pa), 1u);
    EXPECT_EQ(Presentation::tileLabel(1), "1 files");
    EXPECT_EQ(Presentation::tileLabel(0), "0 files");
}

// The window speaks the user's language; with no translation loaded its summaries are the
// command line's, word for word, so that a person reads the same numbers in the same words.
TEST(Presentation, SummariesAreTheCommandLinesWithoutATranslation) {
    // Builds a result from bare counts, without files. The rows have no fields, since the summary
    // depends on how many there are. `unchanged` is optional, so that an absent count and a count
    // of 0 can both be tried.
    const auto audited = [](std::size_t rows, std::size_t unreadable, std::size_t notAudited,
                            std::size_t inPart, std::optional<std::size_t> unchanged) {
        PhotoAudit::AuditResult r;
        for (std::size_t i = 0; i < rows; ++i) {
            r.items.push_back({auditedRow(std::to_string(i), {}), {}, {}, {}});
        }
        r.unreadable = unreadable;
        r.notAudited.assign(notAudited, PhotoAudit::Unreadable("a.tif", "why"));
        r.notReadWhole.assign(inPart, PhotoAudit::Unreadable("b.jpg", "why"));
        r.unchanged = unchanged;
        return r;
    };
    for (const auto& r : {audited(1, 0, 0, 0, std::nullopt), audited(0, 1, 0, 0, std::nullopt),
                          audited(21, 2, 1, 5, 21), audited(2, 0, 0, 1, 0)}) {
        EXPECT_EQ(Presentation::auditStatus(r), PhotoAudit::auditStatus(r));
    }
    // The loop shows that the two functions agree, not that either is right. This fixed sentence
    // ties both to the wording that users see.
    EXPECT_EQ(Presentation::auditStatus(audited(1, 1, 0, 0, std::nullopt)),
              "1 images audited \u00b7 1 unreadable");

    const auto copied = [](std::size_t rows, std::size_t skipped, PhotoAudit::CopyFormat format,
                           std::size_t kept, std::size_t notRebuilt) {
        PhotoAudit::CopyResult r;
        for (std::size_t i = 0; i < rows; ++i) {
            r.items.push_back({auditedRow(std::to_string(i), {}), {}, {}, {}});
        }
        r.skipped = skipped;
        r.notRebuilt = notRebuilt;
        r.format = format;
        r.kept = kept;
        r.folder = "/tmp/Verified photos 0A1B2C3D";
        return r;
    };
    using PhotoAudit::CopyFormat;
    // The cases vary the format together with the counts of skipped, kept and not rebuilt images,
    // so that the parts of the sentence that depend on them are compared both present and absent.
    for (const auto& r :
         {copied(1, 0, CopyFormat::png, 0, 0), copied(5, 2, CopyFormat::keepJpeg, 1, 0),
          copied(2, 0, CopyFormat::keepFormat, 2, 0), copied(3, 3, CopyFormat::png, 0, 3)}) {
        EXPECT_EQ(Presentation::copySummary(r), PhotoAudit::copySummary(r));
    }
    EXPECT_EQ(Presentation::comparedStatus(1), "1 differences compared by local item ID.");
    // The first number is of images already done, so the one being worked on is the next: 11 done
    // of 105 reads as 12.
    EXPECT_EQ(Presentation::copyingStatus(11, 105), "Copying 12 of 105\u2026");
}

struct CellCase {
    const char* name;
    AuditRow row;
    const char* item;
    const char* found;
    const char* copy;
    std::vector<std::string> details;
    friend void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }
};

class CellTest : public testing::TestWithParam<CellCase> {};

TEST_P(CellTest, ShowsTheRowAsTheTableAndDetailLinesDo) {
    const auto& c = GetParam();
    EXPECT_EQ(Presentation::itemCell(c.row), c.item);
    EXPECT_EQ(Presentation::foundCell(c.row), c.found);
    EXPECT_EQ(Presentation::copyCell(c.row), c.copy);
    EXPECT_EQ(Presentation::detailLines(c.row), c.details);
}

// The same filler that auditedRow() and copiedRow() use for the source and the copy; the letters
// there and here have to change together.
const std::string a64(64, 'a');
const std::string b64(64, 'b');

// A 24-character ID is cut to its first 12 characters, while a shorter one such as "short" stays
// whole. Fields appear in the row's order, C2PA before GPS here, and are not sorted. The last case
// separates two things: a copy whose pixels did not match gets the dash of an uncopied row, but
// its hash is still listed in the details.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellTest,
    testing::Values(CellCase{"NothingFound",
                             auditedRow("0123456789abcdef01234567", {}),
                             "0123456789ab",
                             "",
                             "\u2014",
                             {"Source SHA-256  " + a64}},
                    CellCase{"TwoFieldsInRowOrder",
                             auditedRow("short", {Field::c2pa, Field::gps}),
                             "short",
                             "C2PA \u00b7 GPS",
                             "\u2014",
                             {"Source SHA-256  " + a64}},
                    CellCase{"VerifiedCopy",
                             copiedRow("0123456789abcdef01234567", {Field::prompt}, true),
                             "0123456789ab",
                             "Prompt",
                             "Verified",
                             {"Source SHA-256  " + a64, "Copy SHA-256  " + b64}},
                    CellCase{"CopyWithoutPixelMatch",
                             copiedRow("x", {}, false),
                             "x",
                             "",
                             "\u2014",
                             {"Source SHA-256  " + a64, "Copy SHA-256  " + b64}}),
    CaseName());

TEST(Presentation, SelectedRowIsTheFirstWithTheSelectedId) {
    const std::vector<AuditRow> rows{auditedRow("a", {}), auditedRow("b", {Field::gps}),
                                     auditedRow("b", {})};
    EXPECT_EQ(Presentation::selectedRow(rows, std::nullopt), nullptr);
    EXPECT_EQ(Presentation::selectedRow(rows, std::string("zz")), nullptr);
    // Compared by address: the function returns a pointer into the caller's rows and not to a
    // copy, so the result is valid only as long as those rows are. With "b" present twice, the
    // earlier row wins.
    EXPECT_EQ(Presentation::selectedRow(rows, std::string("b")), &rows[1]);
}

TEST(Presentation, ChangesTextJoinsLinesOrSaysThereAreNone) {
    EXPECT_EQ(Presentation::changesText({}), "No changes to matched items.");
    // The empty string in the middle is kept as a blank line, so the joining must not drop empty
    // entries. The text for no changes depends on the list being empty, not on the joined text.
    EXPECT_EQ(Presentation::changesText({"Missing \u00b7 a", "", "Added \u00b7 b"}),
              "Missing \u00b7 a\n\nAdded \u00b7 b");
    EXPECT_EQ(Presentation::heading(true), "Example audit");
    EXPECT_EQ(Presentation::heading(false), "Audit results");
}
