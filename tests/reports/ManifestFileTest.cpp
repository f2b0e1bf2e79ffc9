// Opening a prior manifest: only a regular file within the limit is read, and a refusal says
// what is wrong with the file, without waiting on it or reading it to the end.

#include "Limits.h"
#include "PhotoAudit.h"
#include "records/PhotoFault.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using ManifestFile = ScratchFolderTest;

// The input already has the compact form and member order that writeManifest produces, so reading
// and writing it back must give the same bytes.
TEST_F(ManifestFile, ReadsARegularFileAsItsBytes) {
    const std::string bytes = R"([{"id":"a","originalHash":"h","before":["GPS"]}])";
    const auto rows = PhotoAudit::readManifestFile(put("prior.json", bytes));
    EXPECT_EQ(PhotoAudit::writeManifest(rows), bytes);
}

TEST_F(ManifestFile, ReportsTheBytesFaultsAsTheReaderDoes) {
    // The first pair spells out its type because the braced entry after it has none of its own and
    // takes the type deduced from the first.
    for (const auto& [bytes, reason] : {std::pair{"{}", "it is not a JSON array of rows"},
                                        {"", "it is not a JSON document (it is empty)"}}) {
        try {
            PhotoAudit::readManifestFile(put("prior.json", bytes));
            // Not fatal, so the loop still goes on to the other input.
            ADD_FAILURE() << "read " << bytes;
        } catch (const PhotoFault& fault) {
            EXPECT_EQ(fault.kind(), PhotoFault::Kind::report) << fault.what();
            EXPECT_EQ(fault.reason(), reason);
        }
    }
}

struct SpecialCase {
    const char* name;
    // Makes the item to read in the given folder and returns its path.
    std::function<fs::path(const fs::path&)> make;
    const char* reason;
    // Only the case over the size limit expects another kind, so the others leave this out.
    PhotoFault::Kind kind = PhotoFault::Kind::notRegular;
    friend void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }
};

// Takes WithParamInterface rather than TestWithParam, since the fixture already brings the
// testing::Test base and a second one would be ambiguous.
class ManifestSpecialFile : public ManifestFile, public testing::WithParamInterface<SpecialCase> {};

// Each of these once either blocked for ever (a FIFO without a writer), read until memory ran
// out (a device without end) or read another file than the one named (a symbolic link).
TEST_P(ManifestSpecialFile, IsRefusedWithoutBeingRead) {
    const fs::path item = GetParam().make(folder);
    // symlink_status looks at the item itself and does not follow a link. A case that cannot make
    // its item returns a path that does not exist and is skipped here.
    if (!fs::exists(fs::symlink_status(item))) {
        GTEST_SKIP() << item << " is not available here";
    }
    try {
        const auto rows = PhotoAudit::readManifestFile(item);
        ADD_FAILURE() << "read " << rows.size() << " rows";
    } catch (const PhotoFault& fault) {
        EXPECT_EQ(fault.kind(), GetParam().kind);
        EXPECT_EQ(fault.reason(), GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestSpecialFile,
    testing::Values(SpecialCase{"Fifo",
                                [](const fs::path& in) {
                                    const auto fifo = in / "prior.json";
                                    // Opening a FIFO for reading normally waits for a writer, and
                                    // none is ever started here.
                                    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                                    return fifo;
                                },
                                "it is not a regular file"},
                    SpecialCase{"EndlessDevice",
                                [](const fs::path&) { return fs::path("/dev/zero"); },
                                "it is not a regular file"},
                    SpecialCase{"Socket",
                                [](const fs::path& in) {
                                    // Socket paths are limited to about 100 bytes; a longer
                                    // temporary folder skips the case.
                                    const auto socket = in / "s.json";
                                    // Zeroed first, because the copy below adds no terminating
                                    // zero to the path.
                                    sockaddr_un address{};
                                    address.sun_family = AF_UNIX;
                                    const auto name = socket.string();
                                    // A name as long as the array is refused too, which keeps one
                                    // byte for the terminator: with an array of 108 bytes, 107 is
                                    // the longest name that passes.
                                    if (name.size() >= sizeof(address.sun_path)) {
                                        return fs::path("/nonexistent/corvale/socket");
                                    }
                                    name.copy(address.sun_path, name.size());
                                    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                    // Binding is what creates the socket's entry in the folder,
                                    // and the entry stays there after the descriptor is closed.
                                    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address),
                                                     sizeof address),
                                              0);
                                    ::close(fd);
                                    return socket;
                                },
                                "it is not a regular file"},
                    SpecialCase{"Folder",
                                [](const fs::path& in) {
                                    fs::create_directory(in / "prior.json");
                                    return in / "prior.json";
                                },
                                "it is a folder"},
                    SpecialCase{"SymbolicLinkToAManifest",
                                [](const fs::path& in) {
                                    // The temporary stream closes at the end of the statement, so
                                    // the target is a complete, readable manifest and the link is
                                    // the only ground for refusal.
                                    std::ofstream(in / "real.json") << "[]";
                                    // The relative target is resolved from the link's own folder,
                                    // so it reaches the file written above.
                                    fs::create_symlink("real.json", in / "prior.json");
                                    return in / "prior.json";
                                },
                                "it is a symbolic link"},
                    // Sparse, so the test writes nothing; the size alone refuses it.
                    SpecialCase{"LargerThanTheLimit",
                                [](const fs::path& in) {
                                    const auto big = in / "prior.json";
                                    std::ofstream(big) << "[";
                                    // Grows the one-byte file to one byte past the limit. The
                                    // stream above has already closed, so no later flush can touch
                                    // the file.
                                    fs::resize_file(big, PhotoAudit::Limits::manifestFileBytes + 1);
                                    return big;
                                },
                                "it is larger than the 512 MB a manifest may have",
                                PhotoFault::Kind::overLimit}),
    CaseName());

TEST_F(ManifestFile, MissingFileGivesTheSystemsWordsAndTheName) {
    const auto missing = folder / "gone.json";
    try {
        PhotoAudit::readManifestFile(missing);
        ADD_FAILURE() << "read a missing file";
    } catch (const std::system_error& error) {
        // A missing file surfaces as a std::system_error carrying the system's code, unlike the
        // refusals above, which are PhotoFaults with a reason.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        // rfind with position 0 tests for a prefix only; the system's own wording follows the path
        // and differs between platforms.
        EXPECT_EQ(
            std::string(error.what()).rfind("Cannot read the manifest " + missing.string(), 0), 0u)
            << error.what();
    }
}

} // namespace
