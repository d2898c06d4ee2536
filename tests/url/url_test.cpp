// The parser's own cases beyond the web-platform-tests data: the component canonicalisers,
// origins and component views, error kinds, and input that is not well-formed UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "exact_copy.hpp"
#include "kabuk/url/canonicalize.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::url {
namespace {

using test::ExactCopy;

std::expected<Url, ParseError> parse_exact(std::string_view input, const Url* base = nullptr)
{
    const ExactCopy copy(input);
    return parse(copy, base);
}

// Component canonicalisers: nullopt stands for failure.

enum class Component { protocol, username, password, hostname, ipv6_hostname, port, pathname, opaque_pathname, search, hash };

struct CanonCase {
    const char* name;
    Component component;
    std::string_view value;
    std::optional<std::string_view> expected;
    std::string_view protocol = {};  // for ports
};

std::expected<std::string, ParseError> canonicalize(const CanonCase& c)
{
    const ExactCopy copy(c.value);
    switch (c.component) {
    case Component::protocol: return canon::protocol(copy);
    case Component::username: return canon::username(copy);
    case Component::password: return canon::password(copy);
    case Component::hostname: return canon::hostname(copy);
    case Component::ipv6_hostname: return canon::ipv6_hostname(copy);
    case Component::port: return canon::port(copy, c.protocol);
    case Component::pathname: return canon::pathname(copy);
    case Component::opaque_pathname: return canon::opaque_pathname(copy);
    case Component::search: return canon::search(copy);
    case Component::hash: return canon::hash(copy);
    }
    return std::unexpected(ParseError{});
}

class Canonicalize : public testing::TestWithParam<CanonCase> {};

TEST_P(Canonicalize, Component)
{
    const CanonCase& c = GetParam();
    const auto result = canonicalize(c);
    if (!c.expected) {
        EXPECT_FALSE(result.has_value()) << "gave " << *result;
        return;
    }
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(*result, *c.expected);
}

using C = Component;
constexpr std::nullopt_t fails = std::nullopt;

const CanonCase canon_cases[] = {
    {"protocol_empty", C::protocol, "", ""},
    {"protocol_lowercased", C::protocol, "HTTPS", "https"},
    {"protocol_non_special", C::protocol, "Web+Demo.1-x", "web+demo.1-x"},
    {"protocol_leading_digit", C::protocol, "1http", fails},
    {"protocol_with_space", C::protocol, "ht tp", fails},
    {"protocol_special_needs_host", C::protocol, "file", "file"},

    {"username_encoded", C::username, "us er@x:y/", "us%20er%40x%3Ay%2F"},
    {"username_unicode", C::username, "\xC3\xBC", "%C3%BC"},
    {"username_keeps_percent", C::username, "a%41", "a%41"},
    {"password_encoded", C::password, "p;w=|", "p%3Bw%3D%7C"},
    {"password_empty", C::password, "", ""},

    {"hostname_lowercased", C::hostname, "EXAMPLE.com", "example.com"},
    {"hostname_idna", C::hostname, "B\xC3\xBC" "cher.de", "xn--bcher-kva.de"},
    {"hostname_stops_at_path", C::hostname, "example.com/path", "example.com"},
    {"hostname_stops_at_query", C::hostname, "example.com?q", "example.com"},
    {"hostname_with_port_fails", C::hostname, "example.com:8080", fails},
    {"hostname_ipv4_numbers", C::hostname, "0x7f.1", "127.0.0.1"},
    {"hostname_ipv6", C::hostname, "[0:0::1]", "[::1]"},
    {"hostname_percent_decoded", C::hostname, "a%41", "aa"},
    {"hostname_forbidden", C::hostname, "exa mple", fails},
    {"hostname_forbidden_domain_code_point", C::hostname, "a%25b", fails},
    {"hostname_bad_ipv4", C::hostname, "1.2.3.256", fails},

    {"ipv6_lowercased", C::ipv6_hostname, "[::ABCD]", "[::abcd]"},
    {"ipv6_not_hex", C::ipv6_hostname, "[::g]", fails},

    {"port_default_http", C::port, "80", "", "http"},
    {"port_default_wss", C::port, "0443", "", "wss"},
    {"port_not_default", C::port, "8080", "8080", "http"},
    {"port_no_protocol", C::port, "80", "80", ""},
    {"port_unknown_protocol", C::port, "21", "21", "sc"},
    {"port_trailing_text", C::port, "8080abc", "8080", "http"},
    {"port_too_large", C::port, "65536", fails, ""},
    {"port_largest", C::port, "65535", "65535", ""},
    {"port_not_digits", C::port, "abc", fails, ""},

    {"pathname_dot_segments", C::pathname, "/a/./b/../c", "/a/c"},
    {"pathname_encoded_dots", C::pathname, "/a/%2E%2e/b", "/b"},
    {"pathname_relative_piece", C::pathname, "foo bar", "foo%20bar"},
    {"pathname_relative_leading_dot", C::pathname, "./x", "./x"},
    {"pathname_query_and_hash_are_data", C::pathname, "/a?b#c", "/a%3Fb%23c"},
    {"pathname_backslash", C::pathname, "/a\\b", "/a/b"},
    {"pathname_unicode", C::pathname, "/\xC3\xBC", "/%C3%BC"},
    {"pathname_caret", C::pathname, "/^{}", "/%5E%7B%7D"},

    {"opaque_pathname_space", C::opaque_pathname, "a b", "a b"},
    {"opaque_pathname_control", C::opaque_pathname, "a\x01", "a%01"},
    {"opaque_pathname_unicode", C::opaque_pathname, "\xC3\xBC", "%C3%BC"},

    {"search_space", C::search, "a=b c", "a=b%20c"},
    {"search_apostrophe_special", C::search, "'", "%27"},
    {"search_hash_is_data", C::search, "a#b", "a%23b"},
    {"hash_space_and_backtick", C::hash, "a b`", "a%20b%60"},
    {"hash_hash_is_data", C::hash, "a#b", "a#b"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Canonicalize, testing::ValuesIn(canon_cases),
                         [](const testing::TestParamInfo<CanonCase>& row_info) { return std::string(row_info.param.name); });

TEST(CanonicalizeSchemes, SpecialSchemesAndDefaultPorts)
{
    struct Row {
        std::string_view scheme;
        bool special;
        int port;
    };
    for (const Row& row : {Row{"http", true, 80}, Row{"https", true, 443}, Row{"ws", true, 80}, Row{"wss", true, 443},
                           Row{"ftp", true, 21}, Row{"file", true, -1}, Row{"HTTP", false, -1}, Row{"sc", false, -1},
                           Row{"", false, -1}}) {
        EXPECT_EQ(canon::is_special_scheme(row.scheme), row.special) << row.scheme;
        EXPECT_EQ(canon::default_port(row.scheme), row.port) << row.scheme;
    }
}

// Component views, origin and the record's kinds.

struct ViewCase {
    const char* name;
    std::string_view input;
    HostKind host_kind;
    std::optional<std::uint16_t> port;
    bool can_be_base;
    std::string_view origin;
};

class Views : public testing::TestWithParam<ViewCase> {};

TEST_P(Views, KindPortOrigin)
{
    const ViewCase& c = GetParam();
    const auto url = parse_exact(c.input);
    ASSERT_TRUE(url.has_value()) << url.error().message();
    EXPECT_EQ(url->host_kind(), c.host_kind);
    EXPECT_EQ(url->port_number(), c.port);
    EXPECT_EQ(url->can_be_base(), c.can_be_base);
    EXPECT_EQ(url->origin(), c.origin);
    EXPECT_EQ(url->has_opaque_origin(), c.origin == "null");
}

const ViewCase view_cases[] = {
    {"https_default_port", "https://film.solvari.com:443/", HostKind::domain, std::nullopt, true, "https://film.solvari.com"},
    {"http_other_port", "http://EXAMPLE.com:8080/a", HostKind::domain, 8080, true, "http://example.com:8080"},
    {"ws_default_port", "ws://h:80/", HostKind::domain, std::nullopt, true, "ws://h"},
    {"ipv6_host", "http://[::1]:81/", HostKind::ipv6, 81, true, "http://[::1]:81"},
    {"ipv4_host", "socks5://10.0.0.1:1080", HostKind::opaque, 1080, true, "null"},
    {"ipv4_special", "https://0x0a.0.0.1/", HostKind::ipv4, std::nullopt, true, "https://10.0.0.1"},
    {"file_empty_host", "file:///C:/x", HostKind::empty, std::nullopt, true, "null"},
    {"file_localhost", "file://localhost/x", HostKind::empty, std::nullopt, true, "null"},
    {"opaque_path", "mailto:someone@example.com", HostKind::none, std::nullopt, false, "null"},
    {"opaque_host", "sc://h:1/", HostKind::opaque, 1, true, "null"},
    {"empty_opaque_host", "sc:///", HostKind::empty, std::nullopt, true, "null"},
    {"blob_https", "blob:https://a.example:8443/uuid", HostKind::none, std::nullopt, false, "https://a.example:8443"},
    {"blob_file", "blob:file:///x", HostKind::none, std::nullopt, false, "null"},
    {"blob_ftp", "blob:ftp://x/", HostKind::none, std::nullopt, false, "null"},
    {"blob_unparsable", "blob:bogus", HostKind::none, std::nullopt, false, "null"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Views, testing::ValuesIn(view_cases),
                         [](const testing::TestParamInfo<ViewCase>& row_info) { return std::string(row_info.param.name); });

TEST(UrlViews, EveryComponent)
{
    const auto url = parse_exact("HTTPS://us%65r:p%61ss@Example.COM:8443/a/../b/./c?q=1#frag");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), "https://us%65r:p%61ss@example.com:8443/b/c?q=1#frag");
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->username(), "us%65r");
    EXPECT_EQ(url->password(), "p%61ss");
    EXPECT_EQ(url->host(), "example.com:8443");
    EXPECT_EQ(url->hostname(), "example.com");
    EXPECT_EQ(url->port(), "8443");
    EXPECT_EQ(url->pathname(), "/b/c");
    EXPECT_EQ(url->search(), "?q=1");
    EXPECT_EQ(url->hash(), "#frag");
    EXPECT_TRUE(url->is_special());

    // An empty query and fragment read as "" yet stay in the serialisation.
    const auto empty = parse_exact("https://h/p?#");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->href(), "https://h/p?#");
    EXPECT_EQ(empty->search(), "");
    EXPECT_EQ(empty->hash(), "");
    // And a relative reference keeps or drops them as the base has them.
    const auto relative = parse_exact("#x", &*empty);
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->href(), "https://h/p?#x");
}

// Error kinds.

struct ErrorCase {
    const char* name;
    std::string_view input;
    ParseErrorKind kind;
};

class Errors : public testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, Kind)
{
    const auto url = parse_exact(GetParam().input);
    ASSERT_FALSE(url.has_value()) << url->href();
    EXPECT_EQ(url.error().kind, GetParam().kind);
    EXPECT_FALSE(url.error().message().empty());
}

const ErrorCase error_cases[] = {
    {"relative_without_base", "/path", ParseErrorKind::missing_base},
    {"port_too_large", "http://h:65536/", ParseErrorKind::invalid_port},
    {"port_not_digits", "http://h:8o/", ParseErrorKind::invalid_port},
    {"unclosed_ipv6", "http://[::1/", ParseErrorKind::invalid_ipv6},
    {"ipv6_too_many_pieces", "http://[1:2:3:4:5:6:7:8:9]/", ParseErrorKind::invalid_ipv6},
    {"ipv4_out_of_range", "http://1.2.3.256/", ParseErrorKind::invalid_ipv4},
    {"ipv4_too_many_parts", "http://1.2.3.4.5/", ParseErrorKind::invalid_ipv4},
    {"forbidden_domain_code_point", "http://a<b/", ParseErrorKind::invalid_domain},
    {"credentials_without_host", "http://user@/", ParseErrorKind::invalid_credentials},
    {"special_without_host", "http:///", ParseErrorKind::invalid_host},
    {"opaque_host_forbidden", "sc://a b/", ParseErrorKind::invalid_host},
};

INSTANTIATE_TEST_SUITE_P(Cases, Errors, testing::ValuesIn(error_cases),
                         [](const testing::TestParamInfo<ErrorCase>& row_info) { return std::string(row_info.param.name); });

TEST(Errors, OpaquePathBaseOnlyTakesAFragment)
{
    const auto base = parse_exact("mailto:x");
    ASSERT_TRUE(base.has_value());
    const auto relative = parse_exact("y", &*base);
    ASSERT_FALSE(relative.has_value());
    EXPECT_EQ(relative.error().kind, ParseErrorKind::missing_scheme);
    const auto fragment = parse_exact("#y", &*base);
    ASSERT_TRUE(fragment.has_value());
    EXPECT_EQ(fragment->href(), "mailto:x#y");
}

// Bytes that are not well-formed UTF-8 stand for U+FFFD wherever they are percent-encoded, and
// make a domain fail, so that a serialisation is always ASCII.
TEST(Utf8, IllFormedInput)
{
    struct Row {
        std::string_view input;
        std::optional<std::string_view> href;
    };
    const Row rows[] = {
        {"https://h/\xFF", "https://h/%EF%BF%BD"},
        {"https://h/a\xC3", "https://h/a%EF%BF%BD"},
        {"https://h/\xE2\x82x", "https://h/%EF%BF%BDx"},
        {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"https://h/?\xF0\x9F\x98", "https://h/?%EF%BF%BD"},
        {"https://h/#\xC0\xAF", "https://h/#%EF%BF%BD%EF%BF%BD"},
        {"https://u\xFE@h/", "https://u%EF%BF%BD@h/"},
        {"sc:\xFF", "sc:%EF%BF%BD"},
        {"sc://\xFF/", "sc://%EF%BF%BD/"},
        {"https://h\xFF/", std::nullopt},
        {"https://h%FF/", std::nullopt},
        {"https://\xF0\x9F\x98\x80.example/", "https://xn--e28h.example/"},
    };
    for (const Row& row : rows) {
        const auto url = parse_exact(row.input);
        if (!row.href) {
            EXPECT_FALSE(url.has_value()) << row.input;
            continue;
        }
        ASSERT_TRUE(url.has_value()) << row.input;
        EXPECT_EQ(url->href(), *row.href);
    }
}

// A long input, then a short one: nothing of the first is left in the second.
TEST(LongInput, ParsesAndLeavesNothingBehind)
{
    const std::string segment(300000, 'a');
    const auto long_url = parse_exact("https://h/" + segment + " ?" + segment + "#" + segment);
    ASSERT_TRUE(long_url.has_value());
    EXPECT_EQ(long_url->pathname().size(), 1 + segment.size() + 3);
    EXPECT_EQ(long_url->search().size(), 1 + segment.size());
    EXPECT_EQ(long_url->hash().size(), 1 + segment.size());
    const auto short_url = parse_exact("https://h/b?c#d");
    ASSERT_TRUE(short_url.has_value());
    EXPECT_EQ(short_url->href(), "https://h/b?c#d");
}

TEST(DomainToAscii, DomainsOnly)
{
    EXPECT_EQ(domain_to_ascii("B\xC3\xBC" "cher.DE").value_or("failure"), "xn--bcher-kva.de");
    EXPECT_EQ(domain_to_ascii("Example.COM").value_or("failure"), "example.com");
    // No IPv4 recognition and no percent-decoding here.
    EXPECT_EQ(domain_to_ascii("0x7F.1").value_or("failure"), "0x7f.1");
    EXPECT_FALSE(domain_to_ascii("a%41").has_value());
    EXPECT_FALSE(domain_to_ascii("").has_value());
    EXPECT_FALSE(domain_to_ascii("xn--a.\xC3\x9F").has_value());
}

}  // namespace
}  // namespace kabuk::url
