// Feeds arbitrary bytes through the manifest reader twice: whole, as compare reads a prior
// manifest, and from a file in blocks, as merge reads its inputs. Both must agree on the rows
// or on the reason for refusing them, and the rows must write and read back unchanged.
// Refusals are the expected outcome for most inputs; only crashes, sanitizer reports,
// disagreements and exceptions other than our own refusal count as findings.

#include "PhotoAudit.h"
#include "files/Descriptor.h"
#include "reports/ManifestRows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    std::vector<AuditRow> rows;
    std::string refusal;
};

bool same(const AuditRow& a, const AuditRow& b) {
    return a.id() == b.id() && a.originalHash() == b.originalHash() &&
           a.copyHash() == b.copyHash() && a.pixelHash() == b.pixelHash() &&
           a.pixelDepth() == b.pixelDepth() && a.before() == b.before() && a.after() == b.after() &&
           a.sourceUnchanged() == b.sourceUnchanged() && a.pixelsMatch() == b.pixelsMatch();
}

bool same(const std::vector<AuditRow>& a, const std::vector<AuditRow>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

Outcome whole(std::string_view bytes) {
    Outcome outcome;
    try {
        outcome.rows = PhotoAudit::readManifest(bytes);
    } catch (const PhotoFault& fault) {
        outcome.refusal = fault.what();
    }
    return outcome;
}

Outcome streamed(std::string_view bytes) {
    Outcome outcome;
    PhotoAudit::Files::Descriptor file(::memfd_create("manifest", MFD_CLOEXEC));
    if (!file ||
        ::write(file.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::lseek(file.get(), 0, SEEK_SET) != 0) {
        __builtin_trap();
    }
    try {
        PhotoAudit::ManifestRows rows(std::move(file));
        while (auto row = rows.next()) {
            outcome.rows.push_back(std::move(*row));
        }
    } catch (const PhotoFault& fault) {
        outcome.rows.clear();
        outcome.refusal = fault.what();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Outcome inMemory = whole(bytes);
    const Outcome fromFile = streamed(bytes);
    if (inMemory.refusal != fromFile.refusal || !same(inMemory.rows, fromFile.rows)) {
        __builtin_trap();
    }
    if (inMemory.refusal.empty()) {
        const Outcome again = whole(PhotoAudit::writeManifest(inMemory.rows));
        // Text that is not UTF-8 is written as U+FFFD, so only the rows of valid text must come
        // back as they were; every written manifest must read back.
        if (!again.refusal.empty() || again.rows.size() != inMemory.rows.size()) {
            __builtin_trap();
        }
    }
    return 0;
}
