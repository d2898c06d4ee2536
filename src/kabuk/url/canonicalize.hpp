#pragma once
// Canonicalisation of single URL components, as URL patterns need them
// (https://urlpattern.spec.whatwg.org/#canon-encoding-callbacks). Each runs the basic URL
// parser over a dummy URL with the matching state override, as the URL API's setters do.

#include <expected>
#include <string>
#include <string_view>

#include "kabuk/url/url.hpp"

namespace kabuk::url::canon {

std::expected<std::string, ParseError> protocol(std::string_view value);
std::expected<std::string, ParseError> username(std::string_view value);
std::expected<std::string, ParseError> password(std::string_view value);
std::expected<std::string, ParseError> hostname(std::string_view value);
std::expected<std::string, ParseError> ipv6_hostname(std::string_view value);
// `protocol` without its colon; empty when unknown.
std::expected<std::string, ParseError> port(std::string_view value, std::string_view protocol);
std::expected<std::string, ParseError> pathname(std::string_view value);
std::expected<std::string, ParseError> opaque_pathname(std::string_view value);
std::expected<std::string, ParseError> search(std::string_view value);
std::expected<std::string, ParseError> hash(std::string_view value);

// https://url.spec.whatwg.org/#special-scheme
bool is_special_scheme(std::string_view scheme);
// The special scheme's default port, or -1.
int default_port(std::string_view scheme);

}  // namespace kabuk::url::canon
