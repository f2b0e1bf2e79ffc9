#pragma once

// GIF and the XMP sidecar, two files read as one stream of text blocks (GifWalk.cpp).

#include "formats/Container.h"
#include "records/Bytes.h"

namespace PhotoAudit::Formats {

// GIF: its comments and XMP packets, and each image as a frame (GifWalk.cpp).
Container walkGif(ByteView bytes);

// An XMP sidecar: the file is one packet.
Container walkXmpSidecar(ByteView bytes);

} // namespace PhotoAudit::Formats
