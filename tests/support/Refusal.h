#pragma once

// Refusals as values, so that a table of cases can hold what each one must be refused with and
// a test can compare it in one line.

#include "records/PhotoFault.h"
#include "text/Sentence.h"

#include <string>
#include <string_view>

// The message `call` was refused with, or "no refusal" when it returned. Any other exception
// goes on to the test, which fails on it.
template <class Call>
std::string refusalOf(Call call) {
    try {
        call();
    } catch (const PhotoFault& fault) {
        return fault.what();
    }
    return "no refusal";
}

inline std::string_view kindName(PhotoFault::Kind kind) {
    using Kind = PhotoFault::Kind;
    switch (kind) {
    case Kind::malformed:
        return "malformed";
    case Kind::overLimit:
        return "over a limit";
    case Kind::notRegular:
        return "not regular";
    case Kind::system:
        return "system";
    case Kind::report:
        return "report";
    case Kind::notRebuilt:
        return "not rebuilt";
    case Kind::undecodable:
        return "undecodable";
    case Kind::refused:
        return "refused";
    case Kind::unverified:
        return "unverified";
    case Kind::notAudited:
        return "not audited";
    }
    return "?";
}

// The refusal as its kind and all that a person reads of it, the fixed sentence and its cause:
// "malformed: Use a single-frame JPEG, PNG or HEIC up to 50 MP. This file is empty." Two rules
// never read alike, so a case fails when another rule than its own fires.
template <class Call>
std::string refusalWithCause(Call call) {
    try {
        call();
    } catch (const PhotoFault& fault) {
        return std::string(kindName(fault.kind())) + ": " + PhotoAudit::refusal(fault);
    }
    return "no refusal";
}
