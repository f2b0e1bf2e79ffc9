// Matroska and WebM are EBML: elements of an ID (1 to 4 bytes, whose leading zero bits say how
// many, kept whole with its marker bit), a size (1 to 8 bytes, counted the same way, its marker
// bit dropped; all ones means "unknown", to be ended by the next element of a higher level) and
// the data. The file holds an EBML header, then one Segment, whose children are the level-1
// elements: SeekHead, Info (the title and the writing programs), Tracks, Cluster (the media
// data, never read), Cues, Chapters, Attachments and Tags. Tags hold Tag elements of SimpleTag
// elements, each a TagName and a TagString, nested at will: where muxers put a title, a comment,
// a location, and where front ends that render video put their PROMPT and WORKFLOW. Attachments
// hold AttachedFile elements: a file's name, description, media type and data, where a workflow
// can be attached as a JSON or text file, and a cover as a picture with EXIF and XMP of its own.
// Chapters hold editions of ChapterAtoms, nested at will, each with displays of a ChapString: a
// chapter's title, free text like a tag's. Tracks say what the file holds: a file without a
// video track is audio.
// The file is never held whole: gatherMatroska steps over the clusters by their headers (one
// read per cluster, or per block of a cluster written without a size) and reads the rest into one
// Segment, leaving out the data of attachments that are neither text nor a picture.

#include "formats/MatroskaWalk.h"

#include "formats/ByteOrder.h"
#include "formats/Container.h"
#include "text/Sentence.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace PhotoAudit::Formats {
namespace {

constexpr std::uint32_t segmentId = 0x18538067;
constexpr std::uint32_t clusterId = 0x1F43B675;
constexpr std::uint32_t infoId = 0x1549A966;
constexpr std::uint32_t tagsId = 0x1254C367;
constexpr std::uint32_t tagId = 0x7373;
constexpr std::uint32_t simpleTagId = 0x67C8;
constexpr std::uint32_t tagNameId = 0x45A3;
constexpr std::uint32_t tagStringId = 0x4487;
constexpr std::uint32_t titleId = 0x7BA9;
constexpr std::uint32_t attachmentsId = 0x1941A469;
constexpr std::uint32_t attachedFileId = 0x61A7;
constexpr std::uint32_t fileNameId = 0x466E;
constexpr std::uint32_t fileDescriptionId = 0x467E;
constexpr std::uint32_t fileMediaTypeId = 0x4660;
constexpr std::uint32_t fileDataId = 0x465C;
constexpr std::uint32_t ebmlId = 0x1A45DFA3;
constexpr std::uint32_t cuesId = 0x1C53BB6B;
constexpr std::uint32_t voidId = 0xEC;
constexpr std::uint32_t crcId = 0xBF;
constexpr std::uint32_t tracksId = 0x1654AE6B;
constexpr std::uint32_t trackEntryId = 0xAE;
constexpr std::uint32_t trackTypeId = 0x83;
constexpr std::uint32_t chaptersId = 0x1043A770;
constexpr std::uint32_t editionEntryId = 0x45B9;
constexpr std::uint32_t chapterAtomId = 0xB6;
constexpr std::uint32_t chapterDisplayId = 0x80;
constexpr std::uint32_t chapStringId = 0x85;

// The Segment's children: an element of unknown size ends where one of these starts.
constexpr std::array<std::uint32_t, 8> levelOne{0x114D9B74, infoId,     0x1654AE6B,    clusterId,
                                                0x1C53BB6B, 0x1043A770, attachmentsId, tagsId};

bool isLevelOne(std::uint32_t id) {
    return std::find(levelOne.begin(), levelOne.end(), id) != levelOne.end();
}

struct Element {
    std::uint32_t id = 0;
    std::size_t data = 0; // where its data starts
    std::size_t end = 0;  // where it ends; for an unknown size, the end of what holds it
    bool unknownSize = false;
};

// The value of an EBML size of `length` bytes at `p` (its first byte also holds the length's
// marker), and whether all its value bits are set, which means a size not known.
std::pair<std::uint64_t, bool> sizeValue(const std::uint8_t* p, int length) {
    std::uint64_t size = p[0] & (0xFFu >> length);
    bool allOnes = size == (0xFFu >> length);
    for (int i = 1; i < length; ++i) {
        size = (size << 8) | p[i];
        allOnes = allOnes && p[i] == 0xFF;
    }
    return {size, allOnes};
}

// The element at `pos` within [pos, end), or none for bytes that are not one.
std::optional<Element> elementAt(ByteView b, std::size_t pos, std::size_t end) {
    if (pos >= end) {
        return std::nullopt;
    }
    const int idLength = b[pos] == 0 ? 0 : __builtin_clz(std::uint32_t{b[pos]}) - 23;
    if (idLength < 1 || idLength > 4 || pos + static_cast<std::size_t>(idLength) >= end) {
        return std::nullopt;
    }
    std::uint32_t id = 0;
    for (int i = 0; i < idLength; ++i) {
        id = (id << 8) | b[pos + static_cast<std::size_t>(i)];
    }
    std::size_t at = pos + static_cast<std::size_t>(idLength);
    const int sizeLength = b[at] == 0 ? 0 : __builtin_clz(std::uint32_t{b[at]}) - 23;
    if (sizeLength < 1 || sizeLength > 8 || at + static_cast<std::size_t>(sizeLength) > end) {
        return std::nullopt;
    }
    const auto [size, allOnes] = sizeValue(&b[at], sizeLength);
    at += static_cast<std::size_t>(sizeLength);
    if (allOnes) {
        return Element{id, at, end, true};
    }
    if (size > end - at) {
        return std::nullopt;
    }
    return Element{id, at, at + static_cast<std::size_t>(size), false};
}

bool endsWith(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

// An attachment whose data is searched as text: by its media type or its name.
bool textual(std::string_view mediaType, std::string_view name) {
    return mediaType.starts_with("text/") || mediaType.ends_with("json") ||
           mediaType.ends_with("xml") || endsWith(name, ".json") || endsWith(name, ".txt") ||
           endsWith(name, ".xml") || endsWith(name, ".yaml") || endsWith(name, ".yml");
}

// An attachment read as a picture of its own: a cover in one of the formats whose metadata the
// picture walkers read.
bool picture(std::string_view mediaType, std::string_view name) {
    return mediaType == "image/jpeg" || mediaType == "image/jpg" || mediaType == "image/png" ||
           mediaType == "image/webp" || endsWith(name, ".jpg") || endsWith(name, ".jpeg") ||
           endsWith(name, ".png") || endsWith(name, ".webp");
}

class Walk {
public:
    Walk(ByteView bytes, Container& c) : b_(bytes), c_(c) {}

    // Whether the Tracks element was read and named no video track.
    bool audioOnly() const { return tracks_ && !videoTrack_; }

    void run() {
        std::size_t pos = 0;
        while (const auto element = elementAt(b_, pos, b_.size())) {
            if (element->id == segmentId) {
                segment(element->data, element->end);
            }
            pos = element->end;
        }
    }

private:
    void segment(std::size_t pos, std::size_t end) {
        while (const auto element = elementAt(b_, pos, end)) {
            // Any level-1 element may be written without a size while it streams; it ends
            // where the next one starts, and what follows it is read as well.
            const std::size_t next =
                element->unknownSize ? unknownEnd(element->data, end) : element->end;
            if (element->id == clusterId) {
                if (next > element->data) {
                    c_.payload.push_back({element->data, next});
                }
            } else if (element->id == tagsId) {
                forEach(element->data, next, [&](const Element& tag) {
                    if (tag.id == tagId) {
                        forEach(tag.data, tag.end, [&](const Element& simple) {
                            if (simple.id == simpleTagId) {
                                simpleTag(simple, {}, 1);
                            }
                        });
                    }
                });
            } else if (element->id == infoId) {
                forEach(element->data, next, [&](const Element& info) {
                    if (info.id == titleId) {
                        textTag("Matroska Title", info);
                    }
                });
            } else if (element->id == tracksId) {
                tracks_ = true;
                forEach(element->data, next, [&](const Element& entry) {
                    if (entry.id == trackEntryId) {
                        forEach(entry.data, entry.end, [&](const Element& part) {
                            // TrackType 1 is video; 2 audio, 0x11 subtitles, 0x21 buttons.
                            if (part.id == trackTypeId && part.end - part.data == 1 &&
                                b_[part.data] == 1) {
                                videoTrack_ = true;
                            }
                        });
                    }
                });
            } else if (element->id == chaptersId) {
                forEach(element->data, next, [&](const Element& edition) {
                    if (edition.id == editionEntryId) {
                        forEach(edition.data, edition.end, [&](const Element& atom) {
                            if (atom.id == chapterAtomId) {
                                chapter(atom, 1);
                            }
                        });
                    }
                });
            } else if (element->id == attachmentsId) {
                forEach(element->data, next, [&](const Element& file) {
                    if (file.id == attachedFileId) {
                        attachedFile(file);
                    }
                });
            }
            if (next <= pos) {
                return;
            }
            pos = next;
        }
    }

    // Where an element of unknown size ends: at the first child that is a Segment child itself.
    std::size_t unknownEnd(std::size_t pos, std::size_t end) const {
        while (const auto child = elementAt(b_, pos, end)) {
            if (isLevelOne(child->id) || child->unknownSize) {
                return pos;
            }
            pos = child->end;
        }
        return pos;
    }

    template <class Visit>
    void forEach(std::size_t pos, std::size_t end, Visit&& visit) {
        while (const auto element = elementAt(b_, pos, end)) {
            if (element->unknownSize) {
                return; // only Segments and Clusters are written without a size
            }
            visit(*element);
            pos = element->end;
        }
    }

    // A chapter's titles, each a tag of its own numbered in the order the chapters come, and the
    // chapters nested in it.
    void chapter(const Element& atom, int depth) {
        if (depth > Limits::matroskaTagDepth) {
            c_.budget.stop(MetadataLimit::tagNesting);
            return;
        }
        const std::string name = "Matroska chapter " + std::to_string(++chapters_);
        forEach(atom.data, atom.end, [&](const Element& part) {
            if (part.id == chapterDisplayId) {
                forEach(part.data, part.end, [&](const Element& display) {
                    if (display.id == chapStringId) {
                        textTag(name, display);
                    }
                });
            } else if (part.id == chapterAtomId) {
                chapter(part, depth + 1);
            }
        });
    }

    // An attached file's description, and its data when its media type or name says it is
    // text; a picture is read as a picture of the file, for its own metadata. A font holds no
    // words that a search of its bytes would find.
    void attachedFile(const Element& file) {
        std::string name;
        std::string_view mediaType;
        std::optional<Element> description;
        std::optional<Element> data;
        forEach(file.data, file.end, [&](const Element& part) {
            const std::string_view value = text(b_.subspan(part.data, part.end - part.data));
            if (part.id == fileNameId) {
                name = shortened(value);
            } else if (part.id == fileMediaTypeId) {
                mediaType = value;
            } else if (part.id == fileDescriptionId) {
                description = part;
            } else if (part.id == fileDataId) {
                data = part;
            }
        });
        const std::string shown = "Matroska attachment " + name;
        if (description) {
            textTag(shown + " description", *description);
        }
        if (data && textual(mediaType, name)) {
            textTag(shown, *data);
        } else if (data && picture(mediaType, name)) {
            if (data->end - data->data > Limits::attachedPictureBytes) {
                c_.budget.stop(MetadataLimit::attachedPicture);
            } else if (c_.attached.size() < Limits::metadataBlocks) {
                c_.attached.push_back({shown, Bytes(b_.begin() + static_cast<long>(data->data),
                                                    b_.begin() + static_cast<long>(data->end))});
            } else {
                c_.budget.stop(MetadataLimit::blocks);
            }
        }
    }

    // At most Limits::evidenceNameCharacters characters of `name`, cut between characters.
    static std::string shortened(std::string_view name) {
        std::size_t characters = 0;
        for (std::size_t at = 0; at < name.size(); ++at) {
            if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80 &&
                characters++ == Limits::evidenceNameCharacters) {
                return std::string(name.substr(0, at));
            }
        }
        return std::string(name);
    }

    // A SimpleTag: its name and string, and the SimpleTags nested in it, named after it. The
    // outer names a nested tag is given are cut short, so that a deep nest of long names costs
    // no more than its own bytes.
    void simpleTag(const Element& simple, const std::string& outer, int depth) {
        if (depth > Limits::matroskaTagDepth) {
            c_.budget.stop(MetadataLimit::tagNesting);
            return;
        }
        if (c_.budget.stopped) {
            return;
        }
        std::string name;
        std::optional<Element> value;
        forEach(simple.data, simple.end, [&](const Element& part) {
            if (part.id == tagNameId) {
                name = std::string(text(b_.subspan(part.data, part.end - part.data)));
            } else if (part.id == tagStringId) {
                value = part;
            }
        });
        const std::string full = outer.empty() ? name : outer + "/" + name;
        const std::string shownOuter = shortened(full);
        if (value) {
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
                return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            });
            const std::string_view said = text(b_.subspan(value->data, value->end - value->data));
            if ((upper == "LOCATION" || upper.find("ISO6709") != std::string::npos) &&
                !said.empty() && (said.front() == '+' || said.front() == '-')) {
                keepTag(c_, c_.positions, "Matroska tag " + full, said);
            } else {
                textTag("Matroska tag " + full, *value);
            }
        }
        forEach(simple.data, simple.end, [&](const Element& part) {
            if (part.id == simpleTagId) {
                simpleTag(part, shownOuter, depth + 1);
            }
        });
    }

    void textTag(std::string name, const Element& value) {
        keepTag(c_, c_.textTags, std::move(name),
                text(b_.subspan(value.data, value.end - value.data)));
    }

    ByteView b_;
    Container& c_;
    bool tracks_ = false;
    bool videoTrack_ = false;
    std::size_t chapters_ = 0;
};

// An element's header as gatherMatroska writes it for the elements it rebuilds: the ID as it
// stands, then the size in eight bytes (a marker byte of 0x01 and seven of the number).
void putHeader(Bytes& out, std::uint32_t id, std::uint64_t size) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        if ((id >> shift) != 0) {
            out.push_back(static_cast<std::uint8_t>(id >> shift));
        }
    }
    out.push_back(0x01);
    for (int shift = 48; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    }
}

class Gather {
public:
    Gather(const ReadAt& read, std::uint64_t size) : read_(read), size_(size) {}

    Gathered run() {
        std::uint64_t pos = 0;
        bool toTheEnd = false;
        while (const auto element = header(pos, size_)) {
            if (element->id == segmentId) {
                segment(*element);
            } else {
                keep(pos, element->end - pos); // the EBML header, what precedes the Segment
            }
            if (element->unknown) {
                toTheEnd = true;
                break;
            }
            pos = element->end;
        }
        // What follows the last element that could be read: no walker reads it, but the
        // provenance word may stand in it.
        if (!toTheEnd && pos < size_) {
            keepIfRoom(pos, size_ - pos);
        }
        fill();
        return std::move(g_);
    }

private:
    struct Header {
        std::uint32_t id = 0;
        std::uint64_t data = 0;
        std::uint64_t end = 0; // the end of what holds it, for an unknown size
        bool unknown = false;
    };

    // A stretch of the gathered bytes: the file's bytes [file, file + length), or bytes made here.
    struct Piece {
        std::uint64_t file = 0;
        std::uint64_t length = 0;
        Bytes made;
    };

    // The header of the element at `pos` within [pos, end), by one read of its first bytes.
    std::optional<Header> header(std::uint64_t pos, std::uint64_t end) {
        if (pos >= end || end - pos < 2) {
            return std::nullopt;
        }
        if (++headers_ > Limits::matroskaElements) {
            throw PhotoFault(PhotoFault::Kind::notAudited, VideoText::matroskaElementsTooMany());
        }
        std::array<std::uint8_t, 12> b{};
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(12, end - pos));
        if (!read_(pos, b.data(), length)) {
            return std::nullopt;
        }
        // As elementAt reads one, with the size checked against the file, not the bytes read.
        std::size_t at = 0;
        const int idLength = b[0] == 0 ? 0 : __builtin_clz(std::uint32_t{b[0]}) - 23;
        if (idLength < 1 || idLength > 4 || static_cast<std::size_t>(idLength) >= length) {
            return std::nullopt;
        }
        std::uint32_t id = 0;
        for (; at < static_cast<std::size_t>(idLength); ++at) {
            id = (id << 8) | b[at];
        }
        const int sizeLength = b[at] == 0 ? 0 : __builtin_clz(std::uint32_t{b[at]}) - 23;
        if (sizeLength < 1 || sizeLength > 8 ||
            at + static_cast<std::size_t>(sizeLength) > length) {
            return std::nullopt;
        }
        const auto [size, allOnes] = sizeValue(&b[at], sizeLength);
        const std::uint64_t data = pos + at + static_cast<std::size_t>(sizeLength);
        if (allOnes) {
            return Header{id, data, end, true};
        }
        if (size > end - data) {
            return std::nullopt;
        }
        return Header{id, data, data + size, false};
    }

    // Where an element of unknown size ends: at the first child that is a Segment child itself,
    // found by stepping over the children by their headers.
    std::uint64_t unknownEnd(std::uint64_t pos, std::uint64_t end) {
        while (const auto child = header(pos, end)) {
            if (isLevelOne(child->id) || child->id == segmentId || child->id == ebmlId ||
                child->unknown) {
                return pos;
            }
            pos = child->end;
        }
        return pos;
    }

    void keep(std::uint64_t file, std::uint64_t length) {
        charge(length);
        pieces_.push_back({file, length, {}});
    }

    // Bytes that hold no field of their own but may hold the provenance word, as the whole file
    // would show it: read while they fit the bound, else the file is said to be read in part.
    void keepIfRoom(std::uint64_t file, std::uint64_t length) {
        if (bytes_ + length > Limits::movieBoxBytes) {
            g_.stopped = MetadataLimit::besideMedia;
            return;
        }
        keep(file, length);
    }

    void charge(std::uint64_t length) {
        bytes_ += length;
        if (bytes_ > Limits::movieBoxBytes) {
            throw PhotoFault(PhotoFault::Kind::notAudited, VideoText::matroskaMetadataTooLarge);
        }
    }

    // The Segment's children but its clusters, cues and padding, as one Segment of known size.
    void segment(const Header& segment) {
        const std::size_t opening = pieces_.size();
        pieces_.push_back({});
        const std::uint64_t before = bytes_;
        std::uint64_t pos = segment.data;
        while (const auto element = header(pos, segment.end)) {
            const std::uint64_t next =
                element->unknown ? unknownEnd(element->data, segment.end) : element->end;
            if (element->id == attachmentsId) {
                attachments(element->data, next);
            } else if (element->id == voidId || element->id == crcId || element->id == cuesId) {
                keepIfRoom(pos, next - pos);
            } else if (element->id != clusterId) {
                keep(pos, next - pos);
            }
            if (next <= pos) {
                break;
            }
            pos = next;
        }
        putHeader(pieces_[opening].made, segmentId, bytes_ - before);
        charge(pieces_[opening].made.size());
    }

    // Each attached file with its name, media type and description, and its data where the walk
    // reads it: text, and pictures within their limit.
    void attachments(std::uint64_t pos, std::uint64_t end) {
        const std::size_t opening = pieces_.size();
        pieces_.push_back({});
        const std::uint64_t before = bytes_;
        while (const auto file = header(pos, end)) {
            if (file->unknown) {
                break;
            }
            if (file->id == attachedFileId) {
                attachedFile(*file);
            }
            pos = file->end;
        }
        putHeader(pieces_[opening].made, attachmentsId, bytes_ - before);
        charge(pieces_[opening].made.size());
    }

    void attachedFile(const Header& file) {
        std::vector<std::pair<Header, std::uint64_t>> parts; // the part, where its header starts
        for (std::uint64_t pos = file.data; const auto part = header(pos, file.end);) {
            if (part->unknown) {
                break;
            }
            parts.emplace_back(*part, pos);
            pos = part->end;
        }
        std::string name, mediaType;
        for (const auto& [part, start] : parts) {
            if ((part.id == fileNameId || part.id == fileMediaTypeId) &&
                part.end - part.data <= 4096) {
                std::string value(static_cast<std::size_t>(part.end - part.data), '\0');
                if (read_(part.data, reinterpret_cast<std::uint8_t*>(value.data()), value.size())) {
                    (part.id == fileNameId ? name : mediaType) = std::move(value);
                }
            }
        }
        const std::size_t opening = pieces_.size();
        pieces_.push_back({});
        const std::uint64_t before = bytes_;
        for (const auto& [part, start] : parts) {
            const std::uint64_t length = part.end - part.data;
            if (part.id != fileDataId) {
                keep(start, part.end - start);
            } else if (textual(mediaType, name)) {
                if (length <= Limits::containerTagBytes) {
                    keep(start, part.end - start);
                } else {
                    g_.stopped = MetadataLimit::containerTags;
                }
            } else if (picture(mediaType, name)) {
                if (length <= Limits::attachedPictureBytes) {
                    keep(start, part.end - start);
                } else {
                    g_.stopped = MetadataLimit::attachedPicture;
                }
            } else {
                keepIfRoom(start, part.end - start);
            }
        }
        putHeader(pieces_[opening].made, attachedFileId, bytes_ - before);
        charge(pieces_[opening].made.size());
    }

    void fill() {
        g_.bytes.resize(static_cast<std::size_t>(bytes_));
        std::size_t at = 0;
        for (const Piece& piece : pieces_) {
            if (!piece.made.empty()) {
                std::copy(piece.made.begin(), piece.made.end(),
                          g_.bytes.begin() + static_cast<long>(at));
                at += piece.made.size();
                continue;
            }
            const auto length = static_cast<std::size_t>(piece.length);
            if (!read_(piece.file, g_.bytes.data() + at, length)) {
                // The file was cut short since its elements were listed.
                refuse(PhotoFault::Cause::cutShort, {});
            }
            g_.map.runs.push_back({at, piece.file, length});
            at += length;
        }
    }

    const ReadAt& read_;
    std::uint64_t size_;
    std::size_t headers_ = 0;
    std::uint64_t bytes_ = 0;
    std::vector<Piece> pieces_;
    Gathered g_;
};

} // namespace

Container walkMatroska(ByteView bytes, std::string_view type) {
    Container c;
    c.type = type;
    Walk walk(bytes, c);
    walk.run();
    if (walk.audioOnly()) {
        c.type = type == ContentType::webm ? ContentType::webmAudio : ContentType::matroskaAudio;
    }
    return c;
}

Gathered gatherMatroska(const ReadAt& read, std::uint64_t size) {
    return Gather(read, size).run();
}

} // namespace PhotoAudit::Formats
