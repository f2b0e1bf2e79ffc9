#pragma once

// Copies that keep their source's format and its coded picture byte for byte: PNG and WebP
// (KeptFormat.cpp), HEIF and AVIF (KeptHeif.cpp). The JPEG form is KeptJpeg.h. Each writer has
// a checker beside it that reads the copy on its own terms and says whether its picture is the
// source's, so that a fault in the writer cannot vouch for itself.

#include "records/Bytes.h"
#include "records/PhotoFault.h"

#include <vector>

namespace PhotoAudit::Copies {

// The PNG `source` with only its picture and colour chunks: the signature, IHDR, an eXIf chunk
// holding the TIFF structure `exif` when that is not empty, then PLTE, tRNS, the colour chunks
// (iCCP, sRGB, gAMA, cHRM, cICP) and every IDAT in their order and byte for byte, with
// `promptChunks` (whole chunks, unchanged) just ahead of the first IDAT, then IEND. Text, eXIf,
// caBX and every other chunk of the source go. Throws PhotoFault(unverified) when `source` has no
// IHDR or IDAT.
Bytes keptPng(ByteView source, ByteView exif, const std::vector<Bytes>& promptChunks);

// True when `copy` holds the picture and colour chunks of `source` unchanged and in the same
// order, with nothing between or after them but text chunks, IEND and one eXIf holding exactly
// `exif` (none when that is empty).
bool pngKeepsPicture(ByteView source, ByteView copy, ByteView exif);

// The still WebP `source` with only its picture: a VP8X when the source has one or `exif` needs
// one, its flags saying what the copy holds and its canvas the source's; ICCP; ALPH; the VP8
// or VP8L bitstream, byte for byte; an EXIF chunk holding `exif` when that is not empty. XMP,
// C2PA, the source's EXIF and every other chunk go. Throws PhotoFault(unverified) when `source`
// holds no picture.
Bytes keptWebp(ByteView source, ByteView exif);

// True when `copy` holds the ICCP, ALPH and bitstream chunks of `source` unchanged and in the
// same order, the source's canvas, flags that match its chunks, and nothing else but one EXIF
// chunk holding exactly `exif` (none when that is empty).
bool webpKeepsPicture(ByteView source, ByteView copy, ByteView exif);

// The HEIF or AVIF `source` rebuilt around its primary image: the items of its picture (the
// primary, the tiles of a grid, its alpha image) with their item entries, their data and the
// properties they use byte for byte, and a new Exif item holding `exif` when that is not empty.
// Thumbnails, depth and gain-map images, Exif and XMP items, uuid boxes and every other item go,
// with every byte of theirs. Throws PhotoFault(unverified) when the file is not laid out so that
// its picture can be taken out (an item in another file, one built from other items' bytes).
Bytes keptHeif(ByteView source, ByteView exif);

// True when `copy` holds the same picture items as `source`, with the same entries, data and
// properties, and no other item but one Exif item that describes the primary image and holds
// exactly `exif` (none when that is empty).
bool heifKeepsPicture(ByteView source, ByteView copy, ByteView exif);

} // namespace PhotoAudit::Copies
