// A JPEG XL file is either a bare codestream (0xFF 0x0A, no metadata beside the picture) or a
// container of ISO-BMFF boxes (heif/BoxFields.h) after a 12-byte signature box "JXL ": "ftyp"
// (brand "jxl "), "jxlc" or a run of "jxlp" boxes holding the codestream, and the metadata in
// boxes of their own: "Exif" (a 4-byte offset to the TIFF header, then the TIFF structure),
// "xml " (an XMP packet) and "jumb" (a JUMBF superbox, where C2PA keeps its manifest store).
// Any of these may instead be stored brotli-compressed as "brob": the four-character type of
// the box it replaces, then a brotli stream of that box's contents. "jbrd" holds what rebuilds
// an original JPEG byte for byte and no metadata of its own.

#include "Limits.h"
#include "compression/Brotli.h"
#include "heif/BoxFields.h"
#include "heif/HeifWalk.h"

#include <algorithm>
#include <optional>

namespace PhotoAudit::detail {
namespace {

using Heif::Box;
using Heif::forEachBox;

class Walk {
public:
    Walk(ByteView bytes, Container& c) : b_(bytes), c_(c) {}

    void run() {
        if (b_.size() >= 2 && b_[0] == 0xFF && b_[1] == 0x0A) {
            c_.payload.push_back({0, b_.size()}); // a bare codestream: the picture and nothing else
            return;
        }
        forEachBox(b_, [&](const Box& box) {
            // Where the box's header starts: 8 bytes before its body, 16 with a 64-bit size.
            const std::size_t start = box.offset >= 16 && be32(b_, box.offset - 16) == 1
                                          ? box.offset - 16
                                          : box.offset - 8;
            if (box.type == "jxlc" || box.type == "jxlp") {
                c_.payload.push_back({box.offset, box.offset + box.body.size()});
            } else if (box.type == "brob" && box.body.size() >= 4) {
                compressed(text(box.body.first(4)), box.body.subspan(4));
            } else if (box.type == "jumb") {
                const Range whole{start, box.offset + box.body.size()};
                c_.jumbf.push_back(
                    {{whole}, jumbfLabel(b_.subspan(start, whole.end - start)), {whole}});
            } else {
                metadata(box.type, box.body, box.offset);
            }
        });
    }

private:
    // A metadata box's contents; `offset` is where they stand in the file, or none for contents
    // that were decompressed and are not the file's bytes.
    void metadata(std::string_view type, ByteView body, std::optional<std::size_t> offset) {
        if (type == "Exif" && body.size() >= 4) {
            const std::size_t skip = be32(body, 0);
            if (skip <= body.size() - 4) {
                const ByteView tiff = body.subspan(4 + skip);
                c_.exif.emplace_back(tiff.begin(), tiff.end());
            }
        } else if (type == "xml ") {
            std::vector<Range> pieces;
            if (offset) {
                pieces.push_back({*offset, *offset + body.size()});
            }
            c_.xmp.push_back({Bytes(body.begin(), body.end()), std::move(pieces)});
        }
    }

    void compressed(std::string_view type, ByteView stream) {
        if (type != "Exif" && type != "xml " && type != "jumb") {
            return;
        }
        std::size_t work = 0;
        std::optional<Bytes> box = unbrotli(stream, c_.inflateBudget, work);
        c_.inflateBudget -= std::min(work, c_.inflateBudget);
        if (!box) {
            return; // a stream that does not decompress within the budget holds nothing we read
        }
        if (type == "jumb") {
            // Not in the file as it stands, so no store of its own: its words are searched.
            c_.searched.push_back(std::move(*box));
            c_.searchedNames.emplace_back("JPEG XL brob jumb box");
            return;
        }
        metadata(type, *box, std::nullopt);
        if (type == "Exif") {
            c_.searched.push_back(std::move(*box));
            c_.searchedNames.emplace_back("JPEG XL brob Exif box");
        }
    }

    ByteView b_;
    Container& c_;
};

} // namespace

Container walkJpegXl(ByteView bytes) {
    Container c;
    c.type = ContentType::jpegXl;
    Walk(bytes, c).run();
    return c;
}

} // namespace PhotoAudit::detail
