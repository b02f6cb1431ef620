/*
 * Unscrambles stored bytes with an XOR that depends on each byte's position; the string_view
 * overload forwards its bytes to the span one.
 */
#include "vorn/Crypt.h"

namespace vorn {

std::string decrypt(std::span<const unsigned char> stored) {
    const std::size_t n = stored.size();
    std::string plain(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // For n = 3 the keys are 4, 5, 6; for n = 300 and i = 0 the key wraps to 45.
        const auto key = static_cast<unsigned char>((n + 1 + i) & 0xFF);
        plain[i] = static_cast<char>(stored[i] ^ key);
    }
    return plain;
}

std::string decrypt(std::string_view stored) {
    return decrypt(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(stored.data()), stored.size()));
}

} // namespace vorn
