#pragma once
// URL patterns after the WHATWG URL Pattern Standard (https://urlpattern.spec.whatwg.org/).
//
// A pattern is compiled once, when it is created; matching a URL against it then runs one
// precompiled regular expression per component.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kabuk/url/url.hpp"

namespace kabuk::url {

namespace pattern {
class RegularExpression;
}

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterninit
// An absent member is std::nullopt; an empty string is a present, empty member.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> base_url;

    friend bool operator==(const UrlPatternInit&, const UrlPatternInit&) = default;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternoptions
struct UrlPatternOptions {
    bool ignore_case = false;
};

// A pattern string, or an init, in a constructor or in test/exec.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

// Where the standard throws a TypeError.
struct UrlPatternError {
    std::string message;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterncomponentresult
struct UrlPatternComponentResult {
    std::string input;
    // In the order of the groups in the pattern; std::nullopt for a group that took no part
    // in the match.
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;

    friend bool operator==(const UrlPatternComponentResult&,
                           const UrlPatternComponentResult&) = default;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternresult
struct UrlPatternResult {
    std::vector<UrlPatternInput> inputs;
    UrlPatternComponentResult protocol;
    UrlPatternComponentResult username;
    UrlPatternComponentResult password;
    UrlPatternComponentResult hostname;
    UrlPatternComponentResult port;
    UrlPatternComponentResult pathname;
    UrlPatternComponentResult search;
    UrlPatternComponentResult hash;
};

enum class UrlPatternComponent : std::uint8_t {
    protocol,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
};

class UrlPattern {
public:
    // https://urlpattern.spec.whatwg.org/#url-pattern-create
    // `base_url` only goes with a pattern string; with an init it is an error (an init names
    // its base in `base_url`).
    static std::expected<UrlPattern, UrlPatternError> create(
        const UrlPatternInput& input, std::optional<std::string_view> base_url,
        UrlPatternOptions options = {});
    static std::expected<UrlPattern, UrlPatternError> create(const UrlPatternInput& input,
                                                             UrlPatternOptions options = {});

    // https://urlpattern.spec.whatwg.org/#url-pattern-match
    // The error is the standard's TypeError (an init given together with a base URL); an
    // input that is no URL simply does not match.
    std::expected<std::optional<UrlPatternResult>, UrlPatternError> exec(
        const UrlPatternInput& input,
        std::optional<std::string_view> base_url = std::nullopt) const;
    std::expected<bool, UrlPatternError> test(
        const UrlPatternInput& input,
        std::optional<std::string_view> base_url = std::nullopt) const;

    // Matching a parsed URL, such as the address of a page.
    std::optional<UrlPatternResult> exec(const Url& url) const;
    bool test(const Url& url) const;

    // The normalised pattern string of each component.
    const std::string& protocol() const { return component(UrlPatternComponent::protocol).pattern_string; }
    const std::string& username() const { return component(UrlPatternComponent::username).pattern_string; }
    const std::string& password() const { return component(UrlPatternComponent::password).pattern_string; }
    const std::string& hostname() const { return component(UrlPatternComponent::hostname).pattern_string; }
    const std::string& port() const { return component(UrlPatternComponent::port).pattern_string; }
    const std::string& pathname() const { return component(UrlPatternComponent::pathname).pattern_string; }
    const std::string& search() const { return component(UrlPatternComponent::search).pattern_string; }
    const std::string& hash() const { return component(UrlPatternComponent::hash).pattern_string; }
    const std::string& pattern_string(UrlPatternComponent which) const {
        return component(which).pattern_string;
    }
    // The regular expression that a component compiled to (for diagnostics).
    const std::string& regular_expression_source(UrlPatternComponent which) const {
        return component(which).regular_expression_source;
    }

    // https://urlpattern.spec.whatwg.org/#url-pattern-has-regexp-groups
    bool has_regexp_groups() const;

    // https://urlpattern.spec.whatwg.org/#component
    struct Component {
        std::string pattern_string;
        std::string regular_expression_source;
        std::shared_ptr<const pattern::RegularExpression> regular_expression;
        std::vector<std::string> group_name_list;
        bool has_regexp_groups = false;
    };

private:
    UrlPattern() = default;
    const Component& component(UrlPatternComponent which) const {
        return components_[static_cast<std::size_t>(which)];
    }
    std::optional<UrlPatternResult> match_components(std::vector<UrlPatternInput> inputs,
                                                     const std::string (&values)[8]) const;

    Component components_[8];
};

}  // namespace kabuk::url
