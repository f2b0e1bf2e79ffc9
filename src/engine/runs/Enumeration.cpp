#include "runs/Enumeration.h"

#include "Limits.h"
#include "files/Descriptor.h"
#include "formats/Recognise.h"
#include "records/ContentType.h"
#include "records/PhotoFault.h"
#include "text/Sentence.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace PhotoAudit {
namespace {

// Directory extensions that mark a bundle: a folder that desktop file managers show as one
// document. Its insides belong to the application that wrote it (a photo library's originals
// and thumbnails, an application's icons), so auditing them would report files the user never
// chose and count caches as photos. Lower case; the list is the one place to extend.
constexpr std::array<std::string_view, 24> packageExtensions{
    "app",           "appex",
    "bundle",        "framework",
    "plugin",        "kext",
    "xpc",           "prefpane",
    "qlgenerator",   "mdimporter",
    "saver",         "wdgt",
    "pkg",           "mpkg",
    "rtfd",          "xcodeproj",
    "xcworkspace",   "playground",
    "photoslibrary", "photolibrary",
    "aplibrary",     "migratedphotolibrary",
    "imovielibrary", "fcpbundle"};

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    // Only ASCII letters: the extensions compared against are ASCII, and a locale-dependent
    // conversion could map a non-ASCII letter onto one of them.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// The text after the last full stop of the name, empty when there is none.
std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// Pictures whose files the walk names, so that a folder full of them does not read as clean:
// formats that hold a location or a claim as often as a photo does, and that no reader here
// opens. Lower-case extension and the format's name as a sentence gives it. A file is judged by
// its bytes first; the name speaks only for a file whose bytes say nothing.
struct UnreadFormat {
    std::string_view extension;
    std::string_view format;
};
constexpr std::array<UnreadFormat, 19> unreadFormats{{
    {"bmp", "BMP"},       {"dib", "BMP"},   {"jxr", "JPEG XR"}, {"wdp", "JPEG XR"},
    {"hdp", "JPEG XR"},   {"svg", "SVG"},   {"svgz", "SVG"},    {"ico", "icon"},
    {"icns", "icon"},     {"tga", "TGA"},   {"exr", "OpenEXR"}, {"psb", "large-document Photoshop"},
    {"x3f", "Sigma X3F"}, {"avi", "video"}, {"mts", "video"},   {"m2ts", "video"},
    {"wmv", "video"},     {"mpg", "video"}, {"mpeg", "video"},
}};

bool audited(std::string_view name) {
    const auto extension = lowerAscii(extensionOf(name));
    const auto among = [&](const auto& list) {
        return std::find(list.begin(), list.end(), extension) != list.end();
    };
    return among(formats) || among(auditOnlyFormats) || among(otherNames);
}

} // namespace

bool heifNamed(std::string_view name) {
    const auto extension = lowerAscii(extensionOf(name));
    return extension == "heic" || extension == "heif" || extension == "hif" || extension == "avif";
}

namespace {

// Why a file named as a picture is not audited, or none for a name that is not a picture's.
std::optional<std::string> notReadReason(std::string_view name) {
    const auto extension = lowerAscii(extensionOf(name));
    const auto known =
        std::find_if(unreadFormats.begin(), unreadFormats.end(),
                     [&](const UnreadFormat& f) { return f.extension == extension; });
    if (known == unreadFormats.end()) {
        return std::nullopt;
    }
    return Fault::notRead(known->format);
}

struct Entry {
    std::string name;
    bool directory = false; // a real directory, never a link to one
    bool regular = false;   // a regular file, never a link to one
};

// What a file whose name does not say it is a picture holds, by its first bytes. `unopened`: a
// regular file whose bytes could not be read (permission denied, say), which may be a picture
// as well as anything else.
enum class Judged { nothing, picture, unread, unopened };
struct Judgement {
    Judged judged = Judged::nothing;
    std::string_view format; // of an unread picture
};

constexpr int judgeFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// One small read of a file's first bytes, from `file`, opened without following a link and
// without waiting (a file swapped for a FIFO after the listing would otherwise hold the walk),
// and judged only while it is still a regular file. One that is gone, or no longer a regular
// file, says nothing, as a file the walk never saw; one that is there but cannot be opened or
// read is offered to the audit all the same, which names it as unreadable with the system's
// reason: a file nobody could look into may hold a location like any picture.
Judgement judge(const Files::Descriptor& file, int openError) {
    if (!file) {
        const bool gone = openError == ENOENT || openError == ENOTDIR || openError == ELOOP ||
                          openError == ENXIO || openError == EISDIR;
        return {gone ? Judged::nothing : Judged::unopened, {}};
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        return {Judged::unopened, {}};
    }
    if (!S_ISREG(st.st_mode)) {
        return {};
    }
    std::array<std::uint8_t, Formats::sniffedBytes> head{};
    ssize_t got = 0;
    do {
        got = ::pread(file.get(), head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return {Judged::unopened, {}};
    }
    if (got == 0) {
        return {};
    }
    const ByteView bytes(head.data(), static_cast<std::size_t>(got));
    if (Formats::recognise(bytes)) {
        return {Judged::picture, {}};
    }
    if (const auto format = Formats::unreadPicture(bytes)) {
        return {Judged::unread, *format};
    }
    return {};
}

// Where a file the walk judged goes: offered to the audit, named as not audited, or nowhere.
// The name speaks only for a file whose bytes say nothing.
template <class Offer>
void place(const Judgement& judgement, const std::string& relative, std::string_view name,
           Enumeration& result, Offer&& offer) {
    if (judgement.judged == Judged::picture || judgement.judged == Judged::unopened) {
        offer();
    } else if (judgement.judged == Judged::unread) {
        result.notAudited.push_back({relative, Fault::notRead(judgement.format)});
    } else if (auto reason = notReadReason(name)) {
        result.notAudited.push_back({relative, std::move(*reason)});
    }
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One folder's entries, sorted by name so that the walk's order (and with it the order of the
// progress display and of any failures) does not depend on the file system. Returns false, with
// errno telling why, when the folder could not be read; entries read before a failure are
// dropped with it.
bool listFolder(const Files::Descriptor& folder, std::vector<Entry>& entries) {
    // fdopendir takes the descriptor it is given, so it gets a duplicate: the folder stays open
    // for the walk to open its subfolders by.
    const int copy = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(copy), &::closedir);
    if (!listing) {
        const int error = errno;
        ::close(copy);
        errno = error;
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(listing.get());
        if (item == nullptr) {
            if (errno != 0) {
                return false;
            }
            break;
        }
        std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool directory = item->d_type == DT_DIR;
        bool regular = item->d_type == DT_REG;
        if (item->d_type == DT_UNKNOWN) {
            // AT_SYMLINK_NOFOLLOW: a link is reported as a link, so it is never entered. An
            // entry that vanished or cannot be examined is kept; if its name says it is an
            // image, the audit's failure to read it is counted where it belongs.
            struct stat st {};
            const bool known = ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            directory = known && S_ISDIR(st.st_mode);
            regular = known && S_ISREG(st.st_mode);
        }
        entries.push_back({std::move(name), directory, regular});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

// The walk keeps the folders nearest the root open; deeper ones are closed once their
// subfolder is open and opened again from the root when a later subfolder needs them, so that
// a tree thousands of folders deep costs a bounded number of descriptors.
constexpr std::size_t foldersHeldOpen = 64;

} // namespace

std::string systemReason(int error) {
    std::string text = std::generic_category().message(error);
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    }
    return text;
}

bool isPackage(std::string_view name) {
    const auto extension = lowerAscii(extensionOf(name));
    return !extension.empty() && std::find(packageExtensions.begin(), packageExtensions.end(),
                                           extension) != packageExtensions.end();
}

Enumeration enumerateImages(const fs::path& root) {
    Files::Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        Enumeration nothing; // nothing visited, nothing counted
        nothing.rootError = errno;
        return nothing;
    }
    return enumerateImages(folder.get());
}

Enumeration enumerateImages(int rootFolder, bool stamps, const std::atomic<bool>* cancel) {
    Enumeration result;

    struct Frame {
        Files::Descriptor folder; // empty while closed to save descriptors
        std::string relative;     // of the folder; empty for the root
        std::vector<Entry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;

    Frame top{Files::openBeneath(rootFolder, {}, folderFlags), {}, {}, 0};
    if (!top.folder || !listFolder(top.folder, top.entries)) {
        result.rootError = errno != 0 ? errno : EIO;
        return result; // nothing visited, nothing counted
    }
    stack.push_back(std::move(top));

    while (!stack.empty()) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            result.stopped = true;
            return result;
        }
        auto& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const auto& entry = frame.entries[frame.next++];
        // Hidden by the Unix convention; skipping a hidden folder skips everything below it.
        if (entry.name.empty() || entry.name.front() == '.') {
            continue;
        }
        auto relative = frame.relative.empty() ? entry.name : frame.relative + "/" + entry.name;
        const auto reopen = [&] {
            if (!frame.folder) {
                frame.folder = Files::openBeneath(rootFolder, frame.relative, folderFlags);
            }
        };
        const auto stampOf = [&]() -> std::optional<Files::Stamp> {
            if (!stamps) {
                return std::nullopt;
            }
            reopen();
            return Files::stampAt(frame.folder.get(), entry.name.c_str());
        };
        if (audited(entry.name)) {
            // The audit reads it anyway and judges its bytes there: no read here.
            result.candidates.push_back({relative});
            if (stamps) {
                result.stamps.push_back(stampOf());
            }
        } else if (!entry.directory) {
            // A picture under any name is still a picture: every other regular file is judged
            // by its first bytes, at the cost of one small read.
            Judgement judgement;
            if (entry.regular) {
                reopen();
                const Files::Descriptor file(
                    ::openat(frame.folder.get(), entry.name.c_str(), judgeFlags));
                judgement = judge(file, errno);
            }
            place(judgement, relative, entry.name, result, [&] {
                result.candidates.push_back({relative});
                if (stamps) {
                    result.stamps.push_back(stampOf());
                }
            });
        }
        if (!entry.directory || isPackage(entry.name)) {
            continue;
        }
        reopen();
        Frame child{
            Files::Descriptor(::openat(frame.folder.get(), entry.name.c_str(), folderFlags)),
            std::move(relative),
            {},
            0};
        if (!child.folder || !listFolder(child.folder, child.entries)) {
            const int error = errno != 0 ? errno : EIO;
            ++result.errors;
            result.unreadableFolders.push_back(
                {child.relative, "Cannot read this folder: " + systemReason(error) + "."});
            continue;
        }
        if (stack.size() >= foldersHeldOpen) {
            frame.folder.close();
        }
        stack.push_back(std::move(child)); // invalidates `frame` and `entry`
    }
    return result;
}

std::optional<std::string> listedPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string relative;
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            return std::nullopt;
        }
        if (!relative.empty()) {
            relative += '/';
        }
        relative += name;
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    return relative;
}

bool reachedByWalk(std::string_view relative) {
    for (auto slash = relative.find('/');; slash = relative.find('/')) {
        const auto name = relative.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        if (name.empty() || name.front() == '.' || (!last && isPackage(name))) {
            return false;
        }
        if (last) {
            return true;
        }
        relative.remove_prefix(slash + 1);
    }
}

NameList::NameList(std::string shown, bool nulSeparated, fs::path root)
    : shown_(std::move(shown)), nulSeparated_(nulSeparated), root_(std::move(root)) {}

void NameList::take(std::string_view bytes) {
    const char separator = nulSeparated_ ? '\0' : '\n';
    while (!bytes.empty()) {
        const auto end = bytes.find(separator);
        const auto piece = bytes.substr(0, end);
        if (!nulSeparated_ && piece.find('\0') != std::string_view::npos) {
            throw PhotoFault(PhotoFault::Kind::report, ListText::nulInLine(shown_, entries_ + 1));
        }
        if (pending_.size() + piece.size() > Limits::listedNameBytes) {
            throw PhotoFault(PhotoFault::Kind::overLimit,
                             ListText::nameTooLong(shown_, entries_ + 1));
        }
        pending_ += piece;
        if (end == std::string_view::npos) {
            return;
        }
        endName();
        bytes.remove_prefix(end + 1);
    }
}

void NameList::endName() {
    if (++entries_ > Limits::listedEntries) {
        throw PhotoFault(PhotoFault::Kind::overLimit, ListText::tooManyNames(shown_));
    }
    if (!nulSeparated_ && !pending_.empty() && pending_.back() == '\r') {
        pending_.pop_back();
        droppedCr_ = true;
    }
    if (pending_.empty()) {
        // The end of the last name, or a blank line; a list of nothing else is no list.
        if (++emptyRun_ > Limits::listedEmptyRun) {
            throw PhotoFault(PhotoFault::Kind::overLimit, ListText::emptyRun(shown_));
        }
        return;
    }
    emptyRun_ = 0;
    auto relative = listedPath(pending_);
    if (!relative) {
        throw PhotoFault(PhotoFault::Kind::report,
                         ListText::notBelow(shown_, entries_, pending_, root_));
    }
    pending_.clear();
    if (!reachedByWalk(*relative)) {
        return;
    }
    if (places_.size() < 2 * (names_.size() + 1)) {
        spread();
    }
    const auto place = freePlace(*relative);
    if (place && (!keep_ || keep_(*relative))) {
        names_.push_back(std::move(*relative));
        places_[*place] = static_cast<std::uint32_t>(names_.size());
    }
}

std::optional<std::size_t> NameList::freePlace(const std::string& relative) const {
    const std::size_t mask = places_.size() - 1;
    for (std::size_t at = std::hash<std::string>{}(relative)&mask;; at = (at + 1) & mask) {
        if (places_[at] == 0) {
            return at;
        }
        if (names_[places_[at] - 1] == relative) {
            return std::nullopt;
        }
    }
}

void NameList::spread() {
    static_assert(Limits::listedEntries <= UINT32_MAX / 2, "a name's position fits 32 bits");
    places_.assign(std::max<std::size_t>(places_.size() * 2, 1024), 0);
    const std::size_t mask = places_.size() - 1;
    for (std::size_t k = 0; k < names_.size(); ++k) {
        std::size_t at = std::hash<std::string>{}(names_[k]) & mask;
        while (places_[at] != 0) {
            at = (at + 1) & mask;
        }
        places_[at] = static_cast<std::uint32_t>(k + 1);
    }
}

std::vector<std::string> NameList::finish() && {
    if (!pending_.empty()) {
        endName();
    }
    places_ = {};
    std::vector<std::string> names;
    names.reserve(names_.size());
    // Taken from the front, so that the deque gives back its blocks as the vector fills.
    while (!names_.empty()) {
        names.push_back(std::move(names_.front()));
        names_.pop_front();
    }
    return names;
}

Enumeration listedImages(int rootFolder, std::vector<std::string> relatives) {
    // Repeats are found by sorting the names' places rather than by a set of them, which would
    // cost several times the names themselves; the first of equal names is the one kept.
    static_assert(Limits::listedEntries <= UINT32_MAX, "a list's places fit 32 bits");
    std::vector<std::uint32_t> places(relatives.size());
    std::iota(places.begin(), places.end(), std::uint32_t{0});
    std::stable_sort(places.begin(), places.end(), [&relatives](std::uint32_t a, std::uint32_t b) {
        return relatives[a] < relatives[b];
    });
    std::vector<bool> repeated(relatives.size(), false);
    for (std::size_t k = 1; k < places.size(); ++k) {
        if (relatives[places[k]] == relatives[places[k - 1]]) {
            repeated[places[k]] = true;
        }
    }
    places = {};
    Enumeration result;
    for (std::size_t i = 0; i < relatives.size(); ++i) {
        if (repeated[i] || !reachedByWalk(relatives[i])) {
            continue;
        }
        std::string& relative = relatives[i];
        const auto slash = relative.rfind('/');
        const std::string_view name = slash == std::string::npos
                                          ? std::string_view(relative)
                                          : std::string_view(relative).substr(slash + 1);
        if (audited(name)) {
            // The audit reads it anyway, and refuses a missing file or a link itself.
            result.candidates.push_back({std::move(relative)});
            continue;
        }
        // Judged by its first bytes as the walk judges a file, reached below the root as the
        // audit reaches it.
        const Files::Descriptor file = Files::openBeneath(rootFolder, relative, judgeFlags);
        const Judgement judgement = judge(file, errno);
        place(judgement, relative, name, result,
              [&] { result.candidates.push_back({std::move(relative)}); });
    }
    return result;
}

} // namespace PhotoAudit
