#pragma once

// The manifest reader's own faults, for tests and front ends that want to tell them apart, and
// its limit.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace PhotoAudit {

// A manifest file is read whole, and its rows are held beside it. A row with every member
// takes under 400 bytes, so 512 MB is a manifest of more than a million photos with their
// copies, far beyond any folder an audit is run on; the bound is there so that a wrong file,
// one still being written to, or a device that never ends stops long before memory runs out.
inline constexpr std::int64_t manifestFileBytes = 512'000'000;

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
