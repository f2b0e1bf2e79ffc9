#pragma once

// Every limit of the intake in one place, each with the reason it has that value.

#include <cstddef>
#include <cstdint>

namespace PhotoAudit::Limits {

// The whole file is held in memory while it is audited; 80 MB covers any camera photo and
// keeps a run's peak memory small even when several files are read at the same time.
inline constexpr std::int64_t fileBytes = 80'000'000;

// A side above 32,000 pixels is beyond any camera sensor and is how decompression bombs
// declare themselves; the check runs before a pixel is decoded.
inline constexpr std::int64_t side = 32'000;

// 50 MP bounds the rendition (4 bytes per pixel, 200 MB) that a verified copy decodes.
inline constexpr std::int64_t pixels = 50'000'000;

// The one image a verified copy can rebuild: animations, bursts and collections are refused.
inline constexpr std::int64_t frames = 1;

// ImageMagick's legacy "Raw profile" text chunks and compressed XMP are inflated to be read.
// Real profiles are a few hundred kilobytes; the bound, for all chunks of a file together,
// keeps kilobyte-sized chunks from inflating into gigabytes.
inline constexpr std::size_t inflatedBytes = 16u << 20;

// EXIF and IPTC blocks decoded per file. A photo has one, a converted one two or three; a file
// of a thousand tiny EXIF segments would otherwise cost a thousand decodes.
inline constexpr std::size_t metadataBlocks = 8;

} // namespace PhotoAudit::Limits
