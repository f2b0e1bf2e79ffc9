// The sentence every failure that names a file is said in, and the Unicode helpers the intake's
// text goes through.

#include "records/ContentType.h"
#include "records/PhotoFault.h"
#include "support/CaseName.h"
#include "text/Sentence.h"
#include "text/Unicode.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <set>
#include <string>
#include <system_error>

namespace {

// GoogleTest finds the friend PrintTo through the argument's type and prints the case's name
// instead of the raw bytes of the struct.
struct SentenceCase {
    const char* name;
    const char* failed;
    const char* where;
    // Empty when there is no reason; the expected sentence then has no colon either.
    const char* why;
    const char* expected;
    friend void PrintTo(const SentenceCase& c, std::ostream* os) { *os << c.name; }
};

class Sentences : public testing::TestWithParam<SentenceCase> {};

TEST_P(Sentences, NameTheFileByItsLastComponentAndEndWithAFullStop) {
    const SentenceCase& c = GetParam();
    EXPECT_EQ(PhotoAudit::sentence(c.failed, c.where, c.why), c.expected);
}

// A reason that ends in its own full stop must not get a second one. "/photos/holiday/" has an
// empty last component for std::filesystem, yet the sentence must still say "holiday"; "/" has no
// name to fall back on and stands for itself.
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

// The one wording of failures: each kind of error in the sentence a person reads, wherever it
// shows. A PhotoFault says itself or follows the file's name; the system's words never come with
// the library's prefix or path.
struct WordingCase {
    const char* name;
    // Called in the test body, not while the cases are being registered, so an exception from the
    // wording code fails only its own case.
    std::function<std::string()> said;
    // Compared with the std::string that `said` returns, hence by content and not by pointer.
    const char* expected;
    friend void PrintTo(const WordingCase& c, std::ostream* os) { *os << c.name; }
};

class Wording : public testing::TestWithParam<WordingCase> {};

TEST_P(Wording, Is) {
    EXPECT_EQ(GetParam().said(), GetParam().expected);
}

using Kind = PhotoFault::Kind;
// At namespace scope, so the lambdas below can use it without a capture.
const auto noSpace = std::make_error_code(std::errc::no_space_on_device);

INSTANTIATE_TEST_SUITE_P(
    Text, Wording,
    testing::Values(
        WordingCase{"ACopyRefusalAsItIs",
                    [] {
                        // The fault's text is already a whole sentence, so the file name passed in
                        // must not appear in the result.
                        return PhotoAudit::copyFailure(
                            "a.png", PhotoFault(Kind::refused, Fault::provenanceKept));
                    },
                    Fault::provenanceKept},
        WordingCase{"ACopyThatCouldNotBeWrittenInTheSystemsWordsAlone",
                    [] {
                        // The what() of a filesystem_error would also carry "write" and the path
                        // of the copy. Only the system's message may remain, with its capital and
                        // a full stop, since no colon comes before it.
                        return PhotoAudit::copyFailure(
                            "a.png", std::filesystem::filesystem_error(
                                         "write", "/copies/Photo-1.png", noSpace));
                    },
                    "No space left on device."},
        WordingCase{"ASourceThatCouldNotBeReadNamesTheImage",
                    [] {
                        // A plain std::system_error, unlike the filesystem_error above, is
                        // expected to be laid to the source: the sentence names the image, without
                        // its folder "sub", and the "x" must not show.
                        return PhotoAudit::copyFailure(
                            "sub/a.jpg", std::system_error(EACCES, std::generic_category(), "x"));
                    },
                    "Cannot read \u201ca.jpg\u201d: permission denied."},
        WordingCase{"AManifestOfAnotherShape",
                    [] {
                        // A fault made with `about` holds only a fragment, which is expected after
                        // the action and the file's name.
                        return PhotoAudit::manifestFailure(
                            "Could not compare with", "/p/prior.json",
                            PhotoFault::about(Kind::report, "it is not a JSON array of rows"));
                    },
                    "Could not compare with \u201cprior.json\u201d: it is not a JSON array of "
                    "rows."},
        WordingCase{"AManifestThatIsAFolderCannotBeRead",
                    [] {
                        // The kind notRegular changes the verb: the caller's "Could not merge"
                        // gives way to "Could not read", because the file was never opened as a
                        // manifest.
                        return PhotoAudit::manifestFailure(
                            "Could not merge", "m.json",
                            PhotoFault::about(Kind::notRegular, Fault::isFolder));
                    },
                    "Could not read \u201cm.json\u201d: it is a folder."},
        WordingCase{"ARepeatedItemKeepsItsText",
                    [] {
                        // The same kind, report, as in the case of another shape, but built by the
                        // constructor and not by `about`: its text stands alone, without action or
                        // path.
                        return PhotoAudit::manifestFailure(
                            "Could not compare with", "p.json",
                            PhotoFault(Kind::report, Fault::duplicateItem));
                    },
                    Fault::duplicateItem},
        WordingCase{"AReportTargetLeftAsItIs",
                    [] {
                        // The hint goes in brackets before the full stop, and the sentence opens
                        // with "Did not save" where a system error gives "Could not save". The "x"
                        // in the fault must not reach the reader.
                        return PhotoAudit::saveFailure(
                            "/dev/null", PhotoFault(Kind::notRegular, "x", Fault::leftAsItIs),
                            "use - for standard output");
                    },
                    "Did not save \u201cnull\u201d: it is a link or a special file, not a "
                    "regular file, so it was left as it is (use - for standard output)."},
        WordingCase{"AReportThatCouldNotBeSaved",
                    [] {
                        // Without the third argument no brackets are added.
                        return PhotoAudit::saveFailure(
                            "/gone/a.json",
                            std::system_error(ENOENT, std::generic_category(), "open"));
                    },
                    "Could not save \u201ca.json\u201d: no such file or directory."},
        WordingCase{"AFolderThatCannotBeReadNamesItself",
                    [] {
                        // The fault already names the folder, so a "Could not audit" in front
                        // would name it twice. The bad_alloc in the next case says nothing of the
                        // folder and does get that opening.
                        return PhotoAudit::auditFailure(
                            "Photos",
                            PhotoFault(EACCES, "Cannot read the folder \u201cPhotos\u201d: "
                                               "permission denied."));
                    },
                    "Cannot read the folder \u201cPhotos\u201d: permission denied."},
        WordingCase{"AnAuditOutOfMemory",
                    [] { return PhotoAudit::auditFailure("/p/Photos", std::bad_alloc()); },
                    "Could not audit \u201cPhotos\u201d: there was not enough memory."}),
    CaseName{});

// Every rule that refuses has a sentence of its own: two causes never read alike, and one that
// is about a picture names the format found.
TEST(Causes, EachReadsAsItsOwnAndNamesTheFormat) {
    using Cause = PhotoFault::Cause;
    // Outlives the loop, so each sentence is compared with those of all the causes before it.
    std::set<std::string> said;
    // Walks the enumerators by value, which relies on them being contiguous from link to
    // colourSpace. A new cause placed outside that range would go untested here.
    for (int c = static_cast<int>(Cause::link); c <= static_cast<int>(Cause::colourSpace); ++c) {
        const auto cause = static_cast<Cause>(c);
        // Every cause gets the same format and the same figures, so two sentences can differ only
        // because of their cause.
        const PhotoFault fault(Fault::notSingleImage, cause, PhotoAudit::ContentType::webp,
                               {.width = 40000, .height = 2, .count = 3});
        const std::string sentence = PhotoAudit::causeSentence(fault);
        EXPECT_FALSE(sentence.empty()) << c;
        EXPECT_EQ(sentence.back(), '.') << sentence;
        // The second member of what insert returns is false when the sentence was already in the
        // set.
        EXPECT_TRUE(said.insert(sentence).second) << sentence << " is said for two causes";
        // What a file is, a limit it passes whatever its format, and the two JPEG-only rules
        // need no format's name.
        const std::set<Cause> formatless{Cause::link,      Cause::folder, Cause::fifo,
                                         Cause::socket,    Cause::device, Cause::special,
                                         Cause::fileBytes, Cause::empty,  Cause::notPicture,
                                         Cause::scans,     Cause::dnl};
        // The check runs one way: a cause in the list may still name the format without failing. A
        // new cause must name it or be added to the list.
        if (!formatless.contains(cause)) {
            EXPECT_NE(sentence.find("WebP"), std::string::npos) << sentence;
        }
        // The full refusal is the fixed sentence, one space and the cause, so the cause has to
        // read as a sentence of its own.
        EXPECT_EQ(PhotoAudit::refusal(fault), std::string(Fault::notSingleImage) + " " + sentence);
    }
    // A fault whose own sentence says it all is said as it is.
    EXPECT_EQ(PhotoAudit::causeSentence(PhotoFault(Kind::refused, Fault::provenanceKept)), "");
    // With an empty cause sentence nothing may be appended, not even the joining space.
    EXPECT_EQ(PhotoAudit::copyFailure("a.png", PhotoFault(Kind::refused, Fault::provenanceKept)),
              Fault::provenanceKept);
}

// The system's text for EACCES begins with a capital, which is lowered to follow a colon. Lowering
// the first letter blindly would turn "RFS" into "rFS".
TEST(SystemReason, FollowsAColonInLowerCaseButKeepsWordsInCapitals) {
    EXPECT_EQ(PhotoAudit::systemReason(std::error_code(EACCES, std::generic_category())),
              "permission denied");
    // glibc's text for EDOTDOT starts with an abbreviation.
    EXPECT_EQ(PhotoAudit::systemReason(std::error_code(EDOTDOT, std::generic_category())),
              "RFS specific error");
}

TEST(Unicode, NfcComposesAndRefusesMalformedUtf8) {
    // An e followed by the combining acute accent U+0301 becomes the single character U+00E9, so
    // six bytes shrink to five. Text that is already composed must come back unchanged.
    EXPECT_EQ(PhotoAudit::Text::nfc("cafe\xCC\x81"), "caf\xC3\xA9");
    EXPECT_EQ(PhotoAudit::Text::nfc("caf\xC3\xA9"), "caf\xC3\xA9");
    // The length is given because the literal holds a zero byte; the text after it must survive.
    EXPECT_EQ(PhotoAudit::Text::nfc(std::string("a\0b", 3)), std::string("a\0b", 3));
    // 0xC3 opens a two-byte sequence that never ends. The result is no value, not a repaired
    // string.
    EXPECT_EQ(PhotoAudit::Text::nfc("caf\xC3"), std::nullopt);
}

// U+D800 is a surrogate and 0x110000 lies one past the last code point, U+10FFFF; each becomes
// U+FFFD, the bytes EF BF BD. The calls append to one string, so the result is 1 + 3 + 3 + 3 = 10
// bytes.
TEST(Unicode, CodePointsOutsideTheRangeBecomeTheReplacementCharacter) {
    std::string out;
    PhotoAudit::Text::appendUtf8(0x41, out);
    PhotoAudit::Text::appendUtf8(0x20AC, out);
    PhotoAudit::Text::appendUtf8(0xD800, out);
    PhotoAudit::Text::appendUtf8(0x110000, out);
    EXPECT_EQ(out, "A\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Unicode, Utf8PrefixStopsAtTheFirstMalformedByte) {
    // The prefix is counted in bytes, not characters: four characters give 5.
    EXPECT_EQ(PhotoAudit::Text::utf8Prefix("caf\xC3\xA9"), 5u);
    // The unfinished sequence is left out whole, so the count stops before its first byte.
    EXPECT_EQ(PhotoAudit::Text::utf8Prefix("caf\xC3"), 3u);
    // The literal is split because a hex escape takes in every hex digit after it, and "cd" would
    // be read as part of the number.
    EXPECT_EQ(PhotoAudit::Text::utf8Prefix("ab\xFF"
                                           "cd"),
              2u);
    // Latin-1 byte values equal their code points, so 0xE9 is U+00E9 and takes two bytes in UTF-8.
    EXPECT_EQ(PhotoAudit::Text::latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
}

} // namespace
