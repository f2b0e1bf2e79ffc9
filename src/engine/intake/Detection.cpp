#include "intake/Detection.h"

#include "Limits.h"
#include "formats/ByteOrder.h"
#include "formats/PngWalk.h"
#include "intake/Evidence.h"
#include "intake/PixelBits.h"
#include "provenance/ManifestStore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace PhotoAudit::Intake {
namespace {

// Keywords under which image generators keep their prompt or their settings in a PNG text chunk
// although the keyword holds none of the prompt words. Compared whole but in any letter case:
// tools that rewrite a file's chunks do not all keep the generator's spelling.
constexpr std::array<std::string_view, 6> generatorKeywords{
    "Dream",             // InvokeAI 1: the prompt and its options as one command line
    "sd-metadata",       // InvokeAI 2: JSON of the model, the prompt and the sampler settings
    "invokeai_metadata", // InvokeAI 3 and later: JSON of the generation settings
    "invokeai_graph",    // InvokeAI 3 and later: the node graph that made the picture
    "sui_image_params",  // SwarmUI: JSON of the prompt and the generation parameters
    "generation_data",   // Tensor.Art: JSON of the prompt and the generation parameters
};

// NovelAI keeps the prompt in Description and its settings, as JSON, in Comment: keywords that
// any program may use, so they count only beside a Software chunk that names NovelAI. That
// chunk goes with them, since a copy that kept them without it would no longer show a prompt.
constexpr std::array<std::string_view, 2> novelAiKeywords{"Description", "Comment"};
constexpr std::string_view novelAiSoftware = "NovelAI";
constexpr std::string_view softwareKeyword = "Software";

// Midjourney keeps the prompt in Description, with its own marks: the parameters it was run with
// (` --v 6`, ` --ar 16:9`) and a line naming the job. No other program writes them.
constexpr std::string_view midjourneyKeyword = "Description";
constexpr std::array<std::string_view, 3> midjourneyMarks{"Job ID:", " --v ", " --ar "};

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
               };
               return lower(x) == lower(y);
           });
}

template <std::size_t N>
bool isOneOf(std::string_view keyword, const std::array<std::string_view, N>& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view k) { return sameLetters(keyword, k); });
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool isTextChunk(std::string_view type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

constexpr std::array<std::string_view, 1> provenanceWords{provenanceWord};

constexpr std::size_t placesAtMost = Limits::placesPerField;

constexpr std::string_view olderManifest = "an older provenance manifest, from before C2PA";

// Labels of the JUMBF description boxes that hold provenance manifests.
bool isManifestLabel(std::string_view label) {
    return label == "c2pa" || label == "cai";
}

// The detection's working buffers, kept for the thread from one file to the next: a manifest
// store joined from its pieces and a thumbnail's folded text run to megabytes, and fresh ones
// for each file would fault in their pages every time.
struct WorkBuffers {
    Bytes joined;
    std::string rendered;
    std::string folded;
};
thread_local WorkBuffers spareBuffers;

class Detector {
public:
    Detector(ByteView bytes, const Formats::Container& c, const PropertyMap& properties,
             const Clues& clues, Gather gather)
        : b_(bytes), c_(c), properties_(properties), clues_(clues),
          full_(gather == Gather::evidence), parts_(bytes, c),
          joined_(std::move(spareBuffers.joined)), rendered_(std::move(spareBuffers.rendered)),
          folded_(std::move(spareBuffers.folded)) {}
    ~Detector() {
        // What a large file needed is freed rather than kept, so that the thread keeps no more
        // than the job's memory bound counts.
        if (joined_.capacity() + rendered_.capacity() + folded_.capacity() > Limits::spareBytes) {
            return;
        }
        spareBuffers.joined = std::move(joined_);
        spareBuffers.rendered = std::move(rendered_);
        spareBuffers.folded = std::move(folded_);
    }
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    Detection run() {
        gpsGroup();
        laterGpsGroups();
        stores();
        xmp();
        raw();
        propertyWords();
        tags();
        trailingWords();
        if (c_.type == ContentType::png) {
            chunks();
        }
        if (c_.exactPixels) {
            pixels();
        }
        std::stable_sort(
            found_.findings.begin(), found_.findings.end(),
            [](const Finding& x, const Finding& y) { return rank(x.field) < rank(y.field); });
        return std::move(found_);
    }

private:
    static std::size_t rank(Field f) {
        return static_cast<std::size_t>(std::find(allFields.begin(), allFields.end(), f) -
                                        allFields.begin());
    }

    // Metadata of a WebP lives in chunks of its own, which a finding names; JPEG's segments and
    // HEIF's items are what a person expects the words EXIF and XMP to mean.
    std::string within() const { return c_.type == ContentType::webp ? "WebP " : ""; }

    // Whether a search for `field` can still add a finding: the audit stops at the first.
    bool wanted(Field field) const { return full_ || found_.fields.count(field) == 0; }

    // Records a finding of `field`; `words` names the place and gives the detail, and is asked
    // only when the evidence is gathered. One finding per place: a place met twice (a store over
    // several segments, a word twice in one value) is told once.
    template <class Words>
    void add(Field field, Words&& words, std::optional<Coordinates> place = std::nullopt) {
        if (!wanted(field)) {
            return;
        }
        found_.fields.insert(field);
        if (!full_) {
            found_.findings.push_back({field, {}, {}, {}});
            return;
        }
        // Not a structured binding: clang before 16, which builds the fuzz target, cannot
        // capture one in a lambda.
        auto said = words();
        const bool known =
            std::any_of(found_.findings.begin(), found_.findings.end(), [&](const Finding& f) {
                return f.field == field && f.where == said.first;
            });
        if (!known) {
            found_.findings.push_back(
                {field, std::move(said.first), std::move(said.second), place});
        }
    }

    // A GPS group with at least one entry, whether or not it holds a position.
    void gpsGroup() {
        const PropertyValue* gps = find(properties_, Key::gps);
        const PropertyMap* group = gps == nullptr ? nullptr : gps->map();
        if (group == nullptr || group->empty()) {
            return;
        }
        add(
            Field::gps,
            [&] {
                return std::pair{(clues_.gpsFromText ? std::string("PNG text exif:GPS tags")
                                                     : within() + "EXIF GPS group") +
                                     (clues_.gpsAfterEnd ? afterEnd(c_.type) : ""),
                                 gpsDetail(*group)};
            },
            full_ ? coordinates(*group) : std::nullopt);
    }

    // The GPS groups of a TIFF's later directories, each a place of its own.
    void laterGpsGroups() {
        for (const Clues::LaterExif& block : clues_.laterExif) {
            if (!block.gps.empty()) {
                add(
                    Field::gps,
                    [&] {
                        return std::pair{"EXIF GPS group (" + block.place + ")",
                                         gpsDetail(block.gps)};
                    },
                    full_ ? coordinates(block.gps) : std::nullopt);
            }
        }
    }

    // The words in each XMP packet, without its encoded values; the prompt words pass over the
    // edit history.
    void xmp() {
        for (std::size_t i = 0; i < c_.xmp.size(); ++i) {
            if (!wanted(Field::gps) && !wanted(Field::prompt) && !wanted(Field::c2pa)) {
                return;
            }
            const std::string_view t = Formats::text(c_.xmp[i].bytes);
            const XmpText folded(t);
            if (full_ && found_.notes.empty()) {
                if (std::string note = generatedNote(folded.folded()); !note.empty()) {
                    found_.notes.push_back(std::move(note));
                }
            }
            const std::string after =
                (i < c_.xmpNames.size() && !c_.xmpNames[i].empty() ? " (" + c_.xmpNames[i] + ")"
                                                                   : "") +
                (i >= c_.trailingXmp ? afterEnd(c_.type) : "");
            const std::string where = within() + "XMP";
            xmpWords(folded, t, Field::gps, locationWords, false, where, after);
            xmpWords(folded, t, Field::prompt, promptWords, true, where, after);
            xmpWords(folded, t, Field::c2pa, provenanceWords, false, where, after);
        }
    }

    template <std::size_t N>
    void xmpWords(const XmpText& folded, std::string_view packet, Field field,
                  const std::array<std::string_view, N>& words, bool skipHistory,
                  const std::string& where, const std::string& after) {
        std::size_t from = 0;
        for (std::size_t places = 0; places < placesAtMost && wanted(field); ++places) {
            const std::size_t at = folded.find(words, skipHistory, from);
            if (at == std::string::npos) {
                return;
            }
            from = at + 1;
            add(field, [&] {
                const std::size_t offset = folded.packetOffset(at);
                const XmpPlace place = xmpPlaceAt(packet, offset);
                if (place.property.empty()) {
                    return std::pair{where + after, nameAround(packet, offset, 1)};
                }
                // The next place starts after this property's name or value.
                from = std::max(from, folded.foldedOffset(place.end));
                return std::pair{
                    where + " " + excerpt(place.property, Limits::evidenceNameCharacters) + after,
                    excerpt(place.value)};
            });
        }
    }

    // Manifest stores, by the label of their description box: a JPEG APP11 or BMFF uuid box
    // labelled c2pa or cai, and every PNG caBX and WebP C2PA chunk, which hold nothing else.
    // The store alone makes the C2PA finding; what its manifests say is read when a search still
    // wants a position or a prompt, or a person wants the claims, and only then: a file without
    // a store pays nothing.
    void stores() {
        const bool ownType = c_.type == ContentType::png || c_.type == ContentType::webp;
        Provenance::StoreBudget budget;
        for (const Formats::Jumbf& store : c_.jumbf) {
            if (!ownType && !isManifestLabel(store.label)) {
                continue;
            }
            covered_.insert(covered_.end(), store.parts.begin(), store.parts.end());
            const bool after = !store.parts.empty() && store.parts.front().begin >= c_.declaredEnd;
            const std::string place =
                storePlace(c_.type, store.label) + (after ? afterEnd(c_.type) : "");
            const std::string older(store.label == "cai" ? olderManifest : "");
            if (!full_ && !wanted(Field::gps) && !wanted(Field::prompt)) {
                add(Field::c2pa, [&] { return std::pair{place, older}; });
                continue;
            }
            const Provenance::StoreReading reading = readManifestStore(
                storeBytes(store), budget,
                full_ ? Provenance::StoreDetail::claims : Provenance::StoreDetail::assertions);
            if (reading.outcome != Provenance::StoreOutcome::read) {
                // What was read before the fault still counts, but the store's rest is unknown:
                // a position or a prompt may stand there, so the file is not read whole.
                add(Field::c2pa, [&] { return std::pair{place, unreadStore(reading.outcome)}; });
                if (!found_.stopped) {
                    found_.stopped = reading.outcome == Provenance::StoreOutcome::overLimit
                                         ? MetadataLimit::storeLimits
                                         : MetadataLimit::storeUnread;
                }
            }
            if (reading.manifests.empty() && reading.outcome == Provenance::StoreOutcome::read) {
                add(Field::c2pa, [&] { return std::pair{place, older}; });
            }
            for (std::size_t i = 0; i < reading.manifests.size() && i < placesAtMost; ++i) {
                const Provenance::ManifestClaim& m = reading.manifests[i];
                add(Field::c2pa, [&] {
                    return std::pair{place + ", manifest " +
                                         excerpt(m.label, Limits::evidenceNameCharacters),
                                     (older.empty() ? "" : older + "; ") + manifestDetail(m)};
                });
            }
            manifestFields(reading);
        }
    }

    // The store's superbox as one run of bytes: a view into the file where it lies in one
    // piece, else joined from its pieces.
    ByteView storeBytes(const Formats::Jumbf& store) {
        if (store.inflated) {
            return *store.inflated;
        }
        if (store.box.size() == 1) {
            return b_.subspan(store.box[0].begin, store.box[0].end - store.box[0].begin);
        }
        std::size_t total = 0;
        for (const Formats::Range& r : store.box) {
            total += r.end - r.begin;
        }
        joined_.clear();
        joined_.reserve(total);
        for (const Formats::Range& r : store.box) {
            joined_.insert(joined_.end(), b_.begin() + static_cast<std::ptrdiff_t>(r.begin),
                           b_.begin() + static_cast<std::ptrdiff_t>(r.end));
        }
        return joined_;
    }

    static std::string assertionPlace(std::string_view label) {
        return "C2PA manifest, assertion " + excerpt(label, Limits::evidenceNameCharacters);
    }

    std::size_t placesOf(Field field) const {
        return static_cast<std::size_t>(
            std::count_if(found_.findings.begin(), found_.findings.end(),
                          [&](const Finding& f) { return f.field == field; }));
    }

    // Positions and prompts that the manifests' assertions state, every manifest alike: a
    // camera's position often stands in the manifest of an ingredient, not the active one.
    void manifestFields(const Provenance::StoreReading& reading) {
        for (const Provenance::ManifestPosition& p : reading.positions) {
            if (placesOf(Field::gps) >= placesAtMost) {
                break;
            }
            add(
                Field::gps,
                [&] {
                    return std::pair{assertionPlace(p.assertion),
                                     p.latitude
                                         ? positionText(*p.latitude, *p.longitude)
                                         : "no position (" +
                                               excerpt(p.key, Limits::evidenceNameCharacters) +
                                               " " + excerpt(p.value, 40) + ")"};
                },
                p.latitude && p.longitude ? std::optional(Coordinates{*p.latitude, *p.longitude})
                                          : std::nullopt);
        }
        for (const std::string& label : reading.unreadableLocations) {
            add(Field::gps, [&] {
                return std::pair{assertionPlace(label),
                                 std::string("could not be read; its bytes name a GPS position")};
            });
        }
        for (const Provenance::ManifestBytes& packet : reading.xmp) {
            const XmpText folded(packet.bytes);
            const std::string where = assertionPlace(packet.assertion) + ", XMP";
            xmpWords(folded, packet.bytes, Field::gps, locationWords, false, where, "");
            xmpWords(folded, packet.bytes, Field::prompt, promptWords, true, where, "");
        }
        for (const Provenance::ManifestBytes& content : reading.undecoded) {
            if (!wanted(Field::prompt)) {
                break;
            }
            folded_.clear();
            appendFolded(content.bytes, folded_);
            if (containsAny(folded_, promptWords)) {
                add(Field::prompt, [&] {
                    return std::pair{
                        assertionPlace(content.assertion),
                        std::string("could not be read; its bytes hold a prompt word")};
                });
            }
        }
        for (const Provenance::ManifestText& t : reading.texts) {
            if (!wanted(Field::prompt) || placesOf(Field::prompt) >= placesAtMost) {
                break;
            }
            if (promptValue(t.key, t.value)) {
                add(Field::prompt, [&] {
                    return std::pair{assertionPlace(t.assertion), excerpt(t.value)};
                });
            }
        }
    }

    // A text value that is a prompt: one that holds a prompt word, or any text under a key that
    // names one ("prompt", "negative_prompt"). Paths and addresses are names of places, not text
    // a generator wrote, even where a folder is called "Workflow".
    bool promptValue(std::string_view key, std::string_view value) {
        if (value.find_first_not_of(" \t\r\n") == std::string_view::npos ||
            isPathOrAddress(value)) {
            return false;
        }
        folded_.clear();
        appendFolded(value, folded_);
        if (containsAny(folded_, promptWords)) {
            return true;
        }
        folded_.clear();
        appendFolded(key, folded_);
        return containsAny(folded_, promptWords);
    }

    // The provenance word in the file's bytes. The search covers every byte except the
    // compressed pixels, the stores already found and the XMP packets, whose words the packet
    // search has read (in any letter case, which covers these bytes). Compressed data looks
    // random, so any four given bytes turn up in it by chance about once in 4.3 GB: across a large
    // photo library that would report provenance claims that do not exist. The decoded metadata
    // blocks that the walkers found are searched as well.
    void raw() {
        if (!wanted(Field::c2pa)) {
            return;
        }
        std::vector<Formats::Range> skipped = c_.payload;
        skipped.insert(skipped.end(), covered_.begin(), covered_.end());
        for (const Formats::XmpPacket& packet : c_.xmp) {
            skipped.insert(skipped.end(), packet.pieces.begin(), packet.pieces.end());
        }
        std::sort(
            skipped.begin(), skipped.end(),
            [](const Formats::Range& x, const Formats::Range& y) { return x.begin < y.begin; });
        std::size_t hits = 0;
        const auto search = [&](std::size_t begin, std::size_t end) {
            while (begin < end && hits < placesAtMost && wanted(Field::c2pa)) {
                const void* hit = memmem(b_.data() + begin, end - begin, provenanceWord.data(),
                                         provenanceWord.size());
                if (hit == nullptr) {
                    return;
                }
                const auto at =
                    static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - b_.data());
                ++hits;
                begin = at + provenanceWord.size();
                add(Field::c2pa, [&] {
                    const FileParts::Part part = parts_.at(at);
                    // A video's gathered bytes are named by where they stand in the file.
                    std::string where =
                        "bytes \"c2pa\" at offset " + std::to_string(c_.fileMap.fileOffset(at));
                    if (!part.name.empty()) {
                        where += " in " + part.name;
                        begin = std::max(part.end, begin); // one finding per part
                    }
                    if (at >= c_.declaredEnd) {
                        where += afterEnd(c_.type);
                    }
                    return std::pair{std::move(where), std::string{}};
                });
            }
        };
        std::size_t from = 0;
        for (const Formats::Range& skip : skipped) {
            if (skip.begin > from) {
                search(from, std::min(skip.begin, b_.size()));
            }
            from = std::max(from, skip.end);
        }
        if (from < b_.size()) {
            search(from, b_.size());
        }
        for (std::size_t i = 0; i < c_.searched.size() && wanted(Field::c2pa); ++i) {
            const Bytes& block = c_.searched[i];
            const void* hit =
                memmem(block.data(), block.size(), provenanceWord.data(), provenanceWord.size());
            if (hit != nullptr) {
                add(Field::c2pa, [&] {
                    const auto at = static_cast<const std::uint8_t*>(hit) - block.data();
                    const std::string name =
                        i < c_.searchedNames.size() ? c_.searchedNames[i] : "a metadata block";
                    return std::pair{"bytes \"c2pa\" at offset " + std::to_string(at) + " in " +
                                         name,
                                     std::string{}};
                });
            }
        }
    }

    // The words in the properties of image 0, entry by entry. The GPS group is one place, told
    // with its position. A provenance word in them usually stands in the file as well, where the
    // raw search has already named its place.
    void propertyWords() {
        provenanceNamed_ = found_.fields.count(Field::c2pa) != 0;
        for (const PropertyEntry& entry : properties_) {
            if (const PropertyMap* group = entry.second.map()) {
                for (const PropertyEntry& inner : *group) {
                    property(entry.first, inner);
                }
            } else {
                property({}, entry);
            }
        }
        for (const Clues::LaterExif& block : clues_.laterExif) {
            later_ = &block;
            for (const PropertyEntry& inner : block.tiff) {
                property(Key::tiff, inner);
            }
            for (const PropertyEntry& inner : block.exif) {
                property(Key::exif, inner);
            }
            for (const PropertyEntry& inner : block.gps) {
                property(Key::gps, inner);
            }
            for (const PropertyEntry& inner : block.iptc) {
                property(Key::iptc, inner);
            }
        }
        later_ = nullptr;
    }

    void property(std::string_view group, const PropertyEntry& entry) {
        const bool location = group != Key::gps && wanted(Field::gps);
        const bool provenance = !provenanceNamed_ && wanted(Field::c2pa);
        // The comment is the one place of a prompt in the properties that a JPEG copy can carry
        // along as it stands, so it is looked at even when another place decided the field.
        const bool comment =
            later_ == nullptr && group == Key::exif && entry.first == "UserComment";
        if (!location && !wanted(Field::prompt) && !provenance && !comment) {
            return;
        }
        rendered_.clear();
        describeEntry(entry, rendered_);
        folded_.clear();
        appendFolded(rendered_, folded_);
        const auto words = [&] {
            const std::string* value = entry.second.text();
            const bool exifGroup = group == Key::tiff || group == Key::exif;
            const bool after = exifGroup && (later_ ? later_->afterEnd : clues_.exifAfterEnd);
            return std::pair{
                (group.empty() ? "" : within()) +
                    propertyPlace(group, entry.first, later_ ? "" : clues_.commentCode) +
                    (later_ ? " (" + later_->place + ")" : "") + (after ? afterEnd(c_.type) : ""),
                value == nullptr ? std::string{} : excerpt(*value)};
        };
        if (location && containsAny(folded_, locationWords)) {
            add(Field::gps, words);
        }
        if (containsAny(folded_, promptWords)) {
            found_.promptInComment = found_.promptInComment || comment;
            add(Field::prompt, words);
        }
        if (provenance && folded_.find(provenanceWord) != std::string::npos) {
            add(Field::c2pa, words);
        }
    }

    // The container's own tags: a position stated in one is a location, and every text tag is
    // searched for the words, its name with it, since keyed tags are named "prompt" or
    // "workflow" by the front ends that write them.
    void tags() {
        // Not structured bindings: clang before 16 cannot capture one in a lambda.
        for (const auto& position : c_.positions) {
            add(Field::gps, [&] { return std::pair{position.first, excerpt(position.second)}; });
        }
        for (const auto& tag : c_.textTags) {
            folded_.clear();
            appendFolded(tag.first, folded_);
            folded_ += '\n';
            appendFolded(tag.second, folded_);
            const auto words = [&] {
                return std::pair{tag.first, excerpt(tag.second)};
            };
            if (containsAny(folded_, locationWords)) {
                add(Field::gps, words);
            }
            if (containsAny(folded_, promptWords)) {
                add(Field::prompt, words);
            }
            if (folded_.find(provenanceWord) != std::string::npos) {
                add(Field::c2pa, words);
            }
        }
    }

    // The bytes after the container's end that no structure explains, searched for the location
    // and prompt words as they stand (the raw search has looked for the provenance word).
    void trailingWords() {
        for (const Formats::Range& r : c_.trailingText) {
            if (!wanted(Field::gps) && !wanted(Field::prompt)) {
                return;
            }
            folded_.clear();
            appendFolded(Formats::text(b_.subspan(r.begin, r.end - r.begin)), folded_);
            trailingWord(r, Field::gps, locationWords);
            trailingWord(r, Field::prompt, promptWords);
        }
    }

    template <std::size_t N>
    void trailingWord(const Formats::Range& r, Field field,
                      const std::array<std::string_view, N>& words) {
        const std::size_t begin = r.begin;
        for (std::string_view word : words) {
            const std::size_t at = folded_.find(word);
            if (at != std::string::npos && wanted(field)) {
                // Folding keeps ASCII text in step, so the offset is the file's.
                add(field, [&] {
                    return std::pair{
                        "bytes \"" + std::string(word) + "\" at offset " +
                            std::to_string(begin + at) + afterEnd(c_.type),
                        excerpt(Formats::text(
                            b_.subspan(begin + at, std::min<std::size_t>(Limits::excerptCharacters,
                                                                         r.end - begin - at))))};
                });
            }
        }
    }

    // The chunk walk of a PNG: it trusts nothing but the lengths, checks no CRC and no chunk
    // order, and stops after IEND. A length that runs past the end of the file fails the whole
    // read; fewer than 12 bytes left end it quietly. A text chunk is a prompt chunk when its
    // keyword holds a prompt word or is one that a generator uses, or when its text holds a
    // prompt word or a generator's marks; the text is read only when the keyword does not
    // already decide, and compressed text is inflated within what is left of the file's budget.
    // The metadata stores that the container walk reads (XMP, raw profiles) are searched as
    // metadata instead: keeping one whole with the prompt would carry the location or the
    // provenance along.
    void chunks() {
        std::vector<Formats::PngChunk> prompt; // in file order
        std::vector<Formats::PngChunk>
            novelAi; // NovelAI's chunks, prompt chunks if NovelAI made the file
        bool byNovelAi = false;
        std::size_t budget = c_.inflateBudget;
        Bytes inflated;
        const auto visit = [&](const Formats::PngChunk& chunk) {
            if (!isTextChunk(chunk.type)) {
                return;
            }
            const Formats::PngKeyword split = Formats::pngKeyword(chunk.data);
            const std::string_view keyword = split.keyword;
            folded_.clear();
            appendFolded(keyword, folded_);
            if (containsAny(folded_, promptWords) || isOneOf(keyword, generatorKeywords)) {
                prompt.push_back(chunk);
            } else if (!Formats::isMetadataKeyword(keyword)) {
                const std::optional<ByteView> content =
                    Formats::pngText(chunk.type, split.rest, budget, inflated);
                if (!content && budget == 0) {
                    found_.stopped = MetadataLimit::inflatedText;
                }
                folded_.clear();
                if (content) {
                    appendFolded(Formats::text(*content), folded_);
                }
                if (containsAny(folded_, promptWords) ||
                    (content && sameLetters(keyword, midjourneyKeyword) &&
                     containsAny(Formats::text(*content), midjourneyMarks))) {
                    prompt.push_back(chunk);
                } else if (isOneOf(keyword, novelAiKeywords)) {
                    novelAi.push_back(chunk);
                } else if (sameLetters(keyword, softwareKeyword) && content &&
                           Formats::text(*content) == novelAiSoftware) {
                    byNovelAi = true;
                    novelAi.push_back(chunk);
                }
            }
        };
        if (!Formats::forEachPngChunk(b_, visit)) {
            throw PhotoFault(Fault::truncatedChunk, PhotoFault::Cause::cutShort, ContentType::png);
        }
        // Text chunks after IEND are read the same way; what follows the end need not be
        // chunks, so one that does not fit ends the walk quietly.
        if (c_.declaredEnd < b_.size()) {
            Formats::forEachTrailingPngChunk(b_, c_.declaredEnd, visit);
        }
        if (byNovelAi) {
            prompt.insert(prompt.end(), novelAi.begin(), novelAi.end());
            std::sort(prompt.begin(), prompt.end(),
                      [](const Formats::PngChunk& x, const Formats::PngChunk& y) {
                          return x.offset < y.offset;
                      });
        }
        // Read apart from the detection's budget, which a file may have spent on deciding.
        std::size_t detailBudget = Limits::inflatedBytes;
        for (const Formats::PngChunk& chunk : prompt) {
            const ByteView whole = b_.subspan(chunk.offset, chunk.end() - chunk.offset);
            found_.promptChunks.emplace_back(whole.begin(), whole.end());
            add(Field::prompt, [&] {
                const Formats::PngKeyword split = Formats::pngKeyword(chunk.data);
                const std::optional<ByteView> content =
                    Formats::pngText(chunk.type, split.rest, detailBudget, inflated);
                // NovelAI's Software chunk holds no prompt; it names the generator, which is
                // why its Description and Comment count.
                const bool software = sameLetters(split.keyword, softwareKeyword);
                return std::pair{(software ? "generator named in " : "") + chunkPlace(chunk) +
                                     (chunk.offset >= c_.declaredEnd ? afterEnd(c_.type) : ""),
                                 content ? excerpt(Formats::text(*content)) : std::string{}};
            });
        }
    }

    // Generation data hidden in the low bits of the pixels.
    void pixels() {
        std::optional<PixelPayload> payload =
            pixelPrompt(b_, c_.type, static_cast<std::uint32_t>(c_.height));
        if (!payload) {
            return;
        }
        found_.promptInPixels = true;
        add(Field::prompt, [&] {
            return std::pair{std::string(payload->alpha ? "pixel bits (alpha)"
                                                        : "pixel bits (red, green, blue)"),
                             excerpt(Formats::text(payload->bytes))};
        });
    }

    ByteView b_;
    const Formats::Container& c_;
    const PropertyMap& properties_;
    const Clues& clues_;
    const bool full_;
    FileParts parts_;
    Detection found_;
    std::vector<Formats::Range> covered_; // manifest stores, named by their structure
    Bytes joined_;                        // a store joined from the pieces it was split into
    bool provenanceNamed_ = false;
    const Clues::LaterExif* later_ = nullptr; // the later EXIF block being searched, if any
    std::string rendered_;                    // one property as the word search reads it
    std::string folded_;
};

} // namespace

XmpText::XmpText(std::string_view packet) : packet_(packet), layout_(xmpLayout(packet)) {
    folded_.reserve(packet.size());
    marks_.emplace_back(0, 0);
    std::size_t from = 0;
    const auto fold = [&](std::size_t to) {
        if (to <= from) {
            return;
        }
        while (from < to) {
            // Runs without the lead bytes of the two letters whose folded form has another
            // length (see appendFolded) fold in one go.
            std::size_t stop = from;
            while (stop < to && packet[stop] != '\xE2' && packet[stop] != '\xC4') {
                ++stop;
            }
            appendFolded(packet.substr(from, stop - from), folded_);
            if (stop == to) {
                break;
            }
            const std::size_t n = std::min<std::size_t>(packet[stop] == '\xE2' ? 3 : 2, to - stop);
            const std::size_t before = folded_.size();
            appendFolded(packet.substr(stop, n), folded_);
            from = stop + n;
            if (folded_.size() - before != n) {
                marks_.emplace_back(folded_.size(), from);
            }
        }
        from = to;
    };
    for (const Formats::Range& value : layout_.encoded) {
        fold(value.begin);
        folded_ += '\n';
        marks_.emplace_back(folded_.size(), value.end);
        from = value.end;
    }
    fold(packet.size());
}

std::size_t XmpText::packetOffset(std::size_t at) const {
    const auto mark = std::prev(std::upper_bound(
        marks_.begin(), marks_.end(), at,
        [](std::size_t f, const std::pair<std::size_t, std::size_t>& m) { return f < m.first; }));
    return std::min(mark->second + (at - mark->first), packet_.size());
}

bool XmpText::inHistory(std::size_t at) const {
    const std::size_t p = packetOffset(at);
    const auto after = std::upper_bound(
        layout_.promptless.begin(), layout_.promptless.end(), p,
        [](std::size_t offset, const Formats::Range& r) { return offset < r.begin; });
    return after != layout_.promptless.begin() && p < std::prev(after)->end;
}

std::size_t XmpText::foldedOffset(std::size_t at) const {
    const auto mark = std::prev(std::upper_bound(
        marks_.begin(), marks_.end(), at,
        [](std::size_t p, const std::pair<std::size_t, std::size_t>& m) { return p < m.second; }));
    return std::min(mark->first + (at - std::min(at, mark->second)), folded_.size());
}

void appendFolded(std::string_view in, std::string& out) {
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size();) {
        // Runs without the lead bytes of the two letters whose folded form has another length
        // are appended whole and lowered in place.
        const std::size_t stop = std::min(in.find('\xE2', i), in.find('\xC4', i));
        const std::size_t end = std::min(stop, in.size());
        const std::size_t at = out.size();
        out.append(in, i, end - i);
        // Without a branch, so that the loop runs many bytes at a time.
        for (auto c = out.begin() + static_cast<std::ptrdiff_t>(at); c != out.end(); ++c) {
            const auto u = static_cast<unsigned char>(*c);
            *c = static_cast<char>(u + (static_cast<unsigned char>(u - 'A') < 26 ? 'a' - 'A' : 0));
        }
        i = end;
        if (i == in.size()) {
            break;
        }
        if (in.substr(i, 3) == "\xE2\x84\xAA") { // KELVIN SIGN
            out.push_back('k');
            i += 3;
        } else if (in.substr(i, 2) == "\xC4\xB0") { // LATIN CAPITAL I WITH DOT
            out += "i\xCC\x87";
            i += 2;
        } else {
            out.push_back(in[i]);
            ++i;
        }
    }
}

Detection detect(ByteView bytes, const Formats::Container& c, const PropertyMap& properties,
                 const Clues& clues, Gather gather) {
    return Detector(bytes, c, properties, clues, gather).run();
}

} // namespace PhotoAudit::Intake
