/*
 * Audits small temporary trees of generated pictures, hands the audited items to copyAll and
 * checks the summary line, the returned rows and what lies in the output folder. The audit has to
 * come first because its items are the copy run's input; many tests change the tree or the items
 * between the two steps, or from the progress callback while copies are being made. Rows are found
 * again by computing an identifier from the relative path with the same key the audit used.
 * Separate tests cover which destinations are allowed, paths longer than the system limit and the
 * sharing of cores with a preview.
 */
#include "Fixtures.h"
#include "ItemMaps.h"
#include "PhotoAudit.h"
#include "records/PhotoFault.h"
#include "runs/Runs.h"
#include "support/CaseName.h"

#include <climits>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

using namespace runs_test;
using PhotoAudit::copyAll;
using testing::ElementsAre;

namespace {

// Shared by the audits and by the tests' own calls to identifier: with a different key on either
// side the lookups by ID would find nothing.
const PhotoAudit::ByteView key = ImageMaker::view("a fixed key for the copy tests");
// With every field in the set, a copy's row is expected to list no field afterwards. A narrower
// set makes a picture whose claim would have to stay a refusal instead of a copy.
const FieldSet everything{allFields.begin(), allFields.end()};

// Lists the direct entries of a folder, subfolders included, without descending. The directory
// iterator gives no fixed order, so the names are sorted to let tests compare them in sequence.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// --- The destination rule -------------------------------------------------------------------

struct DestinationCase {
    const char* name;
    const char* destination; // relative to the tree; the scanned folder is "photos"
    // The answer expected from insideScanned, where true means that the destination is to be
    // refused.
    bool inside;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
    // messages instead of its raw bytes.
    friend void PrintTo(const DestinationCase& c, std::ostream* os) { *os << c.name; }
};

class Destination : public testing::TestWithParam<DestinationCase> {};

TEST_P(Destination, IsRefusedOnlyWhenItIsTheScannedFolderOrBelowIt) {
    TempTree tree;
    tree.folder("photos/trip/day");
    tree.folder("photos-out");
    tree.folder("elsewhere");
    // The two links make destinations whose spelling lies outside photos while their target is
    // photos or a folder in it, so comparing the text of the paths is not enough. The sibling
    // photos-out is the opposite trap: it begins with the same letters but is a different folder.
    std::filesystem::create_directory_symlink(tree / "photos/trip", tree / "elsewhere/into");
    std::filesystem::create_directory_symlink(tree / "photos", tree / "alias");
    // Each destination is joined to the tree's root, so "." is the parent of photos, which
    // contains the scanned folder without being inside it. The case photos/new names a folder that
    // does not exist, and the rule still has to give an answer for it.
    EXPECT_EQ(PhotoAudit::insideScanned(tree / "photos", tree / GetParam().destination),
              GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Destination,
    testing::Values(DestinationCase{"Equal", "photos", true},
                    DestinationCase{"EqualWithTrailingSlash", "photos/", true},
                    DestinationCase{"Inside", "photos/trip", true},
                    DestinationCase{"DeepInside", "photos/trip/day", true},
                    DestinationCase{"ThroughALink", "elsewhere/into", true},
                    DestinationCase{"ThroughALinkToTheFolder", "alias", true},
                    DestinationCase{"DotDotBackInside", "elsewhere/../photos/trip", true},
                    DestinationCase{"NotYetCreatedInside", "photos/new", true},
                    DestinationCase{"SiblingWithTheSamePrefix", "photos-out", false},
                    DestinationCase{"Parent", ".", false},
                    DestinationCase{"Elsewhere", "elsewhere", false}),
    CaseName{});

TEST(DestinationRule, TheFileSystemRootContainsEverything) {
    TempTree tree;
    // The scanned folder is the first argument and the destination the second. The root is a
    // special case because its path already ends in a slash: a prefix test that appended another
    // would look for "//" and find nothing below it.
    EXPECT_TRUE(PhotoAudit::insideScanned("/", tree.root()));
    EXPECT_FALSE(PhotoAudit::insideScanned(tree.root(), "/"));
}

TEST(CopyFolder, IsNamedWithEightUpperCaseHexadecimalDigits) {
    const auto first = PhotoAudit::newCopyFolderName("/some/where");
    EXPECT_EQ(first.parent_path(), "/some/where");
    // regex_match has to cover the whole name, so a ninth digit, a lower-case letter or any suffix
    // fails.
    EXPECT_TRUE(
        std::regex_match(first.filename().string(), std::regex("Verified photos [0-9A-F]{8}")))
        << first;
    EXPECT_NE(PhotoAudit::newCopyFolderName("/some/where"), first); // 2^-32 to fail by chance
}

// --- The run --------------------------------------------------------------------------------

class CopyRun : public testing::Test {
protected:
    // Lays out one picture with a location, one with a prompt and one plain picture in a
    // subfolder, then audits them. The folder for the output is a sibling of photos, so
    // destinations in it are outside the scanned folder.
    void SetUp() override {
        tree.file("photos/a.jpg", gpsJpeg());
        tree.file("photos/b.png", promptPng());
        tree.file("photos/sub/c.jpg", plainJpeg());
        tree.folder("out");
        audited = PhotoAudit::auditDirectory(tree / "photos", key);
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on
        // three rows.
        ASSERT_EQ(audited.rows().size(), 3u);
    }

    // Takes the path below the audited folder, "sub/c.jpg" and not "photos/sub/c.jpg", because
    // that is what the audit makes its IDs from.
    std::string idOf(const char* relative) const { return PhotoAudit::identifier(relative, key); }
    std::filesystem::path photos() const { return tree / "photos"; }

    TempTree tree;
    // The audit of photos as SetUp left it. A test that adds pictures has to audit again and
    // replace this, or copyAll will not hear of them.
    PhotoAudit::AuditResult audited;
};

TEST_F(CopyRun, CopiesEveryRowAndWritesTheManifest) {
    // Only a name at this point: copyAll creates the folder itself and refuses one that exists.
    const auto folder = PhotoAudit::newCopyFolderName(tree / "out");
    const auto result = copyAll(audited.items, photos(), everything, folder);

    EXPECT_EQ(result.skipped, 0u);
    EXPECT_TRUE(skippedReasons(result).empty());
    EXPECT_EQ(PhotoAudit::copySummary(result),
              "3 verified copies \u00b7 0 skipped \u00b7 " + folder.filename().string());
    ASSERT_EQ(result.rows().size(), audited.rows().size());
    // Rows are compared by position, which also checks that the copy run keeps the order of the
    // audit's rows.
    for (std::size_t i = 0; i < result.rows().size(); ++i) {
        const auto& row = result.rows()[i];
        EXPECT_EQ(row.id(), audited.rows()[i].id());
        EXPECT_EQ(row.before(), audited.rows()[i].before());
        // An optional equals a plain value only when it holds one, so this asks for a list that is
        // present and empty; an absent list fails.
        EXPECT_EQ(row.after(), std::vector<Field>{});
        EXPECT_EQ(row.sourceUnchanged(), true);
        EXPECT_EQ(row.pixelsMatch(), true);
        // The fallback gives a missing hash a length of 0, which fails the check without reading
        // an empty optional.
        EXPECT_EQ(row.pixelHash().value_or("").size(), 64u);
        ASSERT_TRUE(row.copyHash());
        // The digest is taken afresh from the file on disk, which ties the row to the bytes that
        // were really written under that name.
        EXPECT_EQ(*row.copyHash(), PhotoAudit::digest(ImageMaker::readFile(
                                       folder / ("Photo-" + row.id() + ".png"))));
    }
    const auto manifest = ImageMaker::readFile(folder / "audit.json");
    EXPECT_EQ(std::string(manifest.begin(), manifest.end()),
              PhotoAudit::writeManifest(result.rows()));
    EXPECT_EQ(namesIn(folder).size(), 4u); // three copies and the manifest, nothing temporary
}

TEST_F(CopyRun, KeepsFormatsWhenAskedAndCountsThem) {
    struct Case {
        PhotoAudit::CopyFormat format;
        const char* folder;
        const char* note;
        std::map<std::string, std::string> kept;
    };
    // The folder names are fixed so that the summary can be compared as a whole. They hold letters
    // that are not hexadecimal digits, so copyAll is also shown to accept names other than those
    // newCopyFolderName makes. The maps give the extension of each copy that kept its format, by
    // item ID; b.png is missing from the first because it is rebuilt there.
    const Case cases[] = {
        {PhotoAudit::CopyFormat::keepJpeg,
         "Verified photos 0000JPEG",
         " \u00b7 2 kept as JPEG",
         {{idOf("a.jpg"), "jpg"}, {idOf("sub/c.jpg"), "jpg"}}},
        // The PNG photo keeps its own chunks, so it counts as well.
        {PhotoAudit::CopyFormat::keepFormat,
         "Verified photos 000FORMA",
         " \u00b7 3 kept their format",
         {{idOf("a.jpg"), "jpg"}, {idOf("b.png"), "png"}, {idOf("sub/c.jpg"), "jpg"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto folder = tree / "out" / c.folder;
        const auto result = copyAll(audited.items, photos(), everything, folder, {}, c.format);

        EXPECT_EQ(PhotoAudit::copySummary(result),
                  "3 verified copies \u00b7 0 skipped \u00b7 " + std::string(c.folder) + c.note);
        EXPECT_EQ(keptCopies(result), c.kept);
        // The order of the names depends on the computed IDs, so it is left out of the comparison.
        EXPECT_THAT(namesIn(folder),
                    testing::UnorderedElementsAre(
                        "Photo-" + idOf("a.jpg") + ".jpg", "Photo-" + idOf("b.png") + ".png",
                        "Photo-" + idOf("sub/c.jpg") + ".jpg", "audit.json"));
        // The manifest's rows are as for PNG copies, with the digest of the file that was made.
        const auto keptFormat = keptCopies(result);
        for (const auto& row : result.rows()) {
            // An item missing from the map was rebuilt as PNG, hence the fallback extension below.
            // With keepJpeg, b.png is not in the map and its copy ends in .png through the
            // fallback; with keepFormat it is in the map as "png" and the name comes out the same.
            const auto kept = keptFormat.find(row.id());
            EXPECT_EQ(
                row.copyHash(),
                PhotoAudit::digest(ImageMaker::readFile(
                    folder / PhotoAudit::copyFileName(
                                 row.id(), kept != keptFormat.end() ? kept->second : "png"))));
            EXPECT_EQ(row.pixelsMatch(), true);
        }
        const auto manifest = ImageMaker::readFile(folder / "audit.json");
        EXPECT_EQ(std::string(manifest.begin(), manifest.end()),
                  PhotoAudit::writeManifest(result.rows()));
    }
}

TEST_F(CopyRun, KeepsSkippedRowsUnchangedAndSaysWhy) {
    // The claim cannot be kept in a rebuilt image, and the removed file has nothing to copy.
    tree.file("photos/claim.png", claimPng());
    // The order matters: this audit must see both the new claim and sub/c.jpg, and the removal
    // must follow it. It gives four items, of which two are copied and two skipped; removing the
    // file first would leave three items and one skip.
    audited = PhotoAudit::auditDirectory(tree / "photos", key);
    std::filesystem::remove(tree / "photos/sub/c.jpg");

    const auto folder = tree / "out" / "Verified photos 0000ABCD";
    // The claim is not among the fields to remove, so claim.png can only be refused.
    const auto result = copyAll(audited.items, photos(), {Field::gps, Field::prompt}, folder);

    EXPECT_EQ(PhotoAudit::copySummary(result),
              "2 verified copies \u00b7 2 skipped \u00b7 Verified photos 0000ABCD");
    const auto skipped = skippedReasons(result);
    // A map holds each ID once, so a size of 2 means two different items and not one reported
    // twice.
    std::map<std::string, std::string> reasons(skipped.begin(), skipped.end());
    EXPECT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons.at(idOf("claim.png")), Fault::provenanceKept);
    EXPECT_EQ(reasons.at(idOf("sub/c.jpg")),
              "Cannot read \u201cc.jpg\u201d: no such file or directory.");
    for (std::size_t i = 0; i < result.rows().size(); ++i) {
        if (reasons.contains(result.rows()[i].id())) {
            // Audit rows have no equality of their own, so each is compared as a manifest of one
            // row. A skipped item's row must come back as the audit made it, with nothing from an
            // attempted copy.
            EXPECT_EQ(PhotoAudit::writeManifest({result.rows()[i]}),
                      PhotoAudit::writeManifest({audited.rows()[i]}));
        } else {
            EXPECT_TRUE(result.rows()[i].copyHash().has_value());
        }
    }
    EXPECT_EQ(namesIn(folder).size(), 3u);
}

TEST_F(CopyRun, AFolderOfOnlyRefusalsHoldsJustTheManifest) {
    const auto folder = tree / "out" / "Verified photos 00000001";
    auto items = audited.items;
    for (auto& item : items) {
        // Without a path there is no file to open, while the row and its ID stay. The loop works
        // on a copy of the items, so the audit can still be compared at the end.
        item.path.clear();
    }
    const auto result = copyAll(items, photos(), everything, folder);
    EXPECT_EQ(PhotoAudit::copySummary(result),
              "0 verified copies \u00b7 3 skipped \u00b7 Verified photos 00000001");
    EXPECT_THAT(namesIn(folder), ElementsAre("audit.json"));
    // With no copy made, the run still creates its folder and writes a manifest, and that manifest
    // is the audit's own.
    EXPECT_EQ(PhotoAudit::writeManifest(result.rows()), PhotoAudit::writeManifest(audited.rows()));
}

TEST_F(CopyRun, SkipsPicturesItCanOnlyAuditAndSaysWhy) {
    tree.file("scans/a.tif", gpsTiff());
    tree.file("scans/b.dng", gpsTiff(true));
    const auto scans = PhotoAudit::auditDirectory(tree / "scans", key);
    const auto folder = tree / "out" / "Verified photos 0000FFFF";
    const auto result = copyAll(scans.items, tree / "scans", everything, folder);

    // The closing note appears because no copy was made and each skip was a format that cannot be
    // rebuilt. Three pictures skipped for want of a path, in the test above, give a summary
    // without it.
    EXPECT_EQ(PhotoAudit::copySummary(result),
              "0 verified copies \u00b7 2 skipped \u00b7 Verified photos 0000FFFF \u00b7 " +
                  std::string(PhotoAudit::RunText::onlyNotRebuilt));
    const auto skipped = skippedReasons(result);
    std::map<std::string, std::string> reasons(skipped.begin(), skipped.end());
    EXPECT_EQ(reasons.at(PhotoAudit::identifier("a.tif", key)),
              "Corvale can audit TIFF files but cannot rebuild their picture, so it made no copy.");
    EXPECT_EQ(reasons.at(PhotoAudit::identifier("b.dng", key)), Fault::notRebuilt("DNG"));
    EXPECT_THAT(namesIn(folder), ElementsAre("audit.json"));

    // Beside pictures that are copied, the summary keeps its usual form.
    tree.file("photos/scan.tif", gpsTiff());
    // The items from SetUp predate scan.tif, so a new audit is needed. It gives four items: three
    // are copied, one is skipped, and the note is absent because some copies were made.
    audited = PhotoAudit::auditDirectory(photos(), key);
    const auto mixed =
        copyAll(audited.items, photos(), everything, tree / "out" / "Verified photos 0000EEEE");
    EXPECT_EQ(PhotoAudit::copySummary(mixed),
              "3 verified copies \u00b7 1 skipped \u00b7 Verified photos 0000EEEE");
}

TEST_F(CopyRun, RefusesAFolderThatExistsAndWritesNothing) {
    const auto folder = tree.folder("out/Verified photos 12345678");
    tree.file("out/Verified photos 12345678/theirs.txt", "keep me");
    // Gives the message of the refusal, or a fixed text when copyAll returns normally, so that a
    // missing refusal shows up as a plain mismatch of strings. An exception of another type passes
    // through and fails the test.
    const auto refusal = [&](const std::filesystem::path& to) -> std::string {
        try {
            copyAll(audited.items, photos(), everything, to);
        } catch (const PhotoFault& fault) {
            EXPECT_EQ(fault.kind(), PhotoFault::Kind::system);
            return fault.what();
        }
        return "no refusal";
    };
    EXPECT_EQ(refusal(folder), "Cannot create the folder for the copies \u201cVerified photos "
                               "12345678\u201d: it exists already; every run writes into a "
                               "folder of its own.");
    EXPECT_THAT(namesIn(folder), ElementsAre("theirs.txt"));
    // No parents either.
    EXPECT_EQ(refusal(tree / "out/missing/new"),
              "Cannot create the folder for the copies \u201cnew\u201d: no such file or "
              "directory.");
    // Only the last level of the destination is ever created, so a mistyped parent is reported and
    // leaves no new folders behind.
    EXPECT_FALSE(std::filesystem::exists(tree / "out/missing"));
}

TEST_F(CopyRun, AManifestThatCannotBeWrittenFailsTheRunAndKeepsTheCopies) {
    const auto folder = tree / "out" / "Verified photos 0000FFFF";
    PhotoAudit::RunControl control;
    // Something else takes the manifest's name while the copies are being written.
    control.progress = [&](std::size_t, std::optional<std::size_t>, const std::filesystem::path&) {
        // create_directories accepts folders that exist already, so repeated calls do no harm. The
        // inner folder makes audit.json a folder with content, which a file cannot be written or
        // renamed over. The copies' folder has to exist before the first call: otherwise this line
        // would create it and copyAll would refuse it as existing.
        std::filesystem::create_directories(folder / "audit.json" / "occupied");
    };
    EXPECT_ANY_THROW(copyAll(audited.items, photos(), everything, folder, control));
    EXPECT_EQ(namesIn(folder).size(), 4u); // the three copies and the obstacle
    EXPECT_TRUE(std::filesystem::is_directory(folder / "audit.json"));
}

TEST_F(CopyRun, GivesTheSameResultWithSeveralWorkersAndStopsWhenCancelled) {
    const auto one = copyAll(audited.items, photos(), everything, tree / "out/one");
    const auto two = copyAll(audited.items, photos(), everything, tree / "out/two", {.jobs = 2});
    // The manifests hold the IDs and the copies' hashes in row order, so equal text means the same
    // copies in the same order, however the work was divided.
    EXPECT_EQ(PhotoAudit::writeManifest(two.rows()), PhotoAudit::writeManifest(one.rows()));
    // One job that lends itself the spare cores makes the same copies.
    const auto lent =
        copyAll(audited.items, photos(), everything, tree / "out/lent",
                {.jobs = 1, .cores = std::make_shared<PhotoAudit::Threads::Cores>(4)});
    EXPECT_EQ(PhotoAudit::writeManifest(lent.rows()), PhotoAudit::writeManifest(one.rows()));

    const std::atomic<bool> cancelled{true};
    // The flag is set before the run begins, so no item is reached. All three count as skipped,
    // yet none has a reason, because nothing went wrong with them.
    const auto none =
        copyAll(audited.items, photos(), everything, tree / "out/none", {.cancel = &cancelled});
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.skipped, 3u);
    EXPECT_TRUE(skippedReasons(none).empty());
    // Each item keeps its path and type and says what this run did with it, whatever an earlier
    // run did: the stopped run was handed the items that the first one copied.
    const auto again =
        copyAll(one.items, photos(), everything, tree / "out/again", {.cancel = &cancelled});
    using State = PhotoAudit::CopyOutcome::State;
    // Checked before the loop, which indexes all three lists with one counter.
    ASSERT_EQ(one.items.size(), audited.items.size());
    ASSERT_EQ(again.items.size(), audited.items.size());
    for (std::size_t i = 0; i < audited.items.size(); ++i) {
        EXPECT_EQ(one.items[i].path, audited.items[i].path);
        EXPECT_EQ(one.items[i].type, audited.items[i].type);
        EXPECT_EQ(one.items[i].copy.state, State::verified) << one.items[i].path;
        // Not reached, and with no text left from the earlier run that had verified this same
        // item.
        EXPECT_EQ(again.items[i].copy, (PhotoAudit::CopyOutcome{State::notReached, {}}));
        // The stopped run passes the row through as it was handed in, so the hash from the first
        // run is still there although this run made no copy.
        EXPECT_EQ(again.items[i].row.copyHash(), one.items[i].row.copyHash());
    }
    // The note says the folder is not a finished run, whichever front end stopped it.
    EXPECT_THAT(namesIn(tree / "out/none"), ElementsAre("INTERRUPTED.txt", "audit.json"));
    const auto note = ImageMaker::readFile(tree / "out/none/INTERRUPTED.txt");
    EXPECT_EQ(std::string(note.begin(), note.end()), PhotoAudit::InterruptedNote::text);
    // A run that finishes leaves no such note, so its presence alone tells the two kinds of folder
    // apart.
    EXPECT_THAT(namesIn(tree / "out/one"), testing::Not(testing::Contains("INTERRUPTED.txt")));
}

// --- Folders swapped while the run goes on ------------------------------------------------------

// Puts a link at `folder` to where the folder's content now is, in `elsewhere`.
void swapForLink(const std::filesystem::path& folder, const std::filesystem::path& elsewhere) {
    // The rename comes first because the link needs the name to be free. `elsewhere` must not
    // exist yet, and it should be an absolute path: a relative link target is resolved from the
    // folder that holds the link.
    std::filesystem::rename(folder, elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, folder);
}

TEST_F(CopyRun, ASourceFolderSwappedForALinkAfterTheAuditIsNotFollowed) {
    // The very same file, but reached through a link: it is no longer below the audited folder.
    tree.folder("outside");
    // Opening photos/sub/c.jpg in the ordinary way would still succeed and give the audited bytes.
    // The skip therefore comes from refusing a link on the way to the file, not from a change in
    // its content.
    swapForLink(tree / "photos/sub", tree / "outside/sub");
    const auto folder = tree / "out" / "Verified photos 0000A11B";
    const auto result = copyAll(audited.items, photos(), everything, folder);

    EXPECT_EQ(PhotoAudit::copySummary(result),
              "2 verified copies · 1 skipped · Verified photos 0000A11B");
    ASSERT_EQ(skippedReasons(result).size(), 1u);
    EXPECT_EQ(skippedReasons(result)[0].first, idOf("sub/c.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / ("Photo-" + idOf("sub/c.jpg") + ".png")));
}

TEST_F(CopyRun, AFileOutsideTheAuditedFolderIsNotCopied) {
    auto items = audited.items;
    tree.file("outside/c.jpg", plainJpeg());
    for (auto& item : items) {
        if (item.row.id() == idOf("sub/c.jpg")) {
            // Only the path changes; the ID still belongs to sub/c.jpg. The file it now leads to
            // exists and comes from the same plainJpeg call, so neither a missing file nor a
            // different picture explains the skip.
            item.path = "../outside/c.jpg";
        }
    }
    const auto result = copyAll(items, photos(), everything, tree / "out/Verified photos 00000002");
    ASSERT_EQ(skippedReasons(result).size(), 1u);
    EXPECT_EQ(skippedReasons(result)[0].first, idOf("sub/c.jpg"));
}

TEST_F(CopyRun, TheCopiesFolderSwappedForALinkDuringTheRunKeepsEveryCopy) {
    const auto folder = tree / "out" / "Verified photos 0000C0DE";
    const auto moved = tree / "out" / "moved";
    const auto elsewhere = tree.folder("elsewhere");
    PhotoAudit::RunControl control;
    control.progress = [&](std::size_t, std::optional<std::size_t>,
                           const std::filesystem::path& current) {
        // Waits for a call that names a file, and the test for `moved` makes the swap happen once,
        // since a second rename would move the link itself. A run that looked its folder up by
        // name again would write the rest through the link into `elsewhere`; holding on to the
        // folder it created puts the files in `moved`.
        if (!current.empty() && !std::filesystem::exists(moved)) {
            std::filesystem::rename(folder, moved);
            std::filesystem::create_directory_symlink(elsewhere, folder);
        }
    };
    const auto result = copyAll(audited.items, photos(), everything, folder, control);

    EXPECT_EQ(result.skipped, 0u);
    EXPECT_EQ(namesIn(moved).size(), 4u); // three copies and the manifest
    EXPECT_THAT(namesIn(moved), testing::Contains("audit.json"));
    EXPECT_TRUE(namesIn(elsewhere).empty());
}

// --- Depth ----------------------------------------------------------------------------------

TEST(DeepTree, IsAuditedAndCopiedBeyondThePathLengthLimit) {
    TempTree tree;
    // 2,100 folders: "d/" 2,100 times is longer than any path the system accepts whole. Two
    // folders at the bottom make the walk come back to a folder it had to let go of.
    std::string deep = "photos";
    // The name grows to 6 + 2100 * 2 = 4206 characters.
    for (int i = 0; i < 2100; ++i) {
        deep += "/d";
    }
    tree.fileByNames(deep + "/a/one.jpg", plainJpeg(5));
    tree.fileByNames(deep + "/b/two.png", promptPng());
    tree.folder("out");
    // Guards the test's purpose: where the limit is higher than this length, the tree would not be
    // deep enough to prove anything.
    ASSERT_GT(deep.size(), std::size_t{PATH_MAX});

    const auto audited = PhotoAudit::auditDirectory(tree / "photos", key);
    EXPECT_EQ(PhotoAudit::auditStatus(audited), "2 images audited · 0 unreadable");
    // Dropping the first 7 characters, "photos/", leaves the path below the audited folder, which
    // is what the ID is made from.
    const auto one = PhotoAudit::identifier(deep.substr(7) + "/a/one.jpg", key);
    ASSERT_TRUE(paths(audited).contains(one));
    // Compares the paths as text only, since the system would refuse the whole path in a file
    // call.
    EXPECT_EQ(tree / "photos" / paths(audited).at(one), tree / deep / "a/one.jpg");

    const auto folder = tree / "out" / "Verified photos 0000D33D";
    const auto result = copyAll(audited.items, tree / "photos", everything, folder);
    EXPECT_EQ(PhotoAudit::copySummary(result),
              "2 verified copies · 0 skipped · Verified photos 0000D33D");
}

} // namespace

// A preview shown while a one-photo copy runs shares the copy's budget: the copy alone lends
// itself the spare cores, but with the preview at work too the two together stay within it.
TEST(CopyBudget, APreviewDuringACopyStaysWithinTheBudget) {
    TempTree tree;
    ImageMaker::JpegOptions options;
    options.width = 1600;
    options.height = 1200;
    // A wide-gamut profile, so that the colour conversion as well as the compression and the
    // digests have work to share.
    options.segments = {{0xE2, ImageMaker::iccSegment(ImageMaker::wideGamutIcc())}};
    const auto source = tree.file("photos/large.jpg", text(ImageMaker::jpeg(options)));
    tree.folder("out");
    const auto audited = PhotoAudit::auditDirectory(tree / "photos", key);
    ASSERT_EQ(audited.items.size(), 1u);
    // Runs a one-job copy on the given budget. Each call needs a folder name of its own because
    // copyAll refuses an existing folder.
    const auto copy = [&](const char* folder,
                          const std::shared_ptr<PhotoAudit::Threads::Cores>& cores) {
        const auto result = copyAll(audited.items, tree / "photos", everything,
                                    tree / "out" / folder, {.jobs = 1, .cores = cores});
        EXPECT_EQ(result.rows().size(), 1u);
    };

    // Measured first with nothing else running: a peak of at least 2 shows that one job does
    // borrow cores. Without that, the limit checked below would hold for a copy that shared no
    // work.
    const auto alone = std::make_shared<PhotoAudit::Threads::Cores>(4);
    copy("alone", alone);
    ASSERT_GE(alone->mostAtWork(), 2u); // else the photo is too small to show anything

    const auto shared = std::make_shared<PhotoAudit::Threads::Cores>(2);
    const PhotoAudit::Input input = PhotoAudit::read(source);
    std::atomic<bool> copying{true};
    std::atomic<int> previews{0};
    std::thread window([&] {
        // Goes round until the copy is over and at least one preview has been made.
        while (copying.load() || previews.load() == 0) {
            PhotoAudit::renditionWithoutDigest(input, shared.get());
            ++previews;
        }
    });
    // The copy starts only after a first preview is complete, so the window thread is known to be
    // running and its previews can overlap the copy.
    while (previews.load() == 0) {
        std::this_thread::yield();
    }
    copy("shared", shared);
    // Must come before the join, or the loop in the window thread would go on and the join would
    // not return.
    copying = false;
    window.join();
    // Exactly 2 says two things: the budget was used to the full, and the copy and the previews
    // together did not pass it.
    EXPECT_EQ(shared->mostAtWork(), 2u);
    // Read after the join, when both sides are done, so any count left over would be a seat that
    // was not given back.
    EXPECT_EQ(shared->atWork(), 0u);

    // The preview counts itself: beside a copy's seat on a budget of one, it lends nothing and
    // is seen at work.
    PhotoAudit::Threads::Cores one(1);
    {
        // Stands in for a running copy and takes the whole budget of one. The scope ends only
        // after the preview's thread has been joined, so the two overlap for certain.
        const PhotoAudit::Threads::Cores::Seat copyingSeat(one);
        std::thread([&] { PhotoAudit::renditionWithoutDigest(input, &one); }).join();
    }
    // One for the held seat and one for the preview makes 2 on a budget of 1: the budget limits
    // the lending of spare cores, not the counting of those at work. If the preview did not count
    // itself, the peak would stay at 1.
    EXPECT_EQ(one.mostAtWork(), 2u);
}
