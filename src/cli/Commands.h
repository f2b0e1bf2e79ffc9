#pragma once

// The subcommands of corvale-cli, apart from argument parsing. Each returns the exit status.

#include "PhotoAudit.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Cli {

// Exit statuses shared by every subcommand.
namespace Exit {
inline constexpr int ok = 0;
inline constexpr int failure = 1;
inline constexpr int usage = 2;
inline constexpr int fieldsFound = 3;   // audit --fail-on matched
inline constexpr int notWritten = 4;    // copy: some copies could not be written
inline constexpr int interrupted = 130; // the shell's convention for SIGINT
} // namespace Exit

// Where the identifier key comes from: a key file given on the command line, or the store of
// the installation that the window uses too.
struct KeyChoice {
    std::optional<std::filesystem::path> keyFile;
};

// What every command that audits a folder is given.
struct FolderOptions {
    std::filesystem::path directory;
    KeyChoice key;
    unsigned jobs = 0; // none asked for: one per usable core, as the memory allows
    // Audit and copy can take part of the folder: one shard of its images, or a list of them.
    std::optional<PhotoAudit::Shard> shard;
    std::optional<std::string> filesFrom; // "-" for stdin
    bool nulSeparated = false;            // the list's names end in NUL, not line breaks
    // Audit and compare only: take unchanged files' rows from the last audit of the folder
    // (`remember`), or read every file and remember it afresh (`forget`). A copy always reads.
    bool remember = false;
    bool forget = false;
};

struct AuditOptions : FolderOptions {
    std::optional<std::string> json; // "-" for stdout
    std::optional<std::string> csv;
    FieldSet failOn;
    bool failOnUnaudited = false; // exit 3 also for pictures that could not be audited
    bool explain = false;         // the evidence under each file that has a field
};

struct CopyOptions : FolderOptions {
    std::filesystem::path destination;
    FieldSet remove;
    bool keepJpeg = false;   // JPEG photos are copied as JPEG
    bool keepFormat = false; // every photo is copied in its own format
};

struct CompareOptions : FolderOptions {
    std::filesystem::path prior;
};

struct MergeOptions {
    std::vector<std::filesystem::path> inputs;
    bool copies = false; // an input may be a copy shard's folder, meaning its audit.json
    std::string json;    // "-" for stdout
    std::optional<std::string> csv;
};

struct InspectOptions {
    std::vector<std::string> files;
    bool pixels = false;
};

int audit(const AuditOptions& options);
int copy(const CopyOptions& options);
int compare(const CompareOptions& options);
int merge(const MergeOptions& options);
int inspect(const InspectOptions& options);

} // namespace Cli
