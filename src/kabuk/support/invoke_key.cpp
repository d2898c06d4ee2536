/*
 * Makes the run's invocation key from fresh random bytes encoded in Z85.
 */
#include "kabuk/support/invoke_key.hpp"

#include <array>
#include <cstdint>

#include "kabuk/support/platform.hpp"
#include "kabuk/support/z85.hpp"

namespace kabuk {

std::string draw_invoke_key() {
    std::array<std::uint8_t, invoke_key_bytes> bytes{};
    fill_random(bytes);
    std::string key = z85_encode(bytes);
    // Clears the raw bytes so that only the encoded key remains in memory.
    bytes.fill(0);
    return key;
}

}  // namespace kabuk
