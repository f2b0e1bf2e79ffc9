// Matroska and WebM are EBML: elements of an ID (1 to 4 bytes, whose leading zero bits say how
// many, kept whole with its marker bit), a size (1 to 8 bytes, counted the same way, its marker
// bit dropped; all ones means "unknown", to be ended by the next element of a higher level) and
// the data. The file holds an EBML header, then one Segment, whose children are the level-1
// elements: SeekHead, Info (the title and the writing programs), Tracks, Cluster (the media
// data, never read), Cues, Chapters, Attachments and Tags. Tags hold Tag elements of SimpleTag
// elements, each a TagName and a TagString, nested at will: where muxers put a title, a comment,
// a location, and where front ends that render video put their PROMPT and WORKFLOW. Attachments
// hold AttachedFile elements: a file's name, description, media type and data, where a workflow
// can be attached as a JSON or text file.

#include "formats/MatroskaWalk.h"

#include "formats/ByteOrder.h"
#include "formats/Container.h"

#include <algorithm>
#include <array>
#include <optional>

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
    std::uint64_t size = b[at] & (0xFFu >> sizeLength);
    bool allOnes = size == (0xFFu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        const std::uint8_t byte = b[at + static_cast<std::size_t>(i)];
        size = (size << 8) | byte;
        allOnes = allOnes && byte == 0xFF;
    }
    at += static_cast<std::size_t>(sizeLength);
    if (allOnes) {
        return Element{id, at, end, true};
    }
    if (size > end - at) {
        return std::nullopt;
    }
    return Element{id, at, at + static_cast<std::size_t>(size), false};
}

class Walk {
public:
    Walk(ByteView bytes, Container& c) : b_(bytes), c_(c) {}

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

    // An attached file's description, and its data when its media type or name says it is
    // text; a picture or a font holds no words that a search of its bytes would find.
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
        }
    }

    static bool textual(std::string_view mediaType, std::string_view name) {
        const auto endsWith = [&](std::string_view tail) {
            return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
        };
        return mediaType.starts_with("text/") || mediaType.ends_with("json") ||
               mediaType.ends_with("xml") || endsWith(".json") || endsWith(".txt") ||
               endsWith(".xml") || endsWith(".yaml") || endsWith(".yml");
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
};

} // namespace

Container walkMatroska(ByteView bytes, std::string_view type) {
    Container c;
    c.type = type;
    Walk(bytes, c).run();
    return c;
}

} // namespace PhotoAudit::Formats
