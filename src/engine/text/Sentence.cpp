#include "text/Sentence.h"

#include "Limits.h"
#include "records/PhotoFault.h"

#include <cctype>
#include <cerrno>
#include <new>
#include <stdexcept>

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

std::string failureReason(const std::exception& error) {
    if (const auto* fault = dynamic_cast<const PhotoFault*>(&error)) {
        return fault->reason().empty() ? std::string(fault->what()) : fault->reason();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return systemReason(system->code());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "there was not enough memory";
    }
    // Our own layers and Qt's file layer raise runtime errors with a plain description.
    if (dynamic_cast<const std::runtime_error*>(&error) != nullptr) {
        return error.what();
    }
    return {};
}

std::string failure(const std::string& failed, const fs::path& where, const std::exception& error) {
    return sentence(failed, where, failureReason(error));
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

std::string copyFailure(const fs::path& relative, const std::exception& error) {
    if (dynamic_cast<const PhotoFault*>(&error) != nullptr) {
        return error.what();
    }
    if (const auto* written = dynamic_cast<const fs::filesystem_error*>(&error)) {
        return written->code().message() + ".";
    }
    if (dynamic_cast<const std::system_error*>(&error) != nullptr) {
        return imageReason(relative, error);
    }
    return error.what();
}

std::string manifestFailure(const std::string& failed, const fs::path& source,
                            const std::exception& error) {
    if (const auto* fault = dynamic_cast<const PhotoFault*>(&error)) {
        if (fault->reason().empty()) {
            return fault->what();
        }
        // A file that is not a manifest fails the command; one that cannot be read at all
        // (a folder, a link, one over the limit) is said as any unreadable file.
        return sentence(fault->kind() == PhotoFault::Kind::report ? failed : "Could not read",
                        source, fault->reason());
    }
    return failure("Could not read", source, error);
}

std::string saveFailure(const fs::path& target, const std::exception& error,
                        const std::string& instead) {
    const auto* fault = dynamic_cast<const PhotoFault*>(&error);
    if (fault != nullptr && fault->kind() == PhotoFault::Kind::notRegular) {
        return sentence("Did not save", target,
                        fault->reason() + (instead.empty() ? "" : " (" + instead + ")"));
    }
    return failure("Could not save", target, error);
}

std::string auditFailure(const fs::path& folder, const std::exception& error) {
    const auto* fault = dynamic_cast<const PhotoFault*>(&error);
    if (fault != nullptr && fault->kind() == PhotoFault::Kind::system) {
        return fault->what();
    }
    return failure("Could not audit", folder, error);
}

std::string copyFolderReason(int error) {
    return error == EEXIST ? "it exists already; every run writes into a folder of its own"
                           : systemReason(std::error_code(error, std::generic_category()));
}

std::string copyFolderFailure(const fs::path& folder, int error) {
    return sentence("Cannot create the folder for the copies", folder, copyFolderReason(error));
}

namespace MergeText {
namespace {
std::string aboutInput(const std::string& failed, const std::string& input,
                       const std::string& why) {
    std::string text = failed + " \u201c" + input + "\u201d";
    if (!why.empty()) {
        text += ": " + why;
    }
    return text.back() == '.' ? text : text + ".";
}
} // namespace

std::string cannotRead(const std::string& input, const std::exception& error) {
    const auto* fault = dynamic_cast<const PhotoFault*>(&error);
    const bool notManifest = fault != nullptr && fault->kind() == PhotoFault::Kind::report;
    return aboutInput(notManifest ? "Could not merge" : "Could not read", input,
                      failureReason(error));
}

std::string outOfOrder(const std::string& input, std::size_t number) {
    return aboutInput("Could not merge", input,
                      "its rows are not in item ID order, as a run writes them (row " +
                          std::to_string(number) + " comes too late)");
}

std::string twoRows(const std::string& input, const std::string& id) {
    return "Cannot merge: " + input + " holds two different rows for item " + id + ".";
}

std::string differentRows(const std::string& first, const std::string& second,
                          const std::string& id) {
    return "Cannot merge: " + first + " and " + second + " hold different rows for item " + id +
           ".";
}
} // namespace MergeText

namespace ListText {
namespace {
std::string aboutList(const std::string& list, const std::string& why) {
    return "Cannot use the list of files " + list + ": " + why + ".";
}
std::string nameNumber(std::size_t number) {
    return "name " + std::to_string(number);
}
} // namespace

std::string cannotRead(const std::string& list, const std::exception& error) {
    const auto why = failureReason(error);
    return "Cannot read the list of files " + list + (why.empty() ? "" : ": " + why) + ".";
}

std::string notBelow(const std::string& list, std::size_t number, const std::string& name,
                     const fs::path& root) {
    return aboutList(list,
                     nameNumber(number) + " (" + name + ") is not a path below " + root.string());
}

std::string nulInLine(const std::string& list, std::size_t number) {
    return aboutList(list, nameNumber(number) +
                               " holds a NUL byte; give -0 for a list whose names end in NUL");
}

std::string nameTooLong(const std::string& list, std::size_t number) {
    return aboutList(list, nameNumber(number) + " is longer than " +
                               std::to_string(Limits::listedNameBytes) +
                               " bytes, the longest path the system takes");
}

std::string tooManyNames(const std::string& list) {
    return aboutList(list, "it holds more than " + std::to_string(Limits::listedEntries) +
                               " names, more than Corvale takes from one list");
}

std::string emptyRun(const std::string& list) {
    return aboutList(list, "it holds more than " + std::to_string(Limits::listedEmptyRun) +
                               " empty names in a row, which no list of files has");
}

std::string droppedCarriageReturns(const std::string& list) {
    return "The list of files " + list +
           " has Windows line ends; the CR before each line break was dropped.";
}
} // namespace ListText

} // namespace PhotoAudit
