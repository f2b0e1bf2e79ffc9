#pragma once

// A JPEG copy that keeps its source's compressed picture: the same quantisation and Huffman
// tables, frame and scan headers and entropy-coded data, byte for byte, so that it decodes to the
// source's pixels by construction, and none of the source's metadata beside them.

#include "records/Bytes.h"
#include "records/PhotoFault.h"

namespace PhotoAudit::Copies {

// The copy of the JPEG `source`: its SOI; an APP1 Exif segment holding the TIFF structure
// `exif`, when that is not empty; the source's ICC profile segments (APP2 "ICC_PROFILE"), in
// their order; then every other segment up to and including the first EOI, in its order and
// byte for byte, with the entropy-coded data after each SOS, except the APPn and COM segments.
// Of those only Adobe's APP14 stays, since it tells the decoder how the colours were
// transformed. Fill bytes, stray bytes and restart markers between segments and all that
// follows the EOI (MPF images, gain maps) go. Throws PhotoFault(jpegWriteFailed) when `exif` does
// not fit in one segment or `source` does not start with SOI.
Bytes keptJpeg(ByteView source, ByteView exif);

// True when `copy` is what keptJpeg makes of `source` with some Exif segment: the same
// segments and scan data, byte for byte and in the same order, at most one APP1 Exif segment
// right after SOI, and nothing after its EOI. The Exif segment's content is the intake's to
// judge.
bool keepsPicture(ByteView source, ByteView copy);

} // namespace PhotoAudit::Copies
