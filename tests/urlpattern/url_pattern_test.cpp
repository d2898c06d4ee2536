// The API beyond the shared data: matching parsed URLs, as the command grants do.

#include <gtest/gtest.h>

#include "kabuk/url/pattern/url_pattern.hpp"

namespace kabuk::url {
namespace {

TEST(UrlPattern, MatchesParsedPageAddresses) {
    // The pattern gives no port. The test expects it to match only an unspecified port, so the URL
    // with port 8443 fails while the query and fragment of the hit URL are accepted.
    auto pattern = UrlPattern::create(std::string("https://*.example.com/app/*"));
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    auto hit = parse("https://www.example.com/app/films?x=1#top");
    auto other_port = parse("https://www.example.com:8443/app/films");
    auto other_scheme = parse("http://www.example.com/app/films");
    ASSERT_TRUE(hit && other_port && other_scheme);
    EXPECT_TRUE(pattern->test(*hit));
    EXPECT_FALSE(pattern->test(*other_port));
    EXPECT_FALSE(pattern->test(*other_scheme));

    auto result = pattern->exec(*hit);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->inputs.size(), 1u);
    // inputs holds the matched URL as its full serialized string.
    EXPECT_EQ(std::get<std::string>(result->inputs[0]), "https://www.example.com/app/films?x=1#top");
    ASSERT_EQ(result->hostname.groups.size(), 1u);
    // The hostname wildcard captures the subdomain before the dot, and the pathname wildcard
    // captures the text after "/app/".
    EXPECT_EQ(result->hostname.groups[0].second, "www");
    EXPECT_EQ(result->pathname.groups[0].second, "films");
}

TEST(UrlPattern, GroupsKeepPatternOrderAndUndefinedValues) {
    // exec returns an error on failure and null on no match, so a present result needs two
    // has_value checks.
    auto pattern = UrlPattern::create(UrlPatternInit{.pathname = "/:b/:a?"});
    ASSERT_TRUE(pattern.has_value());
    auto result = pattern->exec(UrlPatternInit{.pathname = "/x"});
    ASSERT_TRUE(result.has_value() && result->has_value());
    const auto& groups = (**result).pathname.groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::pair<std::string, std::optional<std::string>>{"b", "x"}));
    // The groups follow the order of the pattern, b before a, not the order of their names. The
    // optional segment that matched nothing is nullopt, not an empty string.
    EXPECT_EQ(groups[1], (std::pair<std::string, std::optional<std::string>>{"a", std::nullopt}));
}

TEST(UrlPattern, ReportsWhyAPatternIsRefused) {
    // A relative constructor string with no base URL must be refused with a message that is not
    // empty. A lookbehind inside a group must name lookbehind in its message.
    auto relative = UrlPattern::create(std::string("/app/*"));
    ASSERT_FALSE(relative.has_value());
    EXPECT_FALSE(relative.error().message.empty());
    auto unsupported = UrlPattern::create(UrlPatternInit{.pathname = "/((?<=a)b)"});
    ASSERT_FALSE(unsupported.has_value());
    EXPECT_NE(unsupported.error().message.find("lookbehind"), std::string::npos) << unsupported.error().message;
}

TEST(UrlPattern, MatchesVeryLongAddresses) {
    auto pattern = UrlPattern::create(std::string("https://example.com/*"));
    ASSERT_TRUE(pattern.has_value());
    // The path and the query are each 200000 characters long. Matching must still succeed at this
    // length.
    auto url = parse("https://example.com/" + std::string(200000, 'a') + "?" + std::string(200000, 'q'));
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(pattern->test(*url));
}

}  // namespace
}  // namespace kabuk::url
