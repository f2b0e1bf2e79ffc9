// The merge of shard manifests. Each input's rows are packed into large blocks as they are
// read, with a small entry per row that sorting moves around; the rows are unpacked again one
// at a time only to be written.

#include "reports/Merge.h"

#include "records/AuditRow.h"
#include "records/Field.h"
#include "records/PhotoFault.h"
#include "reports/Reports.h"
#include "reports/RowText.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

namespace PhotoAudit {
namespace {

// Rows are appended to blocks of this size, so that growing never copies what is stored; a
// row larger than a block (only possible in a manifest made by hand) gets a block of its own.
constexpr std::size_t blockBytes = std::size_t{64} << 20;

// Which optional members a packed row holds, and the two truth values.
enum Flag : unsigned {
    hasCopyHash = 1,
    hasPixelHash = 2,
    hasAfter = 4,
    hasSourceUnchanged = 8,
    sourceUnchangedValue = 16,
    hasPixelsMatch = 32,
    pixelsMatchValue = 64,
    hasPixelDepth = 128,
};

// A packed row: the ID, the flags, then the other texts and field lists that are present, each
// text and list after its length as a base-128 number. The packing of a row is a function of its
// values alone, so two rows are equal exactly when their packings are.
void putLength(std::string& out, std::size_t length) {
    while (length >= 0x80) {
        out += static_cast<char>((length & 0x7f) | 0x80);
        length >>= 7;
    }
    out += static_cast<char>(length);
}

void putText(std::string& out, std::string_view text) {
    putLength(out, text.size());
    out += text;
}

void putFields(std::string& out, const std::vector<Field>& fields) {
    putLength(out, fields.size());
    for (const Field field : fields) {
        out += static_cast<char>(field);
    }
}

std::string pack(const AuditRow& row) {
    std::string out;
    putText(out, row.id());
    unsigned flags = 0;
    flags |= row.copyHash() ? hasCopyHash : 0u;
    flags |= row.pixelHash() ? hasPixelHash : 0u;
    flags |= row.after() ? hasAfter : 0u;
    flags |= row.sourceUnchanged() ? hasSourceUnchanged : 0u;
    flags |= row.sourceUnchanged().value_or(false) ? sourceUnchangedValue : 0u;
    flags |= row.pixelsMatch() ? hasPixelsMatch : 0u;
    flags |= row.pixelsMatch().value_or(false) ? pixelsMatchValue : 0u;
    flags |= row.pixelDepth() ? hasPixelDepth : 0u;
    out += static_cast<char>(flags);
    putText(out, row.originalHash());
    if (row.copyHash()) {
        putText(out, *row.copyHash());
    }
    if (row.pixelHash()) {
        putText(out, *row.pixelHash());
    }
    if (row.pixelDepth()) {
        putLength(out, static_cast<std::size_t>(*row.pixelDepth()));
    }
    putFields(out, row.before());
    if (row.after()) {
        putFields(out, *row.after());
    }
    return out;
}

// Reads back what pack wrote; the bytes are our own, so they are trusted.
class Unpacker {
public:
    explicit Unpacker(const char* at) : at_(at) {}

    std::size_t length() {
        std::size_t value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<std::uint8_t>(*at_++);
            value |= static_cast<std::size_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
    }
    std::string_view text() {
        const std::size_t size = length();
        const std::string_view value(at_, size);
        at_ += size;
        return value;
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(*at_++); }
    std::vector<Field> fields() {
        std::vector<Field> list(length());
        for (Field& field : list) {
            field = static_cast<Field>(byte());
        }
        return list;
    }

private:
    const char* at_;
};

AuditRow unpack(const char* at) {
    Unpacker in(at);
    AuditRow::Values values;
    values.id = in.text();
    const unsigned flags = in.byte();
    values.originalHash = in.text();
    if (flags & hasCopyHash) {
        values.copyHash = std::string(in.text());
    }
    if (flags & hasPixelHash) {
        values.pixelHash = std::string(in.text());
    }
    if (flags & hasPixelDepth) {
        values.pixelDepth = static_cast<int>(in.length());
    }
    values.before = in.fields();
    if (flags & hasAfter) {
        values.after = in.fields();
    }
    if (flags & hasSourceUnchanged) {
        values.sourceUnchanged = (flags & sourceUnchangedValue) != 0;
    }
    if (flags & hasPixelsMatch) {
        values.pixelsMatch = (flags & pixelsMatchValue) != 0;
    }
    return AuditRow(std::move(values));
}

std::string_view idOf(const char* at) {
    return Unpacker(at).text();
}

// The first eight bytes of an ID as a number whose order is the IDs' byte order, so that most
// comparisons while sorting never leave the entry. A shorter ID is padded with zero bytes,
// which keeps a prefix before the longer IDs it begins; ties are decided on the whole ID.
std::uint64_t orderKey(std::string_view id) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        key = key << 8 | (i < id.size() ? static_cast<std::uint8_t>(id[i]) : 0u);
    }
    return key;
}

} // namespace

struct ManifestMerge::Store {
    struct Entry {
        std::uint64_t key;
        const char* row; // into a block, which never moves
        std::uint32_t size;
        std::uint32_t input;
    };

    std::deque<std::string> blocks;
    std::vector<Entry> entries;
    // Where each input's entries begin; inputs are sorted on their own, then merged.
    std::vector<std::size_t> runs;

    const char* keep(const std::string& packed) {
        if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < packed.size()) {
            blocks.emplace_back().reserve(std::max(blockBytes, packed.size()));
        }
        std::string& block = blocks.back();
        const std::size_t at = block.size();
        block += packed; // within the reserved capacity: nothing moves
        return block.data() + at;
    }

    static bool before(const Entry& a, const Entry& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        return idOf(a.row) < idOf(b.row);
    }
};

ManifestMerge::ManifestMerge() : store_(std::make_unique<Store>()) {}
ManifestMerge::~ManifestMerge() = default;

void ManifestMerge::add(const std::filesystem::path& location) {
    const auto rows = readManifestFile(location);
    const auto input = static_cast<std::uint32_t>(inputs_.size());
    inputs_.push_back(location);
    auto& store = *store_;
    store.runs.push_back(store.entries.size());
    for (const AuditRow& row : rows) {
        const std::string packed = pack(row);
        store.entries.push_back({orderKey(row.id()), store.keep(packed),
                                 static_cast<std::uint32_t>(packed.size()), input});
    }
    // A manifest that a run wrote is sorted already; one that is not is sorted here, stably,
    // so that its repeated IDs stay in file order.
    const auto first = store.entries.begin() + static_cast<std::ptrdiff_t>(store.runs.back());
    if (!std::is_sorted(first, store.entries.end(), Store::before)) {
        std::stable_sort(first, store.entries.end(), Store::before);
    }
}

void ManifestMerge::finish() {
    auto& store = *store_;
    auto& entries = store.entries;
    // Neighbouring sorted runs merged pairwise until one is left: each round halves the runs
    // and passes over the rows once, and the merge is stable, so equal IDs keep input order.
    auto runs = store.runs;
    runs.push_back(entries.size());
    while (runs.size() > 2) {
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
            merged.push_back(runs[i]);
            // With an odd number of runs the last one has no partner and waits for the next round.
            if (i + 2 < runs.size()) {
                const auto begin = entries.begin();
                std::inplace_merge(begin + static_cast<std::ptrdiff_t>(runs[i]),
                                   begin + static_cast<std::ptrdiff_t>(runs[i + 1]),
                                   begin + static_cast<std::ptrdiff_t>(runs[i + 2]), Store::before);
            }
        }
        merged.push_back(entries.size());
        runs = std::move(merged);
    }
    store.runs.assign(1, 0);

    // Repeats of one ID are neighbours now. The same row twice (a shard given twice, a task
    // run again) is one row; two different rows mean the inputs do not come from one run.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && idOf(entries[kept - 1].row) == idOf(entries[i].row)) {
            const auto& first = entries[kept - 1];
            const auto& again = entries[i];
            if (first.size != again.size || std::memcmp(first.row, again.row, first.size) != 0) {
                const std::string id(idOf(first.row));
                if (first.input == again.input) {
                    throw PhotoFault(PhotoFault::Kind::report,
                                     "Cannot merge: " + inputs_[first.input].string() +
                                         " holds two different rows for item " + id + ".");
                }
                throw PhotoFault(PhotoFault::Kind::report,
                                 "Cannot merge: " + inputs_[first.input].string() + " and " +
                                     inputs_[again.input].string() +
                                     " hold different rows for item " + id + ".");
            }
            continue;
        }
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
}

std::size_t ManifestMerge::size() const noexcept {
    return store_->entries.size();
}

namespace {

// Text is handed on in pieces of this size: large enough that a write per piece costs
// nothing, small beside the rows.
constexpr std::size_t pieceBytes = std::size_t{1} << 20;

// Collects text and hands it to `write` a piece at a time.
class Pieces {
public:
    explicit Pieces(const std::function<void(std::string_view)>& write) : write_(write) {
        text_.reserve(pieceBytes + pieceBytes / 4);
    }
    std::string& text() { return text_; }
    void flushIfFull() {
        if (text_.size() >= pieceBytes) {
            flush();
        }
    }
    void flush() {
        if (!text_.empty()) {
            write_(text_);
            text_.clear();
        }
    }

private:
    const std::function<void(std::string_view)>& write_;
    std::string text_;
};

} // namespace

void ManifestMerge::writeManifest(const std::function<void(std::string_view)>& write) const {
    Pieces out(write);
    out.text() += manifestStart;
    bool first = true;
    for (const auto& entry : store_->entries) {
        if (!first) {
            out.text() += manifestSeparator;
        }
        first = false;
        appendManifestRow(out.text(), unpack(entry.row));
        out.flushIfFull();
    }
    out.text() += manifestEnd;
    out.flush();
}

void ManifestMerge::writeCsv(const std::function<void(std::string_view)>& write) const {
    Pieces out(write);
    out.text() += csvHeader();
    for (const auto& entry : store_->entries) {
        appendCsvLine(out.text(), unpack(entry.row));
        out.flushIfFull();
    }
    out.flush();
}

std::string ManifestMerge::manifest() const {
    std::string text;
    writeManifest([&text](std::string_view piece) { text += piece; });
    return text;
}

std::string ManifestMerge::csv() const {
    std::string text;
    writeCsv([&text](std::string_view piece) { text += piece; });
    return text;
}

} // namespace PhotoAudit
