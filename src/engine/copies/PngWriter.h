#pragma once

#include "compression/Deflate.h"
#include "records/Input.h"
#include "records/PhotoFault.h"
#include "threads/Cores.h"

namespace PhotoAudit::Copies {

// Lays out the copy's PNG: signature, IHDR, sRGB, eXIf (only with `exif`), one IDAT, IEND.
// The chunk layout is published (ISO/IEC 15948); compression goes through libdeflate.
class PngWriter {
public:
    // Throws PhotoFault(writerUnavailable) when no compressor can be made.
    PngWriter() = default;

    // The rendition's pixels as 8-bit RGB when every alpha is 255, else 8-bit RGBA with the
    // alpha undone, so that reading the file and premultiplying again gives the same bytes.
    // `exif`, when not empty, is a TIFF structure for eXIf. A helper of `cores` shares the
    // compression when one is free; the bytes are the same either way. Throws
    // PhotoFault(writeFailed).
    Bytes encode(const Rendition& rendition, ByteView exif, Threads::Cores* cores = nullptr) const;

private:
    Compression::ZlibCompressor compressor_;
};

} // namespace PhotoAudit::Copies
