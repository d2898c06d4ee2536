/*
 * Declares the pattern-string machinery used to build URL patterns, following the URLPattern
 * standard. UTF-8 text is decoded to code points and tokenized into typed tokens whose indices
 * count code points. The tokens are parsed into a list of parts, guided by the delimiter and
 * prefix in an Options value and by an encoding callback that canonicalizes fixed text. A part
 * list can then be turned into a regular expression with its ordered group names, or back into a
 * normalised pattern string. The canonicalize functions have the encoding-callback signature, and
 * compile_component takes a component's input together with a callback and options.
 */
#pragma once
// Pattern strings: tokenizing, parsing into a part list, and turning a part list back into a
// regular expression or a normalised pattern string
// (https://urlpattern.spec.whatwg.org/#pattern-strings).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kabuk/url/pattern/url_pattern.hpp"

namespace kabuk::url::pattern {

// https://urlpattern.spec.whatwg.org/#token-type
enum class TokenType : std::uint8_t {
    open,
    close,
    regexp,
    name,
    char_,
    escaped_char,
    other_modifier,
    asterisk,
    end,
    invalid_char,
};

// https://urlpattern.spec.whatwg.org/#token
struct Token {
    TokenType type = TokenType::invalid_char;
    std::size_t index = 0;  // in code points
    std::string value;      // UTF-8
};

// Under the standard, strict tokenizing fails on an invalid character, while lenient tokenizing
// records it as an invalid_char token and carries on.
enum class TokenizePolicy : std::uint8_t { strict, lenient };

// The input decoded to code points; ill-formed UTF-8 becomes U+FFFD, as the conversion to a
// scalar value string does.
std::u32string decode_utf8(std::string_view input);
// Turns code points back into UTF-8, the inverse of decode_utf8 for well-formed input.
std::string encode_utf8(std::u32string_view input);

// https://urlpattern.spec.whatwg.org/#tokenize
std::expected<std::vector<Token>, UrlPatternError> tokenize(std::u32string_view input,
                                                            TokenizePolicy policy);

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
bool is_valid_name_code_point(char32_t code_point, bool first);

// https://urlpattern.spec.whatwg.org/#part-type
enum class PartType : std::uint8_t { fixed_text, regexp, segment_wildcard, full_wildcard };

// https://urlpattern.spec.whatwg.org/#part-modifier
enum class PartModifier : std::uint8_t { none, optional, zero_or_more, one_or_more };

// https://urlpattern.spec.whatwg.org/#part
struct Part {
    // Which of the other fields matter depends on the type: value holds literal text for
    // fixed_text and the expression source for regexp.
    PartType type = PartType::fixed_text;
    std::string value;
    PartModifier modifier = PartModifier::none;
    // The group name, which is also what generate_regular_expression_and_name_list puts in its
    // name list.
    std::string name;
    std::string prefix;
    std::string suffix;
};

// https://urlpattern.spec.whatwg.org/#options
struct Options {
    // Each code point field holds one code point as UTF-8, or is empty when the component has no
    // delimiter or prefix.
    std::string delimiter_code_point;
    std::string prefix_code_point;
    // When set, the resulting regular expression matches without regard to letter case.
    bool ignore_case = false;
};

// The standard presets: default, and those for hostname and pathname components, which differ in
// delimiter and prefix code point.
Options default_options();
Options hostname_options();
Options pathname_options();

// https://urlpattern.spec.whatwg.org/#encoding-callback
using EncodingCallback =
    std::function<std::expected<std::string, UrlPatternError>(std::string_view)>;

// The encoding callbacks (https://urlpattern.spec.whatwg.org/#canon-encoding-callbacks).
std::expected<std::string, UrlPatternError> canonicalize_protocol(std::string_view value);
std::expected<std::string, UrlPatternError> canonicalize_username(std::string_view value);
std::expected<std::string, UrlPatternError> canonicalize_password(std::string_view value);
std::expected<std::string, UrlPatternError> canonicalize_hostname(std::string_view value);
std::expected<std::string, UrlPatternError> canonicalize_ipv6_hostname(std::string_view value);
// The protocol lets the standard's port canonicalization recognise a default port for that scheme;
// it is empty when no scheme is known.
std::expected<std::string, UrlPatternError> canonicalize_port(std::string_view value,
                                                              std::string_view protocol = {});
std::expected<std::string, UrlPatternError> canonicalize_pathname(std::string_view value);
std::expected<std::string, UrlPatternError> canonicalize_opaque_pathname(std::string_view value);
std::expected<std::string, UrlPatternError> canonicalize_search(std::string_view value);
std::expected<std::string, UrlPatternError> canonicalize_hash(std::string_view value);

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
std::expected<std::vector<Part>, UrlPatternError> parse_pattern_string(
    std::string_view input, const Options& options, const EncodingCallback& encoding_callback);

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
struct RegularExpressionAndNames {
    // Source text in the syntax that RegularExpression::compile accepts.
    std::string regular_expression;
    // One name per capturing group, in group order, so entry i names capture i + 1.
    std::vector<std::string> name_list;
};
RegularExpressionAndNames generate_regular_expression_and_name_list(
    const std::vector<Part>& part_list, const Options& options);

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& part_list, const Options& options);

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string generate_segment_wildcard_regexp(const Options& options);

// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
std::expected<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#compile-a-component
std::expected<UrlPattern::Component, UrlPatternError> compile_component(
    std::string_view input, const EncodingCallback& encoding_callback, const Options& options);

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
bool protocol_component_matches_special_scheme(const UrlPattern::Component& protocol_component);

}  // namespace kabuk::url::pattern
