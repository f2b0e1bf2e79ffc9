// The merge of shard manifests: the same bytes as one manifest of all rows, repeats taken once,
// conflicts and damaged inputs refused with the names of the files.

#include "reports/Merge.h"

#include "PhotoAudit.h"
#include "Rows.h"
#include "support/TempTree.h"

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

    // The merge of `files`, or the message it failed with.
    static std::string merged(const std::vector<fs::path>& files) {
        try {
            PhotoAudit::ManifestMerge merge;
            for (const auto& file : files) {
                merge.add(file);
            }
            merge.finish();
            return merge.manifest();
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

// Shards in any order, each sorted or not, give the one manifest of all their rows in ID
// order, byte for byte, and the same for the CSV; every kind of member survives the packing.
TEST_F(Merge, GivesTheBytesOfOneManifestOfAllRows) {
    const auto all = rows({plain, skipped, copied, kept});
    const auto a = put("a.json", rows({kept, plain}));
    const auto b = put("b.json", rows({skipped}));
    const auto c = put("c.json", rows({}));
    const auto d = put("d.json", rows({copied}));

    PhotoAudit::ManifestMerge merge;
    for (const auto& file : {d, c, a, b}) {
        merge.add(file);
    }
    merge.finish();
    EXPECT_EQ(merge.size(), 4u);
    EXPECT_EQ(merge.manifest(), PhotoAudit::writeManifest(all));
    EXPECT_EQ(merge.csv(), PhotoAudit::csv(all));

    EXPECT_EQ(merged({}), "[]");
    EXPECT_EQ(merged({c}), "[]");
}

// A task that ran twice, or a shard given twice, repeats rows exactly: each is kept once.
TEST_F(Merge, TakesIdenticalRowsOnce) {
    const auto a = put("a.json", rows({plain, copied}));
    const auto again = put("again.json", rows({copied, skipped}));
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

// A damaged input stops the merge with the manifest reader's own message.
TEST_F(Merge, ReportsADamagedInputAsTheReaderDoes) {
    const auto good = put("good.json", rows({plain}));
    for (const std::string bytes : {"[{\"id\":\"a\"", "{}", "[{\"id\":1}]"}) {
        const auto bad = put("bad.json", bytes);
        std::string expected;
        try {
            PhotoAudit::readManifestFile(bad);
        } catch (const std::exception& error) {
            expected = std::string("failed: ") + error.what();
        }
        ASSERT_FALSE(expected.empty()) << bytes;
        EXPECT_EQ(merged({good, bad}), expected) << bytes;
    }
    const auto missing = folder / "missing.json";
    EXPECT_EQ(
        merged({good, missing}).rfind("failed: Cannot read the manifest " + missing.string(), 0),
        0u);
}

} // namespace
