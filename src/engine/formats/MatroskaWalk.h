#pragma once

// Matroska and WebM (MatroskaWalk.cpp).

#include "formats/Container.h"
#include "records/Bytes.h"

#include <string_view>

namespace PhotoAudit::Formats {

// Matroska and WebM: their Info title, Tags, Chapters and Attachments, around clusters that are
// never read (MatroskaWalk.cpp). `bytes` are what gatherMatroska gathered; an audio file (no
// video track) comes back as Matroska audio.
Container walkMatroska(ByteView bytes, std::string_view type);

// The EBML header and the Segment's elements other than its clusters and cues, read from a file
// of `size` bytes by positioned reads of what the elements' sizes require, as one Segment that
// walkMatroska reads. An attachment's data is read only where it is text or a picture. Throws
// PhotoFault of kind notAudited for a file of more elements than Limits::matroskaElements or of
// more metadata than Limits::movieBoxBytes.
Gathered gatherMatroska(const ReadAt& read, std::uint64_t size);

} // namespace PhotoAudit::Formats
