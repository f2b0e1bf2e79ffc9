#pragma once

// The manifest reader's own faults, for tests and front ends that want to tell them apart.

#include <nlohmann/json.hpp>
#include <string>

namespace PhotoAudit {

// A manifest that parses as JSON but does not have the shape of a list of rows. It derives from
// the JSON library's exception so that one catch clause covers every way a manifest can be
// refused; unlike the library's own exceptions, what() is the plain message with no code prefix,
// because it goes straight to the status line.
class ManifestFault : public nlohmann::json::exception {
public:
    explicit ManifestFault(const std::string& message) : exception(code, message.c_str()) {}

    // Outside the library's own ranges (1xx to 5xx), so it cannot be mistaken for one of them.
    static constexpr int code = 900;
};

} // namespace PhotoAudit
