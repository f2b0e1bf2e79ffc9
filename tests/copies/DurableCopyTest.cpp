// A verified copy reaches the disk before its name does, and its name before the copy counts as
// made: after a power cut, a file named as a copy (and listed in audit.json) holds the whole
// copy. A power cut cannot be had in a test, so this executable puts its own fsync in front of
// the system's, to see what is flushed when, and to make a flush fail.

#include "CopyFixtures.h"
#include "copies/CleanProbe.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sync {
    dev_t device = 0;
    ino_t inode = 0;
    bool folder = false;
    bool named = false; // whether the copy's final name existed at that moment
};

// Armed by a test; otherwise every call goes straight to the system.
struct Watch {
    bool armed = false;
    std::filesystem::path finalPath;
    std::vector<Sync> syncs;
    int fileError = 0; // what a flush of a file answers, 0 for the system's own answer
    int folderError = 0;
} watch;

} // namespace

extern "C" int fsync(int fd) {
    if (watch.armed) {
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            std::error_code ec;
            const bool folder = S_ISDIR(info.st_mode);
            watch.syncs.push_back(
                {info.st_dev, info.st_ino, folder, std::filesystem::exists(watch.finalPath, ec)});
            if (const int error = folder ? watch.folderError : watch.fileError; error != 0) {
                errno = error;
                return -1;
            }
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using namespace CopyFixtures;

const std::string id = "0123456789abcdef01234567";
const std::string finalName = "Photo-" + id + ".png";

class DurableCopy : public testing::TestWithParam<bool> {
protected:
    ScratchDir sources;
    ScratchDir target;

    void SetUp() override {
        ImageMaker::writeFile(sources / "a.jpg",
                              ImageMaker::jpeg({.exif = ImageMaker::exifTiff(
                                                    {.gps = ImageMaker::Gps{.altitude = 35.0}})}));
        watch = Watch{.armed = true, .finalPath = target / finalName};
    }
    void TearDown() override { watch = Watch{}; }

    void clean() {
        const auto folder = PhotoAudit::Files::openFolder(sources.path(), "sources");
        const PhotoAudit::Copies::Directory to(target.path());
        PhotoAudit::Copies::clean({folder.get(), "a.jpg"}, to, id, {Field::gps},
                                  {.namedDraft = GetParam()});
    }
};

// GetParam(): the draft is written under a temporary name, as where the file system cannot
// make unnamed files.
TEST_P(DurableCopy, FlushesTheCopyBeforeItsNameAndTheFolderAfter) {
    clean();
    watch.armed = false;
    struct stat copy {};
    ASSERT_EQ(::stat((target / finalName).c_str(), &copy), 0);
    struct stat folder {};
    ASSERT_EQ(::stat(target.path().c_str(), &folder), 0);

    std::optional<std::size_t> copyFlushed;
    std::optional<std::size_t> folderFlushed;
    for (std::size_t i = 0; i < watch.syncs.size(); ++i) {
        const auto& sync = watch.syncs[i];
        if (sync.device == copy.st_dev && sync.inode == copy.st_ino) {
            EXPECT_FALSE(sync.named) << "the copy was flushed after it had its name";
            copyFlushed = copyFlushed.value_or(i);
        }
        if (sync.device == folder.st_dev && sync.inode == folder.st_ino && sync.named) {
            folderFlushed = i;
        }
    }
    ASSERT_TRUE(copyFlushed) << "the copy was never flushed";
    ASSERT_TRUE(folderFlushed) << "the folder was not flushed after the copy was named";
    EXPECT_LT(*copyFlushed, *folderFlushed);
}

// A flush that fails means the copy may not be on disk: it is not made, and nothing is left
// under its name or any other.
TEST_P(DurableCopy, AFailedFlushLeavesNoCopy) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        watch.fileError = folder ? 0 : EIO;
        watch.folderError = folder ? EIO : 0;
        EXPECT_THROW(clean(), std::filesystem::filesystem_error);
        EXPECT_EQ(target.names(), std::set<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Drafts, DurableCopy, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& drafts) {
                             return drafts.param ? "Named" : "Unnamed";
                         });

} // namespace
