// The merge of shard manifests: the same bytes as one manifest of all rows, repeats taken once,
// conflicts and damaged inputs refused with the names of the files.

#include "reports/Merge.h"

#include "PhotoAudit.h"
#include "Rows.h"
#include "support/TempTree.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace reports_test;

class Merge : public ScratchFolderTest {
protected:
    using ScratchFolderTest::put;
    fs::path put(const std::string& name, const std::vector<AuditRow>& list) const {
        return put(name, PhotoAudit::writeManifest(list));
    }

    static PhotoAudit::ManifestMerge merge(const std::vector<fs::path>& files) {
        std::vector<PhotoAudit::ManifestMerge::Input> inputs;
        for (const auto& file : files) {
            inputs.push_back({file, file.string()});
        }
        return PhotoAudit::ManifestMerge(std::move(inputs));
    }

    // The merge of `files`, or the message it failed with.
    static std::string merged(const std::vector<fs::path>& files) {
        try {
            return merge(files).manifest();
        } catch (const std::exception& error) {
            return std::string("failed: ") + error.what();
        }
    }
};

const Row copied{.id = "2b",
                 .originalHash = "h2",
                 .copyHash = "c2",
                 .pixelHash = "p2",
                 .pixelDepth = 12,
                 .before = {Field::gps, Field::prompt},
                 .after = Fields{},
                 .sourceUnchanged = true,
                 .pixelsMatch = false};
const Row skipped{.id = "1a", .originalHash = "h1", .before = {Field::c2pa}};
const Row kept{.id = "3c", .originalHash = "h3", .after = Fields{Field::gps}};
const Row plain{.id = "0f", .originalHash = "h0"};

// Shards in any order give the one manifest of all their rows in ID order, byte for byte, and
// the same for the CSV; every kind of member survives the reading and writing.
TEST_F(Merge, GivesTheBytesOfOneManifestOfAllRows) {
    const auto all = rows({plain, skipped, copied, kept});
    const auto a = put("a.json", rows({plain, kept}));
    const auto b = put("b.json", rows({skipped}));
    const auto c = put("c.json", rows({}));
    const auto d = put("d.json", rows({copied}));

    const auto all4 = merge({d, c, a, b});
    std::string manifest;
    EXPECT_EQ(all4.writeManifest([&](std::string_view piece) { manifest += piece; }), 4u);
    EXPECT_EQ(manifest, PhotoAudit::writeManifest(all));
    EXPECT_EQ(all4.csv(), PhotoAudit::csv(all));

    EXPECT_EQ(merged({}), "[]");
    EXPECT_EQ(merged({c}), "[]");
}

// A task that ran twice, or a shard given twice, repeats rows exactly: each is kept once.
TEST_F(Merge, TakesIdenticalRowsOnce) {
    const auto a = put("a.json", rows({plain, copied}));
    const auto again = put("again.json", rows({skipped, copied}));
    EXPECT_EQ(merged({a, again, a}), PhotoAudit::writeManifest(rows({plain, skipped, copied})));
}

// The same ID with two rows that differ in any one member: the inputs are not parts of one
// run, and the message names both files.
TEST_F(Merge, RefusesOneItemWithTwoRows) {
    const auto a = put("a.json", rows({plain, copied}));
    const std::vector<Row> variants{
        Row{.id = "2b", .originalHash = "h2", .before = {Field::gps, Field::prompt}},
        [] {
            Row r = copied;
            r.pixelsMatch.reset();
            return r;
        }(),
        [] {
            Row r = copied;
            r.sourceUnchanged = false;
            return r;
        }(),
        [] {
            Row r = copied;
            r.before = {Field::prompt, Field::gps};
            return r;
        }(),
        [] {
            Row r = copied;
            r.after.reset();
            return r;
        }(),
    };
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const auto b = put("b" + std::to_string(i) + ".json", rows({variants[i]}));
        EXPECT_EQ(merged({a, b}), "failed: Cannot merge: " + a.string() + " and " + b.string() +
                                      " hold different rows for item 2b.")
            << i;
    }
    const auto twice = put("twice.json", rows({copied, variants[0]}));
    EXPECT_EQ(merged({twice}),
              "failed: Cannot merge: " + twice.string() + " holds two different rows for item 2b.");
}

// A damaged input stops the merge with the manifest reader's own reason, after the input's name
// as it was given.
TEST_F(Merge, ReportsADamagedInputAsTheReaderDoes) {
    const auto good = put("good.json", rows({plain}));
    for (const std::string bytes : {"[{\"id\":\"a\"", "{}", "[{\"id\":1}]"}) {
        const auto bad = put("bad.json", bytes);
        std::string expected;
        try {
            PhotoAudit::readManifestFile(bad);
        } catch (const PhotoFault& fault) {
            expected =
                "failed: Could not merge \u201c" + bad.string() + "\u201d: " + fault.reason() + ".";
        }
        ASSERT_FALSE(expected.empty()) << bytes;
        EXPECT_EQ(merged({good, bad}), expected) << bytes;
    }
    const auto missing = folder / "missing.json";
    EXPECT_EQ(merged({good, missing}), "failed: Could not read \u201c" + missing.string() +
                                           "\u201d: no such file or directory.");
    EXPECT_EQ(merged({good, folder}),
              "failed: Could not read \u201c" + folder.string() + "\u201d: it is a folder.");
}

// Rows are merged as sorted streams, so an input out of item ID order (not written by a run)
// is refused by name rather than merged into a manifest that repeats or loses rows.
TEST_F(Merge, RefusesAnInputThatIsNotInItemIdOrder) {
    const auto sorted = put("sorted.json", rows({plain, kept}));
    const auto unsorted = put("unsorted.json", rows({skipped, kept, plain}));
    EXPECT_EQ(merged({sorted, unsorted}),
              "failed: Could not merge \u201c" + unsorted.string() +
                  "\u201d: its rows are not in item ID order, as a run writes them (row 3 comes "
                  "too late).");
}

// Many inputs of many rows, each row read as its input is reached: the result is the sorted
// union whatever the interleaving, and long inputs cross the reader's blocks.
TEST_F(Merge, MergesManyLongInputs) {
    constexpr std::size_t shards = 7;
    constexpr std::size_t perShard = 3000;
    std::vector<AuditRow> all;
    std::vector<fs::path> files;
    for (std::size_t k = 0; k < shards; ++k) {
        std::vector<AuditRow> shard;
        for (std::size_t i = 0; i < perShard; ++i) {
            char id[32];
            std::snprintf(id, sizeof id, "%024zx", i * shards + k);
            shard.push_back(Row{.id = id,
                                .originalHash = std::string(64, static_cast<char>('a' + k % 6)),
                                .before = {allFields[i % allFields.size()]}});
        }
        all.insert(all.end(), shard.begin(), shard.end());
        files.push_back(
            put("long-" + std::to_string(k) + ".json", PhotoAudit::writeManifest(shard)));
    }
    std::sort(all.begin(), all.end(),
              [](const AuditRow& a, const AuditRow& b) { return a.id() < b.id(); });
    EXPECT_EQ(merged(files), PhotoAudit::writeManifest(all));
}

} // namespace
