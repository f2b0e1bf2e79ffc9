#pragma once

// A bounded CBOR (RFC 8949) reader into JSON values. Provenance claims and assertions are CBOR,
// and their signatures are COSE structures (RFC 9052) whose header maps have integer keys,
// which nlohmann-json's own CBOR reader refuses; this one turns such a key into its decimal
// text. Tags are read and dropped (a COSE_Sign1 is tag 18 around a plain array), byte strings
// become binary values, and undefined becomes null.

#include "records/Bytes.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

namespace PhotoAudit::detail {

enum class CborOutcome { read, malformed, overLimit };

struct CborResult {
    CborOutcome outcome = CborOutcome::malformed;
    nlohmann::json value; // null unless read
};

// One CBOR item that must fill `bytes` exactly. Nesting is bounded by Limits::cborDepth, and
// `items` (shared by every item of one file) counts down the values made, so that a store
// cannot fill memory with millions of tiny values.
CborResult readCbor(ByteView bytes, std::size_t& items);

} // namespace PhotoAudit::detail
