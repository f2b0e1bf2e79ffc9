// Parts of a folder through the command line: --shard, --files-from and merge, for audits and
// copies, each checked against a single run over the whole folder with the same key.

#include "CliRun.h"
#include "PhotoAudit.h"
#include "imagemaker/ImageMaker.h"
#include "records/PhotoFault.h"
#include "runs/Fixtures.h"
#include "support/CaseName.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace cli_test;
using testing::HasSubstr;

namespace {

// Builds one small photo folder, one key and one set of reference reports per test suite, then
// runs the real command line against them. SetUpTestSuite audits the whole folder first, and the
// tests compare shards, lists and merges with those stored files. Comparing IDs and bytes across
// runs works only because each audit or copy is given the same key file. The parameterised suites
// derive from this class and get the same folder through its static members, set up afresh for
// each suite and removed after it.
class Shards : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = isolatedScratch("corvale-shards");

        // Seven entries, of which five give rows. link.jpg is refused as a link and x.jpg has a
        // JPEG name over other content, so neither appears in a manifest. Adding or removing an
        // image here changes the counts written out in the tests, such as "5 images merged".
        tree = scratch / "photos";
        put(tree / "a.jpg", runs_test::gpsJpeg());
        put(tree / "b.PNG", runs_test::promptPng());
        put(tree / "sub/c.jpg", runs_test::plainJpeg());
        put(tree / "claims/d.png", runs_test::claimPng());
        // A line break inside a name cannot survive a list with one name per line. The
        // NUL-separated case needs this file, and AShardOfAListIsItsPartOfTheList relies on its
        // name falling apart.
        put(tree / "odd\nname.jpg", runs_test::plainJpeg(5));
        put(tree / "x.jpg", "GIF89a not a jpeg");
        fs::create_symlink(tree / "a.jpg", tree / "link.jpg");
        keyFile = scratch / "shards.key";
        put(keyFile, "a fixed key for the shard tests");
        ::chmod(keyFile.c_str(), 0600); // as a key is kept; others' access earns a warning
        wholeJson = scratch / "whole.json";
        wholeCsv = scratch / "whole.csv";
        // The reference every shard and merge is measured against. It must be written after the
        // tree and the key are complete, since a later change to either would make the comparisons
        // fail.
        const auto whole = run({"audit", tree.string(), "--key-file", keyFile.string(), "--json",
                                wholeJson.string(), "--csv", wholeCsv.string()});
        // Status 0 is expected although the folder holds entries that give no row: without
        // --fail-on, unreadable files do not fail an audit.
        ASSERT_EQ(whole.status, 0) << whole.err;
    }
    static void TearDownTestSuite() { fs::remove_all(scratch); }

    static Outcome run(const std::vector<std::string>& arguments, const std::string& input = {}) {
        // The counter lasts across calls, so each run gets a path of its own (run1, run2 and so
        // on) and a test may run the program several times without sharing one.
        static int counter = 0;
        return runCli(scratch / ("run" + std::to_string(++counter)),
                      {arguments, input, CORVALE_CLI, ""});
    }

    // Puts the folder and the shared key in front of the options given, so rows from any two calls
    // can be matched by ID. Input is handed on for lists read with --files-from -.
    static Outcome audit(std::vector<std::string> options, const std::string& input = {}) {
        std::vector<std::string> arguments{"audit", tree.string(), "--key-file", keyFile.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run(arguments, input);
    }

    // The IDs of a manifest's rows, in its order.
    static std::vector<std::string> ids(const std::string& manifest) {
        std::vector<std::string> list;
        for (const auto& row : nlohmann::json::parse(manifest)) {
            list.push_back(row.at("id").get<std::string>());
        }
        return list;
    }

    // Works out the expected ID from the relative path and the key file's bytes, without running
    // the program, so a test can name the rows it wants by path.
    static std::string id(const std::string& relative) {
        return PhotoAudit::identifier(relative, ImageMaker::readFile(keyFile));
    }

    // Static because SetUpTestSuite fills them before any test object exists. Tests add their own
    // files under scratch, so those names must differ between tests, while tree must stay as it
    // was built.
    static inline fs::path scratch;
    static inline fs::path tree;
    static inline fs::path keyFile;
    static inline fs::path wholeJson;
    static inline fs::path wholeCsv;
};

// Shard manifests merged give the whole run's manifest and CSV byte for byte; the shards'
// rows are disjoint and each shard's status counts only its own files.
TEST_F(Shards, MergedAuditShardsAreTheWholeRunsReports) {
    // A count of 1 checks that the lone shard 0/1 is the whole folder; 3 spreads the five images
    // over several manifests.
    for (const int count : {1, 3}) {
        std::vector<std::string> arguments{"merge"};
        // Starts empty for each count, because the same IDs rightly come back when the folder is
        // split another way.
        std::set<std::string> seen;
        for (int k = 0; k < count; ++k) {
            const auto shard = std::to_string(k) + "/" + std::to_string(count);
            const auto json =
                scratch / ("shard-" + std::to_string(k) + "-of-" + std::to_string(count) + ".json");
            const auto outcome = audit({"--shard", shard, "--json", json.string()});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            for (const auto& rowId : ids(slurp(json))) {
                // The insertion fails when an earlier shard of this split already gave the ID, so
                // a file audited by two shards is reported here by its ID.
                EXPECT_TRUE(seen.insert(rowId).second) << rowId;
            }
            arguments.push_back(json.string());
        }
        const auto json = scratch / "merged.json";
        const auto csv = scratch / "merged.csv";
        arguments.insert(arguments.end(), {"--json", json.string(), "--csv", csv.string()});
        const auto merged = run(arguments);
        ASSERT_EQ(merged.status, 0) << merged.err;
        // Five rows in total whatever the split. The wording keeps its plural for a single
        // manifest too: "from 1 manifests".
        EXPECT_EQ(merged.err, "5 images merged from " + std::to_string(count) + " manifests\n");
        EXPECT_EQ(slurp(json), slurp(wholeJson)) << count << " shards";
        EXPECT_EQ(slurp(csv), slurp(wholeCsv)) << count << " shards";
    }
}

// Each copy shard writes its own folder under the destination; the shards' audit.json merged
// is byte for byte the audit.json of one copy run over the whole folder.
TEST_F(Shards, MergedCopyShardsAreOneCopyRunsManifest) {
    const auto single = scratch / "single-copy";
    const auto sharded = scratch / "sharded-copy";
    fs::create_directories(single);
    fs::create_directories(sharded);
    ASSERT_EQ(run({"copy", tree.string(), "--to", single.string(), "--key-file", keyFile.string()})
                  .status,
              0);
    // The test does not know what an unsharded run calls its folder. It takes the first entry
    // instead, which is the right one because the directory was created empty and one run has
    // written into it.
    const auto folder = *fs::directory_iterator(single);

    std::vector<std::string> arguments{"merge", "--copies"};
    for (const auto* shard : {"0/2", "1/2"}) {
        const auto outcome = run({"copy", tree.string(), "--to", sharded.string(), "--key-file",
                                  keyFile.string(), "--shard", shard});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // Takes the first character as the index, so "0/2" becomes "shard-0-of-2". This holds for
        // one-digit indexes only.
        const auto name = "shard-" + std::string(1, shard[0]) + "-of-2";
        EXPECT_THAT(outcome.out, HasSubstr(" \u00b7 " + name + "\n"));
        // With --copies, merge is given the shard's folder and not the path of the audit.json in
        // it.
        arguments.push_back((sharded / name).string());
    }
    // A shard run again finds its folder taken and writes nothing into it.
    const auto again = run({"copy", tree.string(), "--to", sharded.string(), "--key-file",
                            keyFile.string(), "--shard", "1/2"});
    // The folder's name follows from the shard alone, so the repeated 1/2 meets the folder of the
    // first run.
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.err, testing::EndsWith("Cannot create the folder for the copies "
                                             "\u201cshard-1-of-2\u201d: it exists already; "
                                             "every run writes into a folder of its own.\n"));

    // Counts files ending in ".png" at any depth below a folder; the comparison is case-sensitive,
    // so ".PNG" would not count.
    const auto copies = [](const fs::path& below) {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(below)) {
            count += entry.path().extension() == ".png" ? 1u : 0u;
        }
        return count;
    };
    // Taken after the refused repeat, so copies it had added would show up here as a surplus.
    EXPECT_EQ(copies(sharded), copies(single));
    // Equal counts would also hold for two empty trees; the lower bound rules that out.
    EXPECT_GE(copies(sharded), 4u);
    const auto merged = scratch / "copies.json";
    arguments.insert(arguments.end(), {"--json", merged.string()});
    const auto outcome = run(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(slurp(merged), slurp(folder.path() / "audit.json"));
}

// A damaged shard is named as it was given: the folder, not the audit.json inside every one.
TEST_F(Shards, MergeNamesTheDamagedShardAsItWasGiven) {
    const auto shards = scratch / "damaged-shards";
    put(shards / "shard-0-of-2" / "audit.json", slurp(wholeJson));
    // Cut off after seven characters, which is why the message expects the end at column 8.
    put(shards / "shard-1-of-2" / "audit.json", "[{\"id\":");
    const auto given = (shards / "shard-1-of-2").string();
    const auto outcome =
        run({"merge", "--copies", (shards / "shard-0-of-2").string(), given, "--json", "-"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Could not merge \u201c" + given +
                               "\u201d: it is not a JSON document (it ends early at line 1, "
                               "column 8).\n");
    EXPECT_EQ(outcome.out, "");
}

// Two manifests may not give different rows for one ID. The first row of the second file gets
// another "before" value and keeps its ID, so the expected message can name that item and both
// paths in the order given.
TEST_F(Shards, MergeRefusesRowsThatDisagreeNamingBothFiles) {
    const auto a = scratch / "disagree-a.json";
    const auto b = scratch / "disagree-b.json";
    put(a, slurp(wholeJson));
    auto rows = nlohmann::json::parse(slurp(wholeJson));
    rows[0]["before"] = nlohmann::json::array({"C2PA", "GPS"});
    put(b, rows.dump());
    const auto outcome = run({"merge", a.string(), b.string(), "--json", "-"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Cannot merge: " + a.string() + " and " + b.string() +
                               " hold different rows for item " + rows[0]["id"].get<std::string>() +
                               ".\n");
    // Nothing may reach standard output before the refusal, or a reader of the pipe would take
    // half a manifest for a result.
    EXPECT_EQ(outcome.out, "");
    // Into files, found while they are being written: said as it is, and nothing is replaced.
    const auto json = scratch / "disagree.json";
    const auto csv = scratch / "disagree.csv";
    // An existing report shows that a failed merge leaves the old file as it was; the CSV, which
    // did not exist, shows that no new one is left behind.
    put(json, "earlier");
    const auto stored =
        run({"merge", a.string(), b.string(), "--json", json.string(), "--csv", csv.string()});
    EXPECT_EQ(stored.status, 1);
    EXPECT_EQ(stored.err, outcome.err);
    EXPECT_EQ(slurp(json), "earlier");
    EXPECT_FALSE(fs::exists(csv));
}

// The Kubernetes recipe cannot run here: its manifests are parsed, their settings that matter
// checked, and the containers' command lines run with the volumes' paths put in.
TEST_F(Shards, TheKubernetesRecipeParsesAndItsCommandsMergeToTheWholeRun) {
    using Json = nlohmann::json;
    const fs::path recipes = fs::path(CORVALE_SOURCE_DIR) / "docs/scale-out";
    const auto audit = Json::parse(slurp(recipes / "audit-job.json"));
    const auto merge = Json::parse(slurp(recipes / "merge-job.json"));
    for (const auto* job : {&audit, &merge}) {
        EXPECT_EQ(job->at("apiVersion"), "batch/v1");
        EXPECT_EQ(job->at("kind"), "Job");
        EXPECT_EQ(job->at("/spec/template/spec/restartPolicy"_json_pointer), "Never");
    }
    // Indexed completion is what gives each pod its own JOB_COMPLETION_INDEX, which the worker's
    // command can use as its shard index.
    EXPECT_EQ(audit.at("/spec/completionMode"_json_pointer), "Indexed");
    const auto& worker = audit.at("/spec/template/spec/containers/0"_json_pointer);
    const auto& merger = merge.at("/spec/template/spec/containers/0"_json_pointer);
    // The number of completions is the number of shards, and both jobs must carry the same number
    // in SHARDS. If they drifted apart, some shards would never run or the merge would look for
    // the wrong set. Kubernetes takes env values as strings, hence the conversion.
    const auto shards = audit.at("/spec/completions"_json_pointer).get<int>();
    EXPECT_EQ(worker.at("/env/0"_json_pointer),
              (Json{{"name", "SHARDS"}, {"value", std::to_string(shards)}}));
    EXPECT_EQ(merger.at("/env/0"_json_pointer), worker.at("/env/0"_json_pointer));

    // The key: a secret, mounted read-only, owner-readable only (0400), where --key-file looks.
    // A secret volume holds its files as links, which --key-file refuses; a mount of the one
    // file through subPath is the file itself.
    const auto& volume = audit.at("/spec/template/spec/volumes/2"_json_pointer);
    // An octal literal compared with a JSON number: JSON has no octal, so the recipe has to hold
    // 256.
    EXPECT_EQ(volume.at("/secret/defaultMode"_json_pointer), 0400);
    const auto& mount = worker.at("/volumeMounts/2"_json_pointer);
    EXPECT_EQ(mount.at("name"), volume.at("name"));
    EXPECT_EQ(mount.at("readOnly"), true);
    EXPECT_EQ(mount.at("subPath"), volume.at("/secret/items/0/path"_json_pointer));
    const auto command = worker.at("command").get<std::vector<std::string>>();
    const auto keyAt = std::find(command.begin(), command.end(), "--key-file");
    ASSERT_NE(keyAt, command.end());
    // The argument after --key-file must be exactly the path at which the key is mounted, or the
    // pod would look for it elsewhere.
    EXPECT_EQ(*(keyAt + 1), mount.at("mountPath").get<std::string>());

    // The command lines as the pods would run them, with this test's folders for the volumes.
    const auto reports = scratch / "kubernetes";
    fs::create_directories(reports);
    // Does for one argument what the cluster would do: fills in the $(NAME) references and swaps
    // the volume paths for local ones. The swaps run in order, each over the result of those
    // before, so an inserted path must not contain a later pattern.
    const auto local = [&](std::string text, int index) {
        const std::vector<std::pair<std::string, std::string>> swaps{
            {"$(JOB_COMPLETION_INDEX)", std::to_string(index)},
            {"$(SHARDS)", std::to_string(shards)},
            {"/etc/corvale/identifier.key", keyFile.string()},
            {"/photos", tree.string()},
            {"/reports", reports.string()},
            {"corvale-cli", CORVALE_CLI}};
        // The search goes on behind the inserted text. "/photos" becomes a path that itself ends
        // in "/photos", so searching again from the same place would find it forever.
        for (const auto& [from, to] : swaps) {
            for (auto at = text.find(from); at != std::string::npos;
                 at = text.find(from, at + to.size())) {
                text.replace(at, from.size(), to);
            }
        }
        return text;
    };
    for (int index = 0; index < shards; ++index) {
        std::vector<std::string> arguments;
        // Leaves out the program's name, since run names the program itself.
        for (auto it = command.begin() + 1; it != command.end(); ++it) {
            arguments.push_back(local(*it, index));
        }
        ASSERT_EQ(run(arguments).status, 0) << index;
    }
    const auto shell = merger.at("command").get<std::vector<std::string>>();
    // Expected are the shell, its option and the script; only the script, at index 2, is run
    // below.
    ASSERT_EQ(shell.size(), 3u);
    // In the pod SHARDS comes from the env entry checked above; here an assignment in front of the
    // script defines it. The index 0 has no meaning for the merge and only satisfies the helper's
    // signature.
    const std::string script = "SHARDS=" + std::to_string(shards) + "; " + local(shell[2], 0);
    ASSERT_EQ(std::system(("sh -c " + quoted(script) + " 2>/dev/null").c_str()), 0);
    EXPECT_EQ(slurp(reports / "audit.json"), slurp(wholeJson));
    EXPECT_EQ(slurp(reports / "audit.csv"), slurp(wholeCsv));
}

// One list and what a run over it must give. Names that are neither in audited nor in unreadable
// are expected to be passed over without being counted.
struct ListCase {
    const char* name;
    std::string list;
    // Names end with NUL instead of a line break; the run then needs -0 or --null.
    bool nul = false;
    std::vector<std::string> audited;    // relative paths whose rows the run gives
    std::vector<std::string> unreadable; // lines the table ends with
};

// Inherits the folder, the key and the helpers from Shards, and adds a ListCase for each test.
class FilesFrom : public Shards, public testing::WithParamInterface<ListCase> {};

// The rows of a list are the whole run's rows for those files; what the walk would refuse is
// refused the same way.
TEST_P(FilesFrom, GivesTheWholeRunsRowsForTheListedFiles) {
    const auto& param = GetParam();
    std::vector<std::string> options{"--files-from", "-", "--json", "-"};
    // The short spelling is used here and --null further down, so both forms of the option are
    // covered.
    if (param.nul) {
        options.push_back("-0");
    }
    const auto outcome = audit(options, param.list);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::set<std::string> expected;
    for (const auto& relative : param.audited) {
        expected.insert(id(relative));
    }
    const auto got = ids(outcome.out);
    // Compared as sets, so the order of rows is not checked here. A row given twice would vanish
    // in the set, but the exact count in the summary below would still give it away.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
    EXPECT_EQ(outcome.err, std::to_string(param.audited.size()) + " images audited \u00b7 " +
                               std::to_string(param.unreadable.size()) + " unreadable\n");

    // The same list as a file, with the table instead of the manifest.
    const auto list = scratch / (std::string(param.name) + ".list");
    // Named after the case, so the cases do not write over each other's lists.
    put(list, param.list);
    options = {"--files-from", list.string()};
    if (param.nul) {
        options.push_back("--null");
    }
    const auto table = audit(options);
    ASSERT_EQ(table.status, 0) << table.err;
    for (const auto& line : param.unreadable) {
        EXPECT_THAT(table.out, HasSubstr("\nunreadable  " + line + "\n"));
    }
}

// SpellingsOfOnePath names two files in three entries and has no final line break, yet must count
// 2 images. NotAnImageName shows that notes.txt is skipped silently: 1 audited, 0 unreadable. The
// NUL case states its length because a string built from the bare literal would stop at the first
// NUL: 12 characters and a NUL, then 9 and a NUL, make 23.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilesFrom,
    testing::Values(
        ListCase{"Lines", "a.jpg\nsub/c.jpg\n", false, {"a.jpg", "sub/c.jpg"}, {}},
        ListCase{
            "SpellingsOfOnePath", "./a.jpg\na.jpg\nsub//c.jpg", false, {"a.jpg", "sub/c.jpg"}, {}},
        ListCase{"MissingFile",
                 "a.jpg\nmissing.jpg\n",
                 false,
                 {"a.jpg"},
                 {"missing.jpg: Cannot read \u201cmissing.jpg\u201d: no such file or directory."}},
        ListCase{"Link",
                 "link.jpg\nb.PNG\n",
                 false,
                 {"b.PNG"},
                 {"link.jpg: " + std::string(Fault::tooLarge) +
                  " This file is a link; Corvale reads only regular files."}},
        ListCase{"NotAnImageName", "notes.txt\nclaims/d.png\n", false, {"claims/d.png"}, {}},
        ListCase{"NulSeparatedNamesWithLineBreaks",
                 std::string("odd\nname.jpg\0sub/c.jpg\0", 23),
                 true,
                 {"odd\nname.jpg", "sub/c.jpg"},
                 {}}),
    CaseName{});

// A shard of a list is the list's rows in that shard: the parts are disjoint and make up the
// whole list's rows.
TEST_F(Shards, AShardOfAListIsItsPartOfTheList) {
    // Read line by line, the last name splits into "odd" and "name.jpg", neither of which is a
    // file in the folder. That leaves four rows, not five.
    const std::string list = "a.jpg\nb.PNG\nsub/c.jpg\nclaims/d.png\nodd\nname.jpg\n";
    const auto whole = ids(audit({"--files-from", "-", "--json", "-"}, list).out);
    ASSERT_EQ(whole.size(), 4u);
    std::set<std::string> parts;
    std::size_t count = 0;
    for (const char* shard : {"0/2", "1/2"}) {
        const auto part = audit({"--files-from", "-", "--shard", shard, "--json", "-"}, list);
        ASSERT_EQ(part.status, 0) << part.err;
        for (const auto& id : ids(part.out)) {
            // The set and the counter work together: an ID given by both shards would raise the
            // count above the size of the whole list while the set stayed the same.
            parts.insert(id);
            ++count;
        }
    }
    EXPECT_EQ(count, whole.size());
    EXPECT_EQ(parts, std::set<std::string>(whole.begin(), whole.end()));
}

// A long list of names that are mostly missing: each refusal is listed with its own name, in list
// order after the rows, though the files share their reasons; repeats are listed once.
TEST_F(Shards, AListOfManyMissingNamesListsEachWithItsOwnName) {
    std::string list = "a.jpg\nlink.jpg\n";
    std::string expected;
    std::size_t missing = 0;
    for (int i = 0; i < 1000; ++i) {
        // Starting at 10000 keeps the numbers at five digits, from p10000.jpg to p10999.jpg.
        const std::string name = "p" + std::to_string(10000 + i) + ".jpg";
        // Takes turns between a folder that exists, the top level and a folder that does not. For
        // example, i = 2 gives gone/p10002.jpg, the name looked for in the error output at the
        // end.
        const std::string relative = i % 3 == 0   ? "sub/" + name
                                     : i % 3 == 1 ? name
                                                  : "gone/" + name;
        list += relative + "\n";
        // Ten of the names are listed twice in a row. The expected text and the missing count take
        // each once, so a repeat that was reported again would fail the test.
        if (i % 100 == 0) {
            list += relative + "\n";
        }
        expected += "unreadable  " + relative + ": Cannot read \u201c" + name +
                    "\u201d: no such file or directory.\n";
        ++missing;
    }
    // Last in the list although its row must come before every refusal, which shows that rows are
    // not simply printed in list order among the refusals.
    list += "sub/c.jpg\n";
    const auto outcome = audit({"--files-from", "-", "--fail-on", "unaudited"}, list);
    // With --fail-on unaudited the refused files turn the status into 3, while the table is still
    // printed in full.
    EXPECT_EQ(outcome.status, 3) << outcome.err;
    const auto refusals = outcome.out.find("\nunreadable  ");
    ASSERT_NE(refusals, std::string::npos) << outcome.out;
    // Compares everything from the first refusal to the end of the output, so a missing, extra or
    // misplaced line fails. link.jpg leads because it stands before the missing names in the list.
    EXPECT_EQ(outcome.out.substr(refusals + 1),
              "unreadable  link.jpg: " + std::string(Fault::tooLarge) +
                  " This file is a link; Corvale reads only regular files.\n" + expected);
    // Counts line breaks up to and including the one just before the first refusal.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.begin() + static_cast<long>(refusals) + 1,
                         '\n'),
              3); // the header and the two rows
    // The 1000 missing names and link.jpg make 1001 unreadable.
    EXPECT_THAT(outcome.err, HasSubstr("2 images audited \u00b7 " + std::to_string(missing + 1) +
                                       " unreadable\n"));
    EXPECT_THAT(outcome.err, HasSubstr("\nCould not audit gone/p10002.jpg: Cannot read "
                                       "\u201cp10002.jpg\u201d: no such file or directory.\n"));
}

// A list saved on Windows names the same files, and the run says once what it did about it.
TEST_F(Shards, AListWithWindowsLineEndsNamesTheSameFiles) {
    const auto plain = audit({"--files-from", "-", "--json", "-"}, "a.jpg\nsub/c.jpg\n");
    // Has one name more than the plain list, so its IDs must include the plain list's two and add
    // a third.
    const auto windows =
        audit({"--files-from", "-", "--json", "-"}, "a.jpg\r\nsub/c.jpg\r\nb.PNG\r\n");
    ASSERT_EQ(windows.status, 0) << windows.err;
    EXPECT_EQ(ids(windows.out).size(), 3u);
    EXPECT_THAT(ids(windows.out), testing::IsSupersetOf(ids(plain.out)));
    // Matched in full: three lines had a CR, but the notice appears once.
    EXPECT_EQ(windows.err, "The list of files - has Windows line ends; the CR before each line "
                           "break was dropped.\n3 images audited \u00b7 0 unreadable\n");
}

// The second name would lead back to a real photo, since the folder is itself called photos, and
// is refused all the same. Names are counted from 1, and the valid first name gives no row because
// the whole list is turned down.
TEST_F(Shards, AListNamingAPathOutsideTheFolderIsRefusedBeforeAnyAudit) {
    const auto outcome = audit({"--files-from", "-", "--json", "-"}, "a.jpg\n../photos/a.jpg\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Cannot use the list of files -: name 2 (../photos/a.jpg) is not a "
                           "path below " +
                               tree.string() + ".\n");
    EXPECT_EQ(outcome.out, "");
}

// A command line that must be rejected for its form.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments; // "DIR" stands for the tree
};

// Uses Shards for the folder that "DIR" stands for and for run.
class Usage : public Shards, public testing::WithParamInterface<UsageCase> {};

// Status 2 marks a wrong command line, as opposed to the 1 expected above for work that failed. A
// reason must be given on the error output, and standard output must stay empty.
TEST_P(Usage, IsRefusedWithStatus2) {
    std::vector<std::string> arguments;
    for (const auto& argument : GetParam().arguments) {
        // The cases are built before SetUpTestSuite has chosen the folder, so its path can only be
        // filled in here.
        arguments.push_back(argument == "DIR" ? tree.string() : argument);
    }
    const auto outcome = run(arguments);
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.out, "");
}

// Shard indexes start at 0, so 4/4 is one past the last valid shard, 3/4. This fixture creates no
// a.json; the merge cases expect status 2 for the missing or clashing outputs, not for the input.
// Two reports on standard output would run into each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    testing::Values(UsageCase{"ShardIndexEqualsCount", {"audit", "DIR", "--shard", "4/4"}},
                    UsageCase{"ShardOfNone", {"audit", "DIR", "--shard", "0/0"}},
                    UsageCase{"ShardWithoutCount", {"audit", "DIR", "--shard", "1"}},
                    UsageCase{"NegativeShard", {"copy", "DIR", "--to", "/tmp", "--shard", "-1/3"}},
                    UsageCase{"ShardNotANumber", {"audit", "DIR", "--shard", "one/3"}},
                    UsageCase{"ShardWithSpace", {"audit", "DIR", "--shard", "1/ 3"}},
                    UsageCase{"NulWithoutList", {"audit", "DIR", "-0"}},
                    UsageCase{"MergeOfNothing", {"merge", "--json", "-"}},
                    UsageCase{"MergeWithoutOutput", {"merge", "a.json"}},
                    UsageCase{"MergeBothToStdout",
                              {"merge", "a.json", "--json", "-", "--csv", "-"}}),
    CaseName{});

} // namespace
