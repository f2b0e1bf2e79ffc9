/*
 * Checks how enumerateImages walks a folder and sorts what it finds: candidates offered to the
 * audit, pictures named as not audited with a reason, and folders it could not read. The walking
 * tests build a small tree on disk, enumerate it and compare the result's lists and error counts.
 * Two parameterised tables cover the finer decisions: what a file is by its bytes when its name
 * says nothing, and which names isPackage takes for packages. The permission tests run the walk
 * through withoutPrivileges, so their verdict comes back as an exit status.
 */
#include "runs/Enumeration.h"

#include "Fixtures.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using PhotoAudit::enumerateImages;
using runs_test::withoutPrivileges;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Keeps the candidates in the order they were found and does not sort them, so ElementsAre in the
// tests below pins the order of the enumeration as well as its content.
std::vector<std::string> relatives(const PhotoAudit::Enumeration& found) {
    std::vector<std::string> list;
    for (const auto& candidate : found.candidates) {
        list.push_back(candidate.relative);
    }
    return list;
}

TEST(Enumeration, KeepsAuditedExtensionsInAnyCaseAndSkipsHiddenItems) {
    TempTree tree;
    // Only the last extension counts: "h.jpg.txt" is left out and "i.txt.png" is kept. A bare
    // "jpg" has no extension at all, and a hidden folder hides everything below it, however deep.
    for (const auto* name : {"a.jpg",
                             "b.PNG",
                             "c.txt",
                             ".d.jpg",
                             "e.JpEg",
                             "f.heic",
                             "g.HEIF",
                             "noextension",
                             "trailing.",
                             "jpg",
                             "h.jpg.txt",
                             "i.txt.png",
                             "j.HIF",
                             "k.webp",
                             "l.Avif",
                             "m.gif",
                             "n.JFIF",
                             "o.jpe",
                             ".hidden/inside.jpg",
                             ".hidden/deeper/also.png"}) {
        tree.file(name);
    }
    const auto found = enumerateImages(tree.root());
    EXPECT_THAT(relatives(found),
                ElementsAre("a.jpg", "b.PNG", "e.JpEg", "f.heic", "g.HEIF", "i.txt.png", "j.HIF",
                            "k.webp", "l.Avif", "m.gif", "n.JFIF", "o.jpe"));
    EXPECT_EQ(found.errors, 0u);
}

TEST(Enumeration, FormsRelativePathsWithSlashesBelowTheRoot) {
    TempTree tree;
    tree.file("2023/trip/beach.JPG");
    tree.file("2023/z.png");
    tree.file("top.heic");
    // The root as the user might type it: the relative paths must not change.
    for (const auto& root : {tree.root(), tree.root() / "", tree.root() / "2023" / ".."}) {
        const auto found = enumerateImages(root);
        EXPECT_THAT(relatives(found), ElementsAre("2023/trip/beach.JPG", "2023/z.png", "top.heic"))
            << root;
    }
}

// Neither package may show up through its contents, although both hold a file with an image name.
// "Tool.APP" also shows that the case of a package's extension does not matter.
TEST(Enumeration, DoesNotEnterPackagesOrFollowLinks) {
    TempTree tree;
    tree.file("Library.photoslibrary/originals/a.jpg");
    tree.file("Tool.APP/Contents/icon.png");
    tree.file("real/b.jpg");
    std::filesystem::create_directory_symlink(tree / "real", tree / "linked");
    // Same target as "linked", but with an image name: this one is offered as an item, while
    // "linked" is passed over. Neither leads to a second "real/b.jpg".
    std::filesystem::create_directory_symlink(tree / "real", tree / "linked.jpg");
    std::filesystem::create_symlink(tree / "real/b.jpg", tree / "alias.png");
    // A link back up would loop forever if links were followed.
    std::filesystem::create_directory_symlink(tree.root(), tree / "real/loop");

    const auto found = enumerateImages(tree.root());
    // The links named like images are candidates, so that the audit counts them as unreadable;
    // what they point to is never visited through them.
    EXPECT_THAT(relatives(found), ElementsAre("alias.png", "linked.jpg", "real/b.jpg"));
    // Packages and links that are not entered are skipped on purpose and must not count as errors.
    EXPECT_EQ(found.errors, 0u);
}

TEST(Enumeration, OffersAFolderWithAnImageNameAndWalksIntoIt) {
    TempTree tree;
    tree.file("album.jpg/inside.png");
    const auto found = enumerateImages(tree.root());
    // The folder comes before its contents. Its name alone makes it a candidate, and that must not
    // keep the walk from going into it.
    EXPECT_THAT(relatives(found), ElementsAre("album.jpg", "album.jpg/inside.png"));
}

TEST(Enumeration, ARootThatCannotBeOpenedGivesNothingButItsError) {
    TempTree tree;
    tree.file("file.jpg");
    for (const auto& [root, error] :
         {std::pair{tree / "missing", ENOENT}, std::pair{tree / "file.jpg", ENOTDIR}}) {
        const auto found = enumerateImages(root);
        EXPECT_THAT(found.candidates, IsEmpty()) << root;
        // A root that fails is reported by its errno in rootError alone; the errors count is for
        // trouble met below a root that did open.
        EXPECT_EQ(found.errors, 0u) << root;
        EXPECT_EQ(found.rootError, error) << root;
    }
}

TEST(Enumeration, OffersAuditOnlyFormatsAndNamesPicturesItDoesNotRead) {
    TempTree tree;
    for (const auto* name :
         {"scan.TIF", "raw/IMG_1.CR2", "raw/DSC_2.nef", "raw/frame.dng", "layers.psd", "anim.gif",
          "clip.MOV", "trip/phone.mp4", "icon.svg", "raw/IMG_1.xmp", "notes.txt", ".hidden.mov",
          "folder.avi/inside.jpg", "old.AVI"}) {
        tree.file(name);
    }
    const auto found = enumerateImages(tree.root());
    // In this order capitals come before small letters, as in raw/DSC_2.nef, raw/IMG_1.CR2,
    // raw/IMG_1.xmp, raw/frame.dng.
    EXPECT_THAT(relatives(found),
                ElementsAre("anim.gif", "clip.MOV", "folder.avi/inside.jpg", "layers.psd",
                            "raw/DSC_2.nef", "raw/IMG_1.CR2", "raw/IMG_1.xmp", "raw/frame.dng",
                            "scan.TIF", "trip/phone.mp4"));
    std::vector<std::pair<std::string, std::string>> passed;
    for (const auto& p : found.notAudited) {
        passed.emplace_back(p.relative, p.reason);
    }
    // "folder.avi" is missing here because it is a folder: it is walked, not named as a video.
    // "notes.txt" and ".hidden.mov" appear in neither list, so being left out is silent.
    EXPECT_THAT(passed,
                ElementsAre(testing::Pair("icon.svg", "Corvale does not read SVG files."),
                            testing::Pair("old.AVI", "Corvale does not read video files.")));
}

// The bytes decide for a file whose name does not: one small read of its start. A picture or a
// video under any name is offered; a picture in a format not read is named with its format; a
// file that is neither is left alone whatever its name promises, unless the name itself is a
// picture's.
struct ByContent {
    const char* name;
    // A std::string and not a C string, since several of the samples contain zero bytes.
    std::string bytes;
    const char* verdict; // "offered", "nothing", or the reason it is named for
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // the object's raw bytes.
    friend void PrintTo(const ByContent& c, std::ostream* os) { *os << c.name; }
};

class Content : public testing::TestWithParam<ByContent> {};

TEST_P(Content, DecidesWhatAFileUnderAnotherNameIs) {
    const ByContent& c = GetParam();
    TempTree tree;
    // The extension says nothing about a picture, so the verdict can only come from the bytes.
    tree.file("file.dat", c.bytes);
    const auto found = enumerateImages(tree.root());
    std::string verdict = "nothing";
    // Candidates are looked at first, so a file that landed in both lists would read as "offered".
    if (!found.candidates.empty()) {
        verdict = "offered";
    } else if (!found.notAudited.empty()) {
        verdict = found.notAudited[0].reason;
    }
    EXPECT_EQ(verdict, c.verdict);
}

// Builds a file type box of 20 bytes, the 0x14 in its size field: size 4, "ftyp" 4, major brand 4,
// minor version 4 and one compatible brand 4. The sum holds only for a brand of four characters,
// hence the padding in "qt  " and "M4A ".
std::string ftyp(const std::string& major) {
    // The literal is split because "\x14ftyp" would take the f as another hex digit. The explicit
    // length 8 is needed since the string starts with a zero byte.
    return std::string("\0\0\0\x14"
                       "ftyp",
                       8) +
           major + std::string("\0\0\0\0", 4) + major;
}

// Some cases come in pairs that differ in one point: "isom" and "M4A " share the same box, so the
// brand decides, and Bmp and TextStartingWithBm both begin with "BM", so those two letters are not
// enough.
INSTANTIATE_TEST_SUITE_P(
    Enumeration, Content,
    testing::Values(
        ByContent{"Jpeg", runs_test::gpsJpeg(), "offered"},
        ByContent{"Png", runs_test::promptPng(), "offered"},
        ByContent{"Tiff", runs_test::gpsTiff(), "offered"},
        ByContent{"Gif", runs_test::gif(), "offered"},
        ByContent{"QuickTime", ftyp("qt  "), "offered"}, ByContent{"Mp4", ftyp("isom"), "offered"},
        ByContent{"HeifSequence", ftyp("msf1"), "offered"},
        ByContent{"AudioOnly", ftyp("M4A "), "nothing"},
        ByContent{"WebM", std::string("\x1A\x45\xDF\xA3\x9F\x42\x82\x84webm", 12), "offered"},
        ByContent{"JpegXl", std::string("\xFF\x0A\xFA", 3), "offered"},
        ByContent{"BigTiff", std::string("II+\0\x08\0\0\0", 8), "offered"},
        ByContent{"XmpPacket", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", "offered"},
        ByContent{"Bmp", runs_test::bmp(), "Corvale does not read BMP files."},
        ByContent{"Svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
                  "Corvale does not read SVG files."},
        ByContent{"Avi", std::string("RIFF\x04\0\0\0AVI LIST", 16),
                  "Corvale does not read video files."},
        ByContent{"TextStartingWithBm", "BMW service notes", "nothing"},
        ByContent{"PlainText", "just words", "nothing"}, ByContent{"Empty", "", "nothing"}),
    CaseName{});

TEST(Enumeration, CountsAFolderItCannotReadAndGoesOn) {
    TempTree tree;
    tree.file("a/first.jpg");
    tree.file("locked/hidden-from-us.jpg");
    tree.file("z/last.png");
    // When the tests run as root, the walk happens under another user ID, which must be able to
    // enter the root, "a" and "z". Only "locked" may refuse it.
    std::filesystem::permissions(tree.root(), std::filesystem::perms::all);
    std::filesystem::permissions(tree / "a", std::filesystem::perms::all);
    std::filesystem::permissions(tree / "z", std::filesystem::perms::all);
    std::filesystem::permissions(tree / "locked", std::filesystem::perms::none);

    // The body returns a number instead of using EXPECT, because a failure recorded in a forked
    // child would not reach the parent's test result.
    const int status = withoutPrivileges([&] {
        const auto found = enumerateImages(tree.root());
        const bool expected =
            relatives(found) == std::vector<std::string>{"a/first.jpg", "z/last.png"} &&
            found.errors == 1 && found.unreadableFolders.size() == 1 &&
            found.unreadableFolders[0].relative == "locked" &&
            found.unreadableFolders[0].reason == "Cannot read this folder: permission denied.";
        return expected ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "1: wrong candidates or count; 9x: could not drop privileges";
}

// A file that cannot even be opened may be a picture like any other, whatever its name: it is
// offered to the audit, which names it as unreadable with the system's reason, so that
// --fail-on unaudited counts it. A readable file that is no picture is still left alone.
TEST(Enumeration, OffersAFileWhoseBytesCannotBeRead) {
    TempTree tree;
    tree.file("notes.txt", "just words");
    tree.file("secret.dat", runs_test::gpsJpeg());
    std::filesystem::permissions(tree.root(), std::filesystem::perms::all);
    // Only this file is closed. "notes.txt" has to stay readable to the child, or it would be
    // offered as well.
    std::filesystem::permissions(tree / "secret.dat", std::filesystem::perms::none);

    const int status = withoutPrivileges([&] {
        const auto found = enumerateImages(tree.root());
        return relatives(found) == std::vector<std::string>{"secret.dat"} &&
                       found.notAudited.empty()
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0) << "1: wrong candidates; 9x: could not drop privileges";
}

struct PackageCase {
    const char* name;
    bool package;
    friend void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }
};

class Packages : public testing::TestWithParam<PackageCase> {};

TEST_P(Packages, AreRecognisedByExtension) {
    EXPECT_EQ(PhotoAudit::isPackage(GetParam().name), GetParam().package);
}

// "app" has no dot and so no extension, and "notes.app.d" ends in another one; neither is a
// package.
INSTANTIATE_TEST_SUITE_P(
    Names, Packages,
    testing::Values(PackageCase{"Photos Library.photoslibrary", true},
                    PackageCase{"Viewer.app", true}, PackageCase{"Viewer.APP", true},
                    PackageCase{"Codec.framework", true}, PackageCase{"app", false},
                    PackageCase{"holiday.jpg", false}, PackageCase{"notes.app.d", false},
                    PackageCase{"trailing.", false}),
    [](const testing::TestParamInfo<PackageCase>& param) {
        std::string name;
        for (const char c : std::string(param.param.name)) {
            // GoogleTest accepts only letters, digits and underscores in a case name, so
            // "Viewer.app" becomes "Viewer_app". New entries must still differ after this. The
            // cast is needed because isalnum is undefined for negative char values.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

} // namespace
