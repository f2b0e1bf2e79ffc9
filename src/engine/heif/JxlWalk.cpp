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
#include "formats/ByteOrder.h"
#include "heif/BoxFields.h"
#include "heif/HeifWalk.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace PhotoAudit::Heif {
namespace {

class Walk {
public:
    Walk(ByteView bytes, Formats::Container& c) : b_(bytes), c_(c) {}

    void run() {
        if (b_.size() >= 2 && b_[0] == 0xFF && b_[1] == 0x0A) {
            c_.payload.push_back({0, b_.size()}); // a bare codestream: the picture and nothing else
            return;
        }
        forEachBox(b_, [&](const Box& box) {
            const std::size_t start = box.start;
            if (box.type == "jxlc" || box.type == "jxlp") {
                c_.payload.push_back({box.offset, box.offset + box.body.size()});
            } else if (box.type == "brob" && box.body.size() >= 4) {
                compressed(Formats::text(box.body.first(4)), box.body.subspan(4));
            } else if (box.type == "jumb") {
                const Formats::Range whole{start, box.offset + box.body.size()};
                c_.jumbf.push_back(
                    {{whole}, Formats::jumbfLabel(b_.subspan(start, whole.end - start)), {whole}});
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
            const std::size_t skip = Formats::be32(body, 0);
            if (skip <= body.size() - 4) {
                const ByteView tiff = body.subspan(4 + skip);
                c_.exif.emplace_back(tiff.begin(), tiff.end());
            }
        } else if (type == "xml ") {
            std::vector<Formats::Range> pieces;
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
        const std::size_t left = c_.inflateBudget;
        std::optional<Bytes> box = Compression::unbrotli(stream, left, work);
        c_.inflateBudget -= std::min(work, left);
        if (!box) {
            // What a stream holds that does not decompress is not known: over the budget the
            // file is read in part, else it is damaged.
            if (work >= left) {
                c_.budget.stop(MetadataLimit::inflatedText);
                return;
            }
            throw PhotoFault(PhotoFault::Kind::malformed, Fault::damaged("JPEG XL"));
        }
        if (type == "jumb") {
            // Read as a store, its header put back in front of the contents. A superbox of
            // another label is not read as one, and is searched for the words as the file's
            // own bytes are.
            Bytes whole(8);
            const std::size_t size = box->size() + 8;
            for (std::size_t i = 0; i < 4; ++i) {
                whole[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
            }
            std::copy_n("jumb", 4, whole.begin() + 4);
            whole.insert(whole.end(), box->begin(), box->end());
            auto inflated = std::make_shared<const Bytes>(std::move(whole));
            std::string label = Formats::jumbfLabel(*inflated);
            if (label != "c2pa" && label != "cai") {
                c_.searched.push_back(std::move(*box));
                c_.searchedNames.emplace_back("JPEG XL brob jumb box");
            }
            c_.jumbf.push_back({{}, std::move(label), {}, std::move(inflated)});
            return;
        }
        metadata(type, *box, std::nullopt);
        if (type == "Exif") {
            c_.searched.push_back(std::move(*box));
            c_.searchedNames.emplace_back("JPEG XL brob Exif box");
        }
    }

    ByteView b_;
    Formats::Container& c_;
};

} // namespace

Formats::Container walkJpegXl(ByteView bytes) {
    Formats::Container c;
    c.type = ContentType::jpegXl;
    Walk(bytes, c).run();
    return c;
}

} // namespace PhotoAudit::Heif
