// The remembered audits' store. Its bytes, numbers little-endian:
//
//   "corvale remembered audit\n"   what the file is
//   u32 format                      this layout's number
//   32 bytes engine                 the fingerprint of the engine that read the files
//   32 bytes folder                 the keyed digest of the audited folder's canonical path
//   u64 count, then count entries   sorted by item ID, each ID once
//   32 bytes seal                   HMAC-SHA-256 of everything before it, under the seal key
//
// An entry: u64 device, u64 inode, i64 size, i64 modified, i64 changed, i64 readFrom; text id,
// text originalHash, u8 presence (which of the optional values follow, and the two truth
// values), [text copyHash], [text pixelHash], fields before, [fields after], text type. A text
// is a u16 length and its bytes; fields are a u8 count and one byte per field, its place in
// allFields.
//
// The engine's fingerprint is a digest of its sources and of the libraries it reads files with
// (runs/EngineFingerprint.cmake): a row is only as good as the code that found its fields, and
// a build that finds more must not be handed the rows of one that found less.

#include "runs/Remembered.h"

#include "EngineFingerprint.h"
#include "Limits.h"
#include "crypto/Digest.h"
#include "files/Descriptor.h"
#include "files/WholeFile.h"
#include "records/ContentType.h"
#include "reports/AtomicStore.h"
#include "runs/Runs.h"
#include "text/Hex.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace PhotoAudit {
namespace fs = std::filesystem;

std::optional<fs::path> rememberedFolder() {
    // XDG base directories: a relative value is to be ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        return fs::path(cache) / "corvale";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return fs::path(home) / ".cache" / "corvale";
    }
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return fs::path(found->pw_dir) / ".cache" / "corvale";
    }
    return std::nullopt;
}

namespace Runs {
namespace {

constexpr std::string_view magic = "corvale remembered audit\n";
constexpr std::uint32_t format = 1;
constexpr std::size_t digestBytes = 32;

// The content type an entry names, as the constant the intake gives; none for a text that is
// not one, whose entry is then never written (or, read, spoils the store).
std::optional<std::string_view> knownType(std::string_view text) {
    const auto known = std::find(ContentType::all.begin(), ContentType::all.end(), text);
    return known == ContentType::all.end() ? std::nullopt : std::optional(*known);
}

ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Separate keys for separate uses, each derived from the identifier key: neither a folder
// digest nor a seal is ever an item ID, whatever path is audited.
std::array<std::uint8_t, digestBytes> derived(ByteView key, std::string_view use,
                                              std::string_view subject = {}) {
    std::string message = "corvale remembered audits: ";
    message += use;
    message += '\0';
    message += subject;
    return hmac(key, bytesOf(message));
}

// Presence bits of an entry's optional values.
namespace Present {
constexpr unsigned copyHash = 1;
constexpr unsigned pixelHash = 2;
constexpr unsigned after = 4;
constexpr unsigned sourceUnchanged = 8;
constexpr unsigned sourceUnchangedTrue = 16;
constexpr unsigned pixelsMatch = 32;
constexpr unsigned pixelsMatchTrue = 64;
} // namespace Present

class Writer {
public:
    void number(std::uint64_t value, std::size_t bytes = 8) {
        for (std::size_t i = 0; i < bytes; ++i) {
            out_.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    }
    void signedNumber(std::int64_t value) { number(static_cast<std::uint64_t>(value)); }
    void raw(std::string_view bytes) { out_.append(bytes); }
    void raw(ByteView bytes) {
        out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // False when the text is too long for its length field; nothing is written then.
    bool text(std::string_view value) {
        if (value.size() > 0xffff) {
            return false;
        }
        number(value.size(), 2);
        out_.append(value);
        return true;
    }
    void fields(const std::vector<Field>& list) {
        number(list.size(), 1);
        for (const Field field : list) {
            const auto place = std::find(allFields.begin(), allFields.end(), field);
            number(static_cast<std::uint64_t>(place - allFields.begin()), 1);
        }
    }
    std::string& bytes() noexcept { return out_; }

private:
    std::string out_;
};

// Reads what Writer wrote; any read past the end turns `ok` false for good.
class Reader {
public:
    explicit Reader(ByteView bytes) : bytes_(bytes) {}
    bool ok() const noexcept { return ok_; }
    bool atEnd() const noexcept { return at_ == bytes_.size(); }

    std::uint64_t number(std::size_t bytes = 8) {
        if (!take(bytes)) {
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint64_t>(bytes_[at_ - bytes + i]) << (8 * i);
        }
        return value;
    }
    std::int64_t signedNumber() { return static_cast<std::int64_t>(number()); }
    ByteView raw(std::size_t size) {
        return take(size) ? bytes_.subspan(at_ - size, size) : ByteView{};
    }
    std::string text() {
        const auto size = static_cast<std::size_t>(number(2));
        const auto view = raw(size);
        return {reinterpret_cast<const char*>(view.data()), view.size()};
    }
    std::vector<Field> fields() {
        const auto count = static_cast<std::size_t>(number(1));
        std::vector<Field> list;
        list.reserve(count);
        for (std::size_t i = 0; i < count && ok_; ++i) {
            const auto place = number(1);
            if (place >= allFields.size()) {
                ok_ = false;
                break;
            }
            list.push_back(allFields[place]);
        }
        return list;
    }

private:
    bool take(std::size_t size) {
        if (!ok_ || bytes_.size() - at_ < size) {
            ok_ = false;
            return false;
        }
        at_ += size;
        return true;
    }

    ByteView bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

ByteView fingerprint() {
    static const Bytes value = [] {
        Bytes bytes;
        for (std::size_t i = 0; i + 1 < std::string_view(engineFingerprint).size(); i += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(
                std::string(std::string_view(engineFingerprint).substr(i, 2)), nullptr, 16)));
        }
        bytes.resize(digestBytes);
        return bytes;
    }();
    return value;
}

// False, writing nothing, for an entry that could not be read back exactly as it is.
bool writeEntry(Writer& out, const Remembered& entry) {
    const AuditRow& row = entry.row;
    if (!knownType(entry.type) || row.id().size() > 0xffff || row.originalHash().size() > 0xffff ||
        row.copyHash().value_or("").size() > 0xffff ||
        row.pixelHash().value_or("").size() > 0xffff || row.before().size() > 0xff ||
        (row.after() && row.after()->size() > 0xff)) {
        return false;
    }
    out.number(entry.stamp.device);
    out.number(entry.stamp.inode);
    out.signedNumber(entry.stamp.size);
    out.signedNumber(entry.stamp.modified);
    out.signedNumber(entry.stamp.changed);
    out.signedNumber(entry.readFrom);
    out.text(row.id());
    out.text(row.originalHash());
    unsigned present = 0;
    present |= row.copyHash() ? Present::copyHash : 0u;
    present |= row.pixelHash() ? Present::pixelHash : 0u;
    present |= row.after() ? Present::after : 0u;
    present |= row.sourceUnchanged() ? Present::sourceUnchanged : 0u;
    present |= row.sourceUnchanged().value_or(false) ? Present::sourceUnchangedTrue : 0u;
    present |= row.pixelsMatch() ? Present::pixelsMatch : 0u;
    present |= row.pixelsMatch().value_or(false) ? Present::pixelsMatchTrue : 0u;
    out.number(present, 1);
    if (row.copyHash()) {
        out.text(*row.copyHash());
    }
    if (row.pixelHash()) {
        out.text(*row.pixelHash());
    }
    out.fields(row.before());
    if (row.after()) {
        out.fields(*row.after());
    }
    out.text(entry.type);
    return true;
}

std::optional<Remembered> readEntry(Reader& in) {
    Files::Stamp stamp;
    stamp.device = in.number();
    stamp.inode = in.number();
    stamp.size = in.signedNumber();
    stamp.modified = in.signedNumber();
    stamp.changed = in.signedNumber();
    const std::int64_t readFrom = in.signedNumber();
    AuditRow::Values values;
    values.id = in.text();
    values.originalHash = in.text();
    const auto present = static_cast<unsigned>(in.number(1));
    if ((present & Present::copyHash) != 0) {
        values.copyHash = in.text();
    }
    if ((present & Present::pixelHash) != 0) {
        values.pixelHash = in.text();
    }
    values.before = in.fields();
    if ((present & Present::after) != 0) {
        values.after = in.fields();
    }
    if ((present & Present::sourceUnchanged) != 0) {
        values.sourceUnchanged = (present & Present::sourceUnchangedTrue) != 0;
    }
    if ((present & Present::pixelsMatch) != 0) {
        values.pixelsMatch = (present & Present::pixelsMatchTrue) != 0;
    }
    const auto type = knownType(in.text());
    if (!in.ok() || !type) {
        return std::nullopt;
    }
    return Remembered{stamp, readFrom, AuditRow(std::move(values)), *type};
}

std::string encode(const std::vector<Remembered>& entries, ByteView seal, ByteView folder) {
    Writer out;
    out.raw(magic);
    out.number(format, 4);
    out.raw(fingerprint());
    out.raw(folder);
    const std::size_t countAt = out.bytes().size();
    out.number(0);
    std::uint64_t count = 0;
    for (const auto& entry : entries) {
        count += writeEntry(out, entry) ? 1u : 0u;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        out.bytes()[countAt + i] = static_cast<char>((count >> (8 * i)) & 0xff);
    }
    const auto sealed = hmac(seal, bytesOf(out.bytes()));
    out.raw(ByteView(sealed));
    return std::move(out.bytes());
}

std::optional<std::vector<Remembered>> decode(ByteView bytes, ByteView seal, ByteView folder) {
    // The seal first: nothing of a store that someone else wrote or that was damaged is read.
    if (bytes.size() < digestBytes) {
        return std::nullopt;
    }
    const ByteView content = bytes.first(bytes.size() - digestBytes);
    const auto expected = hmac(seal, content);
    if (!equalInConstantTime(bytes.last(digestBytes), expected)) {
        return std::nullopt;
    }
    Reader in(content);
    const auto start = in.raw(magic.size());
    const auto version = in.number(4);
    const auto engine = in.raw(digestBytes);
    const auto of = in.raw(digestBytes);
    if (!in.ok() || !std::equal(start.begin(), start.end(), magic.begin(), magic.end()) ||
        version != format ||
        !std::equal(engine.begin(), engine.end(), fingerprint().begin(), fingerprint().end()) ||
        !std::equal(of.begin(), of.end(), folder.begin(), folder.end())) {
        return std::nullopt;
    }
    const auto count = in.number();
    // Each entry takes more than 48 bytes, which bounds what the count may ask to reserve.
    if (!in.ok() || count > content.size() / 48) {
        return std::nullopt;
    }
    std::vector<Remembered> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        auto entry = readEntry(in);
        if (!entry || (!entries.empty() && !(entries.back().row.id() < entry->row.id()))) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    if (!in.atEnd()) {
        return std::nullopt;
    }
    return entries;
}

[[noreturn]] void fail(int error, const fs::path& where) {
    throw std::system_error(error, std::generic_category(), where.string());
}

// The folder of the stores, made private to the user: it names which folders were audited by
// their digests only, and still nobody else has any business reading or replacing it.
Files::Descriptor ownFolder(const fs::path& folder) {
    // Missing folders on the way are made private too, as the XDG base directory rules ask
    // of $XDG_CACHE_HOME; one that cannot be made shows in the last mkdir.
    std::vector<fs::path> missing;
    for (fs::path at = folder.parent_path(); !at.empty() && at != at.root_path();
         at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            break;
        }
        missing.push_back(at);
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        ::mkdir(at->c_str(), 0700);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(errno, folder);
    }
    Files::Descriptor opened(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
        fail(errno, folder);
    }
    struct stat st {};
    if (::fstat(opened.get(), &st) != 0) {
        fail(errno, folder);
    }
    if (st.st_uid != ::geteuid()) {
        fail(EPERM, folder);
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(opened.get(), 0700) != 0) {
        fail(errno, folder);
    }
    return opened;
}

} // namespace

bool stillValid(const Remembered& entry, const Files::Stamp& now) noexcept {
    return entry.stamp == now &&
           entry.stamp.changed < entry.readFrom - Limits::stampTickNanoseconds;
}

RememberedStore::RememberedStore(const fs::path& folder, const fs::path& root, ByteView key)
    : of_(derived(key, "folder", fs::canonical(root).native())) {
    const auto seal = derived(key, "seal");
    seal_.assign(seal.begin(), seal.end());
    name_ = Text::hex(of_);
    folder_ = ownFolder(folder);
    file_ = folder / name_;
}

std::optional<std::vector<Remembered>> RememberedStore::load() const {
    const Files::Descriptor file(
        ::openat(folder_.get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    Bytes bytes;
    try {
        Files::readWhole(file, static_cast<std::uint64_t>(Limits::rememberedBytes), bytes);
    } catch (const std::exception&) {
        return std::nullopt; // unreadable or over the limit: replaced like a damaged one
    }
    return decode(bytes, seal_, of_);
}

void RememberedStore::save(const std::vector<Remembered>& entries) const {
    const std::string bytes = encode(entries, seal_, of_);
    if (bytes.size() > static_cast<std::size_t>(Limits::rememberedBytes)) {
        fail(EFBIG, file_);
    }
    Reports::StoreOptions options;
    options.mode = 0600;
    storeAtomically(folder_.get(), name_, file_, bytes, options);
}

} // namespace Runs
} // namespace PhotoAudit
