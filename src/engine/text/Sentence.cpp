#include "text/Sentence.h"

#include "records/PhotoFault.h"

#include <cctype>

namespace fs = std::filesystem;

namespace PhotoAudit {

std::string shownName(const fs::path& where) {
    const fs::path path = where.has_filename() ? where : where.parent_path();
    return path.has_filename() ? path.filename().string() : path.string();
}

std::string quotedName(const fs::path& where) {
    return "\u201c" + shownName(where) + "\u201d";
}

std::string sentence(const std::string& failed, const fs::path& where, const std::string& why) {
    std::string text = failed + " " + quotedName(where);
    if (!why.empty()) {
        text += ": " + why;
    }
    if (text.back() != '.') {
        text += '.';
    }
    return text;
}

std::string systemReason(const std::error_code& error) {
    std::string text = error.message();
    const auto upper = [&](std::size_t i) {
        return i < text.size() && std::isupper(static_cast<unsigned char>(text[i])) != 0;
    };
    // "Permission denied" starts a sentence of its own; after a colon it is in lower case.
    if (upper(0) && !upper(1)) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string imageReason(const fs::path& file, const std::exception& error) {
    if (dynamic_cast<const PhotoFault*>(&error) != nullptr) {
        return error.what();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return sentence("Cannot read", file, systemReason(system->code()));
    }
    return sentence("Cannot read", file, {});
}

} // namespace PhotoAudit
