// End-to-end tests of the built corvale-cli on trees made here, with a fixed key file so that
// item IDs, and with them whole reports, are byte-stable.

#include "CliRun.h"
#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "records/PhotoFault.h"
#include "runs/Fixtures.h"
#include "runs/Runs.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cli_test;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

// Two prompt chunks around one that is not, so that the keywords' order and filter show.
std::string promptPng() {
    ImageMaker::PngOptions options;
    options.seed = 3;
    options.afterImage = {ImageMaker::textChunk("parameters", "a lighthouse"),
                          ImageMaker::textChunk("Comment", "kept out"),
                          ImageMaker::textChunk("workflow", "{}")};
    return runs_test::text(ImageMaker::png(options));
}

class Cli : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = isolatedScratch("corvale-cli");

        tree = scratch / "photos";
        put(tree / "a.jpg", runs_test::gpsJpeg());
        put(tree / "b.PNG", promptPng());
        put(tree / "sub/c.jpg", runs_test::plainJpeg());
        put(tree / "claims/d.png", runs_test::claimPng());
        put(tree / "notes.txt", "not audited");
        put(tree / "x.jpg", "GIF89a not a jpeg");
        keyFile = scratch / "golden.key";
        put(keyFile, "corvale golden key, any length will do");
        ::chmod(keyFile.c_str(), 0600);
    }
    static void TearDownTestSuite() { fs::remove_all(scratch); }

    // `environment`: assignments put before the command, as a shell takes them.
    static Outcome run(const std::vector<std::string>& arguments,
                       const std::string& program = CORVALE_CLI,
                       const std::string& environment = "") {
        static int counter = 0;
        return runCli(scratch / ("run" + std::to_string(++counter)),
                      {arguments, std::nullopt, program, environment});
    }

    static std::string id(const std::string& relative) {
        const auto key = ImageMaker::readFile(keyFile);
        return PhotoAudit::identifier(relative, key);
    }

    // Golden files name the values that depend on the codecs installed here by placeholders:
    // "@sha256:PATH@" for the digest of the fixture at PATH and, for a copies folder,
    // "@copy:PATH@" and "@pixels:PATH@" for its copy's digest and its pixel digest. Everything
    // else in a report is fixed by the key and the tree.
    static std::vector<std::pair<std::string, std::string>>
    placeholders(const std::optional<fs::path>& copies) {
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& entry : fs::recursive_directory_iterator(tree)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const auto relative = entry.path().lexically_relative(tree).string();
            list.emplace_back("@sha256:" + relative + "@",
                              PhotoAudit::digest(ImageMaker::readFile(entry.path())));
            const auto copy = copies ? *copies / ("Photo-" + id(relative) + ".png") : fs::path{};
            if (copies && fs::exists(copy)) {
                list.emplace_back("@copy:" + relative + "@",
                                  PhotoAudit::digest(ImageMaker::readFile(copy)));
                list.emplace_back("@pixels:" + relative + "@",
                                  PhotoAudit::raster(PhotoAudit::read(entry.path())).second);
            }
        }
        return list;
    }

    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            text.replace(at, from.size(), to);
            at += to.size();
        }
        return text;
    }

    static std::string golden(const std::string& name,
                              const std::optional<fs::path>& copies = std::nullopt) {
        auto text = slurp(fs::path(CORVALE_GOLDEN_DIR) / name);
        for (const auto& [marker, value] : placeholders(copies)) {
            text = replaced(text, marker, value);
        }
        return text;
    }

    // The inverse of golden(): with CORVALE_UPDATE_GOLDEN set, the tests write what the CLI
    // printed back into the golden folder, with the placeholders put back.
    static bool updateGolden(const std::string& name, std::string actual,
                             const std::optional<fs::path>& copies = std::nullopt) {
        if (std::getenv("CORVALE_UPDATE_GOLDEN") == nullptr) {
            return false;
        }
        for (const auto& [marker, value] : placeholders(copies)) {
            actual = replaced(actual, value, marker);
        }
        put(fs::path(CORVALE_GOLDEN_DIR) / name, actual);
        return true;
    }

    static inline fs::path scratch;
    static inline fs::path tree;
    static inline fs::path keyFile;
};

const std::string statusLine = "4 images audited \u00b7 1 unreadable\n";

TEST_F(Cli, AuditStoresTheGoldenManifestAndCsv) {
    const auto json = scratch / "reports/audit.json";
    const auto csv = scratch / "reports/audit.csv";
    fs::create_directories(json.parent_path());
    const auto outcome = run({"audit", tree.string(), "--json", json.string(), "--csv",
                              csv.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, statusLine);
    if (updateGolden("audit.json", slurp(json)) && updateGolden("audit.csv", slurp(csv)) &&
        updateGolden("table.txt", outcome.out)) {
        GTEST_SKIP() << "golden files written";
    }
    EXPECT_EQ(slurp(json), golden("audit.json"));
    EXPECT_EQ(slurp(csv), golden("audit.csv"));
    EXPECT_EQ(slurp(fs::path(CORVALE_GOLDEN_DIR) / "table.txt"), outcome.out);
}

struct StdoutCase {
    const char* name;
    std::vector<std::string> options;
    const char* golden;
    friend void PrintTo(const StdoutCase& c, std::ostream* os) { *os << c.name; }
};

class ReportToStdout : public Cli, public testing::WithParamInterface<StdoutCase> {};

TEST_P(ReportToStdout, IsTheExactBytesAndReplacesTheTable) {
    std::vector<std::string> arguments{"audit", tree.string(), "--key-file", keyFile.string()};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const auto outcome = run(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, golden(GetParam().golden));
    EXPECT_EQ(outcome.err, statusLine);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReportToStdout,
    testing::Values(StdoutCase{"Json", {"--json", "-"}, "audit.json"},
                    StdoutCase{"Csv", {"--csv", "-"}, "audit.csv"},
                    StdoutCase{"JsonWithTwoWorkers", {"--json", "-", "--jobs", "2"}, "audit.json"},
                    StdoutCase{"CsvWithManyWorkers", {"--csv", "-", "-j", "16"}, "audit.csv"}),
    CaseName{});

struct StatusCase {
    const char* name;
    std::vector<std::string> arguments; // "DIR" and "SUB" stand for the tree and a part of it
    int status;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class ExitStatus : public Cli, public testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, Is) {
    std::vector<std::string> arguments;
    for (const auto& argument : GetParam().arguments) {
        arguments.push_back(argument == "DIR"   ? tree.string()
                            : argument == "SUB" ? (tree / "sub").string()
                            : argument == "KEY" ? keyFile.string()
                                                : argument);
    }
    const auto outcome = run(arguments);
    EXPECT_EQ(outcome.status, GetParam().status) << outcome.err;
    if (GetParam().status == 2) {
        EXPECT_FALSE(outcome.err.empty());
        EXPECT_TRUE(outcome.out.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    testing::Values(
        StatusCase{"FailOnAFieldThatIsThere",
                   {"audit", "DIR", "--key-file", "KEY", "--fail-on", "GPS"},
                   3},
        StatusCase{"FailOnOneOfSeveral",
                   {"audit", "DIR", "--key-file", "KEY", "--fail-on", "C2PA,Prompt"},
                   3},
        StatusCase{"FailOnFieldsThatAreAbsent",
                   {"audit", "SUB", "--key-file", "KEY", "--fail-on", "GPS,Prompt,C2PA"},
                   0},
        StatusCase{
            "FieldInTheWrongCase", {"audit", "DIR", "--key-file", "KEY", "--fail-on", "gps"}, 2},
        StatusCase{
            "UnknownFieldToRemove", {"copy", "DIR", "--to", "SUB", "--remove", "GPS,Exif"}, 2},
        StatusCase{"FieldByANumber", {"audit", "DIR", "--key-file", "KEY", "--fail-on", "0"}, 2},
        StatusCase{"EmptyFieldList", {"copy", "DIR", "--to", "SUB", "--remove", ""}, 2},
        StatusCase{"NoSubcommand", {}, 2}, StatusCase{"UnknownSubcommand", {"publish", "DIR"}, 2},
        StatusCase{"MissingDirectory", {"audit"}, 2},
        StatusCase{"DirectoryThatDoesNotExist", {"audit", "/nonexistent/corvale"}, 2},
        StatusCase{"CopyWithoutDestination", {"copy", "DIR"}, 2},
        StatusCase{"BothReportsToStdout", {"audit", "DIR", "--json", "-", "--csv", "-"}, 2},
        StatusCase{"NoWorkers", {"audit", "DIR", "--jobs", "0"}, 2},
        StatusCase{"InspectWithoutFiles", {"inspect"}, 2}, StatusCase{"Help", {"--help"}, 0},
        StatusCase{"SubcommandHelp", {"copy", "--help"}, 0},
        StatusCase{"ReportThatCannotBeStored",
                   {"audit", "DIR", "--key-file", "KEY", "--json", "/nonexistent/corvale/a.json"},
                   1},
        StatusCase{"KeyFileThatIsAFolder", {"audit", "DIR", "--key-file", "SUB"}, 1}),
    CaseName{});

// The help names the words an option takes, never the numbers they become inside.
TEST_F(Cli, HelpNamesTheFieldsAndWhenInspectFails) {
    const auto audit = run({"audit", "--help"});
    EXPECT_EQ(audit.status, 0);
    EXPECT_THAT(audit.out, HasSubstr("--fail-on FIELDS:{GPS,Prompt,C2PA,unaudited} ..."));
    const auto copy = run({"copy", "--help"});
    EXPECT_THAT(copy.out, HasSubstr("--remove FIELDS:{GPS,Prompt,C2PA}=GPS,Prompt,C2PA ..."));
    for (const auto* help : {&audit.out, &copy.out}) {
        EXPECT_EQ(help->find("->"), std::string::npos) << *help;
    }
    EXPECT_THAT(run({"inspect", "--help"}).out,
                HasSubstr("exit with status 1 when a FILE could not be read"));
}

struct StreamCase {
    const char* name;
    // A shell script: @RUN is the audit, @OUT and @ERR catch its output and errors, @FIFO is a
    // FIFO, @LINK a link to it, @GOT where a reader puts what came through.
    std::string script;
    bool read; // whether the report is read back from @GOT
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class ReportToStream : public Cli, public testing::WithParamInterface<StreamCase> {};

// A device or a pipe, named directly or through a link, is written to as it is: there is no file
// there to replace, and a shell hands pipes over under /dev/fd.
TEST_P(ReportToStream, IsWrittenStraightThrough) {
    const auto here = scratch / "streams" / GetParam().name;
    fs::remove_all(here);
    fs::create_directories(here);
    ASSERT_EQ(::mkfifo((here / "fifo").c_str(), 0600), 0);
    fs::create_symlink(here / "fifo", here / "link");
    const std::string runCommand = quoted(CORVALE_CLI) + " audit " + quoted(tree.string()) +
                                   " --key-file " + quoted(keyFile.string());
    std::string script = GetParam().script;
    for (const auto& [marker, value] : std::vector<std::pair<std::string, std::string>>{
             {"@RUN", runCommand},
             {"@OUT", ">" + quoted((here / "out").string())},
             {"@ERR", "2>" + quoted((here / "err").string())},
             {"@FIFO", quoted((here / "fifo").string())},
             {"@LINK", quoted((here / "link").string())},
             {"@GOT", quoted((here / "got").string())},
             {"@STATUS", quoted((here / "status").string())}}) {
        script = replaced(script, marker, value);
    }
    const int raw = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << slurp(here / "err");
    EXPECT_EQ(slurp(here / "err"), statusLine);
    EXPECT_EQ(slurp(here / "out"), slurp(fs::path(CORVALE_GOLDEN_DIR) / "table.txt"));
    if (GetParam().read) {
        EXPECT_EQ(slurp(here / "got"), golden("audit.csv"));
    }
    EXPECT_EQ(fs::status(here / "fifo").type(), fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ReportToStream,
    testing::Values(
        StreamCase{"NullDevice", "@RUN --csv /dev/null </dev/null @OUT @ERR", false},
        // The reader gives up after a minute, so a run that never opens the FIFO cannot hang.
        StreamCase{"Fifo",
                   "timeout 60 cat @FIFO >@GOT & @RUN --csv @FIFO @OUT @ERR; s=$?; wait; exit $s",
                   true},
        StreamCase{"LinkToAFifo",
                   "timeout 60 cat @FIFO >@GOT & @RUN --csv @LINK @OUT @ERR; s=$?; wait; exit $s",
                   true},
        // What `--csv >(cat)` hands over: a pipe's end, open as descriptor 3.
        StreamCase{"PipeUnderDevFd",
                   "{ @RUN --csv /dev/fd/3 3>&1 @OUT @ERR; echo $? >@STATUS; } | cat >@GOT; "
                   "exit $(cat @STATUS)",
                   true}),
    CaseName{});

struct RefusedTargetCase {
    const char* name;
    const char* target; // below the case's folder, or an absolute path
    friend void PrintTo(const RefusedTargetCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedTarget : public Cli, public testing::WithParamInterface<RefusedTargetCase> {};

// Replacing a link with the report would leave what it points to stale and the link gone; a
// folder or a socket cannot take a report. Standard output redirected to a file is such a link.
TEST_P(RefusedTarget, IsLeftAsItIs) {
    const auto here = scratch / "refused" / GetParam().name;
    fs::remove_all(here);
    fs::create_directories(here / "folder");
    std::ofstream(here / "real.json") << "[]";
    fs::create_symlink(here / "real.json", here / "link.json");
    fs::create_symlink(here / "folder", here / "folder-link");
    fs::create_symlink(here / "nowhere", here / "dangling");
    const auto socket = here / "socket";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const fs::path target = fs::path(GetParam().target).is_absolute() ? fs::path(GetParam().target)
                                                                      : here / GetParam().target;
    const auto before = fs::symlink_status(target).type();
    const auto outcome =
        run({"audit", tree.string(), "--key-file", keyFile.string(), "--json", target.string()});
    ::close(listening);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, statusLine + "Did not save \u201c" + target.filename().string() +
                               "\u201d: it is a link or a special file, not a regular file, so "
                               "it was left as it is (use - for standard output).\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fs::symlink_status(target).type(), before);
    EXPECT_EQ(slurp(here / "real.json"), "[]");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedTarget,
                         testing::Values(RefusedTargetCase{"LinkToAFile", "link.json"},
                                         RefusedTargetCase{"StdoutRedirectedToAFile",
                                                           "/dev/stdout"},
                                         RefusedTargetCase{"Folder", "folder"},
                                         RefusedTargetCase{"LinkToAFolder", "folder-link"},
                                         RefusedTargetCase{"DanglingLink", "dangling"},
                                         RefusedTargetCase{"Socket", "socket"}),
                         CaseName{});

TEST_F(Cli, AKeyFileIsCreatedPrivatelyAndGivesTheSameIdsNextTime) {
    const auto fresh = scratch / "keys/fresh.key";
    const auto first = run({"audit", tree.string(), "--json", "-", "--key-file", fresh.string()});
    ASSERT_EQ(first.status, 0) << first.err;
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
    EXPECT_EQ(info.st_size, 32);
    const auto second = run({"audit", tree.string(), "--json", "-", "--key-file", fresh.string()});
    EXPECT_EQ(second.out, first.out);
    EXPECT_NE(first.out, golden("audit.json")); // a different key, different IDs
    EXPECT_EQ(first.out.find(slurp(fresh)), std::string::npos);
}

TEST_F(Cli, WithoutAKeyFileTheInstallationsKeyFileIsMadeOnceAndKept) {
    // The suite points XDG_DATA_HOME into its scratch folder and the session bus nowhere, so
    // this is the path of a server or CI machine: no secret store answers.
    const auto data = scratch / "data/corvale";
    const auto first = run({"audit", tree.string(), "--json", "-"});
    ASSERT_EQ(first.status, 0) << first.err;
    struct stat info {};
    ASSERT_EQ(::stat((data / "manifestKey").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
    ASSERT_EQ(::stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0700u);
    EXPECT_EQ(run({"audit", tree.string(), "--json", "-"}).out, first.out);
    EXPECT_EQ(
        run({"audit", tree.string(), "--json", "-", "--key-file", (data / "manifestKey").string()})
            .out,
        first.out);
}

TEST_F(Cli, QtTheKeychainAndLibheifAreLoadedOnlyWhenTheRunNeedsThem) {
    // The loader's own account of what it loaded (glibc's LD_DEBUG), so that a link to Qt that
    // creeps back shows here rather than in a slower start.
    const auto loads = [](const Outcome& outcome, const std::string& library) {
        return outcome.err.find("calling init: ") != std::string::npos &&
               std::regex_search(outcome.err, std::regex("calling init: [^\n]*/" + library));
    };
    const auto fresh = "XDG_DATA_HOME=" + quoted((scratch / "fresh-data").string());
    const auto version = run({"--version"}, CORVALE_CLI, "LD_DEBUG=libs");
    EXPECT_EQ(version.status, 0);
    EXPECT_FALSE(loads(version, "libQt6Core")) << version.err;
    EXPECT_FALSE(loads(version, "libheif")) << version.err; // and its codecs with it
    const auto withKeyFile =
        run({"audit", tree.string(), "--json", "-", "--key-file", keyFile.string()}, CORVALE_CLI,
            "LD_DEBUG=libs " + fresh);
    EXPECT_EQ(withKeyFile.status, 0);
    EXPECT_TRUE(loads(withKeyFile, "libc.so")); // the account is there to be read
    EXPECT_FALSE(loads(withKeyFile, "libQt6Core")) << withKeyFile.err;
    EXPECT_FALSE(loads(withKeyFile, "libcorvale-keystore"));
    EXPECT_FALSE(loads(withKeyFile, "libheif")); // no HEIF or AVIF file in the tree
    // No key file in the data folder yet: the secret store is asked, through the module.
    const auto installation =
        run({"audit", tree.string(), "--json", "-"}, CORVALE_CLI, "LD_DEBUG=libs " + fresh);
    EXPECT_EQ(installation.status, 0);
    EXPECT_TRUE(loads(installation, "libcorvale-keystore.so"));
    EXPECT_TRUE(fs::exists(scratch / "fresh-data/corvale/manifestKey"));
}

// The verbose version names the path of each step that has one of its own beside a library's,
// as this build and the lcms loaded decide it, in either order of the two options.
TEST_F(Cli, TheVerboseVersionSaysWhichPathsRun) {
    const PhotoAudit::ColourTables colour = PhotoAudit::colourTables();
    for (const auto& options : {std::vector<std::string>{"--version", "--verbose"},
                                std::vector<std::string>{"--verbose", "--version"}}) {
        const auto verbose = run(options);
        EXPECT_EQ(verbose.status, 0);
        EXPECT_THAT(verbose.out, testing::StartsWith("corvale-cli "));
        EXPECT_THAT(verbose.out,
                    testing::HasSubstr(colour.used ? "\ncolour: matrix-shaper tables of lcms "
                                                   : "\ncolour: lcms's own transforms"));
        EXPECT_THAT(verbose.out, testing::HasSubstr("\npng: plain 8-bit truecolour"));
        EXPECT_THAT(verbose.out, testing::ContainsRegex("\ncores: [0-9]+ usable; jobs by default"));
    }
    EXPECT_EQ(run({"--version"}).out.find("colour:"), std::string::npos);
}

TEST_F(Cli, WithoutItsKeystoreModuleOnlyTheSecretStoreIsOutOfReach) {
    // The program alone in a folder, as after a broken installation: nothing but the
    // installation's key needs the module, and that says which file is missing.
    const auto alone = scratch / "alone";
    fs::create_directories(alone);
    fs::copy_file(CORVALE_CLI, alone / "corvale-cli", fs::copy_options::overwrite_existing);
    const auto program = (alone / "corvale-cli").string();
    const auto fresh = "XDG_DATA_HOME=" + quoted((scratch / "alone-data").string());

    EXPECT_EQ(run({"--version"}, program).status, 0);
    const auto withKeyFile =
        run({"audit", tree.string(), "--json", "-", "--key-file", keyFile.string()}, program);
    EXPECT_EQ(withKeyFile.status, 0) << withKeyFile.err;
    EXPECT_EQ(withKeyFile.out, golden("audit.json"));

    const auto installation = run({"audit", tree.string(), "--json", "-"}, program, fresh);
    EXPECT_EQ(installation.status, 1);
    EXPECT_EQ(installation.out, "");
    EXPECT_EQ(installation.err,
              "The desktop's secret store cannot be asked without its module "
              "\u201clibcorvale-keystore.so\u201d: it is not in " +
                  (alone / CORVALE_KEYSTORE_FROM_BINDIR).lexically_normal().string() +
                  ". Use --key-file to give a key file instead.\n");
    EXPECT_FALSE(fs::exists(scratch / "alone-data/corvale/manifestKey"));
}

struct KeyFileCase {
    const char* name;
    // The key file's bytes and mode; none: no file. "FOLDER" and "FIFO" make those instead.
    std::optional<std::string> bytes;
    mode_t mode;
    std::string err; // after the status line, or the whole of it when the key is refused
    friend void PrintTo(const KeyFileCase& c, std::ostream* os) { *os << c.name; }
};

class KeyFile : public Cli, public testing::WithParamInterface<KeyFileCase> {};

// A key protects the item IDs only when it cannot be guessed: a short one is refused before
// anything is audited, with what to do about it. A key file others may read is used, with a
// warning said once. A missing one is made: 32 random bytes, readable by its owner only.
TEST_P(KeyFile, IsUsedRefusedOrMade) {
    const auto& c = GetParam();
    const auto folder = scratch / "keyfiles" / c.name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto key = folder / "team.key";
    const auto report = folder / "audit.json";
    if (c.bytes == "FOLDER") {
        fs::create_directory(key);
    } else if (c.bytes == "FIFO") {
        ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
    } else if (c.bytes) {
        put(key, *c.bytes);
        ASSERT_EQ(::chmod(key.c_str(), c.mode), 0);
    }
    const auto outcome = run({"audit", tree.string(), "--key-file", key.string(), "--json",
                              report.string(), "--jobs", "2"});
    const auto refused = outcome.status == 1;
    const auto expected = [&](const std::string& text) {
        std::string line = text;
        const std::string placeholder = "KEY";
        if (const auto at = line.find(placeholder); at != std::string::npos) {
            line.replace(at, placeholder.size(), key.string());
        }
        return line;
    };
    if (!refused) {
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, expected(c.err) + statusLine);
        EXPECT_TRUE(fs::exists(report));
    } else {
        EXPECT_EQ(outcome.err, expected(c.err));
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(report)); // nothing audited, nothing written
    }
    struct stat info {};
    if (!c.bytes) {
        ASSERT_EQ(::stat(key.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777u, 0600u);
        EXPECT_EQ(info.st_size, 32);
    } else if (c.bytes != "FOLDER" && c.bytes != "FIFO") {
        EXPECT_EQ(slurp(key), *c.bytes); // never replaced, whatever was wrong with it
    }
    // The golden manifest was made with the suite's key: the same key, the same IDs.
    if (c.bytes == slurp(keyFile)) {
        EXPECT_EQ(slurp(report), golden("audit.json"));
    }
}

std::string shortKeyMessage(int bytes) {
    return "The key file \u201cteam.key\u201d holds " + std::to_string(bytes) +
           " bytes; a key needs at least 16 random bytes. Remove the file to have a new 32-byte "
           "key made, or give a longer one.\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFile,
    testing::Values(
        KeyFileCase{"Missing", std::nullopt, 0, ""},
        KeyFileCase{"Empty", "", 0600, shortKeyMessage(0)},
        KeyFileCase{"ThreeBytes", "abc", 0600, shortKeyMessage(3)},
        KeyFileCase{"FifteenBytes", std::string(15, 'k'), 0600, shortKeyMessage(15)},
        KeyFileCase{"SixteenBytes", "0123456789abcdef", 0600, ""},
        KeyFileCase{"ThirtyTwoBytes", std::string(32, '\xa5'), 0400, ""},
        KeyFileCase{"TheSuitesKeyReadableByOthers", "corvale golden key, any length will do", 0644,
                    "Other users may read or change the key file \u201cteam.key\u201d: it is used "
                    "all the same. Keep it private with: chmod 600 KEY\n"},
        KeyFileCase{"WritableByTheGroup", std::string(16, 'g'), 0620,
                    "Other users may read or change the key file \u201cteam.key\u201d: it is used "
                    "all the same. Keep it private with: chmod 600 KEY\n"},
        KeyFileCase{"Folder", "FOLDER", 0,
                    "Cannot use the key file \u201cteam.key\u201d: it is a folder.\n"},
        KeyFileCase{"Fifo", "FIFO", 0,
                    "Cannot use the key file \u201cteam.key\u201d: it is not a regular file.\n"}),
    CaseName{});

TEST_F(Cli, CopyRefusesADestinationInsideTheScannedDirectory) {
    const auto before = std::distance(fs::recursive_directory_iterator(tree), {});
    for (const auto& destination : {tree, tree / "sub"}) {
        const auto outcome = run(
            {"copy", tree.string(), "--to", destination.string(), "--key-file", keyFile.string()});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "Choose a destination outside the scanned directory.\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(tree), {}), before);
}

TEST_F(Cli, CopyWritesTheFolderSaysWhatWasSkippedAndItsManifestCompares) {
    const auto destination = scratch / "copies";
    fs::create_directories(destination);
    const auto outcome = run({"copy", tree.string(), "--to", destination.string(), "--remove",
                              "GPS,Prompt", "--key-file", keyFile.string(), "--jobs", "2"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The audit's listing, then the summary.
    const auto table = slurp(fs::path(CORVALE_GOLDEN_DIR) / "table.txt");
    ASSERT_THAT(outcome.out, StartsWith(table));
    std::smatch match;
    const auto summary = outcome.out.substr(table.size());
    ASSERT_TRUE(std::regex_match(
        summary, match,
        std::regex("3 verified copies \u00b7 1 skipped \u00b7 (Verified photos [0-9A-F]{8})\n")))
        << outcome.out;
    EXPECT_EQ(outcome.err, statusLine + "skipped " + id("claims/d.png") +
                               "  claims/d.png: " + Fault::provenanceKept + "\n");

    const auto folder = destination / match[1].str();
    if (updateGolden("copy.json", slurp(folder / "audit.json"), folder)) {
        GTEST_SKIP() << "golden file written";
    }
    EXPECT_EQ(slurp(folder / "audit.json"), golden("copy.json", folder));
    EXPECT_TRUE(fs::exists(folder / ("Photo-" + id("a.jpg") + ".png")));
    EXPECT_FALSE(fs::exists(folder / ("Photo-" + id("claims/d.png") + ".png")));

    const auto compared = run({"compare", (folder / "audit.json").string(), tree.string(),
                               "--key-file", keyFile.string()});
    EXPECT_EQ(compared.status, 0) << compared.err;
    EXPECT_THAT(compared.out, testing::EndsWith(" differences compared by local item ID.\n"));
}

// Every file is judged by its bytes: pictures under other names are audited as their kind,
// pictures in formats read for their metadata only are listed as such, pictures not read at all
// are named with the reason whether their name or their bytes say so, and a file named as a
// picture that is none is unreadable. --fail-on unaudited turns every one not audited into a
// failure and passes once only audited pictures remain. Reports name none of them.
TEST_F(Cli, AMixedTreeAccountsForEveryPicture) {
    const auto mixed = scratch / "mixed";
    put(mixed / "a.jpg", runs_test::gpsJpeg());
    put(mixed / "scan.tif", runs_test::gpsTiff());
    put(mixed / "anim.gif", runs_test::gif());
    put(mixed / "photo.jfif", runs_test::gpsJpeg());
    put(mixed / "photo.bin", runs_test::gpsJpeg());
    put(mixed / "notes.txt", "no picture");
    put(mixed / "clip.mov", "not read");
    put(mixed / "icon.ico", "named as an icon");
    put(mixed / "picture.dat", runs_test::bmp());
    const auto listed = run({"audit", mixed.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "5 images audited \u00b7 1 unreadable \u00b7 2 not audited\n");
    EXPECT_THAT(listed.out, HasSubstr(id("scan.tif") + "  GPS                scan.tif  (TIFF, "
                                                       "audit only: no copy)\n"));
    EXPECT_THAT(listed.out, HasSubstr(id("anim.gif") + "  none               anim.gif  (GIF, "
                                                       "audit only: no copy)\n"));
    EXPECT_THAT(listed.out, HasSubstr(id("photo.bin") + "  GPS                photo.bin\n"));
    EXPECT_THAT(listed.out, HasSubstr(id("photo.jfif") + "  GPS                photo.jfif\n"));
    EXPECT_THAT(listed.out,
                testing::EndsWith("unreadable  clip.mov: Use a single-frame JPEG, PNG or HEIC up "
                                  "to 50 MP. This file is not a picture: its first bytes match "
                                  "none of the formats Corvale reads.\n"
                                  "not audited  icon.ico: Corvale does not read icon files.\n"
                                  "not audited  picture.dat: Corvale does not read BMP files.\n"));
    EXPECT_THAT(listed.out, testing::Not(HasSubstr("notes.txt")));

    const auto gate = run({"audit", mixed.string(), "--key-file", keyFile.string(), "--fail-on",
                           "unaudited", "--json", (scratch / "mixed.json").string()});
    EXPECT_EQ(gate.status, 3);
    EXPECT_THAT(gate.err,
                HasSubstr("Could not audit clip.mov: Use a single-frame JPEG, PNG or HEIC up to "
                          "50 MP. This file is not a picture: its first bytes match none of the "
                          "formats Corvale reads.\n"
                          "Did not audit icon.ico: Corvale does not read icon files.\n"
                          "Did not audit picture.dat: Corvale does not read BMP files.\n"));
    EXPECT_THAT(gate.err, testing::Not(HasSubstr("Found")));
    const auto manifest = slurp(scratch / "mixed.json");
    EXPECT_THAT(manifest, HasSubstr(id("scan.tif")));
    for (const char* name : {"clip", "anim", "scan", "mov", "gif", "photo", "picture", "icon"}) {
        EXPECT_THAT(manifest, testing::Not(HasSubstr(name)));
    }

    for (const char* name : {"clip.mov", "icon.ico", "picture.dat"}) {
        fs::remove(mixed / name);
    }
    const auto passed =
        run({"audit", mixed.string(), "--key-file", keyFile.string(), "--fail-on", "unaudited"});
    EXPECT_EQ(passed.status, 0) << passed.err;
}

// A file that a limit read only in part keeps its row, and is named with the limit: in the
// listing, in the status and, with --fail-on unaudited, as a failure. Never as a clean file.
TEST_F(Cli, AFileReadInPartIsNamedAndFailsTheGate) {
    const auto inPart = scratch / "in-part";
    put(inPart / "a.jpg", runs_test::jpegPastTheBlockLimit());
    const std::string reason =
        "This JPEG file has more than 8 metadata segments; Corvale did not read them all.";
    const auto listed = run({"audit", inPart.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "1 images audited \u00b7 0 unreadable \u00b7 1 read in part\n");
    EXPECT_THAT(listed.out, HasSubstr(id("a.jpg") + "  none"));
    EXPECT_THAT(listed.out, testing::EndsWith("read in part  a.jpg: " + reason + "\n"));

    const auto gate =
        run({"audit", inPart.string(), "--key-file", keyFile.string(), "--fail-on", "unaudited"});
    EXPECT_EQ(gate.status, 3);
    EXPECT_THAT(gate.err, HasSubstr("Did not audit all of a.jpg: " + reason + "\n"));

    const auto inspected = run({"inspect", (inPart / "a.jpg").string()});
    EXPECT_EQ(inspected.status, 0);
    EXPECT_THAT(inspected.out, HasSubstr("\"notReadWhole\":\"" + reason + "\""));
}

// The chosen folder exists but cannot be read: a failure naming it, not an empty audit. Run as
// nobody where the tests run as root, who reads any folder.
TEST_F(Cli, AFolderThatCannotBeReadFailsTheAudit) {
    const auto open = scratch / "open";
    put(open / "key", "corvale golden key, any length will do");
    put(open / "Locked/a.jpg", runs_test::gpsJpeg());
    fs::permissions(scratch, fs::perms::all);
    fs::permissions(open, fs::perms::all);
    // Private to whoever runs the command, so that no warning about it joins the output.
    fs::permissions(open / "key", fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((open / "key").c_str(), 65534, 65534), 0);
    }
    fs::permissions(open / "Locked", fs::perms::none);
    std::vector<std::string> arguments{"audit",      (open / "Locked").string(),
                                       "--key-file", (open / "key").string(),
                                       "--fail-on",  "unaudited"};
    const auto outcome =
        runCli(scratch / "locked",
               {arguments, std::nullopt, CORVALE_CLI,
                ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : ""});
    fs::permissions(open / "Locked", fs::perms::owner_all);
    fs::permissions(scratch, fs::perms::owner_all);
    ASSERT_NE(outcome.status, -1) << "did not exit";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Cannot read the folder \u201cLocked\u201d: permission denied.\n");
}

// The exit status tells a copy that could not be written (here: over the file size limit the
// shell sets, as a full disk refuses it) from one left out by the fields chosen.
TEST_F(Cli, CopyExitsWithStatus4OnlyWhenACopyCouldNotBeWritten) {
    const auto photos = scratch / "sizes";
    ImageMaker::JpegOptions large;
    large.width = 320;
    large.height = 240;
    put(photos / "large.jpg", runs_test::text(ImageMaker::jpeg(large)));
    put(photos / "small.jpg", runs_test::text(ImageMaker::jpeg({})));
    put(photos / "claim.png", runs_test::claimPng());
    const auto destination = scratch / "sizes-copies";
    fs::create_directories(destination);
    static int counter = 0;
    const auto copy = [&](const std::string& limit, const std::string& remove) {
        return runCli(scratch / ("sized" + std::to_string(++counter)),
                      {{"copy", photos.string(), "--to", destination.string(), "--remove", remove,
                        "--key-file", keyFile.string()},
                       std::nullopt,
                       CORVALE_CLI,
                       limit});
    };

    // Keeping C2PA refuses the claim's copy: the run did what it was asked.
    const auto chosen = copy("", "GPS,Prompt");
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_THAT(chosen.out, HasSubstr("2 verified copies \u00b7 1 skipped"));

    // 16 KB holds the small copy and the manifest, not the large copy.
    const auto full = copy("trap '' XFSZ; ulimit -f 16;", "GPS,Prompt,C2PA");
    EXPECT_EQ(full.status, 4) << full.err;
    EXPECT_THAT(full.out, HasSubstr("2 verified copies \u00b7 1 skipped"));
    EXPECT_THAT(full.err, HasSubstr("large.jpg: File too large.\n"));
    EXPECT_THAT(full.err, testing::EndsWith("1 copies could not be written; the others are "
                                            "verified and audit.json lists them all.\n"));
}

TEST_F(Cli, CopyWithKeepJpegCopiesJpegPhotosAsJpegAndSaysHowMany) {
    const auto destination = scratch / "jpeg-copies";
    fs::create_directories(destination);
    const auto outcome = run({"copy", tree.string(), "--to", destination.string(), "--remove",
                              "GPS,Prompt,C2PA", "--keep-jpeg", "--key-file", keyFile.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(outcome.out, match,
                                  std::regex("4 verified copies \u00b7 0 skipped \u00b7 (Verified "
                                             "photos [0-9A-F]{8}) \u00b7 2 kept as JPEG\n$")))
        << outcome.out;
    const auto folder = destination / match[1].str();
    for (const char* jpeg : {"a.jpg", "sub/c.jpg"}) {
        EXPECT_TRUE(fs::exists(folder / ("Photo-" + id(jpeg) + ".jpg"))) << jpeg;
    }
    for (const char* png : {"b.PNG", "claims/d.png"}) {
        EXPECT_TRUE(fs::exists(folder / ("Photo-" + id(png) + ".png"))) << png;
    }
}

TEST_F(Cli, CopyWithKeepFormatSaysHowManyCopiesKeptTheirFormat) {
    const auto destination = scratch / "kept-copies";
    fs::create_directories(destination);
    const auto outcome = run({"copy", tree.string(), "--to", destination.string(), "--remove",
                              "GPS,Prompt,C2PA", "--keep-format", "--key-file", keyFile.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(outcome.out, match,
                                  std::regex("4 verified copies \u00b7 0 skipped \u00b7 (Verified "
                                             "photos [0-9A-F]{8}) \u00b7 4 kept their format\n$")))
        << outcome.out;
    const auto folder = destination / match[1].str();
    EXPECT_TRUE(fs::exists(folder / ("Photo-" + id("a.jpg") + ".jpg")));
    EXPECT_TRUE(fs::exists(folder / ("Photo-" + id("b.PNG") + ".png")));
}

// Starts the command in a child with `input` as its standard input (none: /dev/null), its output
// thrown away and its standard error in `err`; `beforeExec` runs in the child first. The caller
// waits for it.
pid_t startCli(const std::vector<std::string>& arguments, const std::string& err,
               const std::function<void()>& beforeExec = {}, int input = -1) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (beforeExec) {
            beforeExec();
        }
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nullFd = ::open("/dev/null", O_RDWR);
        ::dup2(input >= 0 ? input : nullFd, STDIN_FILENO);
        ::dup2(nullFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(CORVALE_CLI, argv.data());
        ::_exit(127);
    }
    return child;
}

// A stop request ends the command as Ctrl-C does: at the next file, saying so, with status 130,
// never by the signal's default of dying on the spot. The request is made pending before the
// command starts (blocked, then raised), so it arrives at a point the test chooses: as soon as
// the command is ready to honour it, before any file is copied.
struct SignalCase {
    const char* name;
    int signal;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class StopSignal : public Cli, public testing::WithParamInterface<SignalCase> {};

TEST_P(StopSignal, EndsTheCopyBetweenFiles) {
    const auto destination = scratch / (std::string("stopped-") + GetParam().name);
    fs::create_directories(destination);
    const auto err = destination.string() + ".err";
    const std::vector<std::string> arguments{
        CORVALE_CLI,          "copy",       tree.string(),   "--to",
        destination.string(), "--key-file", keyFile.string()};
    const int signal = GetParam().signal;
    const pid_t child = startCli(arguments, err, [signal] {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, signal);
        ::sigprocmask(SIG_BLOCK, &stop, nullptr);
        ::raise(signal);
    });
    ASSERT_GE(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_THAT(slurp(err), testing::EndsWith("Interrupted; nothing was copied.\n"));
    EXPECT_TRUE(fs::is_empty(destination));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         testing::Values(SignalCase{"Interrupt", SIGINT},
                                         SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}),
                         CaseName());

// Waits for `child` to end, for at most `seconds`; kills it and returns nothing if it did not,
// so that a hang fails the test instead of holding the suite.
std::optional<int> waitEnded(pid_t child, int seconds) {
    int status = 0;
    for (int tries = 0; tries < seconds * 1000; ++tries) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return std::nullopt;
}

// Waits until `child` sleeps in poll(), where the command waits for anything that may never
// come, as the kernel shows it; gives up after a while, for a kernel that shows nothing.
void waitUntilWaiting(pid_t child) {
    const auto wchan = "/proc/" + std::to_string(child) + "/wchan";
    for (int tries = 0; tries < 10'000; ++tries) {
        if (slurp(wchan).find("poll") != std::string::npos) {
            return;
        }
        ::usleep(1000);
    }
}

// Nothing that can wait without end holds the command past a stop request: a list, a report
// target or a standard input that nobody ever opens or writes. Images and prior manifests that
// are FIFOs are refused at once without waiting at all.
struct WaitCase {
    const char* name;
    std::vector<std::string> arguments; // after the program; FIFO stands for a fresh FIFO
    bool needsStop;                     // false: ends on its own
    int status;
    std::string errEnd;
};

class Waiting : public Cli, public testing::WithParamInterface<WaitCase> {};

TEST_P(Waiting, NeverOutlastsAStopRequest) {
    const auto fifo = scratch / (std::string("fifo-") + GetParam().name);
    const auto folder = scratch / (std::string("fifo-folder-") + GetParam().name);
    fs::create_directories(folder);
    put(folder / "a.jpg", runs_test::plainJpeg());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "waits.jpg").c_str(), 0600), 0);
    std::vector<std::string> arguments{CORVALE_CLI};
    for (const auto& argument : GetParam().arguments) {
        arguments.push_back(argument == "FIFO"     ? fifo.string()
                            : argument == "FOLDER" ? folder.string()
                            : argument == "KEY"    ? keyFile.string()
                            : argument == "DEST"   ? scratch.string()
                                                   : argument);
    }
    const auto err = fifo.string() + ".err";
    // Standard input is a pipe whose writer stays open and silent, as a terminal nobody types at.
    int silent[2];
    ASSERT_EQ(::pipe(silent), 0);
    const pid_t child = startCli(arguments, err, {}, silent[0]);
    ASSERT_GE(child, 0);
    std::optional<int> status;
    if (GetParam().needsStop) {
        waitUntilWaiting(child);
        ASSERT_EQ(::kill(child, SIGINT), 0);
    }
    status = waitEnded(child, 20);
    ::close(silent[0]);
    ::close(silent[1]);
    ASSERT_TRUE(status) << "still waiting: " << slurp(err);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), GetParam().status);
    EXPECT_THAT(slurp(err), testing::EndsWith(GetParam().errEnd));
}

INSTANTIATE_TEST_SUITE_P(
    Fifos, Waiting,
    testing::Values(WaitCase{"ListNobodyOpens",
                             {"audit", "FOLDER", "--files-from", "FIFO", "--key-file", "KEY"},
                             true,
                             130,
                             "Interrupted; no report was written.\n"},
                    WaitCase{"ListOnSilentStandardInput",
                             {"copy", "FOLDER", "--to", "DEST", "--files-from", "-", "--key-file",
                              "KEY"},
                             true,
                             130,
                             "Interrupted; nothing was copied.\n"},
                    WaitCase{"ReportNobodyReads",
                             {"audit", "FOLDER", "--json", "FIFO", "--key-file", "KEY"},
                             true,
                             130,
                             "Interrupted; no report was written.\n"},
                    WaitCase{"ImageInTheFolder",
                             {"audit", "FOLDER", "--key-file", "KEY"},
                             false,
                             0,
                             "1 images audited \u00b7 1 unreadable\n"},
                    WaitCase{"PriorManifest",
                             {"compare", "FIFO", "FOLDER", "--key-file", "KEY"},
                             false,
                             1,
                             "it is not a regular file.\n"}),
    CaseName());

// A merge ends on a stop request too, and leaves no manifest behind.
TEST_F(Cli, MergeStoppedWritesNoManifest) {
    const auto input = scratch / "merge-stopped.json";
    put(input, golden("audit.json"));
    const auto output = scratch / "merge-stopped-out.json";
    const auto err = scratch / "merge-stopped.err";
    const pid_t child =
        startCli({CORVALE_CLI, "merge", input.string(), input.string(), "--json", output.string()},
                 err.string(), [] {
                     sigset_t stop;
                     sigemptyset(&stop);
                     sigaddset(&stop, SIGTERM);
                     ::sigprocmask(SIG_BLOCK, &stop, nullptr);
                     ::raise(SIGTERM);
                 });
    ASSERT_GE(child, 0);
    const auto status = waitEnded(child, 20);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 130);
    EXPECT_EQ(slurp(err), "Interrupted; no manifest was written.\n");
    EXPECT_FALSE(fs::exists(output));
}

// A second request ends the command at once, by the signal, whatever the first is waiting for.
// Both are made pending before the command starts (blocked, then raised), so both arrive as soon
// as it can take them, with no chance for it to end between the two.
TEST_F(Cli, ASecondStopRequestEndsTheCommandAtOnce) {
    const auto fifo = scratch / "fifo-twice";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = startCli({CORVALE_CLI, "audit", tree.string(), "--files-from",
                                  fifo.string(), "--key-file", keyFile.string()},
                                 fifo.string() + ".err", [] {
                                     sigset_t stop;
                                     sigemptyset(&stop);
                                     sigaddset(&stop, SIGINT);
                                     sigaddset(&stop, SIGTERM);
                                     ::sigprocmask(SIG_BLOCK, &stop, nullptr);
                                     ::raise(SIGINT);
                                     ::raise(SIGTERM);
                                 });
    ASSERT_GE(child, 0);
    const auto status = waitEnded(child, 20);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status)) << "exited with " << WEXITSTATUS(*status);
    // Whichever the handler takes second is the one it dies by.
    EXPECT_THAT(WTERMSIG(*status), testing::AnyOf(SIGINT, SIGTERM));
}

// Stopped while it copies, the command finishes the images under way, stores the manifest and
// leaves the note that the folder is not a finished run, as the window's stop does. The tree is
// large enough that the signal, sent once the first copy exists, finds images still waiting.
TEST_F(Cli, CopyStoppedWhileCopyingLeavesTheNoteAndAManifestOfTheCopiesItMade) {
    const auto photos = scratch / "many";
    constexpr int count = 240;
    ImageMaker::JpegOptions options;
    options.width = 320;
    options.height = 240;
    const auto jpeg = runs_test::text(ImageMaker::jpeg(options));
    for (int i = 0; i < count; ++i) {
        put(photos / ("p" + std::to_string(i) + ".jpg"), jpeg);
    }
    const auto destination = scratch / "stopped-while-copying";
    fs::create_directories(destination);
    const auto err = destination.string() + ".err";
    const std::vector<std::string> arguments{
        CORVALE_CLI,          "copy",       photos.string(), "--to",
        destination.string(), "--key-file", keyFile.string()};
    const pid_t child = startCli(arguments, err);
    ASSERT_GE(child, 0);
    // Waits for the first finished copy: a copy gets its name only once it is verified. The
    // bound only guards against a hang.
    const auto firstCopy = [&destination] {
        std::error_code ec;
        for (const auto& folder : fs::directory_iterator(destination, ec)) {
            for (const auto& file : fs::directory_iterator(folder.path(), ec)) {
                if (file.path().filename().string().starts_with("Photo-")) {
                    return true;
                }
            }
        }
        return false;
    };
    int status = 0;
    bool exited = false;
    for (int tries = 0; tries < 600'000 && !firstCopy(); ++tries) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        ::usleep(100);
    }
    ASSERT_FALSE(exited) << "the command ended before it could be stopped: " << slurp(err);
    ASSERT_EQ(::kill(child, SIGINT), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_THAT(slurp(err),
                testing::EndsWith("Interrupted; the images not reached were not copied.\n"));

    const std::vector<fs::directory_entry> folders(fs::directory_iterator(destination), {});
    ASSERT_EQ(folders.size(), 1u);
    const fs::path folder = folders.front().path();
    EXPECT_EQ(slurp(folder / "INTERRUPTED.txt"), PhotoAudit::InterruptedNote::text);
    const auto manifest = nlohmann::json::parse(slurp(folder / "audit.json"));
    ASSERT_EQ(manifest.size(), static_cast<std::size_t>(count));
    std::size_t copies = 0;
    for (const auto& row : manifest) {
        if (!row.contains("copyHash")) {
            continue;
        }
        ++copies;
        const auto copy = folder / ("Photo-" + row["id"].get<std::string>() + ".png");
        ASSERT_TRUE(fs::exists(copy)) << copy;
        EXPECT_EQ(PhotoAudit::digest(ImageMaker::readFile(copy)), row["copyHash"]) << copy;
    }
    EXPECT_GE(copies, 1u);
    EXPECT_LT(copies, static_cast<std::size_t>(count));
    // Every copy in the folder is one the manifest names: nothing unaccounted for.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files += entry.path().filename().string().starts_with("Photo-") ? 1u : 0u;
    }
    EXPECT_EQ(files, copies);
}

// Remembering is asked for, never the default: a gate audits its files unless told otherwise.
// Asked for, an unchanged folder's rows come from the last audit, with the same reports, and
// --forget reads every file again.
TEST_F(Cli, RemembersOnlyWhenAskedAndForgetsOnRequest) {
    const fs::path photos = TestCorpus::folder / "gps";
    const auto audit = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> arguments{"audit",      photos.string(),
                                           "--key-file", keyFile.string(),
                                           "--json",     (scratch / name).string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.err;
    };
    const fs::path cache = scratch / "cache/corvale";
    const auto plain = audit("plain.json", {});
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_THAT(audit("first.json", {"--remember"}), Not(HasSubstr("unchanged")));
    EXPECT_TRUE(fs::exists(cache));

    const auto manifest = nlohmann::json::parse(slurp(scratch / "plain.json"));
    const auto second = audit("second.json", {"--remember"});
    EXPECT_EQ(second, plain.substr(0, plain.find('\n')) + " \u00b7 " +
                          std::to_string(manifest.size()) + " unchanged since the last audit\n");
    EXPECT_EQ(slurp(scratch / "second.json"), slurp(scratch / "plain.json"));

    EXPECT_EQ(audit("forgot.json", {"--forget"}), plain);
    EXPECT_EQ(slurp(scratch / "forgot.json"), slurp(scratch / "plain.json"));
}

TEST_F(Cli, CompareListsTheDifferencesByItemId) {
    const auto same = scratch / "same.json";
    put(same, golden("audit.json"));
    const auto unchanged =
        run({"compare", same.string(), tree.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(unchanged.status, 0) << unchanged.err;
    EXPECT_EQ(unchanged.out, "0 differences compared by local item ID.\n");
    EXPECT_EQ(unchanged.err, statusLine);

    const auto other = scratch / "other.json";
    put(other, R"([{"id":"000000000000000000000000","originalHash":"h","before":[]}])");
    const auto changed =
        run({"compare", other.string(), tree.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_THAT(changed.out, testing::EndsWith("\n5 differences compared by local item ID.\n"));
}

struct BadManifestCase {
    const char* name;
    std::optional<std::string> bytes; // none: the file does not exist
    std::string message;
    friend void PrintTo(const BadManifestCase& c, std::ostream* os) { *os << c.name; }
};

class BadManifest : public Cli, public testing::WithParamInterface<BadManifestCase> {};

// One sentence that names the file, as the window says it, with where the parser stopped; never
// the JSON library's own message, which quotes bytes of the file and speaks to developers.
TEST_P(BadManifest, FailsWithOneSentenceThatNamesTheFile) {
    const auto prior = scratch / "bad" / "prior.json";
    fs::remove_all(prior.parent_path());
    fs::create_directories(prior.parent_path());
    if (GetParam().bytes) {
        put(prior, *GetParam().bytes);
    }
    const auto outcome =
        run({"compare", prior.string(), tree.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadManifest,
    testing::Values(
        BadManifestCase{"Truncated", R"([{"id":)",
                        "Could not compare with \u201cprior.json\u201d: it is not a JSON document "
                        "(it ends early at line 1, column 8)."},
        BadManifestCase{"Empty", "",
                        "Could not compare with \u201cprior.json\u201d: it is not a JSON document "
                        "(it is empty)."},
        BadManifestCase{"NotJson", "GIF89a",
                        "Could not compare with \u201cprior.json\u201d: it is not a JSON document "
                        "(at line 1, column 1)."},
        BadManifestCase{"InvalidUtf8", "[{\"id\":\"caf\xe9\"}]",
                        "Could not compare with \u201cprior.json\u201d: it is not a JSON document "
                        "(it is not UTF-8 text at line 1, column 12)."},
        BadManifestCase{"HoldsAZeroByte", std::string("[]\n\0", 4),
                        "Could not compare with \u201cprior.json\u201d: it is not a JSON document "
                        "(it holds a zero byte at line 2, column 1)."},
        BadManifestCase{"Object", "{}",
                        "Could not compare with \u201cprior.json\u201d: it is not a JSON array of "
                        "rows."},
        BadManifestCase{"WrongMember", R"([{"id":"a","originalHash":"h","before":"GPS"}])",
                        "Could not compare with \u201cprior.json\u201d: in row 1, member "
                        "\"before\" must be an array of field names."},
        BadManifestCase{"Missing", std::nullopt,
                        "Could not read \u201cprior.json\u201d: no such file or directory."},
        BadManifestCase{"RepeatedId",
                        R"([{"id":"a","originalHash":"h","before":[]},)"
                        R"({"id":"a","originalHash":"h","before":["GPS"]}])",
                        Fault::duplicateItem}),
    CaseName{});

// Every malformed manifest through every command, wherever a file goes: the JSON library's
// messages must not reach a person from any of them.
TEST_F(Cli, NoCommandShowsTheJsonLibrarysText) {
    const std::vector<std::pair<std::string, std::string>> malformed{
        {"truncated", R"([{"id":"a","originalHash":)"},
        {"empty", ""},
        {"not-json", "GIF89a"},
        {"invalid-utf8", "[{\"id\":\"\xc3\x28\",\"originalHash\":\"h\",\"before\":[]}]"},
        {"zero-byte", std::string("[{\"id\":\"a\0\"}]", 13)},
        {"wrong-shape", R"([{"id":1}])"}};
    // "@" is the malformed file, "@DIR" a folder holding it under image names.
    const std::vector<std::vector<std::string>> commands{
        {"compare", "@", "SMALL", "--key-file", "KEY"},
        {"audit", "SMALL", "--key-file", "@"},
        {"audit", "SMALL", "--key-file", "KEY", "--json", "@"},
        {"audit", "@DIR", "--key-file", "KEY", "--explain", "--json", "-"},
        {"copy", "SMALL", "--to", "DEST", "--key-file", "@"},
        {"copy", "@DIR", "--to", "DEST", "--key-file", "KEY"},
        {"inspect", "--pixels", "@"},
        {"merge", "@", "--json", "-"}};
    const auto small = scratch / "malformed" / "small";
    put(small / "c.jpg", runs_test::plainJpeg());
    int runs = 0;
    for (const auto& [name, bytes] : malformed) {
        for (const auto& command : commands) {
            const auto here = scratch / "malformed" / (name + std::to_string(++runs));
            put(here / "prior.json", bytes);
            put(here / "dir" / "m.jpg", bytes);
            put(here / "dir" / "m.png", bytes);
            fs::create_directories(here / "dest");
            std::vector<std::string> arguments;
            for (const auto& word : command) {
                arguments.push_back(word == "@"       ? (here / "prior.json").string()
                                    : word == "@DIR"  ? (here / "dir").string()
                                    : word == "SMALL" ? small.string()
                                    : word == "DEST"  ? (here / "dest").string()
                                    : word == "KEY"   ? keyFile.string()
                                                      : word);
            }
            const auto outcome = run(arguments);
            SCOPED_TRACE(name + ": " + command[0] + " " + command[1]);
            EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
            if (command[0] == "merge") {
                // The input as it was given: another shard's folder holds a prior.json too.
                EXPECT_THAT(outcome.err, StartsWith("Could not merge \u201c" +
                                                    (here / "prior.json").string() + "\u201d: "));
            }
            for (const auto* stream : {&outcome.err, &outcome.out}) {
                EXPECT_EQ(stream->find("json.exception"), std::string::npos) << *stream;
            }
        }
    }
}

struct SpecialPriorCase {
    const char* name;
    const char* path; // "FIFO": a FIFO made for the case
    const char* reason;
    friend void PrintTo(const SpecialPriorCase& c, std::ostream* os) { *os << c.name; }
};

class SpecialPrior : public Cli, public testing::WithParamInterface<SpecialPriorCase> {};

// A FIFO without a writer once blocked the command for ever and /dev/zero was read until memory
// ran out; both are refused before anything is read or audited.
TEST_P(SpecialPrior, IsRefusedNamingTheFile) {
    fs::path prior = GetParam().path;
    if (prior == "FIFO") {
        prior = scratch / "prior.fifo";
        fs::remove(prior);
        ASSERT_EQ(::mkfifo(prior.c_str(), 0600), 0);
    } else if (!fs::exists(prior)) {
        GTEST_SKIP() << prior << " is not available here";
    }
    const auto outcome =
        run({"compare", prior.string(), tree.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Could not read \u201c" + prior.filename().string() +
                               "\u201d: " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialPrior,
    testing::Values(SpecialPriorCase{"Fifo", "FIFO", "it is not a regular file."},
                    SpecialPriorCase{"EndlessDevice", "/dev/zero", "it is not a regular file."},
                    SpecialPriorCase{"Folder", "/tmp", "it is a folder."}),
    CaseName{});

struct NameCase {
    const char* name;
    std::string raw;
    std::string shown;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class HostileName : public Cli, public testing::WithParamInterface<NameCase> {};

// A file name reaches the terminal in messages; a terminal would act on its control characters.
TEST_P(HostileName, IsShownEscaped) {
    const auto folder = scratch / "names" / ("x" + GetParam().raw);
    fs::create_directories(folder);
    const auto outcome =
        run({"compare", folder.string(), tree.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "Could not read \u201cx" + GetParam().shown + "\u201d: it is a folder.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileName,
    testing::Values(NameCase{"WindowTitle", "\x1b]0;owned\x07", "\\u001b]0;owned\\u0007"},
                    NameCase{"ClearScreen", "\x1b[2J\x1b[H", "\\u001b[2J\\u001b[H"},
                    NameCase{"LineBreaks", "a\nb\rc\td", "a\\nb\\rc\\td"},
                    NameCase{"Delete", "a\x7f", "a\\u007f"},
                    NameCase{"C1ControlSequenceIntroducer",
                             "\xc2\x9b"
                             "2J",
                             "\\u009b2J"},
                    NameCase{"C1Range", "\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009f\xc2\xa0"},
                    NameCase{"InvalidByte", "a\xff", "a\\xff"},
                    NameCase{"RawC1Byte",
                             "\x9b"
                             "2J",
                             "\\x9b2J"},
                    NameCase{"TruncatedSequence", "\xe2\x82", "\\xe2\\x82"},
                    NameCase{"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
                    NameCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                    NameCase{"AboveUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                    NameCase{"OtherScriptsStay", "caf\u00e9 \u00b7 \u5199\u771f \U0001F4F7",
                             "caf\u00e9 \u00b7 \u5199\u771f \U0001F4F7"},
                    NameCase{"ReplacementCharacterStays", "\uFFFD", "\uFFFD"}),
    CaseName{});

TEST_F(Cli, ComparisonLinesShowIdsFromThePriorFileEscaped) {
    const auto prior = scratch / "hostile-ids.json";
    put(prior, "[{\"id\":\"\\u001b]0;owned\\u0007\\u009b2J\",\"originalHash\":\"h\","
               "\"before\":[]}]");
    const auto outcome =
        run({"compare", prior.string(), tree.string(), "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.out, StartsWith("Missing \u00b7 \\u001b]0;owned\\u0007\\u009b2J\n"));
}

// Runs the command with its standard error on a new pseudo-terminal, so that it shows its
// progress line, and returns everything the terminal received.
std::string onTerminal(const std::vector<std::string>& arguments) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    const std::string slave = ::ptsname(master);
    std::vector<std::string> argv{CORVALE_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t child = ::fork();
    if (child == 0) {
        const int terminal = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(terminal, STDERR_FILENO);
        std::vector<char*> pointers;
        for (auto& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    // Read until the child's end of the terminal is closed (EIO), so it never blocks on a full
    // buffer.
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << received;
    return received;
}

TEST_F(Cli, ProgressLineShowsFileNamesEscaped) {
    const auto folder = scratch / "progress";
    put(folder / "\x1b]0;owned\x07\x1b[2J\xc2\x9b.jpg", runs_test::plainJpeg());
    const auto shown =
        onTerminal({"audit", folder.string(), "--json", "-", "--key-file", keyFile.string()});
    EXPECT_THAT(shown, HasSubstr("Auditing 0/1  " + folder.string() +
                                 "/\\u001b]0;owned\\u0007\\u001b[2J\\u009b.jpg"));
    // The only escape sequence on the terminal is the progress line's own erase-line.
    for (auto at = shown.find('\x1b'); at != std::string::npos; at = shown.find('\x1b', at + 1)) {
        EXPECT_EQ(shown.substr(at, 3), "\x1b[K") << "at " << at << " of " << shown;
    }
    EXPECT_EQ(shown.find('\x07'), std::string::npos);
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos);
}

// DEL and C1 controls pass through the JSON library unescaped; the line must escape them and
// still parse to the same path.
TEST_F(Cli, InspectLinesCarryNoRawControlsAndStayJson) {
    const std::string name = "\x1b[2J \x7f \xc2\x9b \t.jpg";
    const auto file = scratch / "inspect" / name;
    put(file, runs_test::plainJpeg());
    const auto outcome = run({"inspect", file.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_FALSE(outcome.out.empty());
    const std::string body = outcome.out.substr(0, outcome.out.size() - 1);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<unsigned char>(body[i]);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "control byte at " << i;
        EXPECT_FALSE(byte == 0xc2 && i + 1 < body.size() &&
                     static_cast<unsigned char>(body[i + 1]) < 0xa0)
            << "C1 control at " << i;
    }
    EXPECT_EQ(nlohmann::json::parse(body)["path"], file.string());
}

TEST_F(Cli, InspectDescribesEachFileOnOneLine) {
    const auto outcome = run({"inspect", (tree / "a.jpg").string(), (tree / "b.PNG").string(),
                              (tree / "x.jpg").string(), "--pixels"});
    // Every file gets its line; the one that could not be read fails the command.
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    std::istringstream lines(outcome.out);
    std::vector<nlohmann::ordered_json> objects;
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::ordered_json::parse(line));
    }
    ASSERT_EQ(objects.size(), 3u);

    const auto& jpeg = objects[0];
    std::vector<std::string> members;
    for (const auto& [name, value] : jpeg.items()) {
        members.push_back(name);
    }
    EXPECT_THAT(members,
                testing::ElementsAre("path", "type", "width", "height", "orientation", "fields",
                                     "promptKeywords", "evidence", "notes", "sha256", "pixelHash",
                                     "renditionWidth", "renditionHeight"));
    EXPECT_EQ(jpeg["path"], (tree / "a.jpg").string());
    EXPECT_EQ(jpeg["type"], "public.jpeg");
    EXPECT_EQ(jpeg["width"], 64);
    EXPECT_EQ(jpeg["height"], 48);
    EXPECT_EQ(jpeg["orientation"], 1);
    EXPECT_EQ(jpeg["fields"], nlohmann::json::array({"GPS"}));
    EXPECT_EQ(jpeg["evidence"], nlohmann::ordered_json::parse(R"([{"field": "GPS",
        "where": "EXIF GPS group", "detail": "48.858400 N, 2.294500 E"}])"));
    EXPECT_EQ(jpeg["sha256"], PhotoAudit::digest(ImageMaker::readFile(tree / "a.jpg")));
    EXPECT_EQ(jpeg["renditionWidth"], 64);
    EXPECT_EQ(jpeg["pixelHash"].get<std::string>().size(), 64u);

    const auto& png = objects[1];
    EXPECT_EQ(png["type"], "public.png");
    EXPECT_EQ(png["fields"], nlohmann::json::array({"Prompt"}));
    EXPECT_EQ(png["promptKeywords"], nlohmann::json::array({"parameters", "workflow"}));
    EXPECT_EQ(png["evidence"], nlohmann::ordered_json::parse(R"([
        {"field": "Prompt", "where": "PNG tEXt \"parameters\"", "detail": "a lighthouse"},
        {"field": "Prompt", "where": "PNG tEXt \"workflow\"", "detail": "{}"}])"));

    EXPECT_EQ(objects[2], (nlohmann::ordered_json{{"path", (tree / "x.jpg").string()},
                                                  {"error", Fault::damaged("GIF")}}));
}

// The system's words alone ("No such file or directory") would not say which file; the sentence
// names it, as the window does.
TEST_F(Cli, InspectNamesAnImageTheSystemCannotRead) {
    const auto gone = scratch / "gone.jpg";
    const auto outcome = run({"inspect", gone.string()});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(nlohmann::json::parse(outcome.out),
              (nlohmann::json{{"path", gone.string()},
                              {"error", "Cannot read \u201cgone.jpg\u201d: no such file or "
                                        "directory."}}));
}

TEST_F(Cli, ExplainShowsWhereEachFieldWasFoundUnderItsFile) {
    const auto outcome = run({"audit", tree.string(), "--explain", "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, statusLine);
    if (updateGolden("explain.txt", outcome.out)) {
        GTEST_SKIP() << "golden file written";
    }
    EXPECT_EQ(outcome.out, golden("explain.txt"));
}

TEST_F(Cli, FailOnNamesTheFilesThatMatchedAndLeavesTheReportAlone) {
    const auto outcome = run({"audit", tree.string(), "--fail-on", "C2PA,Prompt,GPS", "--json", "-",
                              "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 3);
    // In the order of the paths, as the listing is.
    EXPECT_EQ(outcome.err, statusLine + "Found GPS in a.jpg\nFound Prompt in b.PNG\nFound C2PA in "
                                        "claims/d.png\n");
    EXPECT_EQ(outcome.out, golden("audit.json"));
}

// Names in the listing, the evidence under them and the --fail-on lines all reach the terminal.
TEST_F(Cli, ListingShowsNamesAndReasonsEscaped) {
    const auto folder = scratch / "listing";
    put(folder / "\x1b[2Jphoto.jpg", runs_test::gpsJpeg());
    put(folder / "bad\x07.png", "not a png");
    const auto outcome = run({"audit", folder.string(), "--explain", "--fail-on", "GPS",
                              "--key-file", keyFile.string()});
    EXPECT_EQ(outcome.status, 3) << outcome.err;
    EXPECT_THAT(outcome.out,
                HasSubstr("  \\u001b[2Jphoto.jpg\n    GPS \u00b7 EXIF GPS group \u00b7 "
                          "48.858400 N, 2.294500 E\n"));
    EXPECT_THAT(outcome.out,
                HasSubstr("unreadable  bad\\u0007.png: " + std::string(Fault::notSingleImage) +
                          " This file is not a picture: its first bytes match none of the formats "
                          "Corvale reads.\n"));
    EXPECT_THAT(outcome.err, HasSubstr("Found GPS in \\u001b[2Jphoto.jpg\n"));
    for (const auto* stream : {&outcome.out, &outcome.err}) {
        EXPECT_EQ(stream->find('\x1b'), std::string::npos);
        EXPECT_EQ(stream->find('\x07'), std::string::npos);
    }
}

TEST_F(Cli, InspectWithoutPixelsDoesNotDecode) {
    const auto outcome = run({"inspect", (tree / "sub/c.jpg").string()});
    EXPECT_EQ(outcome.status, 0);
    const auto object = nlohmann::json::parse(outcome.out);
    EXPECT_FALSE(object.contains("pixelHash"));
    EXPECT_EQ(object["promptKeywords"], nlohmann::json::array());
    EXPECT_EQ(object["fields"], nlohmann::json::array());
}

} // namespace
