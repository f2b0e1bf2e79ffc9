#include "runs/Enumeration.h"

#include "PhotoAudit.h"

#include <algorithm>
#include <array>
#include <system_error>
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

bool audited(std::string_view name) {
    const auto extension = lowerAscii(extensionOf(name));
    return std::find(formats.begin(), formats.end(), extension) != formats.end();
}

struct Entry {
    std::string name;
    bool directory = false; // a real directory, never a link to one
};

// One folder's entries, sorted by name so that the walk's order (and with it the order of the
// progress display and of any failures) does not depend on the file system. Returns false when
// the folder could not be read; entries read before a failure are dropped with it.
bool listFolder(const fs::path& folder, std::vector<Entry>& entries) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return false;
        }
        const auto& path = it->path();
        auto name = path.filename().string();
        // symlink_status: a link is reported as a link, so it is never entered.
        const auto status = it->symlink_status(ec);
        if (ec) {
            // The entry vanished or cannot be examined; audit it anyway if its name says it is
            // an image, so that the failure is counted where it belongs.
            ec.clear();
            entries.push_back({std::move(name), false});
            continue;
        }
        entries.push_back({std::move(name), fs::is_directory(status)});
    }
    if (ec) {
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

} // namespace

bool isPackage(std::string_view name) {
    const auto extension = lowerAscii(extensionOf(name));
    return !extension.empty() && std::find(packageExtensions.begin(), packageExtensions.end(),
                                           extension) != packageExtensions.end();
}

Enumeration enumerateImages(const fs::path& root) {
    Enumeration result;

    struct Frame {
        fs::path folder;
        std::string relative; // of the folder; empty for the root
        std::vector<Entry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;

    Frame top{root, {}, {}, 0};
    if (!listFolder(root, top.entries)) {
        return result; // nothing visited, nothing counted
    }
    stack.push_back(std::move(top));

    while (!stack.empty()) {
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
        auto location = frame.folder / entry.name;
        auto relative = frame.relative.empty() ? entry.name : frame.relative + "/" + entry.name;
        if (audited(entry.name)) {
            result.candidates.push_back({location, relative});
        }
        if (entry.directory && !isPackage(entry.name)) {
            Frame child{std::move(location), std::move(relative), {}, 0};
            if (listFolder(child.folder, child.entries)) {
                stack.push_back(std::move(child)); // invalidates `frame` and `entry`
            } else {
                ++result.errors;
            }
        }
    }
    return result;
}

} // namespace PhotoAudit
