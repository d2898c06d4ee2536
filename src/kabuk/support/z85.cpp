/*
 * Encodes bytes as Z85 text, turning each four-byte group into five base-85 characters.
 */
#include "kabuk/support/z85.hpp"

#include <cassert>

namespace kabuk {

std::string z85_encode(std::span<const std::uint8_t> bytes) {
    // The loop condition stops before any remainder shorter than four bytes.
    assert(bytes.size() % 4 == 0);
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                                (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char group[5];
        std::uint32_t rest = n;
        // Filling digits from the right puts the most significant one first; 85^5 exceeds 2^32, so
        // five digits hold any group.
        for (int digit = 4; digit >= 0; --digit) {
            group[digit] = z85_alphabet[rest % 85];
            rest /= 85;
        }
        text.append(group, 5);
    }
    return text;
}

}  // namespace kabuk
