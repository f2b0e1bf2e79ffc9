#include "files/Names.h"

#include "PhotoAudit.h"

#include <cerrno>
#include <system_error>
#include <vector>

namespace PhotoAudit::Files {

std::string hex(std::span<const std::uint8_t> bytes, Letters letters) {
    const char* digits = letters == Letters::lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string randomName(std::string_view prefix, std::size_t bytes, std::string_view suffix,
                       Letters letters) {
    std::vector<std::uint8_t> value(bytes);
    if (!randomBytes(value)) {
        throw std::system_error(ENOSYS, std::generic_category(), "No random source");
    }
    std::string name(prefix);
    name += hex(value, letters);
    name += suffix;
    return name;
}

} // namespace PhotoAudit::Files
