// Part of a folder: shards by item ID and lists of files, each of which must give exactly the
// rows that a run over the whole folder gives for the same files.

#include "Fixtures.h"
#include "ItemMaps.h"
#include "Limits.h"
#include "runs/Enumeration.h"
#include "runs/Runs.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace runs_test;
using PhotoAudit::auditDirectory;
using PhotoAudit::Selection;
using PhotoAudit::Shard;

namespace {

const PhotoAudit::ByteView key = ImageMaker::view("a fixed key for the selection tests");

std::map<std::string, AuditRow> byId(PhotoAudit::Rows rows) {
    std::map<std::string, AuditRow> map;
    for (const auto& row : rows) {
        map.emplace(row.id(), row);
    }
    return map;
}

bool sameRow(const AuditRow& a, const AuditRow& b) {
    return a.id() == b.id() && a.originalHash() == b.originalHash() && a.before() == b.before();
}

class ShardsOfTheCorpus : public testing::TestWithParam<std::uint32_t> {};

// Every shard count splits the corpus into disjoint parts whose union is the whole run, row for
// row, and each shard's rows are in item ID order like any run's.
TEST_P(ShardsOfTheCorpus, AreDisjointAndMakeUpTheWholeRun) {
    const auto whole = auditDirectory(TestCorpus::folder, key);
    ASSERT_GT(whole.rows().size(), 100u);
    const auto expected = byId(whole.rows());

    const std::uint32_t count = GetParam();
    std::map<std::string, AuditRow> union_;
    std::size_t unreadable = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        const auto part =
            auditDirectory(TestCorpus::folder, key, {}, Selection{Shard{index, count}, {}});
        EXPECT_TRUE(std::is_sorted(part.rows().begin(), part.rows().end(),
                                   [](const auto& a, const auto& b) { return a.id() < b.id(); }));
        if (count > 1) {
            EXPECT_LT(part.rows().size(), whole.rows().size()) << "shard " << index;
        }
        for (const auto& row : part.rows()) {
            EXPECT_TRUE(PhotoAudit::inShard(row.id(), Shard{index, count}));
            EXPECT_TRUE(union_.emplace(row.id(), row).second) << row.id() << " in two shards";
            EXPECT_EQ(paths(part).at(row.id()), paths(whole).at(row.id()));
        }
        unreadable += part.unreadableFiles.size();
    }
    ASSERT_EQ(union_.size(), expected.size());
    for (const auto& [id, row] : expected) {
        EXPECT_TRUE(sameRow(union_.at(id), row)) << id;
    }
    // The files that cannot be read fall in shards too, each in exactly one.
    EXPECT_EQ(unreadable, whole.unreadableFiles.size());
}

INSTANTIATE_TEST_SUITE_P(Counts, ShardsOfTheCorpus, testing::Values(1u, 2u, 3u, 7u));

TEST(Shard, ReadsTheIdAsOneHexadecimalNumber) {
    // 0x10 = 16: remainder 1 by 3, 0 by 2 and by 4; 0xff = 255: remainder 3 by 4.
    EXPECT_TRUE(PhotoAudit::inShard("10", Shard{1, 3}));
    EXPECT_TRUE(PhotoAudit::inShard("10", Shard{0, 4}));
    EXPECT_TRUE(PhotoAudit::inShard("fF", Shard{3, 4}));
    // 24 digits, beyond 64 bits: 2^92 = 16^23 is 1 modulo 3 and 4 modulo 7.
    EXPECT_TRUE(PhotoAudit::inShard("100000000000000000000000", Shard{1, 3}));
    EXPECT_TRUE(PhotoAudit::inShard("100000000000000000000000", Shard{4, 7}));
    EXPECT_TRUE(PhotoAudit::inShard("anything", Shard{0, 1}));
}

struct ListedCase {
    const char* name;
    std::string path;
    std::optional<std::string> relative; // nothing: refused
};

class ListedPath : public testing::TestWithParam<ListedCase> {};

TEST_P(ListedPath, TakesTheWalksFormOrRefuses) {
    EXPECT_EQ(PhotoAudit::listedPath(GetParam().path), GetParam().relative);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListedPath,
    testing::Values(ListedCase{"Plain", "a.jpg", "a.jpg"},
                    ListedCase{"Nested", "trip/2023/b.png", "trip/2023/b.png"},
                    ListedCase{"DotsAndDoubleSlashes", "./trip//./b.png", "trip/b.png"},
                    ListedCase{"TrailingSlash", "album.jpg/", "album.jpg"},
                    ListedCase{"NewlineInName", "odd\nname.jpg", "odd\nname.jpg"},
                    ListedCase{"Absolute", "/etc/passwd.jpg", std::nullopt},
                    ListedCase{"Parent", "../outside.jpg", std::nullopt},
                    ListedCase{"ParentInside", "trip/../b.png", std::nullopt},
                    ListedCase{"OnlyDots", "./.", std::nullopt},
                    ListedCase{"NulByte", std::string("a.jpg\0b.jpg", 11), std::nullopt}),
    CaseName{});

// A list gives the rows of the whole run for the files it names, and treats the rest as the
// walk does: a picture under another name is audited by its bytes, one in a format not read is
// named, other files are not audited, missing files and links are unreadable.
TEST(ListedFiles, GiveTheWholeRunsRowsAndRefuseWhatTheWalkRefuses) {
    TempTree tree;
    tree.file("a.jpg", gpsJpeg());
    tree.file("b.PNG", promptPng());
    tree.file("sub/name.jpg", plainJpeg());
    tree.file("c.txt", "not an image");
    tree.file("e.bin", gpsJpeg());
    tree.file("f.dat", runs_test::bmp());
    tree.file(".d.jpg", plainJpeg());
    tree.file("Viewer.app/icon.png", promptPng());
    tree.file("odd\nname.jpg", plainJpeg(4));
    std::filesystem::create_symlink(tree / "b.PNG", tree / "y.png");
    std::filesystem::create_directory_symlink(tree / "sub", tree / "linked");
    const auto whole = auditDirectory(tree.root(), key);

    const std::vector<std::string> listed{
        "a.jpg", "odd\nname.jpg", "sub/name.jpg",        "a.jpg",       "c.txt", "e.bin",
        "f.dat", ".d.jpg",        "Viewer.app/icon.png", "missing.jpg", "y.png", "linked/name.jpg"};
    const auto part = auditDirectory(tree.root(), key, {}, Selection{{}, listed});

    ASSERT_EQ(part.rows().size(), 4u);
    const auto expected = byId(whole.rows());
    for (const auto& row : part.rows()) {
        EXPECT_TRUE(sameRow(row, expected.at(row.id()))) << paths(part).at(row.id());
    }
    std::vector<std::string> unreadable;
    for (const auto& file : part.unreadableFiles) {
        unreadable.push_back(file.path);
    }
    EXPECT_THAT(unreadable, testing::ElementsAre("missing.jpg", "y.png", "linked/name.jpg"));
    ASSERT_EQ(part.notAudited.size(), 1u);
    EXPECT_EQ(part.notAudited[0].path, "f.dat");
    EXPECT_EQ(PhotoAudit::auditStatus(part),
              "4 images audited \u00b7 3 unreadable \u00b7 1 not audited");

    // A list and a shard together: the listed files of that shard.
    const Shard half{0, 2};
    const auto both = auditDirectory(tree.root(), key, {}, Selection{half, listed});
    for (const auto& row : part.rows()) {
        EXPECT_EQ(byId(both.rows()).contains(row.id()), PhotoAudit::inShard(row.id(), half));
    }
}

} // namespace

namespace {

// A list read in pieces of `step` bytes, as a pipe hands it over, so that a name or a CR LF
// split across two reads is still one name.
std::vector<std::string> namesOf(std::string_view list, bool nul, std::size_t step,
                                 bool* droppedCr = nullptr) {
    PhotoAudit::NameList names("L", nul, "/photos");
    for (std::size_t at = 0; at < list.size(); at += step) {
        names.take(list.substr(at, step));
    }
    if (droppedCr != nullptr) {
        *droppedCr = names.droppedCarriageReturns();
    }
    auto result = std::move(names).finish();
    if (droppedCr != nullptr) {
        *droppedCr = *droppedCr || names.droppedCarriageReturns();
    }
    return result;
}

std::string refusal(std::string_view list, bool nul) {
    try {
        namesOf(list, nul, 7);
    } catch (const PhotoFault& fault) {
        return fault.what();
    }
    return "accepted";
}

} // namespace

struct NameListCase {
    const char* name;
    std::string list;
    bool nul;
    std::vector<std::string> names;
    bool droppedCr;
};

class NameListNames : public testing::TestWithParam<NameListCase> {};

// Names the walk would not reach (hidden, in packages) and repeats are not kept, so a list's
// memory follows the distinct files it names; a name of another extension is kept, to be judged
// by its bytes.
TEST_P(NameListNames, KeepsEachOfferedNameOnceInListOrder) {
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
        bool droppedCr = false;
        EXPECT_EQ(namesOf(GetParam().list, GetParam().nul, step, &droppedCr), GetParam().names)
            << "read " << step << " bytes at a time";
        EXPECT_EQ(droppedCr, GetParam().droppedCr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameListNames,
    testing::Values(
        NameListCase{"Lines",
                     "b.jpg\na.png\n\n./b.jpg\nc.txt\n.h.jpg\nX.app/i.png\nlast.heic",
                     false,
                     {"b.jpg", "a.png", "c.txt", "last.heic"},
                     false},
        NameListCase{
            "WindowsLineEnds", "a.jpg\r\nsub/b.png\r\n", false, {"a.jpg", "sub/b.png"}, true},
        NameListCase{
            "LastLineWithoutItsLineFeed", "a.jpg\r\nb.jpg\r", false, {"a.jpg", "b.jpg"}, true},
        NameListCase{"CrInsideANameStays", "a\rb.jpg\n", false, {"a\rb.jpg"}, false},
        NameListCase{"NulSeparatedKeepsLineBreaksAndCr",
                     std::string("odd\nname.jpg\0c\r.jpg\0\0", 21),
                     true,
                     {"odd\nname.jpg", "c\r.jpg"},
                     false}),
    CaseName{});

TEST(NameList, RefusesWhatIsNoListOfFilesWithAWholeSentence) {
    const std::string longName(PhotoAudit::Limits::listedNameBytes + 1, 'a');
    struct Case {
        std::string list;
        bool nul;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {std::string("a.jpg\nb\0c.jpg\n", 14), false,
         "Cannot use the list of files L: name 2 holds a NUL byte; give -0 for a list whose "
         "names end in NUL."},
        {"a.jpg\n" + longName, false,
         "Cannot use the list of files L: name 2 is longer than 4095 bytes, the longest path "
         "the system takes."},
        // One name of exactly the bound is still a name.
        {std::string(PhotoAudit::Limits::listedNameBytes, 'a') + "\n../x.jpg", false,
         "Cannot use the list of files L: name 2 (../x.jpg) is not a path below /photos."},
        {std::string(PhotoAudit::Limits::listedEmptyRun + 1, '\0'), true,
         "Cannot use the list of files L: it holds more than 1000000 empty names in a row, "
         "which no list of files has."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.list, c.nul), c.sentence);
    }
    // Blank lines here and there are no run: the count starts again at each name.
    std::string spaced;
    for (int i = 0; i < 3; ++i) {
        spaced += std::string(PhotoAudit::Limits::listedEmptyRun, '\n') + "a.jpg\n";
    }
    EXPECT_EQ(namesOf(spaced, false, 1 << 16), std::vector<std::string>{"a.jpg"});
}
