// What the walkers share: the refusal, what follows a container's end, the budget of its own
// tags, and the label of a provenance manifest's box.

#include "formats/Container.h"

#include "formats/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace PhotoAudit::Formats {

void refuse(PhotoFault::Cause cause, std::string_view type, PhotoFault::Found found) {
    throw PhotoFault(Fault::notSingleImage, cause, type, found);
}

void readTrailing(ByteView b, std::size_t end, const std::vector<Range>& read, Container& c) {
    if (end >= b.size()) {
        return;
    }
    c.declaredEnd = end;
    if (c.trailingExif > c.exif.size()) {
        c.trailingExif = c.exif.size();
    }
    if (c.trailingXmp > c.xmp.size()) {
        c.trailingXmp = c.xmp.size();
    }
    // [end, size) without the ranges `taken`, which are in file order.
    const auto rest = [&](const std::vector<Range>& taken) {
        std::vector<Range> out;
        std::size_t from = end;
        for (const Range& r : taken) {
            if (r.begin > from) {
                out.push_back({from, r.begin});
            }
            from = std::max(from, r.end);
        }
        if (from < b.size()) {
            out.push_back({from, b.size()});
        }
        return out;
    };
    std::vector<Range> explained = read;
    // Within the bytes no structure explains, metadata as writers append it: a whole XMP
    // packet, and an APP1-style EXIF block, a TIFF structure after "Exif\0\0". Each block
    // counts towards the file's limit on blocks; what they hold is read as metadata, so the
    // words are searched for in what remains.
    constexpr std::string_view xmpOpen = "<x:xmpmeta", xmpClose = "</x:xmpmeta>";
    for (const Range& r : rest(read)) {
        const ByteView part = b.subspan(r.begin, r.end - r.begin);
        for (std::size_t at = 0; at < part.size();) {
            const void* hit =
                memmem(part.data() + at, part.size() - at, xmpOpen.data(), xmpOpen.size());
            if (hit == nullptr) {
                break;
            }
            const auto open =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - part.data());
            const void* close =
                memmem(part.data() + open, part.size() - open, xmpClose.data(), xmpClose.size());
            const std::size_t stop =
                close == nullptr ? part.size()
                                 : static_cast<std::size_t>(
                                       static_cast<const std::uint8_t*>(close) - part.data()) +
                                       xmpClose.size();
            const ByteView packet = part.subspan(open, stop - open);
            c.xmp.push_back(
                {Bytes(packet.begin(), packet.end()), {{r.begin + open, r.begin + stop}}});
            explained.push_back({r.begin + open, r.begin + stop});
            at = stop;
        }
        // A block runs to the next one, or to the end: no byte is copied twice.
        std::vector<std::size_t> blocks;
        for (std::size_t at = 0; at < part.size() && blocks.size() <= Limits::metadataBlocks;) {
            const void* hit =
                memmem(part.data() + at, part.size() - at, exifHeader.data(), exifHeader.size());
            if (hit == nullptr) {
                break;
            }
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - part.data()) +
                 exifHeader.size();
            const ByteView tiff = part.subspan(at);
            if (tiff.size() >= 8 && (startsWith(tiff, std::string_view("II*\0", 4)) ||
                                     startsWith(tiff, std::string_view("MM\0*", 4)))) {
                blocks.push_back(at);
            }
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::size_t stop =
                i + 1 < blocks.size() ? blocks[i + 1] - exifHeader.size() : part.size();
            const ByteView tiff = part.subspan(blocks[i], stop - blocks[i]);
            c.exif.emplace_back(tiff.begin(), tiff.end());
            explained.push_back({r.begin + blocks[i] - exifHeader.size(), r.begin + stop});
        }
    }
    std::sort(explained.begin(), explained.end(),
              [](const Range& x, const Range& y) { return x.begin < y.begin; });
    c.trailingText = rest(explained);
}

std::uint64_t FileMap::fileOffset(std::size_t at) const {
    // The last run that starts at or before `at`; a gathered header of our own between runs
    // stands for the run that follows it, whose element it opens.
    const auto after = std::upper_bound(runs.begin(), runs.end(), at,
                                        [](std::size_t x, const Run& run) { return x < run.at; });
    if (after == runs.begin()) {
        return runs.empty() ? at : runs.front().file;
    }
    const Run& run = *(after - 1);
    return at < run.at + run.length ? run.file + (at - run.at)
           : after != runs.end()    ? after->file
                                    : run.file + run.length;
}

ByteView FileMap::view(ByteView gathered, std::uint64_t file, std::size_t length) const {
    if (runs.empty()) {
        if (file >= gathered.size()) {
            return {};
        }
        const auto at = static_cast<std::size_t>(file);
        return gathered.subspan(at, std::min(length, gathered.size() - at));
    }
    // Runs come in the order they were gathered, which for a telemetry sample read after the
    // boxes is not the file's: looked up one by one, for the few samples that are.
    for (const Run& run : runs) {
        if (file >= run.file && file - run.file < run.length &&
            run.at + run.length <= gathered.size()) {
            const auto skip = static_cast<std::size_t>(file - run.file);
            return gathered.subspan(run.at + skip, std::min(length, run.length - skip));
        }
    }
    return {};
}

bool keepTag(Container& c, std::vector<std::pair<std::string, std::string>>& into, std::string name,
             std::string_view value) {
    if (c.budget.stopped == MetadataLimit::containerTags) {
        return false;
    }
    if (value.empty()) {
        return true;
    }
    const std::size_t bytes = name.size() + value.size();
    if (c.tagsLeft == 0 || bytes > c.tagBytesLeft) {
        c.budget.stop(MetadataLimit::containerTags);
        c.tagsLeft = 0;
        return false;
    }
    --c.tagsLeft;
    c.tagBytesLeft -= bytes;
    into.emplace_back(std::move(name), std::string(value));
    return true;
}

std::string jumbfLabel(ByteView box) {
    // The description box follows the superbox's header (8 bytes, 16 with a 64-bit size), and
    // in a BMFF uuid box a version, a purpose and an offset come first: a few dozen bytes.
    constexpr std::size_t near = 64;
    constexpr std::size_t longestLabel = 64;
    const ByteView head = box.first(std::min(box.size(), near));
    const auto* at = static_cast<const std::uint8_t*>(memmem(head.data(), head.size(), "jumd", 4));
    if (at == nullptr || at - head.data() < 4) {
        return {};
    }
    const auto type = static_cast<std::size_t>(at - box.data()) + 4;
    if (type + 17 > box.size() || (box[type + 16] & 0x02) == 0) {
        return {};
    }
    const ByteView label = box.subspan(type + 17, std::min(box.size() - type - 17, longestLabel));
    const auto zero = std::find(label.begin(), label.end(), std::uint8_t{0});
    return std::string(text(label.first(static_cast<std::size_t>(zero - label.begin()))));
}

} // namespace PhotoAudit::Formats
