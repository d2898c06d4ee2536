/*
 * Turns host text into its serialised form and reports its kind. Bracketed text goes to the IPv6
 * parser and serializer, and hosts of non-special schemes go to the opaque host encoder. All other
 * hosts are percent-decoded, mapped to ASCII by domain_to_ascii and, when their last label looks
 * numeric, parsed again as IPv4. Results are written into a string the caller supplies. On the
 * IPv4 path that string first holds the domain text and is then overwritten by the dotted form.
 */
#include "kabuk/url/host.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "kabuk/url/encoding.hpp"
#include "kabuk/url/idna.hpp"

namespace kabuk::url::detail {

namespace {

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char c)
{
    switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(unsigned char c)
{
    // Adds C0 controls, '%' and DEL to the forbidden host code points. A '%' here can only come
    // from percent-decoding, so a host written as "a%25b" is refused after decoding.
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// https://url.spec.whatwg.org/#ipv4-number-parser
// NOTE: values above 2^32 are clamped to 2^32 + 1; every caller rejects them alike.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input)
{
    // 1. If input is the empty string, then return failure.
    if (input.empty()) return std::nullopt;
    // 3.-4. The radix follows from a "0x" or "0" prefix.
    unsigned radix = 10;
    // "0x" or "0X" selects hex, and "0" followed by anything selects octal; a lone "0" stays
    // decimal. "0x" alone leaves an empty string and parses as 0, while "08" fails on the 8.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // 5. If input is the empty string, then return (0, true).
    if (input.empty()) return 0;
    // Saturating keeps the accumulator from wrapping on long inputs. The clamped value stays above
    // the largest limit any caller accepts, which is 2^32 - 1 for a single part.
    constexpr std::uint64_t clamp = (std::uint64_t(1) << 32) + 1;
    std::uint64_t output = 0;
    for (char ch : input) {
        unsigned digit;
        if (radix == 16 && is_ascii_hex_digit(ch))
            digit = unsigned(hex_value(ch));
        else if (radix == 10 && is_ascii_digit(ch))
            digit = unsigned(ch - '0');
        else if (radix == 8 && ch >= '0' && ch <= '7')
            digit = unsigned(ch - '0');
        else
            return std::nullopt;  // 6. Not a radix-R digit.
        output = output * radix + digit;
        if (output > clamp) output = clamp;
    }
    return output;
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input)
{
    // 1. Strictly split input on ".".
    std::array<std::string_view, 4> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = input.find('.', start);
        // Splits at each dot. An empty middle part, as in "1..2", is kept and later fails the
        // number parser.
        const std::string_view part = input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // 2. A last empty part is dropped.
        if (dot == std::string_view::npos && part.empty() && count > 0) break;
        // 4. More than four parts is failure.
        if (count == 4) return std::nullopt;
        parts[count++] = part;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // 5.-6. Parse every part.
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < count; ++i) {
        const auto number = parse_ipv4_number(parts[i]);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    // 8. Any but the last item above 255 is failure.
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255) return std::nullopt;
    // 9. The last item must be below 256^(5 - count).
    if (numbers[count - 1] >= (std::uint64_t(1) << (8 * (5 - count)))) return std::nullopt;
    // 10.-13.
    std::uint64_t ipv4 = numbers[count - 1];
    // Each leading part fills one byte from the top. "192.168.1" gives 192<<24 + 168<<16 + 1,
    // which is 192.168.0.1. "0x7f.1" gives 127<<24 + 1, serialised as 127.0.0.1.
    for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return std::uint32_t(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
void serialize_ipv4(std::uint32_t address, std::string& out)
{
    // parse_host passes in the string that still holds the domain text; the address was already
    // computed from it.
    out.clear();
    for (int i = 3; i >= 0; --i) {
        const unsigned byte = (address >> (8 * i)) & 0xFF;
        // Bytes are written without leading zeros: 205 yields '2', '0', '5', and 7 yields only
        // '7'.
        if (byte >= 100) out.push_back(char('0' + byte / 100));
        if (byte >= 10) out.push_back(char('0' + byte / 10 % 10));
        out.push_back(char('0' + byte % 10));
        if (i != 0) out.push_back('.');
    }
}

using Ipv6 = std::array<std::uint16_t, 8>;

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::optional<Ipv6> parse_ipv6(std::string_view input)
{
    Ipv6 address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const std::size_t n = input.size();
    // Reading past the end gives -1, so every lookahead stays in bounds, and -1 matches none of
    // the characters tested.
    auto c_at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };

    // 5. A leading "::".
    if (c_at(pointer) == ':') {
        if (c_at(pointer + 1) != ':') return std::nullopt;
        pointer += 2;
        ++piece_index;
        // Pieces from this index on are later moved to the end. "::1" stores 1 at index 1 and
        // moves it to index 7.
        compress = piece_index;
    }
    // 6. The pieces.
    while (c_at(pointer) != -1) {
        if (piece_index == 8) return std::nullopt;
        if (c_at(pointer) == ':') {
            // A second "::" is refused. So is ":::", because its third colon arrives while
            // compress is already set.
            if (compress) return std::nullopt;
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // A piece has at most four hex digits. A fifth digit leaves the pointer on a hex digit,
        // which is neither ':' nor the end, and fails below.
        while (length < 4 && is_ascii_hex_digit(c_at(pointer))) {
            value = value * 0x10 + unsigned(hex_value(c_at(pointer)));
            ++pointer;
            ++length;
        }
        if (c_at(pointer) == '.') {
            // An embedded IPv4 address.
            if (length == 0) return std::nullopt;
            // Rewinds to the start of the digits just read, which belong to a decimal IPv4 part
            // rather than to a hex piece. The four bytes need two pieces, so index 6 is the last
            // place they may start.
            pointer -= length;
            if (piece_index > 6) return std::nullopt;
            unsigned numbers_seen = 0;
            while (c_at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (c_at(pointer) == '.' && numbers_seen < 4)
                        ++pointer;
                    else
                        return std::nullopt;
                }
                if (!is_ascii_digit(c_at(pointer))) return std::nullopt;
                while (is_ascii_digit(c_at(pointer))) {
                    const unsigned number = unsigned(c_at(pointer) - '0');
                    // A number may not continue after a leading zero, so "01" fails; a lone "0" is
                    // accepted.
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                address[piece_index] = std::uint16_t(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            // Exactly four numbers are needed, so "::1.2.3" fails. The IPv4 part must end the
            // input, so the loop stops here.
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (c_at(pointer) == ':') {
            ++pointer;
            // A trailing single colon, as in "1:", is refused.
            if (c_at(pointer) == -1) return std::nullopt;
        } else if (c_at(pointer) != -1) {
            return std::nullopt;
        }
        address[piece_index] = std::uint16_t(value);
        ++piece_index;
    }
    // 7. Move the pieces after the compression to the end.
    if (compress) {
        // For "1::2" the loop leaves 1 at index 0, an untouched zero at index 1 and 2 at index 2,
        // with compress 2 and index 3. One swap then moves the 2 to index 7.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // 8. Too few pieces.
        return std::nullopt;
    }
    return address;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer, in brackets.
void serialize_ipv6(const Ipv6& address, std::string& out)
{
    // https://url.spec.whatwg.org/#find-the-ipv6-address-compressed-piece-index
    std::optional<std::size_t> compress;
    // Starting at 1 means only runs of two or more zero pieces are compressed. The strict
    // comparison keeps the first of two equally long runs.
    std::size_t longest = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > longest) {
            longest = j - i;
            compress = i;
        }
        i = j;
    }
    out.clear();
    out.push_back('[');
    bool ignore0 = false;
    constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 8; ++i) {
        // Skips the rest of the compressed run; the first non-zero piece clears the flag.
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // A run at the start writes "::". Elsewhere the previous piece has already written its
            // ':', so one more makes "::". The pieces 1,0,0,0,0,0,0,1 print as "[1::1]".
            out.append(i == 0 ? "::" : ":");
            ignore0 = true;
            continue;
        }
        const unsigned v = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (v >> shift) & 0xF;
            // Writes lower-case hex without leading zeros but always at least one digit: 0x00ab
            // prints "ab", and 0 prints "0".
            if (digit != 0 || started || shift == 0) {
                out.push_back(hex[digit]);
                started = true;
            }
        }
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::expected<HostKind, ParseErrorKind> parse_opaque_host(std::string_view input, std::string& out)
{
    // 1. A forbidden host code point is failure.
    for (char c : input)
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::unexpected(ParseErrorKind::invalid_host);
    // 4. UTF-8 percent-encode with the C0 control percent-encode set.
    out.clear();
    percent_encode(out, input, EncodeSet::c0_control);
    // An empty input encodes to nothing and is reported as an empty host rather than an opaque
    // one.
    return out.empty() ? HostKind::empty : HostKind::opaque;
}

}  // namespace

bool ends_in_a_number(std::string_view input)
{
    // 2.-3. The last part, ignoring one trailing empty part.
    if (!input.empty() && input.back() == '.') input.remove_suffix(1);
    const std::size_t dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    // 5. Only ASCII digits.
    if (last.empty()) return false;
    bool digits = true;
    for (char c : last) digits = digits && is_ascii_digit(c);
    if (digits) return true;
    // 6. Otherwise "0x" followed by hex digits.
    return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-domain-to-ascii
bool domain_to_ascii(std::string_view domain, std::string& out)
{
    bool ascii = true;
    // Any byte of 0x80 or above makes the domain non-ASCII. An all-ASCII domain skips IDNA
    // entirely.
    for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        // 5. An ASCII domain is lowercased, whatever Unicode ToASCII would say of it.
        out.assign(domain);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    } else {
        // 6. Otherwise Unicode ToASCII with beStrict false. Bytes that are not UTF-8 would
        // decode to U+FFFD, which UTS #46 disallows.
        if (!is_valid_utf8(domain) || !unicode_to_ascii(domain, out)) return false;
    }
    // 7. The empty string is failure.
    if (out.empty()) return false;
    // 8. So is a forbidden domain code point.
    for (char c : out)
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return false;
    return true;
}

std::expected<HostKind, ParseErrorKind> parse_host(std::string_view input, bool is_opaque,
                                                   std::string& out)
{
    // 1. An IPv6 address in brackets.
    if (!input.empty() && input.front() == '[') {
        // "[" alone, or a missing closing bracket, is an IPv6 error. "[]" reaches the IPv6 parser
        // with no pieces and fails there.
        if (input.size() < 2 || input.back() != ']') return std::unexpected(ParseErrorKind::invalid_ipv6);
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::unexpected(ParseErrorKind::invalid_ipv6);
        serialize_ipv6(*address, out);
        return HostKind::ipv6;
    }
    // 2. An opaque host.
    if (is_opaque) return parse_opaque_host(input, out);
    // 4.-5. Percent-decode; the UTF-8 decoding is the domain parser's.
    std::string decoded;
    std::string_view domain = input;
    // Decoding runs only when a '%' is present, so most hosts need no copy. The decoded bytes may
    // be non-ASCII or even not UTF-8, and domain_to_ascii then rejects them.
    if (input.find('%') != std::string_view::npos) {
        percent_decode(decoded, input);
        domain = decoded;
    }
    // 6.-7. The domain parser.
    if (!domain_to_ascii(domain, out)) return std::unexpected(ParseErrorKind::invalid_domain);
    // 8. A domain that ends in a number is an IPv4 address.
    if (ends_in_a_number(out)) {
        // Only a domain whose last label is numeric is tried here. If its IPv4 parse fails, the
        // whole host fails, so "a.1" is an invalid IPv4 host rather than a domain.
        const auto address = parse_ipv4(out);
        if (!address) return std::unexpected(ParseErrorKind::invalid_ipv4);
        serialize_ipv4(*address, out);
        return HostKind::ipv4;
    }
    return HostKind::domain;
}

}  // namespace kabuk::url::detail
