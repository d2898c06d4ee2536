/*
 * Checks how format_callback_script turns a callback identifier and a JSON text into a runCallback
 * call, and how uses_json_parse_form picks the form. Small values, and any value that is not an
 * object or array, are written inline as given. An object or array above 10,240 bytes is escaped
 * into a single-quoted JSON.parse literal, unless that form, with its escapes, would reach the
 * length limit; then it too stays inline.
 */
#include <string>

#include <gtest/gtest.h>

#include "kabuk/bridge/callback_script.hpp"

namespace kabuk::bridge {
namespace {

const std::string run = "window.__KABUK_INTERNALS__.runCallback(";

// A JSON array of exactly `size` bytes: [" ... "] with a string of apostrophes and backslashes.
std::string array_of_size(std::size_t size) {
    // Starts with the two opening bytes and alternates a and apostrophe until two bytes short, so
    // the two closing bytes make the size exact: size 6 gives ["a'"].
    std::string json = "[\"";
    while (json.size() < size - 2) json += json.size() % 2 ? "'" : "a";
    return json + "\"]";
}

TEST(CallbackScript, ShortValuesAreWrittenUnchanged) {
    EXPECT_EQ(format_callback_script(0, "null"), run + "0, null)");
    EXPECT_EQ(format_callback_script(4294967295u, "{\"a\":'1'}"), run + "4294967295, {\"a\":'1'})");
}

TEST(CallbackScript, ArraysLongerThanTheThresholdAreParsed) {
    std::string at = array_of_size(10'240);
    ASSERT_EQ(at.size(), 10'240u);
    EXPECT_EQ(format_callback_script(7, at), run + "7, " + at + ")");

    std::string above = array_of_size(10'241);
    ASSERT_EQ(above.size(), 10'241u);
    std::string escaped;
    for (char c : above) {
        // Mirrors the escaping expected in the single-quoted literal: each apostrophe and
        // backslash gets a backslash before it.
        if (c == '\'' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    EXPECT_EQ(format_callback_script(7, above), run + "7, JSON.parse('" + escaped + "'))");
}

TEST(CallbackScript, OnlyObjectsAndArraysAreParsed) {
    // 50,000 apostrophes is far past the threshold, yet a string stays inline and unescaped; so
    // does a 20,000-digit number, while an object of similar size switches form.
    std::string string_value = "\"" + std::string(50'000, '\'') + "\"";
    EXPECT_EQ(format_callback_script(1, string_value), run + "1, " + string_value + ")");
    std::string number = std::string(20'000, '1');
    EXPECT_EQ(format_callback_script(1, number), run + "1, " + number + ")");
    std::string object = "{\"k\":\"" + std::string(20'000, 'x') + "\"}";
    EXPECT_TRUE(format_callback_script(1, object).starts_with(run + "1, JSON.parse('{"));
}

TEST(CallbackScript, ParseFormKeepsLineBreaksInsideTheLiteral) {
    // A raw line break would end a single-quoted literal, so CR and LF must come out as \r and \n,
    // and the JSON's two backslashes must become four.
    std::string json = "[\n" + std::string(11'000, ' ') + "\r\n\"\\\\\"]";
    std::string script = format_callback_script(2, json);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_EQ(script.find('\r'), std::string::npos);
    EXPECT_TRUE(script.ends_with("\\r\\n\"\\\\\\\\\"]'))")) << script.substr(script.size() - 20);
}

struct FormCase {
    const char* name;
    std::size_t size;
    std::size_t escaped;
    bool parse_form;
};

class FormTest : public ::testing::TestWithParam<FormCase> {};

// Worked: 1,073,741,807 + 14 = 1,073,741,821 is below the limit, but 1,073,741,808 + 14 =
// 1,073,741,822 is not; each escape adds a byte, so 1,073,741,800 + 8 + 14 reaches the limit and
// stays inline while 7 escapes give the parse form.
TEST_P(FormTest, ChoosesTheForm) {
    EXPECT_EQ(uses_json_parse_form(GetParam().size, GetParam().escaped), GetParam().parse_form);
}

// "JSON.parse('" and "')" add 14 bytes; the form must stay below 1,073,741,822 bytes.
INSTANTIATE_TEST_SUITE_P(CallbackScript, FormTest,
                         ::testing::Values(FormCase{"AtThreshold", 10'240, 0, false},
                                           FormCase{"AboveThreshold", 10'241, 0, true},
                                           FormCase{"LongestForm", 1'073'741'807, 0, true},
                                           FormCase{"FormAtLimit", 1'073'741'808, 0, false},
                                           FormCase{"EscapesCount", 1'073'741'800, 8, false},
                                           FormCase{"EscapesBelowLimit", 1'073'741'800, 7, true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kabuk::bridge
