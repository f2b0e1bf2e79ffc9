#pragma once

// The store of what audits read: per audited folder and identifier key, one file in the user's
// cache folder that holds, for every image the last audit read, the file's identity and stamps
// (files/Stamp.h), the moment the audit began to read, and the row and content type it gave.
// It names images by item ID only and its folder by a keyed digest of the folder's path, so it
// says no more than a manifest does. It is sealed with a key derived from the identifier key
// and carries the fingerprint of the engine that wrote it: a store that is damaged, cut short,
// made with another key, for another folder or by another build is not used at all, and the
// next audit replaces it.

#include "files/Descriptor.h"
#include "files/Stamp.h"
#include "records/AuditRow.h"
#include "records/Bytes.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::Runs {

// What an audit read of one file.
struct Remembered {
    Files::Stamp stamp;      // the file as it was opened, before its bytes were read
    std::int64_t readFrom{}; // nanoseconds since the epoch: when that audit began to read
    AuditRow row;            // what the file gave
    std::string_view type;   // the content type the intake recognised, one of ContentType's
};

// Whether `entry` stands for the file whose stamp is `now`: the same file, unchanged, and
// changed last so long before it was read that a later change would have moved its stamps.
bool stillValid(const Remembered& entry, const Files::Stamp& now) noexcept;

// The store of one folder's audits under one key.
class RememberedStore {
public:
    // The store of the folder `root` in `folder`, which is made (mode 0700) when missing and
    // refused when it is not the user's own. `root` is resolved to its canonical path, so the
    // folder renamed or moved has a store of its own. Throws when either cannot be found.
    RememberedStore(const std::filesystem::path& folder, const std::filesystem::path& root,
                    ByteView key);

    // Every entry, sorted by item ID; none when there is no store, or one that cannot be used.
    std::optional<std::vector<Remembered>> load() const;

    // Replaces the store atomically with `entries` (sorted by item ID, each ID once), mode 0600.
    // Entries that cannot be told again exactly (a content type this build does not know) are
    // left out, so that their files are read the next time. Throws when it cannot be written.
    void save(const std::vector<Remembered>& entries) const;

    // The store's file: the folder and a name made of the folder digest.
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    Files::Descriptor folder_; // the folder of the stores, held open
    std::filesystem::path file_;
    std::string name_;
    Bytes seal_;                      // the key that seals the content
    std::array<std::uint8_t, 32> of_; // the keyed digest of the audited folder's path
};

} // namespace PhotoAudit::Runs
