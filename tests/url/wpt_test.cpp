// The web-platform-tests URL data: every row a named case.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "exact_copy.hpp"
#include "kabuk/url/parser.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::url {
namespace {

using nlohmann::json;
using test::ExactCopy;

json load(const std::string& file)
{
    std::ifstream in(std::string(KABUK_WPT_DATA_DIR) + "/" + file);
    return json::parse(in);
}

// A GoogleTest name: the row's position, then the start of its input.
std::string case_name(std::size_t row, std::string_view input)
{
    std::string name = "row" + std::to_string(row);
    if (!input.empty()) name.push_back('_');
    for (char c : input.substr(0, 48)) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

std::optional<Url> parse_exact(std::string_view input, const Url* base = nullptr)
{
    const ExactCopy copy(input);
    auto result = parse(copy, base);
    if (!result) return std::nullopt;
    return std::move(*result);
}

// urltestdata.json

struct UrlCase {
    std::size_t row = 0;
    std::string input;
    std::optional<std::string> base;
    bool failure = false;
    std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
    std::optional<std::string> origin;
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << json(c.input).dump() << " against " << (c.base ? json(*c.base).dump() : "no base");
}

std::vector<UrlCase> url_cases()
{
    std::vector<UrlCase> cases;
    const json data = load("urltestdata.json");
    for (std::size_t row = 0; row < data.size(); ++row) {
        const json& entry = data[row];
        if (!entry.is_object()) continue;
        UrlCase c;
        c.row = row;
        c.input = entry.at("input").get<std::string>();
        if (entry.contains("base") && !entry.at("base").is_null()) c.base = entry.at("base").get<std::string>();
        c.failure = entry.value("failure", false);
        if (!c.failure) {
            c.href = entry.at("href");
            c.protocol = entry.at("protocol");
            c.username = entry.at("username");
            c.password = entry.at("password");
            c.host = entry.at("host");
            c.hostname = entry.at("hostname");
            c.port = entry.at("port");
            c.pathname = entry.at("pathname");
            c.search = entry.at("search");
            c.hash = entry.at("hash");
            if (entry.contains("origin")) c.origin = entry.at("origin").get<std::string>();
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

class UrlTestData : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlTestData, Parses)
{
    const UrlCase& c = GetParam();
    std::optional<Url> base;
    if (c.base) {
        base = parse_exact(*c.base);
        if (!base) {
            EXPECT_TRUE(c.failure) << "the base does not parse";
            return;
        }
    }
    const auto url = parse_exact(c.input, base ? &*base : nullptr);
    if (c.failure) {
        EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->protocol(), c.protocol);
    EXPECT_EQ(url->username(), c.username);
    EXPECT_EQ(url->password(), c.password);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->hostname(), c.hostname);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->pathname(), c.pathname);
    EXPECT_EQ(url->search(), c.search);
    EXPECT_EQ(url->hash(), c.hash);
    if (c.origin) {
        EXPECT_EQ(url->origin(), *c.origin);
    }

    // The serialisation is a fixed point of the parser.
    const auto again = parse_exact(url->href());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(url_cases()),
                         [](const testing::TestParamInfo<UrlCase>& row_info) {
                             return case_name(row_info.param.row, row_info.param.input);
                         });

// toascii.json

struct HostCase {
    std::size_t row = 0;
    std::string input;
    std::optional<std::string> output;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << json(c.input).dump(); }

std::vector<HostCase> host_cases()
{
    std::vector<HostCase> cases;
    const json data = load("toascii.json");
    for (std::size_t row = 0; row < data.size(); ++row) {
        const json& entry = data[row];
        if (!entry.is_object()) continue;
        HostCase c;
        c.row = row;
        c.input = entry.at("input");
        if (!entry.at("output").is_null()) c.output = entry.at("output").get<std::string>();
        cases.push_back(std::move(c));
    }
    return cases;
}

// Rows whose expectations follow the UTS #46 data of Unicode 15.1 and later (U+1E9E now maps to
// U+00DF; U+180E and U+206B are now ignored; U+04C0, U+2183 and U+2F868 are now mapped). ICU
// with older Unicode data cannot pass them; they run again as soon as ICU is new enough.
bool needs_newer_idna_data(std::string_view input)
{
    static constexpr std::string_view rows[] = {
        "look\u180Eout.net", "look\u206Bout.net", "\u04C0.com", "\u2183.com",
        "\U0002F868.com", "\u1E9E.com", "\u1E9E.foo.com",
    };
    UVersionInfo version;
    u_getUnicodeVersion(version);
    if (version[0] > 15 || (version[0] == 15 && version[1] >= 1)) return false;
    for (std::string_view row : rows)
        if (row == input) return true;
    return false;
}

class ToAscii : public testing::TestWithParam<HostCase> {
protected:
    void SetUp() override
    {
        if (needs_newer_idna_data(GetParam().input))
            GTEST_SKIP() << "expects UTS #46 data newer than this ICU's Unicode " << U_UNICODE_VERSION;
    }
};

TEST_P(ToAscii, InUrl)
{
    const HostCase& c = GetParam();
    const auto url = parse_exact("https://" + c.input + "/x");
    if (!c.output) {
        EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), *c.output);
    EXPECT_EQ(url->hostname(), *c.output);
    EXPECT_EQ(url->pathname(), "/x");
    EXPECT_EQ(url->href(), "https://" + *c.output + "/x");
}

// The URL API's host and hostname setters: the basic URL parser over "https://x/x" with the
// host or hostname state as state override. A failure leaves the host "x".
std::string after_setting(detail::State state, std::string_view value)
{
    detail::UrlRecord record = detail::to_record(*parse("https://x/x"));
    const ExactCopy copy(value);
    (void)detail::basic_parse(copy, nullptr, record, state);
    const Url url = detail::serialize(record);
    return std::string(state == detail::State::host ? url.host() : url.hostname());
}

TEST_P(ToAscii, HostSetter)
{
    const HostCase& c = GetParam();
    EXPECT_EQ(after_setting(detail::State::host, c.input), c.output.value_or("x"));
}

TEST_P(ToAscii, HostnameSetter)
{
    const HostCase& c = GetParam();
    EXPECT_EQ(after_setting(detail::State::hostname, c.input), c.output.value_or("x"));
}

INSTANTIATE_TEST_SUITE_P(Wpt, ToAscii, testing::ValuesIn(host_cases()),
                         [](const testing::TestParamInfo<HostCase>& row_info) {
                             return case_name(row_info.param.row, row_info.param.input);
                         });

// percent-encoding.json, UTF-8 only: the value as a query and as a fragment.

struct EncodingCase {
    std::size_t row = 0;
    std::string input;
    std::string utf8;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << json(c.input).dump(); }

std::vector<EncodingCase> encoding_cases()
{
    std::vector<EncodingCase> cases;
    const json data = load("percent-encoding.json");
    for (std::size_t row = 0; row < data.size(); ++row) {
        const json& entry = data[row];
        if (!entry.is_object()) continue;
        cases.push_back({row, entry.at("input"), entry.at("output").at("utf-8")});
    }
    return cases;
}

class PercentEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(PercentEncoding, Utf8QueryAndFragment)
{
    const EncodingCase& c = GetParam();
    const auto url = parse_exact("https://doesnotmatter.invalid/?" + c.input + "#" + c.input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->search(), "?" + c.utf8);
    EXPECT_EQ(url->hash(), "#" + c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Wpt, PercentEncoding, testing::ValuesIn(encoding_cases()),
                         [](const testing::TestParamInfo<EncodingCase>& row_info) {
                             return case_name(row_info.param.row, row_info.param.input);
                         });

}  // namespace
}  // namespace kabuk::url
