#pragma once
// Host parsing and serialising. Internal to the URL parser.

#include <expected>
#include <string>
#include <string_view>

#include "kabuk/url/url.hpp"

namespace kabuk::url::detail {

// https://url.spec.whatwg.org/#concept-host-parser, followed by
// https://url.spec.whatwg.org/#concept-host-serializer: on success `out` holds the serialised
// host (IPv6 in brackets) and the result tells its kind.
std::expected<HostKind, ParseErrorKind> parse_host(std::string_view input, bool is_opaque,
                                                   std::string& out);

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false, writing to `out`.
bool domain_to_ascii(std::string_view domain, std::string& out);

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input);

}  // namespace kabuk::url::detail
