#pragma once
// Percent-encoding and the UTF-8 decoding it depends on. Internal to the URL parser.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kabuk::url::detail {

// https://url.spec.whatwg.org/#percent-encoded-bytes
enum class EncodeSet : std::uint8_t {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
    form_urlencoded,
};

namespace tables {

constexpr std::uint8_t bit(EncodeSet set) { return std::uint8_t(1u << unsigned(set)); }

// One byte per ASCII code point: bit n is set when the code point is in EncodeSet n. Non-ASCII
// code points are in every set.
consteval std::array<std::uint8_t, 128> make_sets()
{
    std::array<std::uint8_t, 128> t{};
    auto add = [&](EncodeSet set, std::string_view cps) {
        for (char c : cps) t[std::size_t(c)] |= bit(set);
    };
    auto inherit = [&](EncodeSet set, EncodeSet from) {
        for (auto& v : t)
            if (v & bit(from)) v |= bit(set);
    };
    for (std::size_t c = 0; c < 0x20; ++c) t[c] |= bit(EncodeSet::c0_control);
    t[0x7F] |= bit(EncodeSet::c0_control);

    inherit(EncodeSet::fragment, EncodeSet::c0_control);
    add(EncodeSet::fragment, " \"<>`");

    inherit(EncodeSet::query, EncodeSet::c0_control);
    add(EncodeSet::query, " \"#<>");

    inherit(EncodeSet::special_query, EncodeSet::query);
    add(EncodeSet::special_query, "'");

    inherit(EncodeSet::path, EncodeSet::query);
    add(EncodeSet::path, "?^`{}");

    inherit(EncodeSet::userinfo, EncodeSet::path);
    add(EncodeSet::userinfo, "/:;=@[\\]|");

    inherit(EncodeSet::component, EncodeSet::userinfo);
    add(EncodeSet::component, "$%&+,");

    inherit(EncodeSet::form_urlencoded, EncodeSet::component);
    add(EncodeSet::form_urlencoded, "!'()~");
    return t;
}

inline constexpr std::array<std::uint8_t, 128> sets = make_sets();

}  // namespace tables

constexpr bool in_encode_set(EncodeSet set, unsigned char c)
{
    return c >= 0x80 || (tables::sets[c] & tables::bit(set)) != 0;
}

constexpr bool is_ascii_hex_digit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr int hex_value(int c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The length of the UTF-8 sequence at the start of `in` (non-empty) as the WHATWG UTF-8
// decoder reads it (https://encoding.spec.whatwg.org/#utf-8-decoder): positive for a valid
// sequence, negative for an invalid one whose bytes (the maximal subpart) decode to U+FFFD.
int utf8_sequence_length(std::string_view in);

// True when `in` is well-formed UTF-8.
bool is_valid_utf8(std::string_view in);

// Appends the UTF-8 percent-encoding of the code point at in[pos] and returns the number of
// bytes it took; bytes that are not well-formed UTF-8 stand for U+FFFD.
std::size_t percent_encode_code_point(std::string& out, std::string_view in, std::size_t pos,
                                      EncodeSet set);

// https://url.spec.whatwg.org/#string-utf-8-percent-encode
void percent_encode(std::string& out, std::string_view in, EncodeSet set);

// https://url.spec.whatwg.org/#percent-decode
void percent_decode(std::string& out, std::string_view in);

}  // namespace kabuk::url::detail
