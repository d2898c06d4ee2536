/*
 * Checks parse_media_type against a table of named inputs, each with the lowercase essence it must
 * yield or nullopt when parsing must fail. Accepted rows cover case folding, surrounding
 * whitespace, dropped parameters (even malformed ones) and the full set of token punctuation.
 * Rejected rows cover a missing slash, an empty type or subtype, inner spaces, a second slash and
 * quotes.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kabuk/bridge/media_type.hpp"

namespace kabuk::bridge {
namespace {

struct MediaTypeCase {
    const char* name;
    const char* input;
    std::optional<std::string> essence;  // nullopt: failure
};

class MediaTypeTest : public ::testing::TestWithParam<MediaTypeCase> {};

TEST_P(MediaTypeTest, Parses) {
    std::optional<MediaType> parsed = parse_media_type(GetParam().input);
    // A failed parse is mapped to nullopt, so one comparison checks both accepted and rejected
    // rows.
    EXPECT_EQ(parsed ? std::optional(parsed->essence()) : std::nullopt, GetParam().essence);
}

// The lambda turns each row's name into the test name's suffix, so the names must be unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    MediaType, MediaTypeTest,
    ::testing::Values(MediaTypeCase{"Simple", "application/json", "application/json"},
                      MediaTypeCase{"UpperCase", "Application/JSON", "application/json"},
                      MediaTypeCase{"Surrounded", " \t\r\napplication/json\t ", "application/json"},
                      MediaTypeCase{"Parameters", "application/json;charset=utf-8", "application/json"},
                      MediaTypeCase{"SpaceBeforeParameters", "text/plain   ;a=b", "text/plain"},
                      MediaTypeCase{"BrokenParametersIgnored", "text/plain;;=;\"x", "text/plain"},
                      MediaTypeCase{"TokenPunctuation", "a!#$%&'*+-.^_`|~/b", "a!#$%&'*+-.^_`|~/b"},
                      MediaTypeCase{"Empty", "", std::nullopt},
                      MediaTypeCase{"NoSlash", "json", std::nullopt},
                      MediaTypeCase{"EmptyType", "/json", std::nullopt},
                      MediaTypeCase{"EmptySubtype", "application/", std::nullopt},
                      MediaTypeCase{"EmptySubtypeBeforeParameters", "application/ ;a=b", std::nullopt},
                      MediaTypeCase{"SpaceInType", "appli cation/json", std::nullopt},
                      MediaTypeCase{"SpaceBeforeSlash", "application /json", std::nullopt},
                      MediaTypeCase{"SecondSlash", "a/b/c", std::nullopt},
                      MediaTypeCase{"QuoteInSubtype", "text/\"plain\"", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kabuk::bridge
