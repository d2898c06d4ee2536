/*
 * Builds URL patterns from a constructor string or an init record and matches URLs against them.
 * UrlPattern::create turns its input into an init, fills it from any base URL through process_init
 * in "pattern" mode, sets each missing component to "*", and compiles each of the eight components
 * with compile_component into a pattern string, a RegularExpression and a group name list, stored
 * in components_ by UrlPatternComponent index. The protocol is compiled before the pathname
 * because protocol_component_matches_special_scheme runs the compiled protocol expression to pick
 * the pathname's encoding callback and options. Matching goes the other way: exec reduces its
 * input to eight strings, through process_init in "url" mode or through URL parsing, and
 * match_components runs each component's expression and pairs its captures with the group names.
 */
#include "kabuk/url/pattern/url_pattern.hpp"

#include <array>
#include <charconv>

#include "kabuk/url/canonicalize.hpp"
#include "kabuk/url/pattern/pattern_string.hpp"
#include "kabuk/url/pattern/regular_expression.hpp"

namespace kabuk::url {

namespace pattern {

namespace {

// The returned std::unexpected converts into any std::expected whose error type is
// UrlPatternError, so every function here can return it whatever its value type.
std::unexpected<UrlPatternError> fail(std::string message) {
    return std::unexpected(UrlPatternError{std::move(message)});
}

// Turns a canonicalizer's ParseError into a UrlPatternError naming the component and the rejected
// value; with what "port" and value "x" the message is "invalid port 'x': " followed by the
// ParseError's own message. On success the canonical string is moved out.
std::expected<std::string, UrlPatternError> canonical(
    std::expected<std::string, ParseError> result, std::string_view what, std::string_view value) {
    if (!result) {
        return fail("invalid " + std::string(what) + " '" + std::string(value) +
                    "': " + std::string(result.error().message()));
    }
    return std::move(*result);
}

bool is_ascii_hex_digit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
std::expected<std::string, UrlPatternError> canonicalize_protocol(std::string_view value) {
    // An empty value is returned as it is, without reaching the canonicalizer; each canonicalize_*
    // below keeps this rule except the IPv6 one, whose loop simply yields an empty string for
    // empty input.
    if (value.empty()) return std::string();
    return canonical(canon::protocol(value), "protocol", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
std::expected<std::string, UrlPatternError> canonicalize_username(std::string_view value) {
    if (value.empty()) return std::string();
    return canonical(canon::username(value), "username", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
std::expected<std::string, UrlPatternError> canonicalize_password(std::string_view value) {
    if (value.empty()) return std::string();
    return canonical(canon::password(value), "password", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname
std::expected<std::string, UrlPatternError> canonicalize_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    return canonical(canon::hostname(value), "hostname", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
std::expected<std::string, UrlPatternError> canonicalize_ipv6_hostname(std::string_view value) {
    // Accepts only hex digits, brackets and colons, lowering A to F, so "[::AB]" becomes "[::ab]"
    // while "[::g]" fails with the whole value quoted in the message.
    std::string result;
    result.reserve(value.size());
    for (char32_t c : decode_utf8(value)) {
        if (!is_ascii_hex_digit(c) && c != U'[' && c != U']' && c != U':')
            return fail("invalid IPv6 hostname '" + std::string(value) + "'");
        // Only ASCII code points get past the check above, so the narrowing cast keeps each value;
        // only the letters A to F can be uppercase here.
        result.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    }
    return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-port
std::expected<std::string, UrlPatternError> canonicalize_port(std::string_view value,
                                                              std::string_view protocol) {
    if (value.empty()) return std::string();
    return canonical(canon::port(value, protocol), "port", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
std::expected<std::string, UrlPatternError> canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    return canonical(canon::pathname(value), "pathname", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
std::expected<std::string, UrlPatternError> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    return canonical(canon::opaque_pathname(value), "pathname", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
std::expected<std::string, UrlPatternError> canonicalize_search(std::string_view value) {
    if (value.empty()) return std::string();
    return canonical(canon::search(value), "search", value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
std::expected<std::string, UrlPatternError> canonicalize_hash(std::string_view value) {
    if (value.empty()) return std::string();
    return canonical(canon::hash(value), "hash", value);
}

// Parses the pattern string, with the callback canonicalizing its fixed text, generates the
// regular expression source and group names from the parts, and compiles that source. Parse errors
// pass through unchanged; a compile failure quotes the input and the compiler's description. The
// compiled expression sits behind a shared_ptr to const, so copies of a Component share it.
std::expected<UrlPattern::Component, UrlPatternError> compile_component(
    std::string_view input, const EncodingCallback& encoding_callback, const Options& options) {
    auto part_list = parse_pattern_string(input, options, encoding_callback);
    if (!part_list) return std::unexpected(part_list.error());
    auto [regular_expression_string, name_list] =
        generate_regular_expression_and_name_list(*part_list, options);
    auto regular_expression = RegularExpression::compile(regular_expression_string, options.ignore_case);
    if (!regular_expression) {
        return fail("the pattern '" + std::string(input) + "' is no valid regular expression (" +
                    regular_expression.error() + ")");
    }
    UrlPattern::Component component;
    // The pattern string is regenerated from the parts, so it can differ from the input text.
    component.pattern_string = generate_pattern_string(*part_list, options);
    component.regular_expression_source = std::move(regular_expression_string);
    component.regular_expression =
        std::make_shared<const RegularExpression>(std::move(*regular_expression));
    component.group_name_list = std::move(name_list);
    // One regexp part anywhere in the list is enough to set the flag.
    for (const Part& part : *part_list)
        if (part.type == PartType::regexp) component.has_regexp_groups = true;
    return component;
}

// The protocol component counts as special when its expression accepts at least one of these six
// scheme names, so a pattern such as "ws{s}?" makes the pathname be treated as hierarchical.
bool protocol_component_matches_special_scheme(const UrlPattern::Component& protocol_component) {
    static constexpr std::array<std::string_view, 6> special_schemes = {"ftp", "file", "http",
                                                                        "https", "ws", "wss"};
    for (std::string_view scheme : special_schemes)
        if (protocol_component.regular_expression->test(scheme)) return true;
    return false;
}

namespace {

// Pattern mode keeps component values as pattern text; url mode canonicalizes them as parts of a
// real URL.
enum class InitType : std::uint8_t { pattern, url };

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string process_base_url_string(std::string_view input, InitType type) {
    // In pattern mode a value taken from the base URL is escaped so that, parsed later as a
    // pattern string, its characters stand for themselves.
    if (type != InitType::pattern) return std::string(input);
    return escape_pattern_string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_absolute_pathname(std::string_view input, InitType type) {
    // Both modes treat a leading "/" as absolute. Pattern mode also accepts an escaped slash "\/"
    // and a group opening "{/"; "\/a" is thus absolute as a pattern but relative as a URL.
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    if (type == InitType::url) return false;
    if (input.size() < 2) return false;
    if (input[0] == '\\' && input[1] == '/') return true;
    if (input[0] == '{' && input[1] == '/') return true;
    return false;
}

std::string_view strip_leading(std::string_view value, char c) {
    if (!value.empty() && value.front() == c) value.remove_prefix(1);
    return value;
}

// https://urlpattern.spec.whatwg.org/#process-protocol-for-init
std::expected<std::string, UrlPatternError> process_protocol_for_init(std::string_view value,
                                                                      InitType type) {
    // A single trailing colon is dropped, so "https:" becomes "https" and "a::" becomes "a:".
    std::string_view stripped_value = value;
    if (!stripped_value.empty() && stripped_value.back() == ':') stripped_value.remove_suffix(1);
    if (type == InitType::pattern) return std::string(stripped_value);
    return canonicalize_protocol(stripped_value);
}

// https://urlpattern.spec.whatwg.org/#process-pathname-for-init
std::expected<std::string, UrlPatternError> process_pathname_for_init(std::string_view value,
                                                                      std::string_view protocol,
                                                                      InitType type) {
    if (type == InitType::pattern) return std::string(value);
    // An empty protocol or a special scheme takes the hierarchical pathname canonicalizer; any
    // other scheme takes the opaque one.
    if (protocol.empty() || canon::is_special_scheme(protocol)) return canonicalize_pathname(value);
    return canonicalize_opaque_pathname(value);
}

// The URL record's query and fragment, which the URL API's views prefix with "?" and "#".
std::string_view query_of(const Url& url) { return strip_leading(url.search(), '?'); }
std::string_view fragment_of(const Url& url) { return strip_leading(url.hash(), '#'); }
std::string_view scheme_of(const Url& url) { return url.scheme(); }

// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
// The starting values are all null when the type is "pattern" and all empty when it is "url",
// so the type decides them.
std::expected<UrlPatternInit, UrlPatternError> process_init(const UrlPatternInit& init,
                                                            InitType type) {
    // In url mode every member ends up engaged, which exec relies on when it dereferences all
    // eight.
    UrlPatternInit result;
    if (type == InitType::url) {
        result.protocol = result.username = result.password = result.hostname = result.port =
            result.pathname = result.search = result.hash = std::string();
    }
    std::optional<Url> base_url;
    if (init.base_url) {
        auto parsed = parse(*init.base_url);
        if (!parsed) return fail("invalid base URL '" + *init.base_url + "'");
        base_url = std::move(*parsed);
        const Url& base = *base_url;
        if (!init.protocol) result.protocol = process_base_url_string(scheme_of(base), type);
        // Username and password are inherited only in url mode; in pattern mode they stay null
        // unless the init gives them.
        if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
            !init.username)
            result.username = process_base_url_string(base.username(), type);
        if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
            !init.username && !init.password)
            result.password = process_base_url_string(base.password(), type);
        if (!init.protocol && !init.hostname)
            result.hostname = process_base_url_string(base.hostname(), type);
        // The port is copied as it is, without passing through process_base_url_string.
        if (!init.protocol && !init.hostname && !init.port) result.port = std::string(base.port());
        if (!init.protocol && !init.hostname && !init.port && !init.pathname)
            result.pathname = process_base_url_string(base.pathname(), type);
        if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search)
            result.search = process_base_url_string(query_of(base), type);
        if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
            !init.hash)
            result.hash = process_base_url_string(fragment_of(base), type);
    }
    // Values given in the init override inherited ones; pattern mode stores them verbatim, url
    // mode canonicalizes them and returns the first failure.
    if (init.protocol) {
        auto r = process_protocol_for_init(*init.protocol, type);
        if (!r) return std::unexpected(r.error());
        result.protocol = std::move(*r);
    }
    if (init.username) {
        if (type == InitType::pattern) {
            result.username = *init.username;
        } else {
            auto r = canonicalize_username(*init.username);
            if (!r) return std::unexpected(r.error());
            result.username = std::move(*r);
        }
    }
    if (init.password) {
        if (type == InitType::pattern) {
            result.password = *init.password;
        } else {
            auto r = canonicalize_password(*init.password);
            if (!r) return std::unexpected(r.error());
            result.password = std::move(*r);
        }
    }
    if (init.hostname) {
        if (type == InitType::pattern) {
            result.hostname = *init.hostname;
        } else {
            auto r = canonicalize_hostname(*init.hostname);
            if (!r) return std::unexpected(r.error());
            result.hostname = std::move(*r);
        }
    }
    // Read after the protocol is settled, so port and pathname canonicalization see the protocol
    // from the init or the base; a null protocol becomes "".
    const std::string result_protocol_string = result.protocol.value_or("");
    if (init.port) {
        if (type == InitType::pattern) {
            result.port = *init.port;
        } else {
            auto r = canonicalize_port(*init.port, result_protocol_string);
            if (!r) return std::unexpected(r.error());
            result.port = std::move(*r);
        }
    }
    if (init.pathname) {
        result.pathname = *init.pathname;
        // A relative pathname is joined to the base path up to and including its last slash: base
        // path "/a/b" and pathname "c" give "/a/c". A base path without any slash leaves the
        // pathname as given.
        if (base_url && base_url->can_be_base() && !is_absolute_pathname(*result.pathname, type)) {
            // In pattern mode the base path is escaped before joining, so the joined string is
            // still pattern text.
            const std::string base_url_path = process_base_url_string(base_url->pathname(), type);
            const std::size_t slash_index = base_url_path.rfind('/');
            if (slash_index != std::string::npos) {
                std::string new_pathname = base_url_path.substr(0, slash_index + 1);
                new_pathname += *result.pathname;
                result.pathname = std::move(new_pathname);
            }
        }
        auto r = process_pathname_for_init(*result.pathname, result_protocol_string, type);
        if (!r) return std::unexpected(r.error());
        result.pathname = std::move(*r);
    }
    if (init.search) {
        const std::string_view stripped_value = strip_leading(*init.search, '?');
        if (type == InitType::pattern) {
            result.search = std::string(stripped_value);
        } else {
            auto r = canonicalize_search(stripped_value);
            if (!r) return std::unexpected(r.error());
            result.search = std::move(*r);
        }
    }
    if (init.hash) {
        const std::string_view stripped_value = strip_leading(*init.hash, '#');
        if (type == InitType::pattern) {
            result.hash = std::string(stripped_value);
        } else {
            auto r = canonicalize_hash(stripped_value);
            if (!r) return std::unexpected(r.error());
            result.hash = std::move(*r);
        }
    }
    return result;
}

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_ipv6_address(std::string_view input) {
    // Needs at least two code points, so a lone "[" is not taken as IPv6; "[", "{[" and "\[" at
    // the start all are.
    const std::u32string code_points = decode_utf8(input);
    if (code_points.size() < 2) return false;
    if (code_points[0] == U'[') return true;
    if (code_points[0] == U'{' && code_points[1] == U'[') return true;
    if (code_points[0] == U'\\' && code_points[1] == U'[') return true;
    return false;
}

// The port counts as default only if it is all digits and equal, as a string, to the decimal form
// of the scheme's default port; a negative default means the scheme has none, and "0443" never
// equals "443".
bool is_default_port_of(std::string_view protocol, std::string_view port) {
    const int default_port = canon::default_port(protocol);
    if (default_port < 0 || port.empty()) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    return port == std::to_string(default_port);
}

}  // namespace

}  // namespace pattern

using namespace pattern;

// A string input is parsed into an init and may take a base URL; an init input must come without
// one. A relative string, one whose parse leaves no protocol, is refused without a base.
std::expected<UrlPattern, UrlPatternError> UrlPattern::create(
    const UrlPatternInput& input, std::optional<std::string_view> base_url, UrlPatternOptions options) {
    UrlPatternInit init;
    if (const auto* text = std::get_if<std::string>(&input)) {
        auto parsed = parse_constructor_string(*text);
        if (!parsed) return std::unexpected(parsed.error());
        init = std::move(*parsed);
        if (!base_url && !init.protocol)
            return fail("a relative pattern string needs a base URL");
        if (base_url) init.base_url = std::string(*base_url);
    } else {
        if (base_url) return fail("a base URL goes with a pattern string, not with an init");
        init = std::get<UrlPatternInit>(input);
    }
    auto processed = process_init(init, InitType::pattern);
    if (!processed) return std::unexpected(processed.error());
    UrlPatternInit& processed_init = *processed;
    // Each component still null after processing becomes "*", so every member dereferenced below
    // holds a value.
    for (auto* member : {&processed_init.protocol, &processed_init.username, &processed_init.password,
                         &processed_init.hostname, &processed_init.port, &processed_init.pathname,
                         &processed_init.search, &processed_init.hash}) {
        if (!*member) *member = "*";
    }
    // For a special scheme given with its own default port, the port pattern becomes the empty
    // string.
    if (canon::is_special_scheme(*processed_init.protocol) &&
        is_default_port_of(*processed_init.protocol, *processed_init.port)) {
        processed_init.port = "";
    }

    UrlPattern url_pattern;
    // Compiles one component and stores it at the index of its UrlPatternComponent; the first
    // failing component ends create with its error.
    auto set = [&](UrlPatternComponent which, const std::string& value,
                   const EncodingCallback& callback,
                   const Options& compile_options) -> std::expected<void, UrlPatternError> {
        auto component = compile_component(value, callback, compile_options);
        if (!component) return std::unexpected(component.error());
        url_pattern.components_[static_cast<std::size_t>(which)] = std::move(*component);
        return {};
    };
    // The protocol must be compiled before the pathname, since the pathname's callback and options
    // depend on the compiled protocol expression.
    const auto protocol_callback = EncodingCallback(canonicalize_protocol);
    if (auto r = set(UrlPatternComponent::protocol, *processed_init.protocol, protocol_callback,
                     default_options());
        !r)
        return std::unexpected(r.error());
    if (auto r = set(UrlPatternComponent::username, *processed_init.username,
                     EncodingCallback(canonicalize_username), default_options());
        !r)
        return std::unexpected(r.error());
    if (auto r = set(UrlPatternComponent::password, *processed_init.password,
                     EncodingCallback(canonicalize_password), default_options());
        !r)
        return std::unexpected(r.error());
    // A hostname pattern starting like an IPv6 literal gets the hex-only canonicalizer; every
    // other hostname gets the general one.
    const EncodingCallback hostname_callback =
        hostname_pattern_is_ipv6_address(*processed_init.hostname)
            ? EncodingCallback(canonicalize_ipv6_hostname)
            : EncodingCallback(canonicalize_hostname);
    if (auto r = set(UrlPatternComponent::hostname, *processed_init.hostname, hostname_callback,
                     hostname_options());
        !r)
        return std::unexpected(r.error());
    // The port callback passes no protocol to canonicalize_port.
    if (auto r = set(UrlPatternComponent::port, *processed_init.port,
                     EncodingCallback([](std::string_view value) { return canonicalize_port(value); }),
                     default_options());
        !r)
        return std::unexpected(r.error());
    // ignore_case reaches only pathname, search and hash; the first five components compile with
    // default_options or hostname_options as they are.
    Options compile_options = default_options();
    compile_options.ignore_case = options.ignore_case;
    if (protocol_component_matches_special_scheme(url_pattern.component(UrlPatternComponent::protocol))) {
        Options path_compile_options = pathname_options();
        path_compile_options.ignore_case = options.ignore_case;
        if (auto r = set(UrlPatternComponent::pathname, *processed_init.pathname,
                         EncodingCallback(canonicalize_pathname), path_compile_options);
            !r)
            return std::unexpected(r.error());
    } else {
        if (auto r = set(UrlPatternComponent::pathname, *processed_init.pathname,
                         EncodingCallback(canonicalize_opaque_pathname), compile_options);
            !r)
            return std::unexpected(r.error());
    }
    if (auto r = set(UrlPatternComponent::search, *processed_init.search,
                     EncodingCallback(canonicalize_search), compile_options);
        !r)
        return std::unexpected(r.error());
    if (auto r = set(UrlPatternComponent::hash, *processed_init.hash,
                     EncodingCallback(canonicalize_hash), compile_options);
        !r)
        return std::unexpected(r.error());
    return url_pattern;
}

std::expected<UrlPattern, UrlPatternError> UrlPattern::create(const UrlPatternInput& input,
                                                              UrlPatternOptions options) {
    return create(input, std::nullopt, options);
}

// True as soon as any one of the components was compiled from a part of type regexp.
bool UrlPattern::has_regexp_groups() const {
    for (const Component& c : components_)
        if (c.has_regexp_groups) return true;
    return false;
}

// values[i] is matched by components_[i], so callers list the eight values in the order of outputs
// below. The first expression that fails to match ends the call with no result, so groups are
// built only once all eight have matched.
std::optional<UrlPatternResult> UrlPattern::match_components(std::vector<UrlPatternInput> inputs,
                                                             const std::string (&values)[8]) const {
    std::vector<std::optional<std::string>> captures[8];
    for (std::size_t i = 0; i < 8; ++i) {
        auto exec_result = components_[i].regular_expression->exec(values[i]);
        if (!exec_result) return std::nullopt;
        captures[i] = std::move(*exec_result);
    }
    UrlPatternResult result;
    result.inputs = std::move(inputs);
    UrlPatternComponentResult* outputs[8] = {&result.protocol, &result.username, &result.password,
                                             &result.hostname, &result.port,     &result.pathname,
                                             &result.search,   &result.hash};
    // https://urlpattern.spec.whatwg.org/#create-a-component-match-result
    for (std::size_t i = 0; i < 8; ++i) {
        UrlPatternComponentResult& out = *outputs[i];
        out.input = values[i];
        const auto& names = components_[i].group_name_list;
        // Name k is paired with capture k, capture 0 being the whole match: names {"id"} and
        // captures {"/x/7", "7"} give the group ("id", "7"). A capture that took no part, or an
        // index past the captures, gives a null value.
        for (std::size_t index = 1; index <= names.size(); ++index) {
            std::optional<std::string> value;
            if (index < captures[i].size()) value = captures[i][index];
            out.groups.emplace_back(names[index - 1], std::move(value));
        }
    }
    return result;
}

// Input that cannot be processed or parsed, including an unparsable base URL, yields no match
// rather than an error; only a base URL given with an init is an error.
std::expected<std::optional<UrlPatternResult>, UrlPatternError> UrlPattern::exec(
    const UrlPatternInput& input, std::optional<std::string_view> base_url_string) const {
    std::vector<UrlPatternInput> inputs;
    inputs.push_back(input);
    if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
        if (base_url_string) return fail("a base URL goes with a URL string, not with an init");
        auto apply_result = process_init(*init, InitType::url);
        if (!apply_result) return std::optional<UrlPatternResult>();
        const UrlPatternInit& r = *apply_result;
        const std::string values[8] = {*r.protocol, *r.username, *r.password, *r.hostname,
                                       *r.port,     *r.pathname, *r.search,   *r.hash};
        return match_components(std::move(inputs), values);
    }
    std::optional<Url> base_url;
    if (base_url_string) {
        auto parsed = parse(*base_url_string);
        if (!parsed) return std::optional<UrlPatternResult>();
        base_url = std::move(*parsed);
        // The base URL string is recorded after the input, so inputs lists what the caller passed.
        inputs.emplace_back(std::string(*base_url_string));
    }
    auto url = parse(std::get<std::string>(input), base_url ? &*base_url : nullptr);
    if (!url) return std::optional<UrlPatternResult>();
    // exec(Url) records the href as its input; it is replaced here by the caller's original
    // inputs.
    auto result = exec(*url);
    if (result) result->inputs = std::move(inputs);
    return result;
}

// Search and hash are taken without their leading "?" and "#", matching how process_init strips
// them in the init path.
std::optional<UrlPatternResult> UrlPattern::exec(const Url& url) const {
    const std::string values[8] = {
        std::string(url.scheme()),   std::string(url.username()), std::string(url.password()),
        std::string(url.hostname()), std::string(url.port()),     std::string(url.pathname()),
        std::string(query_of(url)),  std::string(fragment_of(url))};
    std::vector<UrlPatternInput> inputs;
    inputs.emplace_back(std::string(url.href()));
    return match_components(std::move(inputs), values);
}

// Only an error from exec is passed on; otherwise the result is whether a match was found.
std::expected<bool, UrlPatternError> UrlPattern::test(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
    auto result = exec(input, base_url);
    if (!result) return std::unexpected(result.error());
    return result->has_value();
}

// Parsing cannot fail on this path, so a plain bool is enough.
bool UrlPattern::test(const Url& url) const { return exec(url).has_value(); }

}  // namespace kabuk::url
