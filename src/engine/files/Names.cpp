/*
 * Builds a name from random bytes spelled out between two fixed parts, drawing them anew on every
 * call.
 */
#include "files/Names.h"

#include "crypto/Digest.h"

#include <cerrno>
#include <system_error>
#include <vector>

namespace PhotoAudit::Files {

std::string randomName(std::string_view prefix, std::size_t bytes, std::string_view suffix,
                       Letters letters) {
    std::vector<std::uint8_t> value(bytes);
    // Without this check the zero-filled buffer could yield a predictable name.
    if (!randomBytes(value)) {
        throw std::system_error(ENOSYS, std::generic_category(), "No random source");
    }
    std::string name(prefix);
    name += hex(value, letters);
    name += suffix;
    return name;
}

} // namespace PhotoAudit::Files
