#include "kabuk/url/canonicalize.hpp"

#include <charconv>

#include "kabuk/url/encoding.hpp"
#include "kabuk/url/parser.hpp"

namespace kabuk::url::canon {

namespace {

using detail::State;
using detail::UrlRecord;

// https://urlpattern.spec.whatwg.org/#create-a-dummy-url: the record of
// "https://dummy.invalid/".
UrlRecord dummy_url()
{
    UrlRecord url;
    url.set_scheme("https");
    url.host = "dummy.invalid";
    url.host_kind = HostKind::domain;
    url.path = "/";
    return url;
}

std::unexpected<ParseError> failure(const ParseError& e) { return std::unexpected(e); }

}  // namespace

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
std::expected<std::string, ParseError> protocol(std::string_view value)
{
    if (value.empty()) return std::string();
    std::string input(value);
    input.append("://dummy.invalid/");
    UrlRecord url;
    if (auto r = detail::basic_parse(input, nullptr, url); !r) return failure(r.error());
    return std::move(url.scheme);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
std::expected<std::string, ParseError> username(std::string_view value)
{
    // https://url.spec.whatwg.org/#set-the-username
    std::string out;
    // Percent-encodes with the userinfo set and no parsing, so this never fails; password does the
    // same.
    detail::percent_encode(out, value, detail::EncodeSet::userinfo);
    return out;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
std::expected<std::string, ParseError> password(std::string_view value)
{
    // https://url.spec.whatwg.org/#set-the-password
    std::string out;
    detail::percent_encode(out, value, detail::EncodeSet::userinfo);
    return out;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname
std::expected<std::string, ParseError> hostname(std::string_view value)
{
    if (value.empty()) return std::string();
    UrlRecord url = dummy_url();
    // Starts in the hostname state, so only the host field of the dummy record is replaced.
    if (auto r = detail::basic_parse(value, nullptr, url, State::hostname); !r) return failure(r.error());
    return std::move(url.host);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
std::expected<std::string, ParseError> ipv6_hostname(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (char c : value) {
        // Only hex digits, brackets and colons pass, and letters are lowered; for example "[::AB]"
        // gives "[::ab]".
        if (!detail::is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':')
            return std::unexpected(ParseError{ParseErrorKind::invalid_ipv6});
        result.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
    }
    return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-port
std::expected<std::string, ParseError> port(std::string_view value, std::string_view protocol)
{
    if (value.empty()) return std::string();
    UrlRecord url = dummy_url();
    // The scheme lets the parser recognise the default port.
    url.set_scheme(protocol);
    if (auto r = detail::basic_parse(value, nullptr, url, State::port); !r) return failure(r.error());
    // An empty port yields "", which per the comment above is the case when the value is the
    // scheme's default, such as "443" with "https".
    if (!url.port) return std::string();
    char digits[8];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *url.port);
    (void)ec;
    return std::string(digits, end);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
std::expected<std::string, ParseError> pathname(std::string_view value)
{
    if (value.empty()) return std::string();
    // A value without a leading slash gets "/-" in front, so that the parser neither adds a
    // slash nor takes a leading dot segment for one; both are cut off again below.
    const bool leading_slash = value.front() == '/';
    // For example, "foo" is parsed as "/-foo", gives the path "/-foo", and the erase below leaves
    // "foo".
    std::string modified = leading_slash ? std::string() : std::string("/-");
    modified.append(value);
    UrlRecord url = dummy_url();
    // Clearing the dummy "/" lets the parser build the path from nothing.
    url.path.clear();
    (void)detail::basic_parse(modified, nullptr, url, State::path_start);
    std::string result = std::move(url.path);
    // The min keeps erase within range if the parsed path is shorter than two characters.
    if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
    return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
std::expected<std::string, ParseError> opaque_pathname(std::string_view value)
{
    if (value.empty()) return std::string();
    UrlRecord url = dummy_url();
    url.path.clear();
    // Marks the path as opaque to match the state the parser is started in.
    url.opaque_path = true;
    if (auto r = detail::basic_parse(value, nullptr, url, State::opaque_path); !r) return failure(r.error());
    return std::move(url.path);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
std::expected<std::string, ParseError> search(std::string_view value)
{
    if (value.empty()) return std::string();
    UrlRecord url = dummy_url();
    url.query.clear();
    // The query starts empty but present, so the parser appends the encoded value to it; hash does
    // the same with the fragment.
    url.has_query = true;
    (void)detail::basic_parse(value, nullptr, url, State::query);
    return std::move(url.query);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
std::expected<std::string, ParseError> hash(std::string_view value)
{
    if (value.empty()) return std::string();
    UrlRecord url = dummy_url();
    url.fragment.clear();
    url.has_fragment = true;
    (void)detail::basic_parse(value, nullptr, url, State::fragment);
    return std::move(url.fragment);
}

// Exposes the parser's scheme rules to callers outside detail; default_port below does the same.
bool is_special_scheme(std::string_view scheme) { return detail::is_special_scheme(scheme); }

int default_port(std::string_view scheme) { return detail::default_port(scheme); }

}  // namespace kabuk::url::canon
