#pragma once
// The basic URL parser over a URL record, with state overrides. Internal to kabuk_url: the URL
// API's setters and the component canonicalisers run it over an existing record.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kabuk/url/url.hpp"

namespace kabuk::url::detail {

// https://url.spec.whatwg.org/#url-parsing, the states of the basic URL parser.
enum class State : std::uint8_t {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    hostname,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// https://url.spec.whatwg.org/#concept-url
// The host is kept serialised. The path is kept serialised too: a list of segments is "/"
// followed by each segment joined with "/" (the empty list is ""), an opaque path is itself.
struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host;
    HostKind host_kind = HostKind::none;
    std::optional<std::uint16_t> port;
    std::string path;
    bool opaque_path = false;
    std::string query;
    bool has_query = false;
    std::string fragment;
    bool has_fragment = false;
    bool special = false;

    void clear();
    void set_scheme(std::string_view s);
    bool includes_credentials() const { return !username.empty() || !password.empty(); }
    // https://url.spec.whatwg.org/#cannot-have-a-username-password-port
    bool cannot_have_username_password_port() const
    {
        return host_kind == HostKind::none || host_kind == HostKind::empty || scheme == "file";
    }
    // https://url.spec.whatwg.org/#shorten-a-urls-path
    void shorten_path();
};

// https://url.spec.whatwg.org/#concept-basic-url-parser
// Without a state override `url` must be cleared first. With one, `url` is modified in place,
// and failure may leave it partly modified, as it does for the URL API's setters.
std::expected<void, ParseError> basic_parse(std::string_view input, const Url* base,
                                             UrlRecord& url,
                                             std::optional<State> state_override = std::nullopt);

// https://url.spec.whatwg.org/#concept-url-serializer
Url serialize(const UrlRecord& url);

// The record of a parsed URL.
UrlRecord to_record(const Url& url);

// https://url.spec.whatwg.org/#default-port, or -1.
int default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace kabuk::url::detail

namespace kabuk::url {

struct Url::Parts {
    std::uint32_t protocol_end = 0, username_end = 0, host_start = 0, host_end = 0, port_end = 0,
                  pathname_start = 0, pathname_end = 0, search_end = 0;
    std::optional<std::uint16_t> port;
    HostKind host_kind = HostKind::none;
    bool special = false;
    bool opaque_path = false;
};

namespace detail {

// What the parser reads of a base URL, beyond the public views.
struct UrlAccess {
    static bool has_query(const Url& u) { return u.search_end_ > u.pathname_end_; }
    static std::string_view query(const Url& u)
    {
        return has_query(u) ? std::string_view(u.href_).substr(u.pathname_end_ + 1, u.search_end_ - u.pathname_end_ - 1)
                            : std::string_view();
    }
    static bool has_fragment(const Url& u) { return u.href_.size() > u.search_end_; }
    static std::string_view fragment(const Url& u)
    {
        return has_fragment(u) ? std::string_view(u.href_).substr(u.search_end_ + 1) : std::string_view();
    }
};

}  // namespace detail
}  // namespace kabuk::url
