#pragma once
// Z85, the ZeroMQ Base-85 encoding (https://rfc.zeromq.org/spec/32/).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kabuk {

inline constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Encodes `bytes`, whose length must be a multiple of 4: each group of four bytes, read as a
// big-endian 32-bit number, gives five characters, most significant digit first.
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace kabuk
