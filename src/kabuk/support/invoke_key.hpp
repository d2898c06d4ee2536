#pragma once
// The per-run invocation key that the bridge script sends with every page command.

#include <string>

namespace kabuk {

inline constexpr std::size_t invoke_key_bytes = 16;
inline constexpr std::size_t invoke_key_length = 20;

// 16 bytes from the system's random source, in Z85. Drawn once per run and kept in memory only.
std::string draw_invoke_key();

}  // namespace kabuk
