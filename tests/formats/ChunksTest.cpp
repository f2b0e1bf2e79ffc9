// The chunk walks that every reader of a PNG, WebP or JPEG shares (the walkers, the detection,
// the evidence and the copies): where a chunk ends, padding, what stops a walk, and where a
// JPEG scan ends.

#include "PhotoAudit.h"
#include "formats/JpegWalk.h"
#include "formats/PngWalk.h"
#include "formats/WebpWalk.h"
#include "imagemaker/ImageMaker.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace im = ImageMaker;
namespace Formats = PhotoAudit::Formats;
using PhotoAudit::Bytes;
using namespace TestBytes;

const Bytes pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::vector<std::string> pngTypes(const Bytes& file, bool* whole = nullptr) {
    std::vector<std::string> types;
    const bool complete = Formats::forEachPngChunk(file, [&](const Formats::PngChunk& chunk) {
        types.emplace_back(chunk.type);
        EXPECT_EQ(chunk.end(), chunk.offset + 12 + chunk.data.size());
    });
    if (whole != nullptr) {
        *whole = complete;
    }
    return types;
}

TEST(PngChunks, StopAtIendAndLeaveWhatFollowsToTheTrailingWalk) {
    const Bytes end = im::pngChunk("IEND", {});
    const Bytes after = im::pngChunk("tEXt", bytesOf(std::string_view("Comment\0late", 12)));
    const Bytes file = pngSignature + im::pngChunk("IHDR", Bytes(13, 1)) + end + after;
    bool whole = false;
    EXPECT_EQ(pngTypes(file, &whole), (std::vector<std::string>{"IHDR", "IEND"}));
    EXPECT_TRUE(whole);

    std::vector<std::string> trailing;
    Formats::forEachTrailingPngChunk(
        file, file.size() - after.size(),
        [&](const Formats::PngChunk& c) { trailing.emplace_back(c.type); });
    EXPECT_EQ(trailing, std::vector<std::string>{"tEXt"});
}

TEST(PngChunks, AChunkThatRunsPastTheEndEndsTheWalkAsIncomplete) {
    Bytes file =
        pngSignature + im::pngChunk("IHDR", Bytes(13, 1)) + im::pngChunk("tEXt", Bytes(20, 'a'));
    file.resize(file.size() - 5);
    bool whole = true;
    EXPECT_EQ(pngTypes(file, &whole), std::vector<std::string>{"IHDR"});
    EXPECT_FALSE(whole);
    // After the end a chunk cut short is no fault: what follows a PNG need not be chunks at all.
    std::size_t seen = 0;
    Formats::forEachTrailingPngChunk(file, 8, [&](const Formats::PngChunk&) { ++seen; });
    EXPECT_EQ(seen, 1u);
}

TEST(PngChunks, AKeywordEndsAtItsZeroByte) {
    const Bytes data = bytesOf(std::string_view("parameters\0a lighthouse", 23));
    const auto split = Formats::pngKeyword(data);
    EXPECT_EQ(split.keyword, "parameters");
    EXPECT_TRUE(split.ended);
    EXPECT_EQ(std::string(split.rest.begin(), split.rest.end()), "a lighthouse");
    const Bytes bare = bytesOf("parameters");
    const auto unended = Formats::pngKeyword(bare);
    EXPECT_EQ(unended.keyword, "parameters");
    EXPECT_FALSE(unended.ended);
    EXPECT_TRUE(unended.rest.empty());
}

Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes webpChunk(std::string_view type, std::size_t length, bool padded = true) {
    Bytes out = bytesOf(type) + le32(static_cast<std::uint32_t>(length)) + Bytes(length, 0x11);
    if (padded && length % 2 == 1) {
        out.push_back(0);
    }
    return out;
}

Bytes riff(const Bytes& chunks, std::uint32_t extra = 0) {
    return bytesOf("RIFF") + le32(static_cast<std::uint32_t>(4 + chunks.size()) + extra) +
           bytesOf("WEBP") + chunks;
}

struct WebpWalked {
    std::vector<std::string> types;
    std::vector<std::size_t> offsets;
    bool whole = false;
};

WebpWalked webpChunks(const Bytes& file) {
    WebpWalked walked;
    const auto end = Formats::webpEnd(file);
    EXPECT_TRUE(end.has_value());
    walked.whole = Formats::forEachWebpChunk(file, Formats::webpHeaderSize, end.value_or(0),
                                             [&](const Formats::WebpChunk& chunk) {
                                                 walked.types.emplace_back(chunk.type);
                                                 walked.offsets.push_back(chunk.offset);
                                             });
    return walked;
}

TEST(WebpChunks, AChunkOfOddLengthIsFollowedByAPaddingByte) {
    const WebpWalked walked = webpChunks(
        riff(webpChunk("VP8X", 10) + webpChunk("EXIF", 7) + webpChunk("VP8L", 5, false)));
    EXPECT_EQ(walked.types, (std::vector<std::string>{"VP8X", "EXIF", "VP8L"}));
    EXPECT_EQ(walked.offsets, (std::vector<std::size_t>{12, 30, 46}));
    EXPECT_TRUE(walked.whole); // the last chunk may lack its padding
}

TEST(WebpChunks, AChunkThatRunsPastTheRiffSizeEndsTheWalkAsIncomplete) {
    Bytes chunks = webpChunk("VP8X", 10) + webpChunk("XMP ", 40);
    // The RIFF size says 10 bytes less than the chunks hold, so the XMP chunk crosses it.
    const Bytes file = riff(chunks, static_cast<std::uint32_t>(-10));
    const WebpWalked walked = webpChunks(file);
    EXPECT_EQ(walked.types, std::vector<std::string>{"VP8X"});
    EXPECT_FALSE(walked.whole);
}

TEST(WebpChunks, ARiffSizeBeyondTheFileHasNoEnd) {
    EXPECT_FALSE(Formats::webpEnd(riff(webpChunk("VP8L", 6), 100)).has_value());
    EXPECT_FALSE(Formats::webpEnd(bytesOf("RIFF")).has_value());
}

TEST(JpegScan, EndsAtTheFirstMarkerThatIsNoPartOfTheData) {
    // Stuffed zeros, restart markers and the fill bytes before a marker belong to the scan.
    const Bytes scan{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD7, 0x78};
    const Bytes file = scan + Bytes{0xFF, 0xFF, 0xFF, 0xD9};
    EXPECT_EQ(Formats::jpegScanEnd(file, 0), scan.size() + 2); // the 0xFF of the EOI marker
    EXPECT_EQ(Formats::jpegScanEnd(scan, 0), scan.size());     // cut short: the end of the bytes
}

} // namespace
