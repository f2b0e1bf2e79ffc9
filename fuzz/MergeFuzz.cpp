// Feeds arbitrary shards through the merge: the input is up to five manifests separated by zero
// bytes, each written to a file of its own and merged as `corvale-cli merge` merges them. The
// merge must agree with a plain reference built from readManifest: it refuses exactly when a
// shard is refused, a shard's IDs go down, or one ID has two different rows; otherwise its
// manifest and CSV are those of every distinct row in ID order. Only crashes, sanitizer reports,
// disagreements and exceptions other than our own refusal count as findings.

#include "PhotoAudit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t mostShards = 5;

bool same(const AuditRow& a, const AuditRow& b) {
    return a.id() == b.id() && a.originalHash() == b.originalHash() &&
           a.copyHash() == b.copyHash() && a.pixelHash() == b.pixelHash() &&
           a.pixelDepth() == b.pixelDepth() && a.before() == b.before() && a.after() == b.after() &&
           a.sourceUnchanged() == b.sourceUnchanged() && a.pixelsMatch() == b.pixelsMatch();
}

// Where this process writes its shards: a folder of its own, in memory where the system has it,
// removed when the process ends normally.
struct Folder {
    fs::path path;
    Folder() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("corvale-merge-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& folder() {
    static const Folder made;
    return made.path;
}

std::vector<std::string_view> shardsOf(std::string_view bytes) {
    std::vector<std::string_view> shards;
    while (shards.size() + 1 < mostShards) {
        const std::size_t end = bytes.find('\0');
        if (end == std::string_view::npos) {
            break;
        }
        shards.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    shards.push_back(bytes);
    return shards;
}

// What the merge must give: the distinct rows in ID order, or nothing when it must refuse.
std::optional<std::vector<AuditRow>> reference(const std::vector<std::string_view>& shards) {
    struct Placed {
        AuditRow row;
        std::size_t input;
        std::size_t position;
    };
    std::vector<Placed> all;
    for (std::size_t i = 0; i < shards.size(); ++i) {
        std::vector<AuditRow> rows;
        try {
            rows = PhotoAudit::readManifest(shards[i]);
        } catch (const PhotoFault&) {
            return std::nullopt;
        }
        for (std::size_t at = 1; at < rows.size(); ++at) {
            if (rows[at].id() < rows[at - 1].id()) {
                return std::nullopt;
            }
        }
        for (std::size_t at = 0; at < rows.size(); ++at) {
            all.push_back({std::move(rows[at]), i, at});
        }
    }
    std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
        if (a.row.id() != b.row.id()) {
            return a.row.id() < b.row.id();
        }
        return a.input != b.input ? a.input < b.input : a.position < b.position;
    });
    std::vector<AuditRow> merged;
    for (Placed& placed : all) {
        if (!merged.empty() && merged.back().id() == placed.row.id()) {
            if (!same(merged.back(), placed.row)) {
                return std::nullopt;
            }
            continue;
        }
        merged.push_back(std::move(placed.row));
    }
    return merged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> shards =
        shardsOf(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<PhotoAudit::ManifestMerge::Input> inputs;
    for (std::size_t i = 0; i < shards.size(); ++i) {
        const fs::path file = folder() / ("shard-" + std::to_string(i) + ".json");
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(shards[i].data(), static_cast<std::streamsize>(shards[i].size()));
        inputs.push_back({file, file.filename().string()});
    }

    std::string manifest;
    std::string csv;
    bool refused = false;
    try {
        const PhotoAudit::ManifestMerge merge(std::move(inputs));
        const PhotoAudit::ManifestMerge::Writer toManifest = [&](std::string_view piece) {
            manifest.append(piece);
        };
        const PhotoAudit::ManifestMerge::Writer toCsv = [&](std::string_view piece) {
            csv.append(piece);
        };
        merge.write(&toManifest, &toCsv);
    } catch (const PhotoFault&) {
        refused = true;
    }

    const auto expected = reference(shards);
    if (refused != !expected.has_value()) {
        __builtin_trap();
    }
    if (expected &&
        (manifest != PhotoAudit::writeManifest(*expected) || csv != PhotoAudit::csv(*expected))) {
        __builtin_trap();
    }
    return 0;
}
