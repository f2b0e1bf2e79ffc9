// The merge of shard manifests: a k-way merge of the inputs' rows, read one at a time.

#include "reports/Merge.h"

#include "files/WholeFile.h"
#include "records/AuditRow.h"
#include "records/PhotoFault.h"
#include "reports/ManifestRows.h"
#include "reports/Reports.h"
#include "reports/RowText.h"
#include "text/Sentence.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <queue>
#include <system_error>
#include <utility>

namespace PhotoAudit {
namespace {

// One input as it is being read: its reader and the row it offers next.
struct Stream {
    const ManifestMerge::Input* input = nullptr;
    std::size_t index = 0; // among the inputs, to tell apart equal IDs of different inputs
    std::optional<ManifestRows> rows;
    std::optional<AuditRow> head;
    std::size_t number = 0; // of the head, counted from 1
};

bool sameRow(const AuditRow& a, const AuditRow& b) {
    return a.id() == b.id() && a.originalHash() == b.originalHash() &&
           a.copyHash() == b.copyHash() && a.pixelHash() == b.pixelHash() &&
           a.pixelDepth() == b.pixelDepth() && a.before() == b.before() && a.after() == b.after() &&
           a.sourceUnchanged() == b.sourceUnchanged() && a.pixelsMatch() == b.pixelsMatch();
}

// Opens an input under the rules of every manifest file: a regular file, no link followed, no
// waiting on a FIFO. Its length is not bounded: it is never held.
ManifestRows open(const ManifestMerge::Input& input) {
    Files::Descriptor file = Files::openToRead(input.manifest);
    if (!file) {
        throw std::system_error(errno, std::generic_category());
    }
    Files::regularSize(file, UINT64_MAX);
    return ManifestRows(std::move(file));
}

// Moves `stream` to its next row; an ID smaller than the one before means the input was not
// written by a run, and merging it as if it were would repeat or lose rows.
void advance(Stream& stream, const AuditRow* previous) {
    std::optional<AuditRow> next = stream.rows->next();
    if (next && previous != nullptr && next->id() < previous->id()) {
        throw PhotoFault(PhotoFault::Kind::report,
                         MergeText::outOfOrder(stream.input->shown, stream.rows->number()));
    }
    stream.head = std::move(next);
    stream.number = stream.rows->number();
}

// Reads on `stream`, putting every fault in a sentence that names the input.
template <class Step>
void reading(const Stream& stream, Step step) {
    try {
        step();
    } catch (const PhotoFault& fault) {
        if (fault.kind() == PhotoFault::Kind::report && fault.reason().empty()) {
            throw; // said already, naming the input
        }
        throw PhotoFault(fault.kind(), MergeText::cannotRead(stream.input->shown, fault));
    } catch (const std::exception& error) {
        throw PhotoFault(PhotoFault::Kind::system,
                         MergeText::cannotRead(stream.input->shown, error));
    }
}

} // namespace

ManifestMerge::ManifestMerge(std::vector<Input> inputs) : inputs_(std::move(inputs)) {}

std::size_t ManifestMerge::pass(const std::function<void(const AuditRow&)>& row) const {
    std::vector<Stream> streams(inputs_.size());
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        auto& stream = streams[i];
        stream.input = &inputs_[i];
        stream.index = i;
        reading(stream, [&] {
            stream.rows.emplace(open(inputs_[i]));
            advance(stream, nullptr);
        });
    }
    // The stream with the smallest ID on top; equal IDs in input order, so that a conflict names
    // the inputs in the order they were given.
    const auto after = [&streams](std::size_t a, std::size_t b) {
        const auto& x = *streams[a].head;
        const auto& y = *streams[b].head;
        return x.id() != y.id() ? x.id() > y.id() : a > b;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(after)> order(after);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].head) {
            order.push(i);
        }
    }

    std::size_t count = 0;
    std::optional<AuditRow> last; // the row of the last ID given out
    std::size_t lastInput = 0;
    while (!order.empty()) {
        const std::size_t i = order.top();
        order.pop();
        auto& stream = streams[i];
        AuditRow current = std::move(*stream.head);
        stream.head.reset();
        reading(stream, [&] { advance(stream, &current); });
        if (stream.head) {
            order.push(i);
        }
        if (last && last->id() == current.id()) {
            // The same row again is one row; two different rows mean the inputs do not come
            // from one run.
            if (!sameRow(*last, current)) {
                throw PhotoFault(PhotoFault::Kind::report,
                                 lastInput == i
                                     ? MergeText::twoRows(inputs_[i].shown, current.id())
                                     : MergeText::differentRows(inputs_[lastInput].shown,
                                                                inputs_[i].shown, current.id()));
            }
            continue;
        }
        row(current);
        ++count;
        last = std::move(current);
        lastInput = i;
    }
    return count;
}

namespace {

// Text is handed on in pieces of this size: large enough that a write per piece costs
// nothing, small beside memory.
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

std::size_t ManifestMerge::write(const Writer* manifest, const Writer* csv) const {
    const Writer none = [](std::string_view) {
    };
    Pieces json(manifest != nullptr ? *manifest : none);
    Pieces table(csv != nullptr ? *csv : none);
    json.text() += manifestStart;
    table.text() += csvHeader();
    bool first = true;
    const auto count = pass([&](const AuditRow& row) {
        if (manifest != nullptr) {
            if (!first) {
                json.text() += manifestSeparator;
            }
            first = false;
            appendManifestRow(json.text(), row);
            json.flushIfFull();
        }
        if (csv != nullptr) {
            appendCsvLine(table.text(), row);
            table.flushIfFull();
        }
    });
    json.text() += manifestEnd;
    json.flush();
    table.flush();
    return count;
}

std::size_t ManifestMerge::writeManifest(const Writer& write) const {
    return this->write(&write, nullptr);
}

std::size_t ManifestMerge::writeCsv(const Writer& write) const {
    return this->write(nullptr, &write);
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
