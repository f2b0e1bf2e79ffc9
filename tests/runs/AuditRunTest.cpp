#include "Fixtures.h"
#include "ItemMaps.h"
#include "PhotoAudit.h"
#include "files/Descriptor.h"
#include "intake/SourceFile.h"
#include "runs/Runs.h"
#include "support/Corpus.h"
#include "text/Sentence.h"

#include <algorithm>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

using namespace runs_test;
using PhotoAudit::auditDirectory;
using testing::ElementsAre;

namespace {

const PhotoAudit::ByteView key = ImageMaker::view("a fixed key for the run tests");

// A tree with three readable images, three items that look like images but are not readable
// as such, and items the audit must not see at all.
void layOut(const TempTree& tree) {
    tree.file("a.jpg", gpsJpeg());
    tree.file("b.PNG", promptPng());
    tree.file("sub/name.jpg", plainJpeg());
    tree.file("c.txt", "not an image");
    tree.file(".d.jpg", plainJpeg());
    tree.file("Viewer.app/Contents/icon.png", promptPng());
    tree.file("x.jpg", "GIF87 cut");                                 // wrong content
    std::filesystem::create_symlink(tree / "b.PNG", tree / "y.png"); // a link
    tree.folder("album.jpeg");                                       // a folder
}

std::vector<std::string> ids(PhotoAudit::Rows rows) {
    std::vector<std::string> list;
    for (const auto& row : rows) {
        list.push_back(row.id());
    }
    return list;
}

TEST(AuditRun, AuditsEveryImageCountsTheRestAndSortsById) {
    TempTree tree;
    layOut(tree);
    const auto result = auditDirectory(tree.root(), key);

    EXPECT_EQ(PhotoAudit::auditStatus(result), "3 images audited \u00b7 3 unreadable");
    EXPECT_FALSE(result.cancelled);

    const auto a = PhotoAudit::identifier("a.jpg", key);
    const auto b = PhotoAudit::identifier("b.PNG", key);
    const auto name = PhotoAudit::identifier("sub/name.jpg", key);
    auto expected = std::vector{a, b, name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids(result.rows()), expected);

    EXPECT_THAT(files(result, tree.root()), ElementsAre(testing::Pair(expected[0], testing::_),
                                                        testing::Pair(expected[1], testing::_),
                                                        testing::Pair(expected[2], testing::_)));
    EXPECT_EQ(files(result, tree.root()).at(a), tree / "a.jpg");
    EXPECT_EQ(files(result, tree.root()).at(name), tree / "sub/name.jpg");
    EXPECT_THAT(paths(result), ElementsAre(testing::Pair(expected[0], testing::_),
                                           testing::Pair(expected[1], testing::_),
                                           testing::Pair(expected[2], testing::_)));
    EXPECT_EQ(paths(result).at(name), "sub/name.jpg");

    // Each file that could not be read, by its path below the folder and with a reason that
    // does not repeat the path: the intake's fixed sentence, then what the file is.
    std::vector<std::pair<std::string, std::string>> unreadable;
    for (const auto& file : result.unreadableFiles) {
        unreadable.emplace_back(file.path, file.reason());
    }
    const std::string regularOnly = "; Corvale reads only regular files.";
    EXPECT_THAT(
        unreadable,
        ElementsAre(testing::Pair("album.jpeg",
                                  std::string(Fault::tooLarge) + " This is a folder" + regularOnly),
                    testing::Pair("x.jpg", std::string(Fault::notSingleImage) +
                                               " This file is not a picture: its first bytes match "
                                               "none of the formats Corvale reads."),
                    testing::Pair("y.png", std::string(Fault::tooLarge) + " This file is a link" +
                                               regularOnly)));

    for (const auto& row : result.rows()) {
        const auto file = files(result, tree.root()).at(row.id());
        EXPECT_EQ(row.originalHash(), PhotoAudit::digest(ImageMaker::readFile(file))) << file;
        const auto wanted = file == tree / "a.jpg"   ? std::vector{Field::gps}
                            : file == tree / "b.PNG" ? std::vector{Field::prompt}
                                                     : std::vector<Field>{};
        EXPECT_EQ(row.before(), wanted) << file;
        EXPECT_FALSE(row.copyHash().has_value());
    }
}

TEST(AuditRun, GivesTheSameIdsWhereverTheFolderLies) {
    TempTree first;
    TempTree second;
    layOut(first);
    layOut(second);
    std::filesystem::rename(second / "sub", second / "moved");
    std::filesystem::create_directories(second / "deep/er");
    std::filesystem::rename(second / "moved", second / "deep/er/sub");

    const auto here = auditDirectory(first.root(), key);
    const auto there = auditDirectory(second / "deep/er", key);
    ASSERT_EQ(there.rows().size(), 1u);
    EXPECT_EQ(there.rows()[0].id(), PhotoAudit::identifier("sub/name.jpg", key));
    EXPECT_THAT(ids(here.rows()), testing::Contains(there.rows()[0].id()));
    EXPECT_EQ(ids(auditDirectory(first.root(), key).rows()), ids(here.rows()));
}

TEST(AuditRun, GivesTheSameResultWithSeveralWorkers) {
    TempTree tree;
    layOut(tree);
    for (int i = 0; i < 12; ++i) {
        tree.file("many/photo" + std::to_string(i) + ".jpg",
                  plainJpeg(static_cast<std::uint32_t>(10 + i)));
    }
    const auto one = auditDirectory(tree.root(), key);
    // One job with a core to spare reads ahead; a budget smaller than the jobs holds them back.
    for (const auto& [jobs, budget] : {std::pair{1u, 4u}, std::pair{2u, 2u}, std::pair{5u, 8u},
                                       std::pair{64u, 64u}, std::pair{8u, 3u}}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs, " + std::to_string(budget) + " cores");
        const auto several = auditDirectory(
            tree.root(), key,
            {.jobs = jobs, .cores = std::make_shared<PhotoAudit::Threads::Cores>(budget)});
        EXPECT_EQ(PhotoAudit::writeManifest(several.rows()), PhotoAudit::writeManifest(one.rows()));
        EXPECT_EQ(files(several, tree.root()), files(one, tree.root()));
        EXPECT_EQ(several.unreadable, one.unreadable);
    }
}

TEST(AuditRun, ReportsProgressAndStopsWhenCancelled) {
    TempTree tree;
    layOut(tree);
    std::atomic<bool> cancel{false};
    std::vector<std::size_t> seen;
    std::optional<std::size_t> total;
    PhotoAudit::RunControl control;
    control.cancel = &cancel;
    control.progress = [&](std::size_t done, std::optional<std::size_t> all,
                           const std::filesystem::path& current) {
        seen.push_back(done);
        total = all;
        if (!current.empty() && done == 1) {
            cancel = true; // the file in hand still finishes; nothing after it starts
        }
    };
    const auto result = auditDirectory(tree.root(), key, control);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(total, 6u); // a.jpg, album.jpeg, b.PNG, sub/name.jpg, x.jpg, y.png
    EXPECT_EQ(result.rows().size() + result.unreadable, 2u);
    EXPECT_THAT(seen, ElementsAre(0u, 1u, 2u));
}

TEST(AuditRun, AFolderSwappedForALinkDuringTheAuditIsNotFollowed) {
    TempTree tree;
    tree.file("photos/a.jpg", plainJpeg());
    tree.file("photos/sub/v1.png", promptPng());
    tree.file("outside/v1.png", gpsJpeg());
    PhotoAudit::RunControl control;
    // The walk has listed sub/v1.png; before it is read, sub becomes a link to another folder.
    control.progress = [&](std::size_t, std::optional<std::size_t>,
                           const std::filesystem::path& current) {
        if (!current.empty() && std::filesystem::is_directory(tree / "photos/sub") &&
            !std::filesystem::is_symlink(tree / "photos/sub")) {
            std::filesystem::rename(tree / "photos/sub", tree / "moved");
            std::filesystem::create_directory_symlink(tree / "outside", tree / "photos/sub");
        }
    };
    const auto result = auditDirectory(tree / "photos", key, control);
    EXPECT_EQ(PhotoAudit::auditStatus(result), "1 images audited · 1 unreadable");
    EXPECT_FALSE(paths(result).contains(PhotoAudit::identifier("sub/v1.png", key)));
}

// An audit of a folder that was never read must not pass for a clean one.
TEST(AuditRun, AChosenFolderThatCannotBeReadFailsNamingIt) {
    TempTree tree;
    try {
        auditDirectory(tree / "Photos", key);
        FAIL() << "audited a missing folder";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(),
                     "Cannot read the folder \u201cPhotos\u201d: no such file or directory.");
        EXPECT_EQ(fault.kind(), PhotoFault::Kind::system);
        EXPECT_EQ(fault.error(), ENOENT);
    }
    tree.file("Locked/a.jpg", gpsJpeg());
    std::filesystem::permissions(tree.root(), std::filesystem::perms::all);
    std::filesystem::permissions(tree / "Locked", std::filesystem::perms::none);
    const int status = withoutPrivileges([&] {
        try {
            auditDirectory(tree / "Locked", key);
        } catch (const PhotoFault& fault) {
            return std::string(fault.what()) ==
                           "Cannot read the folder \u201cLocked\u201d: permission denied."
                       ? 0
                       : 2;
        }
        return 1;
    });
    std::filesystem::permissions(tree / "Locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(status, 0) << "1: audited; 2: other message; 9x: could not drop privileges";
}

// Every picture is accounted for: audited by content whatever its name, audited for its
// metadata only, or named as not audited; reports carry none of the names.
TEST(AuditRun, AccountsForEveryPictureInTheFolder) {
    TempTree tree;
    tree.file("a.jpg", gpsJpeg());
    tree.file("scan.tif", gpsTiff());
    tree.file("renamed.jpg", gpsTiff(true)); // a DNG under a JPEG's name
    tree.file("clip.mov", "not read");       // named as a video, and none
    tree.file("anim.gif", gif());
    tree.file("still.bmp", "named as a BMP");
    tree.file("download", bmp()); // a BMP by its bytes alone
    tree.file("readme.txt", "no picture");
    const auto result = auditDirectory(tree.root(), key);

    EXPECT_EQ(PhotoAudit::auditStatus(result),
              "4 images audited \u00b7 1 unreadable \u00b7 2 not audited");
    EXPECT_EQ(auditOnly(result).size(), 3u);
    EXPECT_EQ(auditOnly(result).at(PhotoAudit::identifier("scan.tif", key)),
              PhotoAudit::ContentType::tiff);
    EXPECT_EQ(auditOnly(result).at(PhotoAudit::identifier("renamed.jpg", key)),
              PhotoAudit::ContentType::dng);
    EXPECT_EQ(auditOnly(result).at(PhotoAudit::identifier("anim.gif", key)),
              PhotoAudit::ContentType::gif);
    ASSERT_EQ(result.unreadableFiles.size(), 1u);
    EXPECT_EQ(result.unreadableFiles[0].path, "clip.mov");
    std::vector<std::pair<std::string, std::string>> notAudited;
    for (const auto& file : result.notAudited) {
        notAudited.emplace_back(file.path, file.reason());
    }
    EXPECT_THAT(notAudited,
                ElementsAre(testing::Pair("download", "Corvale does not read BMP files."),
                            testing::Pair("still.bmp", "Corvale does not read BMP files.")));
    const std::string reports =
        PhotoAudit::writeManifest(result.rows()) + PhotoAudit::csv(result.rows());
    for (const char* name : {"clip", "anim", "scan", "renamed", "download", "still"}) {
        EXPECT_EQ(reports.find(name), std::string::npos) << name;
    }
}

} // namespace

namespace {

bool offered(const std::string& path) {
    auto extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !extension.empty() && std::find(PhotoAudit::formats.begin(), PhotoAudit::formats.end(),
                                           extension.substr(1)) != PhotoAudit::formats.end();
}

// The whole corpus in one audit: every file the intake accepts becomes a row with the fields
// listed for it, every file it refuses is counted, and nothing else is visited.
TEST(AuditRun, MatchesTheCorpusExpectations) {
    const std::filesystem::path corpus = TestCorpus::folder;
    const auto entries = TestCorpus::entries();
    std::map<std::string, std::string> fieldsById; // rows the audit must make
    std::size_t refused = 0;
    for (const TestCorpus::Entry& entry : entries) {
        if (entry.audited()) {
            fieldsById[PhotoAudit::identifier(entry.path, key)] = entry.fields;
        } else if (offered(entry.path)) {
            ++refused; // the audit never opens the refused files that are not named as images
        }
    }

    const auto result = auditDirectory(corpus, key, {.jobs = 2});
    EXPECT_EQ(result.unreadable, refused);
    std::map<std::string, std::string> actual;
    for (const auto& row : result.rows()) {
        std::string fields;
        for (const auto field : row.before()) {
            fields += (fields.empty() ? "" : ",") + std::string(rawValue(field));
        }
        actual[row.id()] = fields;
    }
    EXPECT_EQ(actual, fieldsById);
}

} // namespace

// The read-ahead that a one-job run uses where a second core is free: whatever order the files
// are asked for in, and whether or not the next one was announced, each row and each failure is
// the one a plain scan gives.
TEST(AuditRun, AScanThatReadsAheadGivesWhatAPlainScanGives) {
    TempTree tree;
    layOut(tree);
    const PhotoAudit::Files::Descriptor folder(::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder);
    const std::vector<std::string> names{"a.jpg", "x.jpg",      "y.png",
                                         "b.PNG", "album.jpeg", "sub/name.jpg"};
    const auto plain = [&](const std::string& name) -> std::string {
        try {
            return PhotoAudit::writeManifest(
                {PhotoAudit::scan(PhotoAudit::SourceFile{folder.get(), name}, name)});
        } catch (const std::exception& e) {
            return PhotoAudit::imageReason(name, e);
        }
    };
    // In order with each next file announced; then skipping about, so that what was read ahead
    // is sometimes not what is asked for next.
    const std::vector<std::pair<std::size_t, std::optional<std::size_t>>> orders{
        {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, {}}, {0, 2}, {1, 5}, {3, {}}, {2, 0}, {0, {}}};
    PhotoAudit::Threads::Cores cores(2);
    const PhotoAudit::Threads::Cores::Seat seat(cores);
    PhotoAudit::ReadAhead ahead(cores);
    ASSERT_TRUE(ahead.reading());
    // With every core held, there is no reader.
    EXPECT_FALSE(PhotoAudit::ReadAhead(cores).reading());
    for (const auto& [asked, next] : orders) {
        const auto& name = names[asked];
        std::optional<PhotoAudit::SourceFile> announced;
        if (next) {
            announced = PhotoAudit::SourceFile{folder.get(), names[*next]};
        }
        std::string got;
        try {
            got = PhotoAudit::writeManifest({ahead.scan(PhotoAudit::SourceFile{folder.get(), name},
                                                        name, announced ? &*announced : nullptr)});
        } catch (const std::exception& e) {
            got = PhotoAudit::imageReason(name, e);
        }
        EXPECT_EQ(got, plain(name)) << name;
    }
}
