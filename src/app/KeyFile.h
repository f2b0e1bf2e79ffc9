#pragma once

// The key file's operations that the choice of store needs beside FileStore.

#include <QByteArray>
#include <filesystem>
#include <optional>

namespace IdentifierKey {

// The folder that holds key files: made with 0700 when missing, its parents as usual.
void makeKeyFolder(const std::filesystem::path& folder);

// The bytes of an existing key file, or none when it does not exist. Throws std::system_error.
std::optional<QByteArray> readKeyFile(const std::filesystem::path& file);

// Makes `file` (mode 0600) with `bytes` unless another process made it first; never replaces
// it and never shows it half-written. False when the file already existed.
bool createKeyFile(const std::filesystem::path& file, const QByteArray& bytes);

} // namespace IdentifierKey
