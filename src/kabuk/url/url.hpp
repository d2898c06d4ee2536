#pragma once
// A URL parser that follows the WHATWG URL Standard (https://url.spec.whatwg.org/).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kabuk::url {

enum class HostKind : std::uint8_t {
    none,    // no host at all (for example "mailto:x")
    empty,   // the empty host (for example "file:///x")
    domain,  // a domain, after domain-to-ASCII
    ipv4,
    ipv6,
    opaque,  // an opaque host of a non-special scheme
};

// Why parsing failed. The URL Standard defines only failure; the kind is a diagnostic.
enum class ParseErrorKind : std::uint8_t {
    missing_scheme,
    invalid_scheme,
    invalid_host,
    invalid_ipv4,
    invalid_ipv6,
    invalid_port,
    invalid_domain,
    invalid_credentials,
    missing_base,
    other,
};

struct ParseError {
    ParseErrorKind kind = ParseErrorKind::other;
    // A short English text for reports, such as "relative URL without a base".
    std::string_view message() const;
};

namespace detail {
struct UrlAccess;
}

// A parsed URL record. Cheap to copy; immutable after parsing.
class Url {
public:
    // https://url.spec.whatwg.org/#concept-url-serializer
    std::string_view href() const;

    // The component views of the URL API (https://url.spec.whatwg.org/#api).
    std::string_view protocol() const;  // "https:"
    std::string_view username() const;
    std::string_view password() const;
    std::string_view host() const;      // hostname and ":port" when there is a port
    std::string_view hostname() const;  // IPv6 in brackets
    std::string_view port() const;      // "" when there is no port
    std::string_view pathname() const;
    std::string_view search() const;    // "" or "?..."
    std::string_view hash() const;      // "" or "#..."

    std::string_view scheme() const;    // "https" (no colon)
    bool is_special() const;
    HostKind host_kind() const;
    // A port equal to the scheme's default is no port.
    std::optional<std::uint16_t> port_number() const;
    // False for URLs with an opaque path ("mailto:x", "data:...").
    bool can_be_base() const;

    // https://url.spec.whatwg.org/#concept-url-origin serialised: "https://example.com" for a
    // tuple origin, "null" for an opaque one.
    std::string origin() const;
    bool has_opaque_origin() const;

    friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

    // Implementation state; see parser.hpp.
    struct Parts;
    Url();
    explicit Url(std::string href, const Parts& parts);

private:
    friend struct detail::UrlAccess;

    // href_ is the serialisation; the offsets delimit its components:
    //   scheme ":" ["//" username [":" password] "@"] host [":" port] ["/."] path ["?" query]
    //   ["#" fragment]
    // protocol_end_ is just past the colon. Without a host, every offset up to port_end_ equals
    // protocol_end_. username_end_ is the end of the username; the password, if any, lies
    // between it and host_start_ - 1. pathname_start_ skips the "/." that keeps a path
    // starting with "//" from reading as a host. search_end_ is pathname_end_ when there is no
    // query, and the fragment follows it.
    std::string href_;
    std::uint32_t protocol_end_ = 0, username_end_ = 0, host_start_ = 0, host_end_ = 0,
                  port_end_ = 0, pathname_start_ = 0, pathname_end_ = 0, search_end_ = 0;
    std::optional<std::uint16_t> port_;
    HostKind host_kind_ = HostKind::none;
    bool special_ = false;
    bool opaque_path_ = false;
};

// https://url.spec.whatwg.org/#concept-url-parser (without a state override).
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false: the ASCII form of
// a domain (UTF-8), or failure. No percent-decoding and no IPv4 recognition: that is the host
// parser's part.
std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain);

}  // namespace kabuk::url
