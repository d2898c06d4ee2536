/*
 * Each getter slices href_ between two of the stored offsets, so a component is a view into one
 * string and the constructor's offsets must be ordered as url.hpp describes, since nothing here
 * checks them. origin() and has_opaque_origin() build on scheme(), and for a blob URL they parse
 * the path again as a URL of its own.
 */
#include "kabuk/url/url.hpp"

#include "kabuk/url/host.hpp"
#include "kabuk/url/parser.hpp"

namespace kabuk::url {

// The kind other, and any value outside the enum, reach the generic text at the end.
std::string_view ParseError::message() const
{
    switch (kind) {
    case ParseErrorKind::missing_scheme:
        return "relative URL against a base with an opaque path";
    case ParseErrorKind::invalid_scheme:
        return "invalid scheme";
    case ParseErrorKind::invalid_host:
        return "invalid host";
    case ParseErrorKind::invalid_ipv4:
        return "invalid IPv4 address";
    case ParseErrorKind::invalid_ipv6:
        return "invalid IPv6 address";
    case ParseErrorKind::invalid_port:
        return "invalid port";
    case ParseErrorKind::invalid_domain:
        return "invalid domain";
    case ParseErrorKind::invalid_credentials:
        return "credentials without a host";
    case ParseErrorKind::missing_base:
        return "relative URL without a base";
    case ParseErrorKind::other:
        break;
    }
    return "invalid URL";
}

Url::Url() = default;

Url::Url(std::string href, const Parts& parts)
    : href_(std::move(href)), protocol_end_(parts.protocol_end), username_end_(parts.username_end),
      host_start_(parts.host_start), host_end_(parts.host_end), port_end_(parts.port_end),
      pathname_start_(parts.pathname_start), pathname_end_(parts.pathname_end),
      search_end_(parts.search_end), port_(parts.port), host_kind_(parts.host_kind),
      special_(parts.special), opaque_path_(parts.opaque_path)
{
}

std::string_view Url::href() const { return href_; }

std::string_view Url::protocol() const { return std::string_view(href_).substr(0, protocol_end_); }

std::string_view Url::scheme() const
{
    // Drops the colon that protocol_end_ counts; a default-constructed Url, with protocol_end_ 0,
    // has an empty scheme.
    return protocol_end_ == 0 ? std::string_view() : std::string_view(href_).substr(0, protocol_end_ - 1);
}

std::string_view Url::username() const
{
    if (host_kind_ == HostKind::none) return {};
    return std::string_view(href_).substr(protocol_end_ + 2, username_end_ - protocol_end_ - 2);
}

std::string_view Url::password() const
{
    if (username_end_ + 1 >= host_start_ || href_[username_end_] != ':') return {};
    return std::string_view(href_).substr(username_end_ + 1, host_start_ - username_end_ - 2);
}

std::string_view Url::host() const { return std::string_view(href_).substr(host_start_, port_end_ - host_start_); }

std::string_view Url::hostname() const { return std::string_view(href_).substr(host_start_, host_end_ - host_start_); }

std::string_view Url::port() const
{
    if (port_end_ == host_end_) return {};
    return std::string_view(href_).substr(host_end_ + 1, port_end_ - host_end_ - 1);
}

std::string_view Url::pathname() const
{
    return std::string_view(href_).substr(pathname_start_, pathname_end_ - pathname_start_);
}

std::string_view Url::search() const
{
    // A query of just "?" has length 1 and reads as empty, as no query at all does.
    if (search_end_ - pathname_end_ <= 1) return {};
    return std::string_view(href_).substr(pathname_end_, search_end_ - pathname_end_);
}

std::string_view Url::hash() const
{
    // Likewise a lone "#" reads as empty.
    if (href_.size() - search_end_ <= 1) return {};
    return std::string_view(href_).substr(search_end_);
}

bool Url::is_special() const { return special_; }
HostKind Url::host_kind() const { return host_kind_; }
std::optional<std::uint16_t> Url::port_number() const { return port_; }
// A default-constructed Url, having no scheme, cannot serve as a base.
bool Url::can_be_base() const { return !opaque_path_ && protocol_end_ != 0; }

// https://url.spec.whatwg.org/#concept-url-origin
std::string Url::origin() const
{
    const std::string_view s = scheme();
    if (s == "blob") {
        // The origin of the URL that the path holds, when it is an HTTP(S) or file URL.
        auto path_url = parse(pathname());
        // A path that does not parse gives an opaque origin, not an error.
        if (!path_url) return "null";
        const std::string_view inner = path_url->scheme();
        if (inner == "http" || inner == "https" || inner == "file") return path_url->origin();
        return "null";
    }
    if (!special_ || s == "file") return "null";
    // A tuple origin: scheme, host and port.
    std::string out;
    // Everything appended lies within href_ up to port_end_, so this bounds the length.
    out.reserve(port_end_);
    out.append(protocol());
    out.append("//");
    out.append(host());
    return out;
}

bool Url::has_opaque_origin() const
{
    // A blob URL's opacity depends on its inner URL, so it is read off the computed origin.
    if (scheme() == "blob") return origin() == "null";
    return !special_ || scheme() == "file";
}

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain)
{
    std::string out;
    // Failure carries only the invalid_domain kind; any partial output is dropped.
    if (!detail::domain_to_ascii(domain, out)) return std::unexpected(ParseError{ParseErrorKind::invalid_domain});
    return out;
}

}  // namespace kabuk::url
