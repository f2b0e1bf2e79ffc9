// Opening below a folder held open: what is reached, and what is refused with which error, by
// the kernel's resolution and by the walk one name at a time that stands in for it.

#include "files/Descriptor.h"
#include "support/TempTree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using PhotoAudit::Files::Descriptor;

struct BeneathCase {
    const char* name;
    const char* relative;
    int error; // 0: opened
    friend void PrintTo(const BeneathCase& c, std::ostream* os) { *os << c.name; }
};

// Both functions share this signature, so one test body and one table of expected errors hold the
// two to the same behaviour.
struct Resolver {
    const char* name;
    Descriptor (*open)(int, std::string_view, int) noexcept;
};

class Beneath : public testing::TestWithParam<std::tuple<BeneathCase, Resolver>> {};

TEST_P(Beneath, OpensOnlyWhatIsBelowWithoutALinkOnTheWay) {
    const auto& [c, resolver] = GetParam();
    TempTree tree;
    tree.file("top/a.jpg");
    tree.file("top/sub/b.jpg");
    // Exists so that the climb out by dot-dot is refused for leaving the folder, EXDEV, and cannot
    // pass as a missing file.
    tree.file("outside.jpg");
    // Both links lead to places inside top, so their ELOOP cases show that a link is refused for
    // being one, not for where it points.
    std::filesystem::create_symlink("a.jpg", tree / "top/link.jpg");
    std::filesystem::create_directory_symlink(tree / "top/sub", tree / "top/linked");
    const Descriptor top = PhotoAudit::Files::openFolder(tree / "top", "top");

    // Cleared so that a value left by the setup calls cannot be taken for the error of the open
    // below.
    errno = 0;
    const Descriptor opened = resolver.open(top.get(), c.relative, O_RDONLY | O_NONBLOCK);
    if (c.error == 0) {
        EXPECT_TRUE(opened) << std::strerror(errno);
    } else {
        EXPECT_FALSE(opened);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
}

// Each of the eight paths runs through both resolvers, sixteen tests in all. The empty path is a
// success case: it opens the held folder itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, Beneath,
    testing::Combine(testing::Values(BeneathCase{"FileAtTheTop", "a.jpg", 0},
                                     BeneathCase{"FileBelow", "sub/b.jpg", 0},
                                     BeneathCase{"TheFolderItself", "", 0},
                                     BeneathCase{"Missing", "sub/none.jpg", ENOENT},
                                     BeneathCase{"LinkAsTheLastName", "link.jpg", ELOOP},
                                     BeneathCase{"LinkToAFolderOnTheWay", "linked/b.jpg", ELOOP},
                                     BeneathCase{"OutByDotDot", "../outside.jpg", EXDEV},
                                     BeneathCase{"Absolute", "/etc/hostname", EXDEV}),
                     testing::Values(Resolver{"Kernel", &PhotoAudit::Files::openBeneath},
                                     Resolver{"ByNames", &PhotoAudit::Files::detail::openByNames})),
    [](const testing::TestParamInfo<std::tuple<BeneathCase, Resolver>>& param) {
        // Joins both names, as in MissingKernel and MissingByNames; the path's name alone would
        // occur twice, and test names within a suite must be unique.
        return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name;
    });

} // namespace
