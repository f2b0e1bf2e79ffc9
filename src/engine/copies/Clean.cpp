// One verified copy: a PNG rebuilt from the source's rendition, or a file of the source's own
// format that keeps its coded picture, written as a file without a name, read back through the same
// intake as any source, compared, and only then given its final name. The steps run in a fixed
// order; the first failure ends the operation.

#include "copies/CleanProbe.h"
#include "copies/CopyFiles.h"
#include "copies/KeptFormat.h"
#include "copies/KeptJpeg.h"
#include "copies/PngWriter.h"
#include "copies/Raster.h"
#include "crypto/Digest.h"
#include "formats/ExifReader.h"
#include "formats/Scratch.h"
#include "heif/Libheif.h"
#include "intake/SourceFile.h"
#include "records/ContentType.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace PhotoAudit {
namespace {

// `work` on a helper of the budget when a core is free (a copy alone, or at the end of a run),
// else when the result is asked for. Without a budget, always the latter.
template <typename Work>
auto alongside(Threads::Cores* cores, Work work) {
    return Threads::Later(cores, std::move(work));
}

struct Encoded {
    Bytes file; // the copy's bytes
    int width = 0;
    int height = 0;
    std::string pixelDigest;
    std::optional<int> pixelDepth; // for a digest of the decoded planes at their own depth
    Bytes exif; // the TIFF structure a copy in its source's format carries, if any
};

// The picture of a HEIF or AVIF file of more than 8 bits per sample, which no 8-bit rendition
// stands for: scaled down to 8 bits, two pictures that differ in their low bits would look the
// same. Its digest is that of its decoded planes at their own depth, 16 bits a sample, as the
// decoder gives them; none for any other picture.
struct DeepPicture {
    std::string digest;
    Heif::PlanesSize size;
};

std::optional<DeepPicture> deepPicture(const Input& input) {
    if (!ContentType::decodedByLibheif(input.source.type) || !input.source.heif ||
        Heif::storedDepth(*input.source.heif) <= 8) {
        return std::nullopt;
    }
    DigestStream hash;
    const Heif::PlanesSize size =
        Heif::decodeHeifPlanes(*input.source.heif, [&hash](ByteView row) { hash.update(row); });
    return DeepPicture{hash.finish(), size};
}

// Everything the copy carries, made in memory. The source rendition lives only inside this
// function, so it is gone before the copy is read back.
Encoded encode(const Input& source, const FieldSet& kept, Threads::Cores* cores) {
    Rendition rendition = Copies::renditionWithoutDigest(source, cores);
    // The digest and the PNG only read the finished pixels, so they can be made side by side.
    auto pixelDigest = alongside(cores, [&pixels = rendition.pixels] { return digest(pixels); });
    const Copies::PngWriter writer;

    // The location travels only as the GPS tags that made the source's GPS group; one found
    // only in the metadata text has no tags that a PNG could carry.
    Bytes exif;
    if (kept.contains(Field::gps)) {
        if (find(source.properties, Key::gps) == nullptr) {
            throw PhotoFault(PhotoFault::Kind::refused, Fault::xmpOnlyLocation);
        }
        exif = Formats::gpsOnlyTiff(source.gpsExif);
    }

    Encoded out;
    out.file = writer.encode(rendition, exif, cores);
    out.width = rendition.width;
    out.height = rendition.height;
    out.pixelDigest = pixelDigest.get();
    Formats::Scratch::give(std::move(rendition.pixels));

    if (kept.contains(Field::prompt)) {
        // The prompt chunks go in unchanged, in source order, directly ahead of IEND: the last
        // 12 bytes of the writer's output.
        if (out.file.size() < 12) {
            throw PhotoFault(PhotoFault::Kind::unverified, Fault::invalidWriterOutput);
        }
        for (const Bytes& chunk : source.promptChunks) {
            out.file.insert(out.file.end() - 12, chunk.begin(), chunk.end());
        }
    }
    return out;
}

// The orientation that a JPEG copy carries: the source's when it turns the picture. Any other
// value shows the picture as stored, as 1 does, and is not worth carrying.
std::int64_t keptOrientation(std::int64_t orientation) {
    return orientation >= 2 && orientation <= 8 ? orientation : 1;
}

// The format a copy keeps: its source's, or none for a copy rebuilt as PNG.
enum class Kept { none, jpeg, png, webp, heif };

Kept keptFormatOf(std::string_view type, CopyFormat format) {
    if (format == CopyFormat::png) {
        return Kept::none;
    }
    if (type == ContentType::jpeg) {
        return Kept::jpeg;
    }
    if (format == CopyFormat::keepJpeg) {
        return Kept::none;
    }
    if (type == ContentType::png) {
        return Kept::png;
    }
    if (type == ContentType::webp) {
        return Kept::webp;
    }
    if (ContentType::decodedByLibheif(type)) {
        return Kept::heif;
    }
    return Kept::none;
}

std::string_view extensionOf(Kept kept, std::string_view type) {
    switch (kept) {
    case Kept::jpeg:
        return "jpg";
    case Kept::webp:
        return "webp";
    case Kept::heif:
        return type == ContentType::avif ? "avif" : type == ContentType::heif ? "heif" : "heic";
    case Kept::png:
    case Kept::none:
        break;
    }
    return "png";
}

const char* formatWord(Kept kept, std::string_view type) {
    switch (kept) {
    case Kept::jpeg:
        return "JPEG";
    case Kept::webp:
        return "WebP";
    case Kept::heif:
        return type == ContentType::avif ? "AVIF" : type == ContentType::heif ? "HEIF" : "HEIC";
    case Kept::png:
    case Kept::none:
        break;
    }
    return "PNG";
}

// The orientation that a copy in its source's format shows: a HEIF picture's transforms are
// properties of the picture and travel with it; the others carry the source's EXIF code when
// it turns the picture.
std::int64_t shownOrientation(Kept kept, std::int64_t orientation) {
    if (kept == Kept::none) {
        return 1;
    }
    return kept == Kept::heif ? orientation : keptOrientation(orientation);
}

// Whether the copy's own format can carry the source's prompt: a PNG copy in the source's PNG
// text chunks; one that keeps its format also in the EXIF UserComment, which its fresh EXIF
// takes over as it stands (a PNG's comment is not, as a rebuilt PNG copy does not). A prompt in
// the pixels stays with every copy, since every copy keeps the pixels.
bool carriesPrompt(Kept kept, const Input& source) {
    if (source.promptInPixels) {
        return true;
    }
    if (kept == Kept::none || kept == Kept::png) {
        return !source.promptChunks.empty();
    }
    return source.promptInComment;
}

// A copy in its source's format: the source's coded picture with a fresh EXIF that holds only
// what is kept. Nothing is decoded to make it; the source is decoded only for the digest that
// the copy must show when it is read back (shownPicture), which needs nothing of the copy.
Encoded encodeKept(const Input& source, const FieldSet& kept, Kept format) {
    // As for a PNG, the location travels only as the GPS tags that made the GPS group.
    if (kept.contains(Field::gps) && find(source.properties, Key::gps) == nullptr) {
        throw PhotoFault(PhotoFault::Kind::refused, Fault::xmpOnlyLocation);
    }
    const bool comment = kept.contains(Field::prompt) && format != Kept::png;
    Bytes exif;
    try {
        exif = Formats::copyExif(format == Kept::heif ? 1 : keptOrientation(source.orientation),
                                 kept.contains(Field::gps) ? ByteView(source.gpsExif) : ByteView{},
                                 comment && source.promptInComment ? ByteView(source.exif)
                                                                   : ByteView{});
    } catch (const PhotoFault& fault) {
        if (format == Kept::jpeg) {
            throw;
        }
        throw PhotoFault(fault.kind(),
                         Fault::keptWriteFailed(formatWord(format, source.source.type)));
    }
    Encoded out;
    out.exif = exif;
    switch (format) {
    case Kept::jpeg:
        out.file = Copies::keptJpeg(source.bytes, exif);
        break;
    case Kept::png:
        out.file = Copies::keptPng(source.bytes, exif,
                                   kept.contains(Field::prompt) ? source.promptChunks
                                                                : std::vector<Bytes>{});
        break;
    case Kept::webp:
        out.file = Copies::keptWebp(source.bytes, exif);
        break;
    case Kept::heif:
        out.file = Copies::keptHeif(source.bytes, exif);
        break;
    case Kept::none:
        break;
    }
    return out;
}

// What a picture shows, as its copy must show it: its size and pixel digest, and the depth of
// a digest of decoded planes.
struct Shown {
    int width = 0;
    int height = 0;
    std::string pixelDigest;
    std::optional<int> pixelDepth;
};

Shown shownPicture(const Input& input, Threads::Cores* cores) {
    if (std::optional<DeepPicture> deep = deepPicture(input)) {
        return {deep->size.width, deep->size.height, std::move(deep->digest), deep->size.depth};
    }
    // Source and copy are each digested band by band where they can be: two whole pictures,
    // freshly faulted in, cost more than the two decodes.
    if (std::optional<Copies::RasterDigest> streamed = Copies::streamedRasterDigest(input, cores)) {
        return {streamed->width, streamed->height, std::move(streamed->pixelDigest), std::nullopt};
    }
    auto [rendition, pixelDigest] = Copies::raster(input, cores);
    Shown shown{rendition.width, rendition.height, std::move(pixelDigest), std::nullopt};
    Formats::Scratch::give(std::move(rendition.pixels));
    return shown;
}

// Whether the copy shows the picture that was encoded: the same size and pixel digest, by the
// digest that was taken of the source.
bool samePicture(const Shown& copy, const Encoded& encoded) {
    return copy.width == encoded.width && copy.height == encoded.height &&
           copy.pixelDigest == encoded.pixelDigest && copy.pixelDepth == encoded.pixelDepth;
}

// The copy's own check: its coded picture is the source's, piece by piece, whatever the
// decoder makes of it.
bool keepsPicture(Kept kept, ByteView source, ByteView copy, ByteView exif) {
    switch (kept) {
    case Kept::jpeg:
        return Copies::keepsPicture(source, copy);
    case Kept::png:
        return Copies::pngKeepsPicture(source, copy, exif);
    case Kept::webp:
        return Copies::webpKeepsPicture(source, copy, exif);
    case Kept::heif:
        return Copies::heifKeepsPicture(source, copy, exif);
    case Kept::none:
        break;
    }
    return true;
}

} // namespace

std::string copyFileName(const std::string& id, std::string_view extension) {
    return "Photo-" + id + "." + std::string(extension);
}

std::pair<AuditRow, std::filesystem::path> clean(const std::filesystem::path& source,
                                                 const std::filesystem::path& to,
                                                 const std::string& id, const FieldSet& remove,
                                                 CopyFormat format, Threads::Cores* cores) {
    const Files::Descriptor folder = Files::openFolder(
        source.has_parent_path() ? source.parent_path() : std::filesystem::path("."),
        "Cannot open the source's folder");
    const Copies::Directory directory(to);
    std::optional<Threads::Cores::Seat> seat;
    if (cores != nullptr) {
        seat.emplace(*cores);
    }
    return Copies::clean(SourceFile{folder.get(), source.filename().string()}, directory, id,
                         remove, Copies::CleanProbe{}, format, cores);
}

std::pair<AuditRow, std::filesystem::path>
Copies::clean(const SourceFile& sourceFile, const Directory& directory, const std::string& id,
              const FieldSet& remove, const CleanProbe& probe, CopyFormat format,
              Threads::Cores* cores) {
    // The item ID becomes part of a file name; one that could name another directory is a
    // caller's fault, refused before anything is read or written.
    if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos) {
        throw PhotoFault(PhotoFault::Kind::malformed, Fault::separatorInId);
    }
    Input source = read(sourceFile, Depth::fields);
    if (animation(source.source.type)) {
        throw PhotoFault(PhotoFault::Kind::notRebuilt, Fault::animationSkipped());
    }
    if (auditOnly(source.source.type)) {
        throw PhotoFault(PhotoFault::Kind::notRebuilt,
                         Fault::notRebuilt(formatName(source.source.type)));
    }
    const Kept keptFormat = keptFormatOf(source.source.type, format);
    const std::string_view extension = extensionOf(keptFormat, source.source.type);
    const std::string finalName = copyFileName(id, extension);
    const std::string originalHash = digest(source.bytes);
    if (remove.empty()) {
        throw PhotoFault(PhotoFault::Kind::refused, Fault::noSelection);
    }
    FieldSet kept;
    std::set_difference(source.fields.begin(), source.fields.end(), remove.begin(), remove.end(),
                        std::inserter(kept, kept.end()));
    if (kept.contains(Field::c2pa)) {
        throw PhotoFault(PhotoFault::Kind::refused, Fault::provenanceKept);
    }
    // A verified copy keeps every pixel exactly, so a prompt in the pixels' low bits stays
    // with it: removing it is impossible, keeping it needs no text chunk.
    if (remove.contains(Field::prompt) && source.promptInPixels) {
        throw PhotoFault(PhotoFault::Kind::refused, Fault::promptInPixels);
    }
    if (kept.contains(Field::prompt) && !carriesPrompt(keptFormat, source)) {
        throw PhotoFault(PhotoFault::Kind::refused, Fault::promptEncoding);
    }

    Encoded encoded = keptFormat != Kept::none ? encodeKept(source, kept, keptFormat)
                                               : encode(source, kept, cores);
    // A rebuilt PNG copy is upright; one in its source's format is turned on display as its
    // source is.
    const std::int64_t orientation = shownOrientation(keptFormat, source.orientation);
    const FieldSet before = source.fields;
    // A copy in its source's format was made without decoding anything, so the source's digest
    // can be made on a second core while the copy is written, read back and decoded.
    Threads::Later<Shown> sourceShown;
    if (keptFormat != Kept::none) {
        sourceShown = alongside(cores, [&source, cores] { return shownPicture(source, cores); });
    }
    // The source's buffer takes the second reading of it; nothing else of it is needed again
    // once its digest is made.
    Bytes again;
    const auto release = [&again, &source] {
        again = std::move(source.bytes);
        source = Input();
    };
    if (!sourceShown.valid()) {
        release();
    }

    Copies::Draft draft =
        directory.writeNew(encoded.file, !probe.namedDraft, "." + std::string(extension));

    // From here until the copy has its name, every failure removes the draft first.
    try {
        if (probe.afterWrite) {
            probe.afterWrite(draft.reachable);
        }
        // Read into the buffer the copy was encoded in: at least as large, and with its pages
        // mapped already, where a fresh one would be faulted in page by page.
        Input copy = readOpen(draft.file.get(), Depth::fields, std::move(encoded.file));
        auto copyHash = alongside(cores, [&copy] { return digest(copy.bytes); });
        // The source's bytes as first read: still in `source` while its digest is made, else
        // in `again`.
        const ByteView firstRead = sourceShown.valid() ? ByteView(source.bytes) : ByteView(again);
        // A copy whose reading a limit stopped shows only some of its fields, so its fields
        // prove nothing.
        if (!keepsPicture(keptFormat, firstRead, copy.bytes, encoded.exif) || copy.fields != kept ||
            copy.notReadWhole || copy.orientation != orientation) {
            throw PhotoFault(PhotoFault::Kind::unverified, Fault::readbackMismatch);
        }
        const Shown copyShown = shownPicture(copy, cores);
        if (sourceShown.valid()) {
            Shown shown = sourceShown.get();
            encoded.width = shown.width;
            encoded.height = shown.height;
            encoded.pixelDigest = std::move(shown.pixelDigest);
            encoded.pixelDepth = shown.pixelDepth;
            release();
        }
        if (!samePicture(copyShown, encoded)) {
            throw PhotoFault(PhotoFault::Kind::unverified, Fault::readbackMismatch);
        }

        // The source is opened again under the same rules as the first time, below the same
        // folder descriptor, so a file or folder swapped in meanwhile is refused, not read.
        readBytes(sourceFile, again);
        const bool sourceUnchanged = digest(again) == originalHash;
        Formats::Scratch::give(std::move(again));
        if (!sourceUnchanged) {
            throw PhotoFault(PhotoFault::Kind::unverified, Fault::readbackMismatch);
        }
        std::string copyDigest = copyHash.get();
        Formats::Scratch::give(std::move(copy.bytes));

        // Everything that could still fail is done before the name is given, so that a copy
        // under its final name always comes with a row.
        AuditRow row({.id = id,
                      .originalHash = originalHash,
                      .copyHash = std::move(copyDigest),
                      .pixelHash = encoded.pixelDigest,
                      .pixelDepth = encoded.pixelDepth,
                      .before = sortedList(before),
                      .after = sortedList(copy.fields),
                      .sourceUnchanged = true,
                      .pixelsMatch = true});
        std::filesystem::path location = directory.path() / finalName;
        directory.publish(draft, finalName);
        return {std::move(row), std::move(location)};
    } catch (...) {
        directory.discard(draft);
        throw;
    }
}

} // namespace PhotoAudit
