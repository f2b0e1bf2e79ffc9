// The intake: the one door through which an image file is opened, checked against the limits
// and inspected. The file layer opens once and reads from that descriptor; everything after
// it works on bytes in memory.

#include "intake/Intake.h"

#include "Limits.h"
#include "crypto/Digest.h"
#include "files/Stamp.h"
#include "files/WholeFile.h"
#include "formats/AuditOnlyWalk.h"
#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "formats/ExifReader.h"
#include "formats/GifWalk.h"
#include "formats/JpegWalk.h"
#include "formats/Libtiff.h"
#include "formats/MatroskaWalk.h"
#include "formats/PngWalk.h"
#include "formats/Recognise.h"
#include "formats/WebpWalk.h"
#include "heif/HeifWalk.h"
#include "intake/Detection.h"
#include "intake/SourceFile.h"
#include "records/ContentType.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace PhotoAudit {
namespace Intake {

namespace {

struct Inspection {
    Formats::Container container;
    PropertyMap properties;
    Detection found;
    Bytes gpsExif;
    std::optional<std::size_t>
        primaryExif; // the block of `container.exif` that supplied TIFF and Exif
    std::int64_t orientation = 1;
    Clues clues;
    // What the file is to everyone past the intake: the container's type, or the animation a
    // PNG or WebP turned out to be.
    std::string_view type;
};

// Movies and image sequences in the ISO base media file format, read by the movie walker.
bool bmffMovie(std::string_view type) {
    return type == ContentType::quickTime || type == ContentType::mpeg4 ||
           type == ContentType::threeGpp || type == ContentType::heifSequence ||
           type == ContentType::avifSequence;
}

// A PNG or WebP of more than one frame is read by its still's walker and detection, and is an
// animation to everyone else.
std::string_view shownType(const Formats::Container& c) {
    if (c.frames > 1 && c.type == ContentType::png) {
        return ContentType::animatedPng;
    }
    if (c.frames > 1 && c.type == ContentType::webp) {
        return ContentType::animatedWebp;
    }
    return c.type;
}

// Which limit a picture of `width` x `height` breaks, if any: a side of no pixels is a damage,
// a side or a count over ours a limit.
std::optional<PhotoFault::Cause> sizeFault(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1) {
        return PhotoFault::Cause::noSize;
    }
    if (width > Limits::side || height > Limits::side) {
        return PhotoFault::Cause::side;
    }
    if (width * height > Limits::pixels) {
        return PhotoFault::Cause::pixels;
    }
    return std::nullopt;
}

// A derived image is judged by the canvas it is decoded into as well as by the size it
// declares, since a lying declaration is how such a file slips a huge canvas past the check.
void checkSize(const Formats::Container& c) {
    if (const auto cause = sizeFault(c.width, c.height)) {
        Formats::refuse(*cause, c.type, {c.width, c.height});
    }
    if (c.canvasWidth != 0 || c.canvasHeight != 0) {
        if (const auto cause = sizeFault(c.canvasWidth, c.canvasHeight)) {
            Formats::refuse(*cause == PhotoFault::Cause::noSize ? *cause
                                                                : PhotoFault::Cause::canvas,
                            c.type, {c.canvasWidth, c.canvasHeight});
        }
    }
}

PropertyMap textGroup(const std::vector<std::pair<std::string, std::string>>& entries) {
    PropertyMap group;
    for (const auto& [name, value] : entries) {
        group.emplace_back(name, PropertyValue{value});
    }
    return group;
}

template <class T>
void add(PropertyMap& map, std::string_view key, T&& value) {
    map.emplace_back(std::string(key), PropertyValue{std::forward<T>(value)});
}

// Image 0's properties: size, depth and orientation, then the metadata groups. The first
// readable EXIF block supplies the TIFF and Exif groups; the GPS group comes from the first
// block that has GPS tags, and that block is kept whole so a copy can write the tags again.
void collectProperties(Inspection& in) {
    const Formats::Container& c = in.container;
    PropertyMap& p = in.properties;
    // An audit-only file whose metadata does not state its size has none to show.
    if (c.width > 0 && c.height > 0) {
        add(p, Key::pixelWidth, c.width);
        add(p, Key::pixelHeight, c.height);
    }
    if (c.depth) {
        add(p, "Depth", *c.depth);
    }

    Formats::MetadataBudget& budget = in.container.budget;
    std::optional<Formats::ExifGroups> primary = c.exifGroups;
    PropertyMap gps = primary ? primary->gps : PropertyMap{};
    if (primary) {
        in.clues.commentCode = primary->commentCode;
    }
    const std::size_t exifBlocks = std::min(c.exif.size(), Limits::metadataBlocks);
    for (std::size_t i = 0; i < exifBlocks; ++i) {
        const Bytes& block = c.exif[i];
        std::optional<Formats::ExifGroups> groups = Formats::readExif(block, budget);
        if (!groups) {
            continue;
        }
        if (gps.empty() && !groups->gps.empty()) {
            gps = groups->gps;
            in.gpsExif = block;
            in.clues.gpsAfterEnd = i >= c.trailingExif;
        }
        if (!primary) {
            in.primaryExif = i;
            in.clues.exifAfterEnd = i >= c.trailingExif;
            in.clues.commentCode = groups->commentCode;
            primary = std::move(groups);
        } else {
            // A later block is no property of image 0, but what it says is in the file all the
            // same: its words are searched too.
            Clues::LaterExif later;
            later.place = "EXIF block " + std::to_string(i + 1);
            later.afterEnd = i >= c.trailingExif;
            later.tiff = std::move(groups->tiff);
            later.exif = std::move(groups->exif);
            in.clues.laterExif.push_back(std::move(later));
        }
    }
    for (const Formats::Container::Directory& d : c.directories) {
        Clues::LaterExif later;
        later.place = d.place;
        later.tiff = d.groups.tiff;
        later.exif = d.groups.exif;
        later.gps = d.groups.gps;
        later.iptc = d.iptc;
        in.clues.laterExif.push_back(std::move(later));
    }
    // Blocks past the limit are never decoded: what they hold is not known to be absent.
    if (c.exif.size() > Limits::metadataBlocks || c.iptc.size() > Limits::metadataBlocks) {
        budget.stop(MetadataLimit::blocks);
    }
    if (gps.empty() && !c.gpsText.empty()) {
        // ImageMagick's text form of the GPS tags: turned back into a TIFF structure, so the
        // copy can carry them like any other GPS block.
        in.gpsExif = Formats::encodeGps(c.gpsText);
        in.clues.gpsFromText = true;
        if (std::optional<Formats::ExifGroups> groups = Formats::readExif(in.gpsExif, budget);
            groups && !groups->gps.empty()) {
            gps = std::move(groups->gps);
        } else {
            in.gpsExif.clear();
            gps = textGroup(c.gpsText);
        }
    }

    // HEIF turns the picture with its irot and imir properties; an EXIF Orientation in it
    // only describes the camera and must not turn the picture a second time.
    std::optional<std::int64_t> orientation = ContentType::decodedByLibheif(c.type)
                                                  ? c.orientation
                                                  : (primary ? primary->orientation : std::nullopt);
    if (orientation) {
        add(p, Key::orientation, *orientation);
        in.orientation = *orientation;
    }
    if (primary && !primary->tiff.empty()) {
        add(p, Key::tiff, std::move(primary->tiff));
    }
    if (primary && !primary->exif.empty()) {
        add(p, Key::exif, std::move(primary->exif));
    }
    if (!gps.empty()) {
        add(p, Key::gps, std::move(gps));
    }
    if (!c.iptcGroup.empty()) {
        add(p, Key::iptc, c.iptcGroup);
    }
    const std::size_t iptcBlocks = std::min(c.iptc.size(), Limits::metadataBlocks);
    for (std::size_t i = 0; i < iptcBlocks; ++i) {
        if (PropertyMap iptc = Formats::readIptc(c.iptc[i], budget); !iptc.empty()) {
            add(p, Key::iptc, std::move(iptc));
            break;
        }
    }
}

// The formats whose files a run must give a row (those that a verified copy is made from since
// the first release): a file of theirs that a limit stopped is kept and said to be read in part.
// A file of any other format is refused instead, with the limit named.
bool rowRequired(std::string_view type) {
    return type == ContentType::jpeg || type == ContentType::png || type == ContentType::heic ||
           type == ContentType::heif;
}

// `explained` also gathers the evidence, which the audit's scan has no use for.
Inspection inspectBytes(ByteView bytes, bool scanOnly, bool explained) {
    const std::optional<std::string_view> type = Formats::recognise(bytes);
    if (!type) {
        Formats::refuse(bytes.empty() ? PhotoFault::Cause::empty : PhotoFault::Cause::notPicture,
                        {});
    }
    Inspection in;
    if (*type == ContentType::jpeg) {
        in.container = Formats::walkJpeg(bytes);
    } else if (*type == ContentType::png) {
        in.container = Formats::walkPng(bytes);
    } else if (*type == ContentType::webp) {
        in.container = Formats::walkWebp(bytes);
    } else if (*type == ContentType::gif) {
        in.container = Formats::walkGif(bytes);
    } else if (*type == ContentType::xmpSidecar) {
        in.container = Formats::walkXmpSidecar(bytes);
    } else if (bmffMovie(*type)) {
        in.container = Heif::walkMovie(bytes, *type);
    } else if (*type == ContentType::bigTiff) {
        in.container = Formats::walkBigTiff(bytes);
    } else if (*type == ContentType::jpegXl) {
        in.container = Heif::walkJpegXl(bytes);
    } else if (*type == ContentType::matroska || *type == ContentType::webm) {
        in.container = Formats::walkMatroska(bytes, *type);
    } else if (auditOnly(*type)) {
        in.container = Formats::walkAuditOnly(bytes, *type);
    } else {
        in.container = Heif::walkHeif(bytes, *type, scanOnly);
    }
    in.type = shownType(in.container);
    // No picture of an audit-only file is decoded, so its pages, frames and sizes bound nothing.
    if (!auditOnly(in.type)) {
        if (in.container.frames < 1) {
            Formats::refuse(PhotoFault::Cause::noPicture, in.type);
        }
        if (in.container.frames != Limits::frames) {
            Formats::refuse(PhotoFault::Cause::frames, in.type, {.count = in.container.frames});
        }
        checkSize(in.container);
    }
    collectProperties(in);
    in.found = detect(bytes, in.container, in.properties, in.clues,
                      explained ? Gather::evidence : Gather::fields);
    if (in.found.stopped) {
        in.container.budget.stop(*in.found.stopped);
    }
    if (const std::optional<MetadataLimit> stopped = in.container.budget.stopped;
        stopped && !rowRequired(in.type)) {
        throw PhotoFault(PhotoFault::Kind::overLimit, Fault::notReadWhole(in.type, *stopped));
    }
    return in;
}

[[noreturn]] void osError(const std::string& location) {
    throw std::system_error(errno, std::generic_category(), location);
}

// Reads `length` bytes at `offset` into `into`; false when the file ends first.
bool readAt(const Files::Descriptor& d, std::uint64_t offset, std::uint8_t* into,
            std::size_t length) {
    std::size_t total = 0;
    while (total < length) {
        const ssize_t got =
            ::pread(d.get(), into + total, length - total, static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) {
            return false;
        }
        total += static_cast<std::size_t>(got);
    }
    return true;
}

// A movie over the file limit, read in place of the whole file: its top-level boxes in file
// order with the media data (mdat) and the padding boxes left out, which the movie walker reads
// as it reads a whole file, and the digest of every byte of the file, taken as the file streams
// past in pieces so that it is never held whole. False, with nothing read, for a file that is no
// movie.
template <class Buffer>
bool readMovieBoxes(const Files::Descriptor& d, Buffer& buffer, std::string& wholeDigest) {
    std::array<std::uint8_t, Formats::sniffedBytes> head{};
    const ssize_t got = ::pread(d.get(), head.data(), head.size(), 0);
    if (got <= 0) {
        return false;
    }
    const auto type = Formats::recognise(ByteView(head.data(), static_cast<std::size_t>(got)));
    if (type && video(*type) && !bmffMovie(*type)) {
        // Matroska keeps its tags after the clusters, which only a walk of every cluster finds.
        throw PhotoFault(PhotoFault::Kind::notAudited, Fault::matroskaTooLarge());
    }
    if (!type || !bmffMovie(*type)) {
        return false;
    }
    std::uint64_t size = 0;
    try {
        size = Files::regularSize(d, static_cast<std::uint64_t>(Limits::videoBytes));
    } catch (const PhotoFault& fault) {
        if (fault.kind() != PhotoFault::Kind::overLimit) {
            throw;
        }
        throw PhotoFault(PhotoFault::Kind::notAudited, Fault::videoTooLarge());
    }
    // The top-level boxes by their headers alone: a 32-bit size and a type, a 64-bit size after
    // them when the first is 1, and 0 for a box that runs to the end of the file.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept; // offset, length
    std::uint64_t keptBytes = 0;
    std::size_t boxes = 0;
    for (std::uint64_t at = 0; at + 8 <= size;) {
        if (++boxes > Limits::movieTopBoxes) {
            throw PhotoFault(PhotoFault::Kind::notAudited, Fault::movieBoxesTooMany());
        }
        std::array<std::uint8_t, 16> header{};
        if (!readAt(d, at, header.data(), at + 16 <= size ? 16 : 8)) {
            break;
        }
        std::uint64_t length = Formats::be32(header, 0);
        if (length == 1 && at + 16 <= size) {
            length = Formats::be64(header, 8);
        } else if (length == 0) {
            length = size - at;
        }
        if (length < 8 || length > size - at) {
            break; // the walker stops at the same box
        }
        const std::string_view kind = Formats::text(ByteView(header).subspan(4, 4));
        if (kind != "mdat" && kind != "free" && kind != "skip" && kind != "wide") {
            keptBytes += length;
            if (keptBytes > Limits::movieBoxBytes) {
                throw PhotoFault(PhotoFault::Kind::notAudited, Fault::movieBoxesTooLarge);
            }
            kept.emplace_back(at, length);
        }
        at += length;
    }
    buffer.resize(static_cast<std::size_t>(keptBytes));
    std::size_t filled = 0;
    for (const auto& [offset, length] : kept) {
        if (!readAt(d, offset, buffer.data() + filled, static_cast<std::size_t>(length))) {
            // The file was cut short since its boxes were listed.
            Formats::refuse(PhotoFault::Cause::cutShort, *type);
        }
        filled += static_cast<std::size_t>(length);
    }
    // A sequence's Exif and XMP items are found by their offsets in the whole file, mostly
    // inside the media data that was left out: read from these boxes, they would be missed.
    if (Heif::holdsStillPart(ByteView(buffer.data(), filled))) {
        throw PhotoFault(PhotoFault::Kind::notAudited, Fault::sequenceTooLarge());
    }
    DigestStream stream;
    constexpr std::size_t piece = std::size_t{4} << 20;
    std::vector<std::uint8_t> part(piece);
    for (std::uint64_t at = 0;;) {
        const ssize_t read = ::pread(d.get(), part.data(), part.size(), static_cast<off_t>(at));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        if (read == 0) {
            break;
        }
        stream.update(ByteView(part.data(), static_cast<std::size_t>(read)));
        at += static_cast<std::uint64_t>(read);
    }
    wholeDigest = stream.finish();
    return true;
}

// Judges an item by the descriptor it was opened as: asking for attributes by path and then
// opening by path again would let another file be swapped in between. The open refuses a
// symbolic link and does not wait on a FIFO; both then fail here as what they are, not
// regular files.
template <class Buffer>
void readAll(const Files::Descriptor& d, int openError, const std::string& location, Buffer& buffer,
             std::string* wholeDigest = nullptr) {
    if (!d) {
        errno = openError;
        if (errno == ELOOP || errno == ENXIO) { // a symbolic link; a socket
            throw PhotoFault(Fault::tooLarge,
                             errno == ELOOP ? PhotoFault::Cause::link : PhotoFault::Cause::socket);
        }
        osError(location);
    }
    if (wholeDigest != nullptr) {
        wholeDigest->clear();
    }
    try {
        try {
            Files::readWhole(d, static_cast<std::uint64_t>(Limits::fileBytes), buffer);
        } catch (const PhotoFault& fault) {
            std::string streamed;
            if (fault.kind() == PhotoFault::Kind::overLimit &&
                readMovieBoxes(d, buffer, streamed)) {
                if (wholeDigest != nullptr) {
                    *wholeDigest = std::move(streamed);
                }
                return;
            }
            // Not a regular file, or over the limit: the kind and the cause stay, the sentence
            // is the intake's.
            if (fault.kind() == PhotoFault::Kind::overLimit) {
                throw PhotoFault(Fault::tooLarge, PhotoFault::Cause::fileBytes);
            }
            throw PhotoFault(fault, Fault::tooLarge);
        }
    } catch (const std::system_error& error) {
        errno = error.code().value();
        osError(location);
    }
}

// `stamp`, when asked for, is taken from the descriptor before a byte is read: a file that
// changes while it is read then no longer matches what is remembered of it.
template <class Buffer>
void readAll(const Files::Descriptor& d, int openError, const std::string& location, Buffer& buffer,
             Files::Stamp* stamp, std::string* wholeDigest) {
    if (stamp != nullptr && d) {
        *stamp = Files::stampOf(d.get()).value_or(Files::Stamp{});
    }
    readAll(d, openError, location, buffer, wholeDigest);
}

template <class Buffer>
void readAll(const std::filesystem::path& location, Buffer& buffer, Files::Stamp* stamp = nullptr,
             std::string* wholeDigest = nullptr) {
    const Files::Descriptor d = Files::openToRead(location);
    const int error = errno;
    readAll(d, error, location.string(), buffer, stamp, wholeDigest);
}

template <class Buffer>
void readAll(const SourceFile& source, Buffer& buffer, Files::Stamp* stamp = nullptr,
             std::string* wholeDigest = nullptr) {
    const Files::Descriptor d = Files::openToRead(source.folder, source.relative);
    const int error = errno;
    readAll(d, error, source.relative, buffer, stamp, wholeDigest);
}

// A scan's read buffer, one per worker thread for the thread's life. It reserves address space
// for the largest file the intake admits once, so it never grows: nothing is copied from one
// file to the next, and a file lands in pages that earlier files already faulted in. A fresh
// buffer per file, or one that grows to each larger file, faults in every page of it, and on a
// virtual machine those faults cost more than hashing the bytes. Only the pages of the largest
// file read so far are ever resident; they are kept between files and given back when the
// thread ends. The bytes are never zeroed, only overwritten by the read.
class ReadBuffer {
public:
    ReadBuffer() {
        void* mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        data_ = static_cast<std::uint8_t*>(mapped);
        // Huge pages cut the faults of a 25 MB file from thousands to a dozen. Only a hint:
        // without them the buffer works the same.
        ::madvise(mapped, capacity, MADV_HUGEPAGE);
    }
    ~ReadBuffer() { ::munmap(data_, capacity); }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    std::uint8_t* data() noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    // Keeps the bytes below `size`, as the file layer expects when a file grows while it is
    // read; the whole-file read never asks for more than the limit and one byte.
    void resize(std::size_t size) {
        if (size > capacity) {
            throw std::bad_alloc();
        }
        size_ = size;
    }

private:
    // The file limit and the one byte by which the file layer sees growth, in whole huge pages.
    static constexpr std::size_t hugePage = std::size_t{2} << 20;
    static constexpr std::size_t capacity =
        (static_cast<std::size_t>(Limits::fileBytes) + 1 + hugePage - 1) / hugePage * hugePage;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace
} // namespace Intake

namespace {

// `explained` gathers the evidence: wanted by those who show it, not by the copy, which reads
// its source and itself back only to compare them.
Input inputOf(Bytes bytes, bool explained) {
    Intake::Inspection in = Intake::inspectBytes(bytes, false, explained);
    Input input;
    input.bytes = std::move(bytes);
    input.source = {in.type, std::move(in.container.heif)};
    input.properties = std::move(in.properties);
    input.fields = std::move(in.found.fields);
    input.promptChunks = std::move(in.found.promptChunks);
    input.gpsExif = std::move(in.gpsExif);
    if (in.primaryExif) {
        input.exif = std::move(in.container.exif[*in.primaryExif]);
    }
    input.promptInComment = in.found.promptInComment;
    input.width = static_cast<int>(in.container.width);
    input.height = static_cast<int>(in.container.height);
    input.orientation = in.orientation;
    input.promptInPixels = in.found.promptInPixels;
    input.notReadWhole = in.container.budget.stopped;
    if (explained) {
        input.evidence = std::move(in.found.findings);
        input.notes = std::move(in.found.notes);
    }
    return input;
}

template <class Location>
Input readFrom(const Location& location, bool explained) {
    Bytes bytes;
    std::string wholeDigest;
    Intake::readAll(location, bytes, nullptr, &wholeDigest);
    Input input = inputOf(std::move(bytes), explained);
    input.wholeDigest = std::move(wholeDigest);
    return input;
}

// What a scan tells its caller beside the row.
struct ScanOut {
    std::string_view* type = nullptr;
    std::optional<MetadataLimit>* notReadWhole = nullptr;
};

// The part of a scan that follows the read.
// `wholeDigest`: the digest of the whole file when `bytes` hold only a large movie's boxes.
AuditRow scanRead(ByteView bytes, const std::string& id, ScanOut out,
                  const std::string& wholeDigest) {
    // Hashed before it is inspected: the first HEIF file of a run is then hashed while libheif
    // may still be loading on another core.
    std::string hash = wholeDigest.empty() ? digest(bytes) : wholeDigest;
    // The scratch outlives this call and nothing is decoded, so libheif may read it in place.
    const Intake::Inspection in = Intake::inspectBytes(bytes, true, false);
    if (out.type != nullptr) {
        *out.type = in.type;
    }
    if (out.notReadWhole != nullptr) {
        *out.notReadWhole = in.container.budget.stopped;
    }
    return AuditRow(
        {.id = id, .originalHash = std::move(hash), .before = sortedList(in.found.fields)});
}

template <class Location>
AuditRow scanFrom(const Location& location, const std::string& id, ScanOut out,
                  Files::Stamp* stamp = nullptr) {
    thread_local Intake::ReadBuffer scratch;
    std::string wholeDigest;
    Intake::readAll(location, scratch, stamp, &wholeDigest);
    return scanRead({scratch.data(), scratch.size()}, id, out, wholeDigest);
}

} // namespace

Input inspect(Bytes bytes) {
    return inputOf(std::move(bytes), true);
}

Input read(const std::filesystem::path& location) {
    return readFrom(location, true);
}

Input readWithoutEvidence(const SourceFile& source) {
    return readFrom(source, false);
}

AuditRow scan(const std::filesystem::path& location, const std::string& id) {
    return scanFrom(location, id, {});
}

AuditRow scan(const SourceFile& source, const std::string& id) {
    return scanFrom(source, id, {});
}

AuditRow scan(const SourceFile& source, const std::string& id, std::string_view& type,
              Files::Stamp* stamp, std::optional<MetadataLimit>* notReadWhole) {
    return scanFrom(source, id, {&type, notReadWhole}, stamp);
}

// The reader's side: one file at a time, into the buffer it is given.
struct ReadAhead::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<SourceFile> wanted; // set by the scan, taken by the reader
    std::size_t into = 1;             // which buffer: the reader's, while the scan has the other
    bool busy = false;                // a read is under way or its result not yet taken
    bool stopping = false;
    std::exception_ptr failure; // what reading the last file met
    std::array<Intake::ReadBuffer, 2> buffers;
    std::array<Files::Stamp, 2> stamps; // of the file in each buffer
    // Beside each buffer: the whole file's digest when the buffer holds a large movie's boxes.
    std::array<std::string, 2> digests;
};

ReadAhead::ReadAhead(Threads::Cores& cores) : shared_(std::make_unique<Shared>()) {
    reader_ = cores.lend(
        [shared = shared_.get()] {
            std::unique_lock lock(shared->lock);
            for (;;) {
                shared->changed.wait(lock, [&] { return shared->stopping || shared->wanted; });
                if (shared->stopping) {
                    return;
                }
                const SourceFile source = std::move(*shared->wanted);
                shared->wanted.reset();
                const std::size_t into = shared->into;
                lock.unlock();
                std::exception_ptr failure;
                try {
                    Intake::readAll(source, shared->buffers[into], &shared->stamps[into],
                                    &shared->digests[into]);
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                shared->failure = failure;
                shared->busy = false;
                shared->changed.notify_all();
            }
        },
        Threads::Cores::Lease::run);
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(shared_->lock);
        shared_->stopping = true;
    }
    shared_->changed.notify_all();
    reader_ = {}; // joined before the buffers it may be writing go
}

AuditRow ReadAhead::scan(const SourceFile& source, const std::string& id, std::string_view& type,
                         const SourceFile* next, Files::Stamp* stamp,
                         std::optional<MetadataLimit>* notReadWhole) {
    std::exception_ptr failure;
    std::size_t current = 0;
    {
        std::unique_lock lock(shared_->lock);
        shared_->changed.wait(lock, [&] { return !shared_->busy; });
        current = 1 - shared_->into;
        const bool readAlready =
            pending_ && pending_->folder == source.folder && pending_->relative == source.relative;
        pending_.reset();
        if (readAlready) {
            current = shared_->into;
            failure = shared_->failure;
        }
        shared_->failure = nullptr;
        if (!readAlready) {
            lock.unlock();
            // Read here, into the buffer the reader is not about to use.
            Intake::readAll(source, shared_->buffers[current], &shared_->stamps[current],
                            &shared_->digests[current]);
            lock.lock();
        }
        if (stamp != nullptr) {
            *stamp = shared_->stamps[current];
        }
        if (next != nullptr) {
            pending_ = *next;
            shared_->wanted = *next;
            shared_->into = 1 - current;
            shared_->busy = true;
            shared_->changed.notify_all();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    Intake::ReadBuffer& buffer = shared_->buffers[current];
    return scanRead({buffer.data(), buffer.size()}, id, {&type, notReadWhole},
                    shared_->digests[current]);
}

void readBytes(const SourceFile& source, Bytes& into) {
    Intake::readAll(source, into);
}

Input readOpen(int descriptor, Bytes bytes) {
    // A duplicate, so that the caller's descriptor stays open; pread leaves its offset alone.
    const Files::Descriptor d(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    const int error = errno;
    Intake::readAll(d, error, "the copy", bytes);
    return inputOf(std::move(bytes), false);
}

} // namespace PhotoAudit
