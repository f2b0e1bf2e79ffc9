#pragma once

// Findings put into words for a person: the names of the places where the detection found a
// field, and the short excerpts beside them. Nothing here decides whether a field is present;
// the detection (Detection.h) does, and calls these only when it gathers evidence.

#include "formats/Container.h"
#include "formats/PngWalk.h"
#include "provenance/ManifestStore.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PhotoAudit::Intake {

// At most `limit` characters of `text`, then "…" when there was more. UTF-8 stays as it is when
// the whole text is valid UTF-8, else each byte is read as Latin-1. A line feed (or CR LF) stays
// one line feed, for the views that show it as a line break or a mark; every other control
// character (C0, DEL, C1) becomes \r, \t or \u and four hexadecimal digits, so an excerpt
// cannot act on a terminal.
std::string excerpt(std::string_view text, std::size_t limit = Limits::excerptCharacters);

// The XML name (or plain word) around [at, at + length) in `text`.
std::string nameAround(std::string_view text, std::size_t at, std::size_t length);

// What a GPS group says: "48.858400 N, 2.294500 E", or that it holds no position and what it
// holds instead, as "no position (version only)".
std::string gpsDetail(const PropertyMap& gps);
// The position of a GPS group, with the signs of its references; none without a usable one.
std::optional<Coordinates> coordinates(const PropertyMap& gps);

// A property of image 0 by its group and key: "EXIF UserComment (UNICODE)", "IPTC Caption".
std::string propertyPlace(std::string_view group, std::string_view key,
                          std::string_view commentCode);

// A PNG text chunk: `PNG tEXt "parameters"`.
std::string chunkPlace(const Formats::PngChunk& chunk);

// A manifest store: "JPEG APP11 JUMBF (c2pa manifest store)", "PNG caBX (cai manifest store)",
// "WebP C2PA chunk".
std::string storePlace(std::string_view contentType, std::string_view label);

// A position as the evidence shows it: "43.152094 N, 77.580533 W".
std::string positionText(double latitude, double longitude);

// What a manifest's claim says, for its evidence line: the claim generator, the signer as the
// signing certificate names it (never judged), the actions with their digital source types,
// and the number of ingredients.
std::string manifestDetail(const Provenance::ManifestClaim& manifest);

// Why a manifest store that was found could not be read.
std::string unreadStore(Provenance::StoreOutcome outcome);

// The note for a picture whose XMP says it was made with generative AI, or empty when the
// folded packet names no such digital source type.
std::string generatedNote(std::string_view foldedPacket);

// What a digital source type (IPTC's vocabulary) means, or empty for one we do not name.
std::string_view sourceTypeMeaning(std::string_view type);

// What is said after the name of a place that lies after the container's declared end:
// " after the end of the WebP container".
std::string afterEnd(std::string_view contentType);

// The parts of a file that a raw search can hit, named as a format's tools name them.
class FileParts {
public:
    FileParts(ByteView bytes, const Formats::Container& container);

    struct Part {
        std::string name; // empty outside every part
        std::size_t end = 0;
    };
    // The part that holds `offset`; built on first use.
    Part at(std::size_t offset);

private:
    void jpeg();
    void webp();
    void boxes();

    struct Region {
        Formats::Range range;
        std::string name;
    };
    ByteView b_;
    const Formats::Container& c_;
    std::vector<Region> regions_;
    bool built_ = false;
};

} // namespace PhotoAudit::Intake
