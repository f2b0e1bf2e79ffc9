// The verified copy: its refusals, the files it leaves, the fields it keeps, and what it does
// when the source or the copy changes under it.

#include "CopyFixtures.h"
#include "Limits.h"
#include "copies/CleanProbe.h"
#include "support/CaseName.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace CopyFixtures;
using ImageMaker::textChunk;

// NovelAI's chunks: the prompt and the settings count as prompt chunks only beside its Software
// chunk, so a copy that keeps the prompt must carry all three to read back with it.
const Bytes novelAiPng = ImageMaker::png(
    {.colorType = 2,
     .beforeImage = {textChunk("Title", "AI generated image"),
                     textChunk("Description", "a lighthouse at dusk"),
                     textChunk("Software", "NovelAI"), textChunk("Comment", R"({"steps": 28})")}});

const std::string id = "0123456789abcdef01234567";
const std::string finalName = "Photo-" + id + ".png";

// A camera's photo with its height: nothing but the position may travel into a copy.
const Bytes cameraGpsJpeg =
    ImageMaker::gpsJpeg({.gps = ImageMaker::Gps{.altitude = 35.0}, .make = "Camera"});

using ImageMaker::xmpJpeg;

const Bytes promptChunk = textChunk("parameters", "a lighthouse at dusk, Steps: 20");
const Bytes promptPng = ImageMaker::png({.colorType = 2, .afterImage = {promptChunk}});

class Clean : public testing::Test {
protected:
    ScratchDir sources;
    ScratchDir target;

    std::filesystem::path source(const Bytes& bytes, std::string_view name = "source") {
        const std::filesystem::path path = sources / name;
        std::filesystem::create_directories(path.parent_path());
        ImageMaker::writeFile(path, bytes);
        return path;
    }

    // The copy as a run makes it: the source below the folder of sources, both folders open.
    std::pair<AuditRow, std::filesystem::path>
    cleanWithProbe(std::string_view relative, const FieldSet& remove,
                   const PhotoAudit::Copies::CleanProbe& probe) {
        const auto folder = PhotoAudit::Files::openFolder(sources.path(), "sources");
        const PhotoAudit::Copies::Directory to(target.path());
        return PhotoAudit::Copies::clean({folder.get(), std::string(relative)}, to, id, remove,
                                         probe);
    }
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesTheReasonAndWritesNothing) {
    expectRefusedCopy(GetParam(), id, PhotoAudit::CopyFormat::png);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Refusal,
    testing::Values(RefusalCase{"EmptySelection", ImageMaker::jpeg({}), {}, Fault::noSelection},
                    // A claim is refused whatever else was selected.
                    RefusalCase{"ProvenanceKept",
                                ImageMaker::png({.beforeImage = {ImageMaker::pngChunk(
                                                     "caBX", ImageMaker::view("jumb"))}}),
                                {Field::gps, Field::prompt},
                                Fault::provenanceKept},
                    RefusalCase{"PromptOnlyInXmpKept",
                                xmpJpeg(R"(xmp:CreatorTool="comfyui workflow")"),
                                {Field::gps},
                                Fault::promptEncoding},
                    RefusalCase{"LocationOnlyInXmpKept",
                                xmpJpeg(R"(exif:GPSLatitude="48,51.5N")"),
                                {Field::prompt},
                                Fault::xmpOnlyLocation},
                    RefusalCase{"SixteenBitPng",
                                ImageMaker::png({.colorType = 2, .bitDepth = 16}),
                                {Field::gps},
                                Fault::notStandardRendition}),
    CaseName());

TEST_F(Clean, EmptySelectionOnAnUnreadableSourceReportsTheReadError) {
    EXPECT_THROW(PhotoAudit::clean(sources / "missing.jpg", target.path(), id, {}),
                 std::system_error);
    try {
        PhotoAudit::clean(source(Bytes{'n', 'o', 'p', 'e'}), target.path(), id, {});
        FAIL() << "no refusal";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), Fault::notSingleImage);
    }
    EXPECT_TRUE(target.names().empty());
}

struct CopyCase {
    const char* name;
    Bytes bytes;
    FieldSet remove;
    std::vector<Field> before;
    std::vector<Field> after;
    int width;
    int height;
    friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
};

class Copies : public Clean, public testing::WithParamInterface<CopyCase> {};

TEST_P(Copies, AreVerifiedAndNamedAfterTheItem) {
    const CopyCase& c = GetParam();
    const std::filesystem::path path = source(c.bytes);
    const auto [row, location] = PhotoAudit::clean(path, target.path(), id, c.remove);

    EXPECT_EQ(location, target / finalName);
    EXPECT_EQ(target.names(), std::set<std::string>{finalName});
    EXPECT_EQ(ImageMaker::readFile(path), c.bytes);

    const Bytes copyBytes = ImageMaker::readFile(location);
    EXPECT_EQ(row.id(), id);
    EXPECT_EQ(row.originalHash(), PhotoAudit::digest(c.bytes));
    EXPECT_EQ(row.copyHash(), PhotoAudit::digest(copyBytes));
    EXPECT_EQ(row.before(), c.before);
    EXPECT_EQ(row.after(), c.after);
    EXPECT_EQ(row.sourceUnchanged(), true);
    EXPECT_EQ(row.pixelsMatch(), true);

    const PhotoAudit::Input copy = PhotoAudit::read(location);
    EXPECT_EQ(copy.width, c.width);
    EXPECT_EQ(copy.height, c.height);
    EXPECT_EQ(copy.orientation, 1);
    // The source's pixels, the copy's pixels and libpng's reading of the copy agree.
    EXPECT_EQ(row.pixelHash(), PhotoAudit::raster(PhotoAudit::read(path)).second);
    const Picture independent = decodeWithLibpng(copyBytes);
    EXPECT_EQ(row.pixelHash(), PhotoAudit::digest(premultiply(independent.rgba)));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Copies,
    testing::Values(
        CopyCase{"NoFields", ImageMaker::png({.colorType = 6}), {Field::gps}, {}, {}, 16, 12},
        CopyCase{"OrientationSixTurnsUpright",
                 ImageMaker::gpsJpeg({.gps = ImageMaker::Gps{.altitude = 35.0},
                                      .orientation = 6,
                                      .make = "Camera"}),
                 {Field::gps},
                 {Field::gps},
                 {},
                 48,
                 64},
        CopyCase{"GpsKept", cameraGpsJpeg, {Field::prompt}, {Field::gps}, {Field::gps}, 64, 48},
        CopyCase{"GpsRemoved", cameraGpsJpeg, {Field::gps}, {Field::gps}, {}, 64, 48},
        CopyCase{"XmpOnlyGpsRemoved",
                 xmpJpeg(R"(exif:GPSLatitude="48,51.5N")"),
                 {Field::gps},
                 {Field::gps},
                 {},
                 64,
                 48},
        CopyCase{"PromptKept", promptPng, {Field::gps}, {Field::prompt}, {Field::prompt}, 16, 12},
        CopyCase{"PromptRemoved", promptPng, {Field::prompt}, {Field::prompt}, {}, 16, 12},
        CopyCase{"GeneratorPromptKept",
                 novelAiPng,
                 {Field::gps},
                 {Field::prompt},
                 {Field::prompt},
                 16,
                 12},
        CopyCase{
            "GeneratorPromptRemoved", novelAiPng, {Field::prompt}, {Field::prompt}, {}, 16, 12},
        CopyCase{"HeicGpsKept",
                 ImageMaker::heic({.exif = ImageMaker::exifTiff({.gps = ImageMaker::Gps{}})}),
                 {Field::c2pa},
                 {Field::gps},
                 {Field::gps},
                 64,
                 48}),
    CaseName());

TEST_F(Clean, KeptPromptChunksStandByteForByteDirectlyBeforeIend) {
    const Bytes second = textChunk("workflow", "{\"nodes\":[]}");
    const Bytes png =
        ImageMaker::png({.colorType = 2, .beforeImage = {promptChunk}, .afterImage = {second}});
    const auto [row, location] = PhotoAudit::clean(source(png), target.path(), id, {Field::gps});
    const Bytes copy = ImageMaker::readFile(location);
    Bytes tail = promptChunk;
    tail.insert(tail.end(), second.begin(), second.end());
    const Bytes iend = ImageMaker::pngChunk("IEND", {});
    tail.insert(tail.end(), iend.begin(), iend.end());
    ASSERT_GE(copy.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(),
                           copy.end() - static_cast<std::ptrdiff_t>(tail.size())));

    const auto [removedRow, removedLocation] = PhotoAudit::clean(
        source(png, "again"), target.path(), "ffffffffffffffffffffffff", {Field::prompt});
    const Bytes without = ImageMaker::readFile(removedLocation);
    EXPECT_FALSE(contains(without, promptChunk));
    EXPECT_FALSE(contains(without, ImageMaker::view("tEXt")));
}

TEST_F(Clean, KeptGpsReadsBackAsTheSameGroup) {
    const std::filesystem::path path = source(cameraGpsJpeg);
    const auto [row, location] = PhotoAudit::clean(path, target.path(), id, {Field::prompt});
    const PhotoAudit::Input before = PhotoAudit::read(path);
    const PhotoAudit::Input after = PhotoAudit::read(location);
    const PhotoAudit::PropertyValue* sourceGroup =
        PhotoAudit::find(before.properties, PhotoAudit::Key::gps);
    const PhotoAudit::PropertyValue* copyGroup =
        PhotoAudit::find(after.properties, PhotoAudit::Key::gps);
    ASSERT_NE(sourceGroup, nullptr);
    ASSERT_NE(copyGroup, nullptr);
    EXPECT_EQ(PhotoAudit::describe({{"GPS", *copyGroup}}),
              PhotoAudit::describe({{"GPS", *sourceGroup}}));
    // Nothing else from the source's EXIF travels: not the camera, not the orientation.
    EXPECT_EQ(PhotoAudit::find(after.properties, PhotoAudit::Key::tiff), nullptr);
    EXPECT_FALSE(contains(ImageMaker::readFile(location), ImageMaker::view("Camera")));
}

TEST_F(Clean, SourceChangedBeforeTheNameLeavesNothing) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named draft" : "unnamed draft");
        const std::filesystem::path path = source(cameraGpsJpeg);
        std::filesystem::path seen;
        PhotoAudit::Copies::CleanProbe probe;
        probe.namedDraft = named;
        probe.afterWrite = [&](const std::filesystem::path& draft) {
            seen = draft;
            ImageMaker::writeFile(path, ImageMaker::jpeg({.seed = 2}));
        };
        try {
            cleanWithProbe(path.filename().string(), {Field::gps}, probe);
            FAIL() << "no refusal";
        } catch (const PhotoFault& fault) {
            EXPECT_STREQ(fault.what(), Fault::readbackMismatch);
        }
        if (named) {
            // Without unnamed files, the draft has a fresh upper-case UUID name next to the
            // final one.
            EXPECT_EQ(seen.parent_path(), target.path());
            EXPECT_TRUE(std::regex_match(seen.filename().string(),
                                         std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB]["
                                                    "0-9A-F]{3}-[0-9A-F]{12}\\.png")));
        } else {
            EXPECT_NE(seen.parent_path(), target.path());
        }
        EXPECT_TRUE(target.names().empty());
    }
}

// A copy run ended by SIGKILL while the copy is written but not yet verified: nothing of it
// may stay in the folder, since nothing would say that it was never verified.
TEST_F(Clean, AProcessKilledBeforeTheCopyIsVerifiedLeavesNothing) {
    const std::filesystem::path path = source(cameraGpsJpeg);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PhotoAudit::Copies::CleanProbe probe;
        probe.afterWrite = [](const std::filesystem::path&) {
            ::raise(SIGKILL);
        };
        try {
            cleanWithProbe(path.filename().string(), {Field::gps}, probe);
        } catch (...) {
        }
        ::_exit(0); // only reached when the probe did not run
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_TRUE(target.names().empty());
}

// The source's second reading, after the copy is verified, opens it by the intake's rules: a
// file swapped in at its name that is not a regular file within the limit is refused, and a
// FIFO does not block the copy.
struct SwapCase {
    const char* name;
    std::function<void(const std::filesystem::path& source, const Bytes& bytes)> swap;
    const char* message;
    friend void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }
};

class SwappedSource : public Clean, public testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedSource, IsRefusedAtTheSecondReading) {
    const Bytes bytes = ImageMaker::jpeg({});
    const std::filesystem::path path = source(bytes);
    PhotoAudit::Copies::CleanProbe probe;
    probe.afterWrite = [&](const std::filesystem::path&) {
        GetParam().swap(path, bytes);
    };
    try {
        cleanWithProbe("source", {Field::gps}, probe);
        ADD_FAILURE() << "no refusal";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), GetParam().message);
    }
    EXPECT_TRUE(target.names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, SwappedSource,
    testing::Values(SwapCase{"OverTheSizeLimit",
                             [](const std::filesystem::path& source, const Bytes&) {
                                 std::filesystem::resize_file(source,
                                                              PhotoAudit::Limits::fileBytes + 1);
                             },
                             Fault::tooLarge},
                    SwapCase{"LinkToTheSameBytes",
                             [](const std::filesystem::path& source, const Bytes& bytes) {
                                 ImageMaker::writeFile(source.parent_path() / "same", bytes);
                                 std::filesystem::remove(source);
                                 std::filesystem::create_symlink("same", source);
                             },
                             Fault::tooLarge}),
    CaseName());

// A FIFO whose writer gives the source's own bytes to whoever opens it for reading: a second
// reading that waited for it would find the source unchanged, or wait for ever.
TEST_F(Clean, AFifoAtTheSourcesNameIsRefusedWithoutWaiting) {
    const Bytes bytes = ImageMaker::jpeg({});
    const std::filesystem::path path = source(bytes);
    std::thread writer;
    PhotoAudit::Copies::CleanProbe probe;
    probe.afterWrite = [&](const std::filesystem::path&) {
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        writer = std::thread([&path, &bytes] {
            // A reader that has gone already makes the write fail with EPIPE, not end the test.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC); // waits for a reader
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
                ::close(fd);
            }
        });
    };
    try {
        cleanWithProbe("source", {Field::gps}, probe);
        ADD_FAILURE() << "no refusal";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), Fault::tooLarge);
    }
    // A reader of our own releases the writer, whenever the copy let go of the FIFO.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer.joinable()) {
        writer.join();
    }
    ::close(reader);
    EXPECT_TRUE(target.names().empty());
}

// The source's folder swapped for a link to a folder with the very same file: the second
// reading goes below the folder it was given and follows no link, so the copy is refused.
TEST_F(Clean, ASourceFolderSwappedForALinkIsNotFollowedAtTheSecondReading) {
    const Bytes bytes = ImageMaker::jpeg({});
    source(bytes, "sub/photo.jpg");
    PhotoAudit::Copies::CleanProbe probe;
    probe.afterWrite = [&](const std::filesystem::path&) {
        std::filesystem::rename(sources / "sub", sources / "moved");
        std::filesystem::create_directory_symlink(sources / "moved", sources / "sub");
    };
    try {
        cleanWithProbe("sub/photo.jpg", {Field::gps}, probe);
        FAIL() << "no refusal";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), Fault::tooLarge);
    }
    EXPECT_TRUE(target.names().empty());
}

struct TamperCase {
    const char* name;
    std::function<Bytes(const Bytes& copy)> tamper;
    friend void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }
};

class Tampered : public Clean, public testing::WithParamInterface<TamperCase> {};

// Whatever changed in the written copy before its read-back, no copy is kept.
TEST_P(Tampered, CopyIsDeletedAndTheMismatchReported) {
    const std::filesystem::path path = source(ImageMaker::png({.colorType = 2}));
    PhotoAudit::Copies::CleanProbe probe;
    probe.afterWrite = [&](const std::filesystem::path& temporary) {
        ImageMaker::writeFile(temporary, GetParam().tamper(ImageMaker::readFile(temporary)));
    };
    try {
        cleanWithProbe(path.filename().string(), {Field::gps}, probe);
        FAIL() << "no refusal";
    } catch (const PhotoFault& fault) {
        EXPECT_STREQ(fault.what(), Fault::readbackMismatch);
    }
    EXPECT_TRUE(target.names().empty());
}

Bytes beforeIend(Bytes png, const Bytes& chunk) {
    png.insert(png.end() - 12, chunk.begin(), chunk.end());
    return png;
}

INSTANTIATE_TEST_SUITE_P(
    Values, Tampered,
    testing::Values(TamperCase{"OtherPixels",
                               [](const Bytes&) {
                                   return ImageMaker::png({.colorType = 2, .seed = 9});
                               }},
                    TamperCase{"OtherSize",
                               [](const Bytes&) {
                                   return ImageMaker::png({.width = 12, .height = 16});
                               }},
                    TamperCase{"FieldAdded",
                               [](const Bytes& copy) {
                                   return beforeIend(copy, textChunk("prompt", "x"));
                               }},
                    TamperCase{"OrientationAdded",
                               [](const Bytes& copy) {
                                   const Bytes exif = ImageMaker::exifTiff({.orientation = 6});
                                   return beforeIend(copy, ImageMaker::pngChunk("eXIf", exif));
                               }}),
    CaseName());

// The read-back lands in the buffer that still holds the encoded copy: a file cut short must be
// read as it is, not completed by what the buffer held beyond its end.
TEST_F(Clean, ACopyCutShortIsRefused) {
    const std::filesystem::path path = source(ImageMaker::png({.colorType = 2}));
    PhotoAudit::Copies::CleanProbe probe;
    probe.afterWrite = [&](const std::filesystem::path& temporary) {
        Bytes copy = ImageMaker::readFile(temporary);
        copy.resize(copy.size() / 2);
        ImageMaker::writeFile(temporary, copy);
    };
    EXPECT_THROW(cleanWithProbe(path.filename().string(), {Field::gps}, probe), PhotoFault);
    EXPECT_TRUE(target.names().empty());
}

TEST_F(Clean, ExistingFinalNameIsLeftUntouched) {
    const std::string_view earlier = "an earlier copy";
    const Bytes mine(earlier.begin(), earlier.end());
    ImageMaker::writeFile(target / finalName, mine);
    try {
        PhotoAudit::clean(source(ImageMaker::jpeg({})), target.path(), id, {Field::gps});
        FAIL() << "no refusal";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    EXPECT_EQ(target.names(), std::set<std::string>{finalName});
    EXPECT_EQ(ImageMaker::readFile(target / finalName), mine);
}

TEST_F(Clean, FailedWriteReportsThePlatformErrorAndLeavesNothing) {
    const std::filesystem::path path = source(ImageMaker::jpeg({.width = 256, .height = 256}));
    // A file-size limit makes the write fail part way, as a full disk would.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::error_code code;
    try {
        PhotoAudit::clean(path, target.path(), id, {Field::gps});
    } catch (const std::system_error& error) {
        code = error.code();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, std::errc::file_too_large);
    EXPECT_TRUE(target.names().empty());
}

TEST_F(Clean, MissingTargetDirectoryIsThePlatformsError) {
    EXPECT_THROW(
        PhotoAudit::clean(source(ImageMaker::jpeg({})), target / "absent", id, {Field::gps}),
        std::filesystem::filesystem_error);
    EXPECT_TRUE(target.names().empty());
}

} // namespace
