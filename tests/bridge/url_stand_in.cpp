// A stand-in for the URL parser, built only while kabuk_url has no sources of its own. It reads
// "scheme://host[:port][/path]" and "scheme:opaque" well enough for the bridge's tests.

#include <algorithm>
#include <string>

#include "kabuk/url/url.hpp"

namespace kabuk::url {

// The offsets point into the normalized href that parse builds; the constructor copies them along
// with the port and flags.
struct Url::Parts {
    std::uint32_t protocol_end, host_start, host_end, port_end;
    std::optional<std::uint16_t> port;
    HostKind host_kind;
    bool special, opaque_path;
};

Url::Url() = default;

// Username ends where the host starts because no userinfo is read. Pathname and search both end at
// the end of href, so no query or fragment is split off.
Url::Url(std::string href, const Parts& parts)
    : href_(std::move(href)), protocol_end_(parts.protocol_end), username_end_(parts.host_start),
      host_start_(parts.host_start), host_end_(parts.host_end), port_end_(parts.port_end),
      pathname_end_(static_cast<std::uint32_t>(href_.size())), search_end_(pathname_end_),
      port_(parts.port), host_kind_(parts.host_kind), special_(parts.special), opaque_path_(parts.opaque_path) {}

std::string_view Url::href() const { return href_; }
std::string_view Url::scheme() const {
    return std::string_view(href_).substr(0, protocol_end_ ? protocol_end_ - 1 : 0);
}
std::string_view Url::hostname() const { return std::string_view(href_).substr(host_start_, host_end_ - host_start_); }
HostKind Url::host_kind() const { return host_kind_; }
std::optional<std::uint16_t> Url::port_number() const { return port_; }
bool Url::can_be_base() const { return !opaque_path_; }
bool Url::is_special() const { return special_; }

// The base argument is ignored, so only absolute input parses. Only http and https count as
// special.
std::expected<Url, ParseError> parse(std::string_view input, const Url*) {
    auto colon = input.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::unexpected(ParseError{ParseErrorKind::missing_scheme});
    std::string scheme(input.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return std::unexpected(ParseError{ParseErrorKind::invalid_scheme});
    bool special = scheme == "http" || scheme == "https";
    std::string_view rest = input.substr(colon + 1);
    Url::Parts parts{static_cast<std::uint32_t>(colon + 1), 0, 0, 0, std::nullopt, HostKind::none, special, false};
    std::string href = scheme + ":";
    // A special scheme without "//" is refused. Other schemes keep the rest as an opaque path,
    // with all host offsets at the end of href, giving an empty hostname.
    if (!rest.starts_with("//")) {
        if (special) return std::unexpected(ParseError{ParseErrorKind::invalid_host});
        parts.opaque_path = true;
        href += rest;
        parts.host_start = parts.host_end = parts.port_end = static_cast<std::uint32_t>(href.size());
        return Url(href, parts);
    }
    rest.remove_prefix(2);
    // The authority ends at the first slash, and the path keeps that slash. The host ends at the
    // first colon.
    std::string_view authority = rest.substr(0, rest.find('/'));
    std::string_view path = rest.substr(authority.size());
    std::string_view host = authority.substr(0, authority.find(':'));
    if (host.empty()) return std::unexpected(ParseError{ParseErrorKind::invalid_host});
    href += "//";
    parts.host_start = static_cast<std::uint32_t>(href.size());
    for (char c : host) href.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    parts.host_end = static_cast<std::uint32_t>(href.size());
    // Any host made only of digits and dots counts as ipv4; its octets are not checked.
    parts.host_kind = std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; })
                          ? HostKind::ipv4 : HostKind::domain;
    if (host.size() < authority.size()) {
        std::string_view port = authority.substr(host.size() + 1);
        // The length check lets "99999" through, and the 65535 bound then refuses it.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
            return std::unexpected(ParseError{ParseErrorKind::invalid_port});
        unsigned value = static_cast<unsigned>(std::stoul(std::string(port)));
        if (value > 65535) return std::unexpected(ParseError{ParseErrorKind::invalid_port});
        bool default_port = (scheme == "http" && value == 80) || (scheme == "https" && value == 443);
        if (!default_port) {
            parts.port = static_cast<std::uint16_t>(value);
            href += ":" + std::to_string(value);
        }
    }
    parts.port_end = static_cast<std::uint32_t>(href.size());
    href += path.empty() ? std::string_view("/") : path;
    return Url(href, parts);
}

}  // namespace kabuk::url
