#pragma once

#include "records/Field.h"

#include <set>
#include <vector>

// The working form of a group of fields inside the engine. std::set keeps it sorted by the
// raw-value order, so turning it into a list gives the order every report uses.
using FieldSet = std::set<Field>;

inline std::vector<Field> sortedList(const FieldSet& fields) {
    return {fields.begin(), fields.end()};
}
