// The engine's one door to libheif: opening a HEIF file under our limits for the intake, and
// decoding its primary image for the copy. Nothing else includes libheif's header.

#include "heif/Libheif.h"

#include "Limits.h"
#include "formats/ByteOrder.h"
#include "formats/Pixels.h"
#include "formats/Scratch.h"
#include "heif/BoxFields.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <libheif/heif.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace PhotoAudit {

class HeifScanView;

// Shared by every copy of the Input that the intake made; libheif keeps its own copy of the
// bytes unless the caller vouched that they outlive the context.
class HeifImage {
public:
    HeifImage();
    ~HeifImage();
    HeifImage(const HeifImage&) = delete;
    HeifImage& operator=(const HeifImage&) = delete;

    std::unique_ptr<HeifScanView> view; // what a scan's libheif reads; outlives the context
    std::shared_ptr<heif_context> context;
};

namespace {

// ---- Loading libheif ----
//
// libheif is loaded with the first HEIF or AVIF file, not when the program starts: linked, it
// brings its codec libraries (x265, libaom, dav1d, libde265) and their initialisers into every
// run of both programs, --version's included, where they cost more than the rest of the start
// together. Each function keeps libheif's own name, so the code below reads as libheif's API:
// these pointers hide the header's declarations, which nothing links.
#define CORVALE_LIBHEIF_FUNCTIONS(F)                                                               \
    F(heif_context_alloc)                                                                          \
    F(heif_context_free)                                                                           \
    F(heif_context_get_list_of_top_level_image_IDs)                                                \
    F(heif_context_get_number_of_top_level_images)                                                 \
    F(heif_context_get_primary_image_handle)                                                       \
    F(heif_context_read_from_memory)                                                               \
    F(heif_context_read_from_reader)                                                               \
    F(heif_context_set_maximum_image_size_limit)                                                   \
    F(heif_decode_image)                                                                           \
    F(heif_get_version_number_major)                                                               \
    F(heif_get_version_number_minor)                                                               \
    F(heif_image_get_bits_per_pixel)                                                               \
    F(heif_image_get_bits_per_pixel_range)                                                         \
    F(heif_image_get_height)                                                                       \
    F(heif_image_get_plane_readonly)                                                               \
    F(heif_image_get_width)                                                                        \
    F(heif_image_has_channel)                                                                      \
    F(heif_image_handle_get_chroma_bits_per_pixel)                                                 \
    F(heif_image_handle_get_color_profile_type)                                                    \
    F(heif_image_handle_get_height)                                                                \
    F(heif_image_handle_get_list_of_metadata_block_IDs)                                            \
    F(heif_image_handle_get_luma_bits_per_pixel)                                                   \
    F(heif_image_handle_get_metadata)                                                              \
    F(heif_image_handle_get_metadata_content_type)                                                 \
    F(heif_image_handle_get_metadata_size)                                                         \
    F(heif_image_handle_get_metadata_type)                                                         \
    F(heif_image_handle_get_number_of_metadata_blocks)                                             \
    F(heif_image_handle_get_raw_color_profile)                                                     \
    F(heif_image_handle_get_raw_color_profile_size)                                                \
    F(heif_image_handle_get_width)                                                                 \
    F(heif_image_handle_has_alpha_channel)                                                         \
    F(heif_image_handle_is_premultiplied_alpha)                                                    \
    F(heif_image_handle_release)                                                                   \
    F(heif_image_release)

#define CORVALE_DECLARE(name) decltype(&::name) name = nullptr;
CORVALE_LIBHEIF_FUNCTIONS(CORVALE_DECLARE)
#undef CORVALE_DECLARE

// Loads libheif once for every thread; a later call sees every pointer set. Throws PhotoFault
// when the library or one of its functions is missing.
void loadLibheif() {
    static const bool loaded = [] {
        // Never closed: a context or a decoded image may outlive any one caller.
        void* library = ::dlopen(CORVALE_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return false;
        }
        bool all = true;
#define CORVALE_RESOLVE(name)                                                                      \
    name = reinterpret_cast<decltype(name)>(::dlsym(library, #name));                              \
    all = all && name != nullptr;
        CORVALE_LIBHEIF_FUNCTIONS(CORVALE_RESOLVE)
#undef CORVALE_RESOLVE
        return all;
    }();
    if (!loaded) {
        throw PhotoFault(PhotoFault::Kind::undecodable,
                         std::string("HEIF and AVIF files cannot be read: the system's ") +
                             CORVALE_LIBHEIF_SONAME + " could not be loaded.");
    }
}

struct ReleaseHandle {
    void operator()(heif_image_handle* h) const noexcept { heif_image_handle_release(h); }
};
using Handle = std::unique_ptr<heif_image_handle, ReleaseHandle>;

struct ImageRelease {
    void operator()(heif_image* i) const noexcept { heif_image_release(i); }
};

// HEIF and AVIF alike: the decoder is handed the file, not told which of them it is.
[[noreturn]] void refuseRendition(PhotoFault::Cause cause = PhotoFault::Cause::damagedData,
                                  PhotoFault::Found found = {}) {
    throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition, cause, {}, found);
}

void readMetadata(heif_image_handle* image, Heif::Primary& primary) {
    const int count = heif_image_handle_get_number_of_metadata_blocks(image, nullptr);
    if (count <= 0) {
        return;
    }
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed =
        heif_image_handle_get_list_of_metadata_block_IDs(image, nullptr, ids.data(), count);
    for (int i = 0; i < listed; ++i) {
        const heif_item_id id = ids[static_cast<std::size_t>(i)];
        const std::size_t size = heif_image_handle_get_metadata_size(image, id);
        Bytes data(size);
        if (size == 0 ||
            heif_image_handle_get_metadata(image, id, data.data()).code != heif_error_Ok) {
            continue;
        }
        const char* contentType = heif_image_handle_get_metadata_content_type(image, id);
        primary.metadata.push_back({heif_image_handle_get_metadata_type(image, id),
                                    contentType == nullptr ? "" : contentType, std::move(data)});
    }
}

// ---- What a scan lets libheif read ----
//
// libheif 1.15 copies the coded data of every item into memory while it opens a file, the
// pictures' included, although it keeps only the data of the metadata items: for a 12 MP HEIC
// a zero-filled 3 MB allocation and a copy per file, most of what an audit of it costs. A scan
// never decodes, so there libheif reads the file through a view in which the extents of the
// coded pictures are 0 bytes long. Only those lengths change, and only where libheif would have
// read the whole extent and dropped it again, so it accepts and refuses exactly the files that
// it accepts and refuses when it reads them as they are.
//
// The boxes are read here as libheif 1.15 reads them, where it departs from the format too,
// since the lengths must be found where it looks for them. Anything unexpected leaves the file
// as it is.

using Heif::BoxFields;

// An iloc field whose width its header gives: libheif reads 4 or 8 bytes and no other width.
std::uint64_t sized(BoxFields& f, std::size_t width) {
    return width == 4 || width == 8 ? f.take(width) : 0;
}

constexpr std::uint64_t fourcc(const char (&code)[5]) {
    return (std::uint64_t{static_cast<unsigned char>(code[0])} << 24) |
           (std::uint64_t{static_cast<unsigned char>(code[1])} << 16) |
           (std::uint64_t{static_cast<unsigned char>(code[2])} << 8) |
           std::uint64_t{static_cast<unsigned char>(code[3])};
}

// A box by its place in the whole file, which the reads below take their fields from.
struct BoxSpan {
    std::uint64_t type = 0;
    std::size_t body = 0; // the first byte after the header
    std::size_t end = 0;
};

// The boxes of [from, to), as the one walk of boxes reads them (BoxFields.h), which stops at the
// first box that does not fit, as libheif stops there.
template <class Visit>
void eachBox(ByteView file, std::size_t from, std::size_t to, Visit visit) {
    Heif::forEachBox(file.subspan(from, to - from), [&](const Heif::Box& box) {
        const auto type = static_cast<std::uint64_t>(
            Formats::be32(ByteView(reinterpret_cast<const std::uint8_t*>(box.type.data()), 4), 0));
        return static_cast<bool>(
            visit(BoxSpan{type, from + box.offset, from + box.offset + box.body.size()}));
    });
}

// The first child of a full box (version and flags first) of the given type; type 0 if none.
BoxSpan firstChild(ByteView file, const BoxSpan& parent, std::uint64_t type) {
    BoxSpan found;
    if (parent.end - parent.body >= 4) {
        eachBox(file, parent.body + 4, parent.end, [&](const BoxSpan& box) {
            if (box.type == type) {
                found = box;
            }
            return found.type == 0;
        });
    }
    return found;
}

// The items whose data is a coded picture, by the first infe of each ID as libheif takes it.
// None when the list is not as libheif would read it.
std::optional<std::map<std::uint32_t, bool>> pictureItems(ByteView file, const BoxSpan& iinf) {
    std::map<std::uint32_t, bool> picture;
    BoxFields head{file, iinf.body, iinf.end};
    const std::uint64_t version = head.take(1);
    head.take(3);
    const std::uint64_t count = head.take(version > 0 ? 4 : 2);
    bool ok = head.ok;
    if (ok && count > 0) { // with none libheif reads no infe at all
        eachBox(file, head.at, iinf.end, [&](const BoxSpan& box) {
            if (box.type != fourcc("infe")) {
                return true;
            }
            BoxFields f{file, box.body, box.end};
            const std::uint64_t entryVersion = f.take(1);
            f.take(3);
            if (entryVersion < 2) {
                return true; // no item type: never a picture
            }
            const auto id = static_cast<std::uint32_t>(f.take(entryVersion == 2 ? 2 : 4));
            f.take(2); // protection index
            const std::uint64_t type = f.take(4);
            ok = f.ok && picture.count(id) == 0;
            picture[id] = type == fourcc("hvc1") || type == fourcc("av01");
            return ok;
        });
    }
    if (!ok) {
        return std::nullopt;
    }
    return picture;
}

// A picture that describes another item (cdsc) is metadata to libheif, which keeps its data.
// libheif reads each reference as a box header and the IDs, whatever the box's size says.
bool dropDescriptions(ByteView file, const BoxSpan& iref, std::map<std::uint32_t, bool>& picture) {
    if (iref.type == 0) {
        return true;
    }
    BoxFields f{file, iref.body, iref.end};
    const std::size_t idBytes = f.take(1) == 0 ? 2 : 4;
    f.take(3);
    while (f.ok && f.at < f.end) {
        const std::uint64_t size = f.take(4);
        const std::uint64_t type = f.take(4);
        if (size == 1) {
            f.take(8);
        }
        if (type == fourcc("uuid")) {
            f.skip(16);
        }
        const auto from = static_cast<std::uint32_t>(f.take(idBytes));
        const std::uint64_t count = f.take(2);
        for (std::uint64_t i = 0; i < count && f.ok; ++i) {
            f.take(idBytes);
        }
        if (f.ok && type == fourcc("cdsc")) {
            picture[from] = false;
        }
    }
    return f.ok;
}

// Where the lengths of the coded pictures' extents lie, as (offset, width in bytes).
std::vector<std::pair<std::size_t, std::size_t>> pictureLengths(ByteView file) {
    BoxSpan meta;
    eachBox(file, 0, file.size(), [&](const BoxSpan& box) {
        if (box.type == fourcc("meta")) {
            meta = box; // libheif keeps the last one
        }
        return true;
    });
    const BoxSpan iinf = firstChild(file, meta, fourcc("iinf"));
    const BoxSpan iloc = firstChild(file, meta, fourcc("iloc"));
    std::optional<std::map<std::uint32_t, bool>> picture = pictureItems(file, iinf);
    if (iinf.type == 0 || iloc.type == 0 || !picture ||
        !dropDescriptions(file, firstChild(file, meta, fourcc("iref")), *picture)) {
        return {};
    }

    std::vector<std::pair<std::size_t, std::size_t>> lengths;
    BoxFields f{file, iloc.body, iloc.end};
    const std::uint64_t version = f.take(1);
    f.take(3);
    const std::uint64_t widths = f.take(2);
    const std::size_t offsetWidth = (widths >> 12) & 15;
    const std::size_t lengthWidth = (widths >> 8) & 15;
    const std::size_t baseWidth = (widths >> 4) & 15;
    const std::size_t indexWidth = version > 1 ? widths & 15 : 0; // libheif: from version 2 on
    const std::uint64_t items = f.take(version < 2 ? 2 : 4);
    std::set<std::uint32_t> seen;
    for (std::uint64_t i = 0; i < items && f.ok; ++i) {
        const auto id = static_cast<std::uint32_t>(f.take(version < 2 ? 2 : 4));
        const std::uint64_t method = version >= 1 ? f.take(2) & 15 : 0;
        f.take(2); // data reference
        const std::uint64_t base = sized(f, baseWidth);
        const std::uint64_t extents = f.take(2);
        const auto known = picture->find(id);
        // libheif reads the first entry of an ID; the data of the idat box stays as it is.
        bool shorten = seen.insert(id).second && method == 0 && known != picture->end() &&
                       known->second && (lengthWidth == 4 || lengthWidth == 8);
        std::vector<std::pair<std::size_t, std::size_t>> here;
        std::uint64_t total = 0;
        for (std::uint64_t e = 0; e < extents && f.ok; ++e) {
            sized(f, indexWidth);
            const std::uint64_t offset = sized(f, offsetWidth);
            here.emplace_back(f.at, lengthWidth);
            const std::uint64_t length = sized(f, lengthWidth);
            // Inside the file, so that libheif's bounds pass with either length, and in all
            // no more than the file, far below libheif's 512 MB for one item.
            shorten = shorten && base <= file.size() && offset <= file.size() - base &&
                      length <= file.size() - base - offset && length <= file.size() - total;
            total += shorten ? length : 0;
        }
        if (shorten) {
            lengths.insert(lengths.end(), here.begin(), here.end());
        }
    }
    // libheif refuses a damaged iloc whatever its lengths.
    return f.ok ? lengths : std::vector<std::pair<std::size_t, std::size_t>>{};
}

} // namespace

// The bytes of a scanned file as libheif reads them, through its reader interface: the file,
// with the lengths of the coded pictures' extents read as zero.
class HeifScanView {
public:
    HeifScanView(ByteView bytes, std::vector<std::pair<std::size_t, std::size_t>> zeroed)
        : bytes_(bytes), zeroed_(std::move(zeroed)) {}

    static const heif_reader* functions() {
        static const heif_reader reader{1, &HeifScanView::position, &HeifScanView::read,
                                        &HeifScanView::seek, &HeifScanView::waitFor};
        return &reader;
    }

private:
    static HeifScanView& of(void* view) { return *static_cast<HeifScanView*>(view); }
    static std::int64_t position(void* view) { return static_cast<std::int64_t>(of(view).at_); }
    // libheif takes 0 for success.
    static int read(void* data, std::size_t size, void* view) {
        HeifScanView& v = of(view);
        if (size > v.bytes_.size() - v.at_) {
            return 1;
        }
        auto* out = static_cast<std::uint8_t*>(data);
        std::memcpy(out, v.bytes_.data() + v.at_, size);
        for (const auto& [from, width] : v.zeroed_) {
            const std::size_t first = std::max(from, v.at_);
            const std::size_t last = std::min(from + width, v.at_ + size);
            if (first < last) {
                std::memset(out + (first - v.at_), 0, last - first);
            }
        }
        v.at_ += size;
        return 0;
    }
    static int seek(std::int64_t position, void* view) {
        HeifScanView& v = of(view);
        if (position < 0 || static_cast<std::uint64_t>(position) > v.bytes_.size()) {
            return 1;
        }
        v.at_ = static_cast<std::size_t>(position);
        return 0;
    }
    static heif_reader_grow_status waitFor(std::int64_t size, void* view) {
        return size >= 0 && static_cast<std::uint64_t>(size) <= of(view).bytes_.size()
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    }

    ByteView bytes_;
    std::vector<std::pair<std::size_t, std::size_t>> zeroed_;
    std::size_t at_ = 0;
};

HeifImage::HeifImage() = default;
HeifImage::~HeifImage() = default;

namespace Heif {

void warmUp() noexcept {
    try {
        loadLibheif();
    } catch (...) {
        // `open` says why, for the file that needed the library.
    }
}

std::shared_ptr<const HeifImage> open(ByteView bytes, bool scanOnly, Primary& primary) {
    loadLibheif();
    heif_context* raw = heif_context_alloc();
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    auto file = std::make_shared<HeifImage>();
    file->context = std::shared_ptr<heif_context>(raw, heif_context_free);
    // libheif's own bound, set before it reads a box: no image, tile or canvas wider or higher
    // than ours (it refuses a side that reaches the value it is given). Its other limits (box
    // nesting, item and extent counts, memory blocks) are fixed when it is built.
    heif_context_set_maximum_image_size_limit(raw, Limits::heifSide);
    heif_error opened{};
    // Shortening the pictures relies on how libheif 1.15 reads a file: it copies each item's
    // data when it opens it and checks nothing else against those extents. Another version may
    // check them, so it is handed the file as it is.
    static const bool readsLike115 =
        heif_get_version_number_major() == 1 && heif_get_version_number_minor() == 15;
    if (scanOnly) {
        file->view = std::make_unique<HeifScanView>(
            bytes, readsLike115 ? pictureLengths(bytes)
                                : std::vector<std::pair<std::size_t, std::size_t>>{});
        opened = heif_context_read_from_reader(raw, HeifScanView::functions(), file->view.get(),
                                               nullptr);
    } else {
        opened = heif_context_read_from_memory(raw, bytes.data(), bytes.size(), nullptr);
    }
    if (opened.code != heif_error_Ok) {
        using Cause = PhotoFault::Cause;
        primary.failure = opened.subcode == heif_suberror_End_of_data ? Cause::cutShort
                          : opened.code == heif_error_Unsupported_feature ||
                                  opened.code == heif_error_Unsupported_filetype
                              ? Cause::unsupported
                              : Cause::damaged;
        return nullptr;
    }

    const int topLevel = heif_context_get_number_of_top_level_images(raw);
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(topLevel, 0)));
    const int listed = heif_context_get_list_of_top_level_image_IDs(raw, ids.data(), topLevel);
    primary.topLevelImages.assign(ids.begin(), ids.begin() + std::max(listed, 0));

    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(raw, &handle).code != heif_error_Ok ||
        handle == nullptr) {
        primary.failure = PhotoFault::Cause::noPicture;
        return nullptr;
    }
    const Handle image(handle);
    primary.width = heif_image_handle_get_width(handle);
    primary.height = heif_image_handle_get_height(handle);
    primary.lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle);
    readMetadata(handle, primary);
    return file;
}

} // namespace Heif

namespace Heif {

Formats::Decoded decodeHeif(const HeifImage& file) {
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(file.context.get(), &rawHandle).code !=
        heif_error_Ok) {
        refuseRendition();
    }
    const Handle handle(rawHandle);

    // Judged on the stored bit depth, before libheif could scale a 10-bit image down to the
    // 8-bit interleaved layout we ask for. A depth libheif cannot tell (-1) is judged after
    // decoding instead.
    if (const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(handle.get()),
                                  heif_image_handle_get_chroma_bits_per_pixel(handle.get()));
        bits > 8) {
        refuseRendition(PhotoFault::Cause::depth, {.count = bits});
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;

    // Default options: libheif applies the container's rotation, mirror and clean aperture, so
    // the decoded size is the displayed size and nothing is turned again afterwards. YCbCr to
    // RGB follows the image's nclx matrix, which is the colour libheif gives.
    heif_image* rawImage = nullptr;
    if (const heif_error decoded =
            heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, nullptr);
        decoded.code != heif_error_Ok) {
        // A coding this libheif has no decoder for is no damage of the file.
        refuseRendition(decoded.code == heif_error_Unsupported_feature ||
                                decoded.code == heif_error_Unsupported_filetype
                            ? PhotoFault::Cause::unsupported
                            : PhotoFault::Cause::damagedData);
    }
    const std::unique_ptr<heif_image, ImageRelease> decoded(rawImage);
    if (const int bits =
            heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved);
        bits != 8) {
        refuseRendition(PhotoFault::Cause::depth, {.count = bits});
    }
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (width < 1 || height < 1 ||
        static_cast<std::uint32_t>(width) > static_cast<std::uint32_t>(Limits::side) ||
        static_cast<std::uint32_t>(height) > static_cast<std::uint32_t>(Limits::side)) {
        refuseRendition();
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const std::size_t sourceComponents = alpha ? 4 : 3;
    if (plane == nullptr || stride < 0 ||
        static_cast<std::size_t>(stride) < static_cast<std::size_t>(width) * sourceComponents) {
        refuseRendition();
    }

    Formats::Decoded image;
    image.width = width;
    image.height = height;
    image.kind = Formats::PixelKind::rgba;
    image.colour.premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get());
    image.opaque = !alpha;
    const heif_color_profile_type profileType =
        heif_image_handle_get_color_profile_type(handle.get());
    if (profileType == heif_color_profile_type_prof ||
        profileType == heif_color_profile_type_rICC) {
        const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
        if (size > 0 && size <= Limits::profileBytes) {
            image.colour.profile.resize(size);
            if (heif_image_handle_get_raw_color_profile(handle.get(), image.colour.profile.data())
                    .code != heif_error_Ok) {
                image.colour.profile.clear();
            }
        }
    }

    const std::size_t w = static_cast<std::size_t>(width);
    image.pixels =
        Formats::Scratch::take(Formats::pixelBytes(w, static_cast<std::uint64_t>(height)));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t* in = plane + y * static_cast<std::size_t>(stride);
        std::uint8_t* out = image.pixels.data() + y * w * Formats::bytesPerPixel;
        if (alpha) {
            std::memcpy(out, in, w * 4);
        } else {
            for (std::size_t x = 0; x < w; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
    }
    return image;
}

int storedDepth(const HeifImage& file) {
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(file.context.get(), &rawHandle).code !=
        heif_error_Ok) {
        return 0;
    }
    const Handle handle(rawHandle);
    return std::max({0, heif_image_handle_get_luma_bits_per_pixel(handle.get()),
                     heif_image_handle_get_chroma_bits_per_pixel(handle.get())});
}

PlanesSize decodeHeifPlanes(const HeifImage& file, const std::function<void(ByteView)>& rows) {
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(file.context.get(), &rawHandle).code !=
        heif_error_Ok) {
        refuseRendition();
    }
    const Handle handle(rawHandle);
    // Undefined colour space and chroma: the planes as coded, not converted to RGB, so that the
    // samples are the decoder's own and no conversion of ours or libheif's stands between them.
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_undefined, heif_chroma_undefined,
                          nullptr)
            .code != heif_error_Ok) {
        refuseRendition();
    }
    const std::unique_ptr<heif_image, ImageRelease> decoded(rawImage);
    static constexpr heif_channel planes[] = {heif_channel_Y,    heif_channel_Cb, heif_channel_Cr,
                                              heif_channel_R,    heif_channel_G,  heif_channel_B,
                                              heif_channel_Alpha};
    PlanesSize size;
    Bytes row;
    for (const heif_channel channel : planes) {
        if (heif_image_has_channel(decoded.get(), channel) == 0) {
            continue;
        }
        const int width = heif_image_get_width(decoded.get(), channel);
        const int height = heif_image_get_height(decoded.get(), channel);
        const int storage = heif_image_get_bits_per_pixel(decoded.get(), channel);
        const int range = heif_image_get_bits_per_pixel_range(decoded.get(), channel);
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), channel, &stride);
        const std::size_t sampleBytes = storage > 8 ? 2 : 1;
        if (plane == nullptr || width < 1 || height < 1 || width > Limits::side ||
            height > Limits::side || (storage != 8 && storage != 16) || range < 1 || range > 16 ||
            stride < 0 ||
            static_cast<std::size_t>(stride) < static_cast<std::size_t>(width) * sampleBytes) {
            refuseRendition();
        }
        size.depth = std::max(size.depth, range);
        if (size.width == 0) { // the first plane is the full-size one: Y, or R
            size.width = width;
            size.height = height;
        }
        const auto w = static_cast<std::size_t>(width);
        row.resize(w * 2);
        for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
            const std::uint8_t* in = plane + y * static_cast<std::size_t>(stride);
            for (std::size_t x = 0; x < w; ++x) {
                // libheif stores a sample of more than 8 bits in the machine's own order.
                std::uint16_t sample = in[x];
                if (sampleBytes == 2) {
                    std::memcpy(&sample, in + 2 * x, 2);
                }
                row[2 * x] = static_cast<std::uint8_t>(sample & 0xFF);
                row[2 * x + 1] = static_cast<std::uint8_t>(sample >> 8);
            }
            rows(row);
        }
    }
    if (size.width == 0) {
        refuseRendition();
    }
    return size;
}

} // namespace Heif
} // namespace PhotoAudit
