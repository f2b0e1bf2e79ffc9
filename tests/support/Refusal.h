#pragma once

// Refusals as values, so that a table of cases can hold what each one must be refused with and
// a test can compare it in one line.

#include "records/PhotoFault.h"
#include "text/Sentence.h"

#include <string>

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
