#pragma once
// Wire names of the bridge and the small parsers that its requests need.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kabuk::bridge::wire {

inline constexpr std::string_view bridge_object = "__KABUK_INTERNALS__";
inline constexpr std::string_view invoke_key_field = "__KABUK_INVOKE_KEY__";
inline constexpr std::string_view window_event_prefix = "kabuk://";
inline constexpr std::string_view listeners_function = "__internal_unstable_listeners_function_id__";

// A request header's name, and the short name that its check texts use.
struct HeaderName {
    std::string_view name;
    std::string_view short_name;
};
inline constexpr HeaderName callback_header{"Kabuk-Callback", "callback"};
inline constexpr HeaderName error_header{"Kabuk-Error", "error"};
inline constexpr HeaderName invoke_key_header{"Kabuk-Invoke-Key", "invoke key"};
inline constexpr std::string_view response_header = "Kabuk-Response";
inline constexpr std::string_view channel_id_header = "Kabuk-Channel-Id";

// A header value that can be read as text: printable ASCII (0x20-0x7E) and tab only.
bool is_header_text(std::string_view value);

// A decimal number from 0 to 4294967295 with an optional leading "+", nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// https://url.spec.whatwg.org/#percent-decode, then UTF-8 decoding with every invalid sequence
// replaced by U+FFFD (https://encoding.spec.whatwg.org/#utf-8-decode-without-bom).
std::string percent_decode_lossy(std::string_view input);

// https://encoding.spec.whatwg.org/#utf-8-decoder with replacement; the output is valid UTF-8.
std::string utf8_lossy(std::string_view bytes);

// Parses `input` as JSON. A parse error comes back as the bridge reports it: the parser's
// message, then " at line L column C", counted from the byte position where the parse failed.
// A number too large for a double gives the message "number out of range", C being the column
// of the number's last character.
std::expected<nlohmann::json, std::string> parse_json(std::string_view input);

// The JSON string literal of `text`; invalid UTF-8 is replaced by U+FFFD.
std::string json_string_literal(std::string_view text);

// A JSON value as compact JSON text; invalid UTF-8 in strings is replaced by U+FFFD.
std::string dump_json(const nlohmann::json& value);

// Bytes as a JSON array of numbers: "[1,2,3]".
std::string bytes_as_json_array(std::span<const std::uint8_t> bytes);

}  // namespace kabuk::bridge::wire
