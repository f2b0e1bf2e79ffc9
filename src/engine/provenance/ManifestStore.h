#pragma once

// What a provenance manifest store says, read from its JUMBF boxes (ISO/IEC 19566-5): each
// manifest's claim (who made it, with which program), its signer as the signing certificate
// names it, the actions and ingredients its assertions declare, any position an assertion
// carries, and the text values of its assertions for the prompt search. Nothing here checks a
// signature or a hash: a store says what it says, and the views say so.

#include "records/Bytes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace PhotoAudit::Provenance {

// What one file's stores may spend together, counted down as they are read.
struct StoreBudget {
    std::size_t boxes;     // JUMBF boxes
    std::size_t items;     // CBOR and JSON values
    std::size_t inflated;  // bytes out of compressed boxes
    std::size_t jsonBytes; // JSON assertion text parsed
    StoreBudget();
};

// A store's reading is whole only when it is `read`; the others keep what was read before the
// fault, or beside it.
enum class StoreOutcome {
    read,
    malformed, // a box runs past its parent, an assertion cannot be decoded or is of a kind we
               // do not read, ...
    overLimit, // nested deeper, or holding more, than our limits
};

// One action of an actions assertion: "c2pa.created" and the last part of its digital source
// type ("trainedAlgorithmicMedia"), as the manifest writes them.
struct ManifestAction {
    std::string action;
    std::string sourceType; // empty where none is given
};

struct ManifestSigner {
    enum class State { none, unreadable, read } state = State::none;
    std::string organisation; // as the signing certificate states them
    std::string commonName;
};

struct ManifestClaim {
    std::string label;      // the manifest's label, often a URN
    bool claimRead = false; // a claim box was found and decoded
    std::string generator;  // name and version as the claim gives them; may be empty
    ManifestSigner signer;
    std::vector<ManifestAction> actions;
    std::size_t ingredients = 0;
};

// A position an assertion states, or a location key it holds without a usable value.
struct ManifestPosition {
    std::string assertion;          // the assertion's label: "stds.exif", "stds.exif__1"
    std::optional<double> latitude; // degrees, north positive; both or neither
    std::optional<double> longitude;
    std::string key;   // the key that carried the latitude or longitude
    std::string value; // its value as written, when it could not be read as a position
};

// A text value of an assertion, with the key it stands under (empty inside a list).
struct ManifestText {
    std::string assertion;
    std::string key;
    std::string value;
};

// An assertion's content as it stands in the store: an XMP packet, or the bytes of content that
// could not be decoded, for a search of their words.
struct ManifestBytes {
    std::string assertion;
    std::string bytes;
};

struct StoreReading {
    StoreOutcome outcome = StoreOutcome::read;
    std::vector<ManifestClaim> manifests; // in store order; the active one is the last
    std::vector<ManifestPosition> positions;
    std::vector<ManifestText> texts;
    std::vector<ManifestBytes> xmp;
    // Assertions whose content could not be decoded (or not whole, for a limit), and any
    // location key their bytes name.
    std::vector<ManifestBytes> undecoded;
    std::vector<std::string> unreadableLocations;
};

// What a reading is for: the fields need only the assertions; a person also wants to know who
// made and signed each claim.
enum class StoreDetail { assertions, claims };

// Reads the store whose whole JUMBF superbox is `store` (its "jumb" header included).
StoreReading readManifestStore(ByteView store, StoreBudget& budget,
                               StoreDetail detail = StoreDetail::claims);

} // namespace PhotoAudit::Provenance
