#pragma once

// The embedded-field detection: which of GPS, Prompt and C2PA an accepted image carries, where
// each was found, and for a PNG the whole text chunks that hold generative text: those whose
// keyword or text holds a prompt word, and those that image generators write under keywords of
// their own. Each rule records a finding where it decides, and the fields are the fields of
// the findings, so no field exists without the place that shows it.

#include "formats/Container.h"
#include "intake/XmpScan.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::Intake {

// The words searched for, in folded text.
inline constexpr std::array<std::string_view, 2> locationWords{"gpslatitude", "gpslongitude"};
inline constexpr std::array<std::string_view, 4> promptWords{"prompt", "workflow", "parameters",
                                                             "comfyui"};
inline constexpr std::string_view provenanceWord = "c2pa";

// What the intake learnt before the detection that the bytes no longer say.
struct Clues {
    bool gpsFromText = false;  // the GPS group came from ImageMagick's exif:GPS text chunks
    std::string commentCode;   // character code of the EXIF UserComment, if any
    bool gpsAfterEnd = false;  // the GPS group came from a block after the container's end
    bool exifAfterEnd = false; // so did the TIFF and Exif groups
    // The TIFF and Exif groups of the EXIF blocks after the one that supplied image 0's, each
    // with its place ("EXIF block 2", 1 for the file's first block), and those of the later
    // directories of a TIFF ("TIFF page 2"), which have GPS and IPTC groups of their own.
    struct LaterExif {
        std::string place;
        bool afterEnd = false;
        PropertyMap tiff;
        PropertyMap exif;
        PropertyMap gps;
        PropertyMap iptc;
    };
    std::vector<LaterExif> laterExif;
};

struct Detection {
    FieldSet fields;                 // the fields of `findings`
    std::vector<Finding> findings;   // in the order GPS, Prompt, C2PA
    std::vector<Bytes> promptChunks; // whole PNG chunks, in file order
    bool promptInPixels = false;
    bool promptInComment = false;         // the EXIF UserComment holds a prompt word
    std::vector<std::string> notes;       // gathered with the evidence only
    std::optional<MetadataLimit> stopped; // a limit that kept text from being read
};

// How much the detection gathers. An audit needs only the fields: each search stops at its
// field's first finding, and findings carry no words. A person needs every place, each named
// and with an excerpt, one finding per place.
enum class Gather { fields, evidence };

// `text` lowered for a search for ASCII words: ASCII letters are lowered, and the two
// characters whose lower case is ASCII (KELVIN SIGN, and DOTTED CAPITAL I, which lowers to i
// and a combining dot) are replaced accordingly. Every other byte stays: none of them can
// take part in an ASCII word, valid UTF-8 or not.
void appendFolded(std::string_view text, std::string& out);

// An XMP packet folded for the word searches, its encoded values each replaced by a line break
// so that no word forms across the gap, with the way back from a place in the folded text to the
// packet.
class XmpText {
public:
    explicit XmpText(std::string_view packet);

    const std::string& folded() const noexcept { return folded_; }
    const XmpLayout& layout() const noexcept { return layout_; }

    // The packet offset of folded offset `at`, and the folded offset of packet offset `at`.
    std::size_t packetOffset(std::size_t at) const;
    std::size_t foldedOffset(std::size_t at) const;

    // The first place at or after `from` where one of `words` starts, or npos. The prompt words
    // pass over edit history (`skipHistory`).
    template <std::size_t N>
    std::size_t find(const std::array<std::string_view, N>& words, bool skipHistory,
                     std::size_t from = 0) const {
        std::size_t first = std::string::npos;
        for (std::string_view word : words) {
            for (std::size_t at = folded_.find(word, from); at < first;
                 at = folded_.find(word, at + 1)) {
                if (!skipHistory || !inHistory(at)) {
                    first = at;
                    break;
                }
            }
        }
        return first;
    }

private:
    bool inHistory(std::size_t at) const;

    std::string_view packet_;
    XmpLayout layout_;
    std::string folded_;
    // (folded offset, packet offset) wherever the two stop running in step: after an encoded
    // value and after a letter whose folded form has another length.
    std::vector<std::pair<std::size_t, std::size_t>> marks_;
};

// Throws PhotoFault "Truncated PNG chunk." for a PNG chunk that runs past the end.
Detection detect(ByteView bytes, const Formats::Container& container, const PropertyMap& properties,
                 const Clues& clues, Gather gather);

} // namespace PhotoAudit::Intake
