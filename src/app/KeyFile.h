#pragma once

// The key file's operations that the choice of store needs beside FileStore.

#include <filesystem>
#include <optional>
#include <string>

namespace IdentifierKey {

// The folder that holds key files: made with 0700 when missing, its parents as usual.
void makeKeyFolder(const std::filesystem::path& folder);

// An existing key file: its bytes, and whether users other than its owner may read or write it.
struct StoredKey {
    std::string bytes;
    bool shared = false;
};

// The key file `file`, or none when it does not exist. Throws Unavailable with a sentence that
// names the file.
std::optional<StoredKey> readKeyFile(const std::filesystem::path& file);

// Throws WeakKey, "<holder> holds N bytes; a key needs at least 16 random bytes. <mend>", when
// `key` is shorter than Limits::keyMinimumBytes.
void requireStrong(const std::string& key, const std::string& holder, const std::string& mend);

// Makes `file` (mode 0600) with `bytes` unless another process made it first; never replaces
// it and never shows it half-written. False when the file already existed.
bool createKeyFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace IdentifierKey
