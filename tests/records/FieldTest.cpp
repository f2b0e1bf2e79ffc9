/*
 * Pins the exact text of the Field values, the conversion back from text, and the order used for
 * sorting.
 */
#include "records/Field.h"

#include "records/FieldSet.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(Field, RawValuesRoundTripExactly) {
    EXPECT_EQ(rawValue(Field::gps), "GPS");
    EXPECT_EQ(rawValue(Field::prompt), "Prompt");
    EXPECT_EQ(rawValue(Field::c2pa), "C2PA");
    for (Field f : allFields) {
        EXPECT_EQ(fieldFromRawValue(rawValue(f)), f);
    }
}

TEST(Field, ConversionRefusesNearMisses) {
    // Wrong case, a stray space at either end and empty text all give no value, so the conversion
    // neither trims nor folds case.
    for (const char* text : {"gps", "PROMPT", "prompt", "c2pa", "GPS ", " GPS", "", "Gps"}) {
        EXPECT_FALSE(fieldFromRawValue(text).has_value()) << '"' << text << '"';
    }
}

TEST(Field, OrdersByRawValueNotDeclaration) {
    EXPECT_TRUE(Field::c2pa < Field::gps);
    EXPECT_TRUE(Field::gps < Field::prompt);
    EXPECT_FALSE(Field::gps < Field::gps);
    EXPECT_TRUE(Field::gps <= Field::gps);
    EXPECT_TRUE(Field::prompt > Field::c2pa);

    // The input is given in reverse, so the expected C2PA, GPS, Prompt must come from sorting.
    EXPECT_EQ(sortedList(FieldSet{Field::prompt, Field::gps, Field::c2pa}),
              (std::vector<Field>{Field::c2pa, Field::gps, Field::prompt}));
}
