#pragma once
// Callback scripts: how the host runs a page callback with a value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kabuk::bridge {

// JSON texts longer than this that begin with "{" or "[" are handed to JSON.parse, which the
// engine parses faster than the same value written as script.
inline constexpr std::size_t json_parse_form_threshold = 10'240;
// The engine's longest string: a JSON.parse form this long or longer is not used.
inline constexpr std::size_t json_parse_form_limit = 1'073'741'822;

// "window.__KABUK_INTERNALS__.runCallback(<id>, <value>)", where the value is `json` itself or,
// for long objects and arrays, JSON.parse('<json>').
std::string format_callback_script(std::uint32_t callback, std::string_view json);

// Whether format_callback_script uses the JSON.parse form for a JSON text of `size` bytes that
// begins with "{" or "[" and holds `escaped` characters that the single-quoted literal escapes.
bool uses_json_parse_form(std::size_t size, std::size_t escaped);

}  // namespace kabuk::bridge
