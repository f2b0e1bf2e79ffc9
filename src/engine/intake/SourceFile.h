#pragma once

// The intake's doors for the runs and the copy, which reach their files below a folder they
// hold open: every open goes through the same rules as `read(path)` (one descriptor, a regular
// file within the size limit, no link) and, on top, follows no link on the way down.

#include "files/Stamp.h"
#include "intake/Intake.h"
#include "records/AuditRow.h"
#include "records/Input.h"
#include "threads/Cores.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace PhotoAudit {

struct SourceFile {
    int folder = -1;      // an open folder, owned by the caller
    std::string relative; // names joined by "/" below it
};

Input read(const SourceFile& source, Depth depth = Depth::evidence);

// What a scan tells its caller beside the row, in whichever of these it is given: the content
// type that the intake recognised in the file; the stamp of the file as it was opened, before
// its bytes were read; the limit that stopped the reading of its metadata (none when it was
// read whole).
struct ScanOut {
    std::string_view* type = nullptr;
    Files::Stamp* stamp = nullptr;
    std::optional<MetadataLimit>* notReadWhole = nullptr;
};

AuditRow scan(const SourceFile& source, const std::string& id, ScanOut out = {});

// A scan for a run on one core that has another to spare: while one file is inspected and
// hashed, the next is read on a helper of `cores`, into the second of two buffers. Reading a
// file is a quarter of what its scan costs; done beside the hashing, a run on one core takes
// about the time of the hashing alone. Rows, failures and their order are those of `scan`.
class ReadAhead {
public:
    explicit ReadAhead(Threads::Cores& cores);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Whether the budget had a core for the reader; without one, `scan` is never to be called.
    bool reading() const noexcept { return reader_.started(); }

    // `scan(source, id, out)`, and then reading `next` (when given) starts at once. A file that
    // was read ahead is scanned from those bytes; any other is read first.
    AuditRow scan(const SourceFile& source, const std::string& id, const SourceFile* next,
                  ScanOut out = {});

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
    std::optional<SourceFile> pending_; // what the reader was last asked for
    Threads::Cores::Helper reader_;
};

// The file's bytes as they are now, opened under the intake's rules and not inspected: the
// copy's second reading of its source. `into` is resized to the file's length.
void readBytes(const SourceFile& source, Bytes& into);

// An open file read again from its start under the same rules: the copy reading itself back.
// The bytes land in `buffer`, whose pages may already be mapped.
Input readOpen(int descriptor, Depth depth, Bytes buffer = {});

} // namespace PhotoAudit
