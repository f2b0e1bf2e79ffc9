#pragma once

// Every limit of the program in one place, each with the reason it has that value. The intake
// judges files by them before a pixel is decoded; the decoders are given the same values as
// their own limits, so that a file whose headers disagree with what the intake saw is still
// bounded before anything is allocated.

#include <climits>
#include <cstddef>
#include <cstdint>

namespace PhotoAudit::Limits {

// The whole file is held in memory while it is audited; 80 MB covers any camera photo and
// keeps a run's peak memory small even when several files are read at the same time.
inline constexpr std::int64_t fileBytes = 80'000'000;

// A video is never held whole, whatever its size: it is hashed as it streams past, and only its
// boxes or elements other than the media data are read, by positioned reads of what their sizes
// require. Streaming costs no memory, so the bound is one of time: 8 GB, a phone's clip of about
// 15 minutes in 4K or a camera's file split at the 4 GB of FAT32 twice over, hashes in a few
// seconds; beyond it a video is named as not audited rather than holding a run for minutes.
inline constexpr std::int64_t videoBytes = 8'000'000'000;

// The boxes of a movie other than its media data, read whole: the movie box of an hour of video
// holds a few megabytes of sample tables; more is no movie a camera wrote. The same bound holds
// for a Matroska file's elements beside its clusters (its tags, chapters, attachments' names and
// the text and pictures among them).
inline constexpr std::size_t movieBoxBytes = 64u << 20;
// The top-level boxes of a movie, each found by a read of its header from disk. A camera writes a
// handful; a recording in fragments two per fragment of a second or more, so a day's recording
// has under 200,000. A million reads take about a second; a file of eight-byte boxes could
// otherwise ask for a billion.
inline constexpr std::size_t movieTopBoxes = 1'000'000;
// The element headers of a Matroska file read to step over its clusters: one per cluster of a
// known size, one per block of a cluster written live without one (an hour at 60 frames a second
// with its sound takes under 500,000). Four million reads take a few seconds; a file of tiny
// elements could otherwise ask for hundreds of millions.
inline constexpr std::size_t matroskaElements = 4'000'000;
// A picture attached to a Matroska file (its cover) is read and audited as a picture of the file.
// Covers take a few hundred kilobytes; a bigger attachment is not read, which leaves the file read
// in part.
inline constexpr std::size_t attachedPictureBytes = 16u << 20;
// The first sample of a camera's telemetry track, read to learn whether it states positions: its
// streams' headers come first, within a few kilobytes.
inline constexpr std::size_t telemetrySampleBytes = 64u << 10;

// A side above 32,000 pixels is beyond any camera sensor and is how decompression bombs
// declare themselves; the check runs before a pixel is decoded.
inline constexpr std::int64_t side = 32'000;

// libheif refuses a side that reaches the value it is given, so it is told one more than ours.
inline constexpr int heifSide = static_cast<int>(side) + 1;

// 50 MP bounds the rendition (4 bytes per pixel, 200 MB) that a verified copy decodes.
inline constexpr std::int64_t pixels = 50'000'000;

// The most one thread keeps of its large buffers from one image to the next, once for the
// decoder's buffers (pixels, filtered rows, PNG bytes) and once for the detection's (a joined
// manifest store, rendered and folded text). A 12 MP picture's pixels (48 MB) fit, so a run of
// camera photos reuses them; a larger buffer is freed after its image, so that what a thread
// keeps never stands beside the next image's worst case uncounted.
inline constexpr std::size_t spareBytes = std::size_t{64} << 20;

// The memory one job of a run may hold at its peak, which bounds the default number of jobs by
// the memory the process may take (its control group's limit, else the machine's). An audit job
// holds the file and, for the hidden-prompt check, its decoded picture at 4 bytes a pixel; a copy
// job holds the file, the rendition, the encoded copy and the copy read back and decoded, each of
// them up to a rendition's size. Both keep what their thread keeps between images. Real photos
// take a small part of this, but the bound is for the worst file a run may meet: eight jobs of
// 50 MP pictures must not push the machine into swap.
inline constexpr auto auditJobBytes =
    static_cast<std::uint64_t>(fileBytes + 4 * pixels + 2 * spareBytes);
inline constexpr auto copyJobBytes =
    static_cast<std::uint64_t>(fileBytes + 3 * 4 * pixels + 2 * spareBytes);

// The one image a verified copy can rebuild: animations, bursts and collections are refused.
inline constexpr std::int64_t frames = 1;

// ImageMagick's legacy "Raw profile" text chunks and compressed XMP are inflated to be read.
// Real profiles are a few hundred kilobytes; the bound, for all chunks of a file together,
// keeps kilobyte-sized chunks from inflating into gigabytes.
inline constexpr std::size_t inflatedBytes = 16u << 20;

// EXIF and IPTC blocks decoded per file. A photo has one, a converted one two or three; a file
// of a thousand tiny EXIF segments would otherwise cost a thousand decodes.
inline constexpr std::size_t metadataBlocks = 8;

// An embedded colour profile bigger than this is hostile or broken; real profiles, even
// device-link LUT profiles, stay well below 4 MB.
inline constexpr std::size_t profileBytes = 4u << 20;

// Ancillary PNG chunks that libspng may buffer while it looks for the colour chunks. Text
// chunks of a large prompt stay far below this; a decompression bomb does not.
inline constexpr std::size_t pngChunkBytes = 64u << 20;
inline constexpr std::size_t pngCacheBytes = 128u << 20;

// A PNG chunk's length must stay below 2^31. One IDAT chunk holds the whole zlib stream: for
// the largest image the intake admits (50,000,000 pixels, 4 bytes each, plus a filter byte per
// row) even an incompressible stream stays near 200 MB, far below it.
inline constexpr std::size_t pngChunkLength = 0x7fff'ffff;

// Text tags kept per file from a container's own tags (a movie's user data and keyed metadata, a
// GIF's comments, Matroska's SimpleTags). Real files have a few dozen; the bound keeps a file of
// millions of tiny tags from costing a search of each.
inline constexpr std::size_t containerTags = 4096;
// The bytes of those tags' names and values together. A generator's workflow, the longest text a
// tag is known to carry, takes a few hundred kilobytes; every tag is copied to be searched, so a
// file of one tag of 80 MB, or of thousands of large ones, would cost that many times over.
inline constexpr std::size_t containerTagBytes = 16u << 20;
// Matroska SimpleTags nested in one another. Muxers nest a level or two (a tag and its parts, a
// location's altitude); every level is a call of the walker with the names of the levels above it,
// so the bound keeps a nest of thousands from running the walker out of stack and memory.
inline constexpr int matroskaTagDepth = 32;

// Directories of a TIFF counted as its pages, and read for metadata with the sub-IFDs they name.
// A scanner's multi-page document has dozens; a chain of millions of tiny directories would only
// cost their walk, and one that goes on past the bound leaves the file read in part.
inline constexpr std::size_t tiffPages = 65536;

// Extents kept per HEIF item. Only the first bytes of an item are read ourselves (the
// descriptor of a grid or an overlay, a few dozen bytes), which the first extents hold; the
// bound keeps a location table of millions of extents from costing memory for each.
inline constexpr std::size_t heifItemExtents = 16;

// EXIF byte arrays longer than this are summarised: their numbers say nothing that a search for
// words could find, and a 60 KB preview would only slow the search.
inline constexpr long exifByteList = 256;

// Provenance manifest stores. A camera's store holds one manifest of a dozen assertions, an
// edited picture's a few manifests more, nested five levels deep (store, manifest, assertion
// store, assertion, a compressed or embedded box); a store nested deeper, or of tens of
// thousands of boxes, is built to exhaust the reader. The counts hold for all stores of a file
// together.
inline constexpr int jumbfDepth = 32;
inline constexpr std::size_t jumbfBoxes = 16'384;
// CBOR and JSON nesting: claims and assertions nest a few levels; every level is a call of the
// readers, so the bound keeps a hostile value from running them out of stack.
inline constexpr int cborDepth = 64;
// Values decoded from the claims, signatures and assertions of one file. Real manifests hold a
// few thousand; each costs dozens of bytes in memory, so the bound keeps a store of millions of
// one-byte values to a few megabytes.
inline constexpr std::size_t storeValues = 1u << 18;
// Compressed assertion boxes (brotli) are decompressed to be read, as the PNG text chunks are,
// and JSON assertions are parsed up to this much text in all: an EXIF or metadata assertion
// takes a few kilobytes.
inline constexpr std::size_t storeInflatedBytes = 16u << 20;
inline constexpr std::size_t storeJsonBytes = 8u << 20;

// EXIF arrays of any other type (SHORT, LONG, RATIONAL, FLOAT…) longer than this are summarised
// by their count. What a person or the detection reads from numbers comes in a handful of them
// (a GPS position is three rationals, a lens four, a colour matrix nine); a million of them made
// a million properties and their text, gigabytes for one file.
inline constexpr long exifNumberList = 64;

// The bytes of EXIF values that exiv2 may decode from one file, judged from the directories
// before exiv2 is given them, every entry counted (also entries that point at the same bytes, the
// way a small file makes a reader decode one stretch many times). exiv2 holds a decoded value in
// its directory tree and again in its list, so this bound, beside the file itself, keeps a read
// under 256 MB; metadata of real files (an XMP packet, a profile, Photoshop's layers) is smaller.
inline constexpr std::uint64_t exifValueBytes = 32u << 20;

// EXIF numbers (values of every type but the byte and text types) that exiv2 may decode from
// one file. exiv2 grows each array one value at a time, a step of work per number and up to
// three times the array's size in memory; real files hold tens of thousands (strip and tile
// offsets, a DNG's colour tables), and a million SHORTs still read in a fraction of a second.
inline constexpr std::uint64_t exifNumbers = 8'000'000;

// Properties made from one file's metadata, and the bytes of their text: a camera writes a few
// hundred, and the longest texts (a generator's workflow in EXIF Make, a comment) hundreds of
// kilobytes. A text is copied a few times on its way to the search, so its bytes are bounded
// well below the bound of the values it is decoded from.
inline constexpr std::size_t properties = 20'000;
inline constexpr std::size_t propertyBytes = 8u << 20;

// Evidence is read by a person, a line per place: an excerpt of what a place holds shows at most
// 120 characters and a name (an XMP property, a chunk keyword, a tag) at most 80, enough to
// recognise either, and a hostile file cannot make a line of megabytes.
inline constexpr std::size_t excerptCharacters = 120;
inline constexpr std::size_t evidenceNameCharacters = 80;

// Places listed per field. A file full of the provenance word, or a packet full of a prompt
// word, would otherwise list every place that holds it.
inline constexpr std::size_t placesPerField = 8;

// Scans of a progressive JPEG. Encoders write about ten and careful optimisers a few dozen;
// every scan is a pass over all of the image's blocks, so a small file of thousands of empty
// scans costs minutes of decoding while it declares a modest size.
inline constexpr int jpegScans = 256;

// Large buffers kept for the next image of a run on the same thread: decoded pixels, the
// filtered rows and the PNG bytes of one image. More than this would only hold memory.
inline constexpr std::size_t spareBuffers = 3;

// Room that a thread keeps between files for inflated text and the top rows of a picture: the
// text of a generator's PNG or the rows of a large WebP fit, one rare large file's room goes.
inline constexpr std::size_t keptRoomBytes = std::size_t{4} << 20;

// A manifest file is read whole, and its rows are held beside it. A row with every member
// takes under 400 bytes, so 512 MB is a manifest of more than a million photos with their
// copies, far beyond any folder an audit is run on; the bound is there so that a wrong file,
// one still being written to, or a device that never ends stops long before memory runs out.
inline constexpr std::int64_t manifestFileBytes = 512'000'000;

// A key file longer than this is not a key someone meant to give us (a photo passed to
// --key-file by mistake, say); refusing it beats hashing every path with a megabyte of noise.
inline constexpr std::uint64_t keyFileBytes = 1 << 20;

// The shortest identifier key we use. Reports carry keyed item IDs so that they can be shared
// without the paths; with a short key anyone can compute the ID of a guessed path and see which
// row it is. 16 random bytes (128 bits) put that guess out of reach; keys we make have 32.
inline constexpr int keyMinimumBytes = 16;

// How far apart two file stamps must be before they can be told apart. A change lands in the
// change time rounded down to the file system's tick: the kernel's coarse clock (a few
// milliseconds), whole seconds on some network shares and older file systems, two seconds on
// FAT. A file whose change time lies within this of the moment an audit began to read it may
// have changed again since without its stamps showing it, so what was read of it is not taken
// from memory the next time: it is read again, once, and then remembered for good.
inline constexpr std::int64_t stampTickNanoseconds = 2'000'000'000;

// What an audit remembers is read whole and checked before any of it is used. An entry takes
// under 200 bytes, so 1 GB is a folder of five million photos, more than one audit is ever
// asked to read; a bigger file is not one we wrote, and is replaced like a damaged one.
inline constexpr std::int64_t rememberedBytes = 1'000'000'000;

// A name in a list of files (--files-from) is a path, and no path the system takes in one call
// is longer than PATH_MAX with its closing zero; a longer "name" is a list in another form (an
// endless line, a NUL-separated list read as lines), refused before it fills memory.
inline constexpr std::size_t listedNameBytes = PATH_MAX - 1;

// Names read from one list, blank ones and repeats included. A hundred million is a hundred times
// the largest archive an audit is run on, and a list of that many is a few gigabytes; the bound
// ends a list that never ends (`yes a.jpg`) rather than letting it run for ever.
inline constexpr std::size_t listedEntries = 100'000'000;

// Empty names in a row. A list holds a blank line here and there; a million in a row is not a
// list but an endless source of separators (/dev/zero read with -0), refused within a second.
inline constexpr std::size_t listedEmptyRun = 1'000'000;

// An item ID in a report that is read. Corvale writes 24 hexadecimal digits; IDs made by hand or
// by older tools may be other short texts, which are read as they are. A longer one is no ID:
// shown by compare, a megabyte ID would be a megabyte line.
inline constexpr std::size_t itemIdBytes = 1024;

// A row of a manifest as it is read. The rows Corvale writes are under 400 bytes; members it
// does not know are allowed, within this. Rows are read one at a time, so the bound is what
// one row costs in memory, whatever the length of the file.
inline constexpr std::size_t manifestRowBytes = 1'000'000;

} // namespace PhotoAudit::Limits
