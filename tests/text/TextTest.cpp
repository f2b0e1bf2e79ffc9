// The sentence every failure that names a file is said in, and the Unicode helpers the intake's
// text goes through.

#include "support/CaseName.h"
#include "text/Sentence.h"
#include "text/Unicode.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

namespace {

struct SentenceCase {
    const char* name;
    const char* failed;
    const char* where;
    const char* why;
    const char* expected;
    friend void PrintTo(const SentenceCase& c, std::ostream* os) { *os << c.name; }
};

class Sentences : public testing::TestWithParam<SentenceCase> {};

TEST_P(Sentences, NameTheFileByItsLastComponentAndEndWithAFullStop) {
    const SentenceCase& c = GetParam();
    EXPECT_EQ(PhotoAudit::sentence(c.failed, c.where, c.why), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Text, Sentences,
    testing::Values(SentenceCase{"WithAReason", "Cannot read", "/photos/a.jpg", "permission denied",
                                 "Cannot read \u201ca.jpg\u201d: permission denied."},
                    SentenceCase{"WithoutAReason", "Cannot read", "/photos/a.jpg", "",
                                 "Cannot read \u201ca.jpg\u201d."},
                    SentenceCase{"ReasonWithItsOwnFullStop", "Cannot copy", "b.png",
                                 "Use a local image.",
                                 "Cannot copy \u201cb.png\u201d: Use a local image."},
                    SentenceCase{"FolderWithATrailingSeparator", "Cannot open", "/photos/holiday/",
                                 "", "Cannot open \u201choliday\u201d."},
                    SentenceCase{"TheRoot", "Cannot open", "/", "", "Cannot open \u201c/\u201d."}),
    CaseName{});

TEST(SystemReason, FollowsAColonInLowerCaseButKeepsWordsInCapitals) {
    EXPECT_EQ(PhotoAudit::systemReason(std::error_code(EACCES, std::generic_category())),
              "permission denied");
    // glibc's text for EDOTDOT starts with an abbreviation.
    EXPECT_EQ(PhotoAudit::systemReason(std::error_code(EDOTDOT, std::generic_category())),
              "RFS specific error");
}

TEST(Unicode, NfcComposesAndRefusesMalformedUtf8) {
    EXPECT_EQ(PhotoAudit::unicode::nfc("cafe\xCC\x81"), "caf\xC3\xA9");
    EXPECT_EQ(PhotoAudit::unicode::nfc("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(PhotoAudit::unicode::nfc(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(PhotoAudit::unicode::nfc("caf\xC3"), std::nullopt);
}

TEST(Unicode, CodePointsOutsideTheRangeBecomeTheReplacementCharacter) {
    std::string out;
    PhotoAudit::unicode::appendUtf8(0x41, out);
    PhotoAudit::unicode::appendUtf8(0x20AC, out);
    PhotoAudit::unicode::appendUtf8(0xD800, out);
    PhotoAudit::unicode::appendUtf8(0x110000, out);
    EXPECT_EQ(out, "A\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Unicode, Utf8PrefixStopsAtTheFirstMalformedByte) {
    EXPECT_EQ(PhotoAudit::unicode::utf8Prefix("caf\xC3\xA9"), 5u);
    EXPECT_EQ(PhotoAudit::unicode::utf8Prefix("caf\xC3"), 3u);
    EXPECT_EQ(PhotoAudit::unicode::utf8Prefix("ab\xFF"
                                              "cd"),
              2u);
    EXPECT_EQ(PhotoAudit::unicode::latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
}

} // namespace
