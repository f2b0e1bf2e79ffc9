#pragma once

// A bounded CBOR (RFC 8949) reader into JSON values. Provenance claims and assertions are CBOR,
// and their signatures are COSE structures (RFC 9052) whose header maps have integer keys,
// which nlohmann-json's own CBOR reader refuses; this one turns such a key into its decimal
// text. Tags are read and dropped (a COSE_Sign1 is tag 18 around a plain array), byte strings
// become binary values, and undefined becomes null. A key that a map repeats, or a second key
// of a kind that is neither text nor a number, keeps its value: it is stored under a marked key,
// which cborKeyName turns back into the key as written.

#include "records/Bytes.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace PhotoAudit::Provenance {

enum class CborOutcome { read, malformed, overLimit };

struct CborResult {
    CborOutcome outcome = CborOutcome::malformed;
    nlohmann::json value; // null unless read
};

// One CBOR item that must fill `bytes` exactly. Nesting is bounded by Limits::cborDepth, and
// `items` (shared by every item of one file) counts down the values made, so that a store
// cannot fill memory with millions of tiny values.
CborResult readCbor(ByteView bytes, std::size_t& items);

// The key as the map wrote it, for a key of a map that readCbor made.
std::string_view cborKeyName(std::string_view key);

} // namespace PhotoAudit::Provenance
