#pragma once

// Why a manifest was refused, for front ends that say it and tests that tell the cases apart.

#include <stdexcept>
#include <string>

namespace PhotoAudit {

// A manifest that cannot be read as one. reason() is said after the file's name, as in
// "Could not compare with “prior.json”: it is not a JSON document (it is empty)."; what() is
// the same as a sentence of its own. No text of the JSON library is ever part of either: its
// messages are for developers and quote bytes of the file.
class ManifestFault : public std::runtime_error {
public:
    enum class Kind {
        unreadable,  // the file: a folder, a link, a device, or larger than a manifest may be
        notJson,     // the bytes are not one JSON document
        notManifest, // a JSON document of another shape
    };

    ManifestFault(Kind kind, std::string reason);

    Kind kind() const noexcept { return kind_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    Kind kind_;
    std::string reason_;
};

} // namespace PhotoAudit
