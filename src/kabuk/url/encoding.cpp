/*
 * Percent-encodes strings a run of bytes at a time and percent-decodes them back, reading
 * non-ASCII bytes as UTF-8 in which each malformed sequence becomes U+FFFD. The UTF-8
 * sequence-length reader underlies both validation and encoding. percent_encode copies each run
 * that needs no encoding in one piece and hands every other code point to
 * percent_encode_code_point.
 */
#include "kabuk/url/encoding.hpp"

namespace kabuk::url::detail {

namespace {

constexpr char hex_upper[] = "0123456789ABCDEF";

void append_percent_byte(std::string& out, unsigned char b)
{
    // High nibble first, then low nibble, in upper case: 0xE9 becomes "%E9".
    const char buf[3] = {'%', hex_upper[b >> 4], hex_upper[b & 0xF]};
    out.append(buf, 3);
}

// The three percent-encoded UTF-8 bytes of U+FFFD, written once for each malformed sequence.
constexpr std::string_view replacement_encoded = "%EF%BF%BD";

}  // namespace

// https://encoding.spec.whatwg.org/#utf-8-decoder
int utf8_sequence_length(std::string_view in)
{
    const auto b0 = static_cast<unsigned char>(in[0]);
    if (b0 < 0x80) return 1;
    int needed = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        needed = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        // These narrowed second-byte ranges reject overlong forms, surrogates and code points
        // above U+10FFFF. For example, E0 80 fails at the second byte and yields -1.
        if (b0 == 0xE0) lower = 0xA0;
        if (b0 == 0xED) upper = 0x9F;
        needed = 2;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (b0 == 0xF0) lower = 0x90;
        if (b0 == 0xF4) upper = 0x8F;
        needed = 3;
    } else {
        return -1;
    }
    for (int seen = 1; seen <= needed; ++seen) {
        // A missing or out-of-range continuation byte ends the sequence there, and the bytes
        // before it form the maximal subpart. So E2 82 at the end of input gives -2.
        if (std::size_t(seen) >= in.size()) return -seen;
        const auto b = static_cast<unsigned char>(in[std::size_t(seen)]);
        if (b < lower || b > upper) return -seen;
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

bool is_valid_utf8(std::string_view in)
{
    std::size_t i = 0;
    while (i < in.size()) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            ++i;
            continue;
        }
        const int len = utf8_sequence_length(in.substr(i));
        if (len < 0) return false;
        i += std::size_t(len);
    }
    return true;
}

std::size_t percent_encode_code_point(std::string& out, std::string_view in, std::size_t pos,
                                      EncodeSet set)
{
    const auto c = static_cast<unsigned char>(in[pos]);
    if (c < 0x80) {
        if (in_encode_set(set, c))
            append_percent_byte(out, c);
        else
            out.push_back(char(c));
        return 1;
    }
    const int len = utf8_sequence_length(in.substr(pos));
    if (len < 0) {
        out.append(replacement_encoded);
        // Only the maximal subpart is consumed, so the byte that broke the sequence is examined
        // afresh. A lone 0xFF takes one byte.
        return std::size_t(-len);
    }
    for (int i = 0; i < len; ++i) append_percent_byte(out, static_cast<unsigned char>(in[pos + std::size_t(i)]));
    return std::size_t(len);
}

void percent_encode(std::string& out, std::string_view in, EncodeSet set)
{
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        // Copy the run that needs no encoding in one go.
        std::size_t j = i;
        while (j < n && !in_encode_set(set, static_cast<unsigned char>(in[j]))) ++j;
        out.append(in.data() + i, j - i);
        // The byte at j is in the set. Non-ASCII bytes always are, so every UTF-8 sequence goes
        // through percent_encode_code_point.
        if (j == n) break;
        i = j + percent_encode_code_point(out, in, j, set);
    }
}

void percent_decode(std::string& out, std::string_view in)
{
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // A '%' without two hex digits after it is copied as it is, so "%4" and "%zz" pass through
        // unchanged.
        if (c == '%' && i + 2 < in.size() && is_ascii_hex_digit(in[i + 1]) &&
            is_ascii_hex_digit(in[i + 2])) {
            out.push_back(char(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace kabuk::url::detail
