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
#include <type_traits>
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

// What the read of a video hands the inspection beside the bytes, which are then the metadata it
// gathered rather than the whole file.
struct Streamed {
    bool gathered = false;
    std::string_view type; // what the file's first bytes are, which the metadata need not show
    std::string digest;    // of every byte of the file, taken as it streamed past
    Formats::FileMap map;
    std::optional<MetadataLimit> stopped;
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

// The metadata of a video, gathered from `read` (a file of `size` bytes) by the reader of its
// container.
Formats::Gathered gatherVideo(std::string_view type, const Formats::ReadAt& read,
                              std::uint64_t size) {
    return bmffMovie(type) ? Heif::gatherMovie(read, size) : Formats::gatherMatroska(read, size);
}

Inspection inspectBytes(ByteView bytes, Depth depth, const Streamed* streamed = nullptr);

// The pictures a file carries as files of their own, each read as a picture and its findings
// named after the place it is attached at. One that is no picture of a format read here, or
// that cannot be read, leaves the file read in part.
void auditAttached(Inspection& in, Depth depth) {
    Formats::MetadataBudget& budget = in.container.budget;
    for (const Formats::Container::Attached& attached : in.container.attached) {
        const std::optional<std::string_view> type = Formats::recognise(attached.bytes);
        if (!type || (*type != ContentType::jpeg && *type != ContentType::png &&
                      *type != ContentType::webp)) {
            budget.stop(MetadataLimit::attachedPicture);
            continue;
        }
        try {
            Inspection picture = inspectBytes(attached.bytes, depth);
            in.found.fields.insert(picture.found.fields.begin(), picture.found.fields.end());
            for (Finding& finding : picture.found.findings) {
                finding.where = attached.place + ", " + finding.where;
                in.found.findings.push_back(std::move(finding));
            }
            if (picture.container.budget.stopped) {
                budget.stop(*picture.container.budget.stopped);
            }
        } catch (const PhotoFault&) {
            budget.stop(MetadataLimit::attachedPicture);
        }
    }
    if (!in.container.attached.empty()) {
        std::stable_sort(in.found.findings.begin(), in.found.findings.end(),
                         [](const Finding& x, const Finding& y) { return x.field < y.field; });
    }
}

// `streamed` says what the read of a video gathered; a video's bytes given whole are gathered here
// the same way, so that a video is read alike from a file and from memory.
Inspection inspectBytes(ByteView bytes, Depth depth, const Streamed* streamed) {
    const std::optional<std::string_view> type =
        streamed != nullptr && streamed->gathered ? streamed->type : Formats::recognise(bytes);
    if (!type) {
        Formats::refuse(bytes.empty() ? PhotoFault::Cause::empty : PhotoFault::Cause::notPicture,
                        {});
    }
    if (video(*type) && (streamed == nullptr || !streamed->gathered)) {
        const Formats::ReadAt fromMemory = [&](std::uint64_t offset, std::uint8_t* into,
                                               std::size_t length) {
            if (offset > bytes.size() || length > bytes.size() - offset) {
                return false;
            }
            std::copy_n(bytes.begin() + static_cast<long>(offset), length, into);
            return true;
        };
        Formats::Gathered g = gatherVideo(*type, fromMemory, bytes.size());
        Streamed gathered{true, *type, {}, std::move(g.map), g.stopped};
        return inspectBytes(g.bytes, depth, &gathered);
    }
    const Formats::FileMap noMap;
    const Formats::FileMap& map = streamed != nullptr ? streamed->map : noMap;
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
        in.container = Heif::walkMovie(bytes, *type, map);
    } else if (*type == ContentType::bigTiff) {
        in.container = Formats::walkBigTiff(bytes);
    } else if (*type == ContentType::jpegXl) {
        in.container = Heif::walkJpegXl(bytes);
    } else if (*type == ContentType::matroska || *type == ContentType::webm) {
        in.container = Formats::walkMatroska(bytes, *type);
        in.container.fileMap = map;
    } else if (auditOnly(*type)) {
        in.container = Formats::walkAuditOnly(bytes, *type);
    } else {
        in.container = Heif::walkHeif(bytes, *type, depth == Depth::row);
    }
    if (streamed != nullptr && streamed->stopped) {
        in.container.budget.stop(*streamed->stopped);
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
                      depth == Depth::evidence ? Gather::evidence : Gather::fields);
    auditAttached(in, depth);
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

// A video, or an image sequence over the file limit, read in place of the whole file: the
// metadata its container's reader gathers by positioned reads, which the walker reads as it
// would the whole file, and the digest of every byte of the file, taken as the file streams past
// in pieces so that it is never held whole.
template <class Buffer>
void readVideo(const Files::Descriptor& d, std::string_view type, Buffer& buffer,
               Streamed* streamed) {
    std::uint64_t size = 0;
    try {
        size = Files::regularSize(d, static_cast<std::uint64_t>(Limits::videoBytes));
    } catch (const PhotoFault& fault) {
        if (fault.kind() != PhotoFault::Kind::overLimit) {
            throw;
        }
        throw PhotoFault(PhotoFault::Kind::notAudited, Fault::videoTooLarge());
    }
    // The metadata and the digest come from two passes over the file, so both must have seen the
    // same file: one written to in between would be reported by the digest of other bytes than
    // the ones whose fields were read.
    const std::optional<Files::Stamp> before = Files::stampOf(d.get());
    const Formats::ReadAt fromFile = [&](std::uint64_t offset, std::uint8_t* into,
                                         std::size_t length) {
        return readAt(d, offset, into, length);
    };
    Formats::Gathered g = gatherVideo(type, fromFile, size);
    // A sequence's Exif and XMP items are found by their offsets in the whole file, mostly
    // inside the media data that was left out: read from these boxes, they would be missed.
    if (!video(type) && Heif::holdsStillPart(g.bytes)) {
        throw PhotoFault(PhotoFault::Kind::notAudited, Fault::sequenceTooLarge());
    }
    if constexpr (std::is_same_v<Buffer, Bytes>) {
        buffer = std::move(g.bytes);
    } else {
        buffer.resize(g.bytes.size());
        std::copy(g.bytes.begin(), g.bytes.end(), buffer.data());
    }
    DigestStream stream;
    // A megabyte a read keeps the system calls few and hashes as fast as larger pieces; a small
    // video takes no more than its own size.
    constexpr std::uint64_t piece = std::uint64_t{1} << 20;
    std::vector<std::uint8_t> part(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, piece)));
    std::uint64_t at = 0;
    for (;;) {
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
    if (at != size || !before || Files::stampOf(d.get()) != before) {
        throw PhotoFault(PhotoFault::Kind::malformed, Fault::changedWhileRead);
    }
    if (streamed != nullptr) {
        *streamed = {true, type, stream.finish(), std::move(g.map), g.stopped};
    }
}

// The content type of a file's first bytes, for the videos that are read around their media data
// whatever their size; none for a file too short to tell, and for one whose bytes cannot be read
// this way (a folder, a FIFO), which the whole-file read then refuses as what it is.
std::optional<std::string_view> sniff(const Files::Descriptor& d) {
    std::array<std::uint8_t, Formats::sniffedBytes> head{};
    ssize_t got = 0;
    do {
        got = ::pread(d.get(), head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return std::nullopt;
    }
    return Formats::recognise(ByteView(head.data(), static_cast<std::size_t>(got)));
}

// Judges an item by the descriptor it was opened as: asking for attributes by path and then
// opening by path again would let another file be swapped in between. The open refuses a
// symbolic link and does not wait on a FIFO; both then fail here as what they are, not
// regular files.
template <class Buffer>
void readAll(const Files::Descriptor& d, int openError, const std::string& location, Buffer& buffer,
             Streamed* streamed = nullptr) {
    if (!d) {
        errno = openError;
        if (errno == ELOOP || errno == ENXIO) { // a symbolic link; a socket
            throw PhotoFault(Fault::tooLarge,
                             errno == ELOOP ? PhotoFault::Cause::link : PhotoFault::Cause::socket);
        }
        osError(location);
    }
    if (streamed != nullptr) {
        *streamed = {};
    }
    try {
        try {
            if (const std::optional<std::string_view> type = sniff(d); type && video(*type)) {
                readVideo(d, *type, buffer, streamed);
                return;
            }
            Files::readWhole(d, static_cast<std::uint64_t>(Limits::fileBytes), buffer);
        } catch (const PhotoFault& fault) {
            if (fault.kind() == PhotoFault::Kind::notAudited) {
                throw;
            }
            if (fault.kind() == PhotoFault::Kind::overLimit) {
                // An image sequence over the file limit is read around its media data as well.
                if (const std::optional<std::string_view> type = sniff(d);
                    type && bmffMovie(*type)) {
                    readVideo(d, *type, buffer, streamed);
                    return;
                }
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
             Files::Stamp* stamp, Streamed* streamed) {
    if (stamp != nullptr && d) {
        *stamp = Files::stampOf(d.get()).value_or(Files::Stamp{});
    }
    readAll(d, openError, location, buffer, streamed);
}

template <class Buffer>
void readAll(const std::filesystem::path& location, Buffer& buffer, Files::Stamp* stamp = nullptr,
             Streamed* streamed = nullptr) {
    const Files::Descriptor d = Files::openToRead(location);
    const int error = errno;
    readAll(d, error, location.string(), buffer, stamp, streamed);
}

template <class Buffer>
void readAll(const SourceFile& source, Buffer& buffer, Files::Stamp* stamp = nullptr,
             Streamed* streamed = nullptr) {
    const Files::Descriptor d = Files::openToRead(source.folder, source.relative);
    const int error = errno;
    readAll(d, error, source.relative, buffer, stamp, streamed);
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

Input inputOf(Bytes bytes, Depth depth, const Intake::Streamed* streamed = nullptr) {
    // Decoded later, from bytes it owns: libheif must keep a copy of its own.
    if (depth == Depth::row) {
        depth = Depth::fields;
    }
    Intake::Inspection in = Intake::inspectBytes(bytes, depth, streamed);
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
    if (depth == Depth::evidence) {
        input.evidence = std::move(in.found.findings);
        input.notes = std::move(in.found.notes);
    }
    return input;
}

template <class Location>
Input readFrom(const Location& location, Depth depth) {
    Bytes bytes;
    Intake::Streamed streamed;
    Intake::readAll(location, bytes, nullptr, &streamed);
    Input input = inputOf(std::move(bytes), depth, &streamed);
    input.wholeDigest = std::move(streamed.digest);
    return input;
}

// The part of a scan that follows the read; `out.stamp` is the reader's to fill. `streamed` holds
// the digest of the whole file when `bytes` hold only a video's metadata.
AuditRow scanRead(ByteView bytes, const std::string& id, ScanOut out,
                  const Intake::Streamed& streamed) {
    // Hashed before it is inspected: the first HEIF file of a run is then hashed while libheif
    // may still be loading on another core.
    std::string hash = streamed.gathered ? streamed.digest : digest(bytes);
    // The scratch outlives this call and nothing is decoded, so libheif may read it in place.
    const Intake::Inspection in = Intake::inspectBytes(bytes, Depth::row, &streamed);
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
AuditRow scanFrom(const Location& location, const std::string& id, ScanOut out) {
    thread_local Intake::ReadBuffer scratch;
    Intake::Streamed streamed;
    Intake::readAll(location, scratch, out.stamp, &streamed);
    return scanRead({scratch.data(), scratch.size()}, id, out, streamed);
}

} // namespace

Input read(Bytes bytes, Depth depth) {
    return inputOf(std::move(bytes), depth);
}

Input read(const std::filesystem::path& location, Depth depth) {
    return readFrom(location, depth);
}

Input read(const SourceFile& source, Depth depth) {
    return readFrom(source, depth);
}

AuditRow scan(const std::filesystem::path& location, const std::string& id) {
    return scanFrom(location, id, {});
}

AuditRow scan(const SourceFile& source, const std::string& id, ScanOut out) {
    return scanFrom(source, id, out);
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
    // Beside each buffer: what a video's read gathered, with the whole file's digest.
    std::array<Intake::Streamed, 2> streamed;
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
                                    &shared->streamed[into]);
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

AuditRow ReadAhead::scan(const SourceFile& source, const std::string& id, const SourceFile* next,
                         ScanOut out) {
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
                            &shared_->streamed[current]);
            lock.lock();
        }
        if (out.stamp != nullptr) {
            *out.stamp = shared_->stamps[current];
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
    return scanRead({buffer.data(), buffer.size()}, id, out, shared_->streamed[current]);
}

void readBytes(const SourceFile& source, Bytes& into) {
    Intake::readAll(source, into);
}

Input readOpen(int descriptor, Depth depth, Bytes bytes) {
    // A duplicate, so that the caller's descriptor stays open; pread leaves its offset alone.
    const Files::Descriptor d(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    const int error = errno;
    Intake::readAll(d, error, "the copy", bytes);
    return inputOf(std::move(bytes), depth);
}

} // namespace PhotoAudit
