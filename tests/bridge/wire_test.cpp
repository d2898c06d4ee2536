/*
 * Tests for the bridge's wire helpers: a strict unsigned 32-bit decimal parser, a header-text
 * check, a lossy percent decoder, and a JSON parser whose error text must match the JSON library's
 * own message. The parser and decoder use parameterised suites. Each row carries a name used as
 * the test suffix, an input and the expected result, so a failing row is reported by name. Each
 * test calls one helper directly; the tests share no state and need no order.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kabuk/bridge/wire.hpp"

namespace kabuk::bridge::wire {
namespace {

// One parse_u32 row; a nullopt value means the text must be rejected, not parsed as zero.
struct U32Case {
    const char* name;
    const char* text;
    std::optional<std::uint32_t> value;
};

class U32Test : public ::testing::TestWithParam<U32Case> {};

// Comparing optionals checks both that a value was produced and that it is the right one.
TEST_P(U32Test, Parses) { EXPECT_EQ(parse_u32(GetParam().text), GetParam().value); }

// The rows fix the accepted form as at most one plus followed by ASCII decimal digits, with any
// number of leading zeros while the value fits. So 4294967295 (2^32 − 1) passes even with fourteen
// zeros in front, but 4294967296 fails. A minus, even on zero, trailing space, a hex prefix,
// non-ASCII bytes and empty text all fail.
INSTANTIATE_TEST_SUITE_P(Wire, U32Test,
                         ::testing::Values(U32Case{"Zero", "0", 0u}, U32Case{"Plus", "+12", 12u},
                                           U32Case{"Max", "4294967295", 4294967295u},
                                           U32Case{"ManyLeadingZeros", "000000000000004294967295", 4294967295u},
                                           U32Case{"OneAboveMax", "4294967296", std::nullopt},
                                           U32Case{"FarAboveMax", "99999999999999999999999", std::nullopt},
                                           U32Case{"Empty", "", std::nullopt}, U32Case{"PlusAlone", "+", std::nullopt},
                                           U32Case{"TwoPluses", "++1", std::nullopt},
                                           U32Case{"Minus", "-1", std::nullopt},
                                           U32Case{"MinusZero", "-0", std::nullopt},
                                           U32Case{"Space", "1 ", std::nullopt},
                                           U32Case{"Hex", "0x10", std::nullopt},
                                           U32Case{"FullWidthDigit", "\xef\xbc\x91", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

// The cases show the accepted range is the bytes from space to tilde plus tab, and the empty
// string passes. Newline, 0x7f, 0x1f, bytes above 0x7f and an embedded NUL each fail.
TEST(Wire, HeaderTextIsPrintableAsciiAndTab) {
    EXPECT_TRUE(is_header_text(""));
    EXPECT_TRUE(is_header_text("application/json; charset=utf-8\t~"));
    // The NUL case needs the length-taking constructor, since building from a C string would stop
    // at the NUL. The failure message dumps the input as ASCII-escaped JSON, replacing invalid
    // UTF-8, so control and high bytes print readably.
    for (std::string bad : {std::string("a\nb"), std::string("\x7f"), std::string("\x1f"), std::string("\xc3\xa9"),
                            std::string("a\0b", 3)})
        EXPECT_FALSE(is_header_text(bad)) << nlohmann::json(bad).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// One percent_decode_lossy row; output is a std::string so it can hold the embedded NUL.
struct DecodeCase {
    const char* name;
    const char* input;
    std::string output;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Decodes) { EXPECT_EQ(percent_decode_lossy(GetParam().input), GetParam().output); }

// Escapes of either hex case decode. A percent without two hex digits after it is copied as is, so
// "a%4" stays. Decoding is a single pass: "%2541" gives "%41", not "A". Decoded bytes that are not
// valid UTF-8 become the replacement character EF BF BD. A truncated sequence yields one
// replacement, while a surrogate, an overlong form or a value above the Unicode range yields one
// per byte. The same applies to raw invalid bytes in the input.
INSTANTIATE_TEST_SUITE_P(
    Wire, DecodeTest,
    ::testing::Values(DecodeCase{"Plain", "set_title", "set_title"},
                      DecodeCase{"Key", "plugin%3Awindow%7Cset_title", "plugin:window|set_title"},
                      DecodeCase{"LowerHex", "%3a%7c", ":|"}, DecodeCase{"Utf8", "%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
                      DecodeCase{"PercentAtEnd", "a%", "a%"}, DecodeCase{"OneDigitAtEnd", "a%4", "a%4"},
                      DecodeCase{"NotHex", "%zz%4g", "%zz%4g"}, DecodeCase{"EncodedPercent", "%2541", "%41"},
                      DecodeCase{"Nul", "a%00b", std::string("a\0b", 3)},
                      DecodeCase{"LoneContinuation", "%80", "\xEF\xBF\xBD"},
                      DecodeCase{"TruncatedSequence", "%E2%82", "\xEF\xBF\xBD"},
                      DecodeCase{"TruncatedThenAscii", "%E2%82a", "\xEF\xBF\xBD" "a"},
                      DecodeCase{"Surrogate", "%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      DecodeCase{"Overlong", "%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      DecodeCase{"AboveUnicode", "%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      DecodeCase{"FourBytes", "%F0%9F%8E%AC", "\xF0\x9F\x8E\xAC"},
                      DecodeCase{"RawInvalidByte", "\xFF", "\xEF\xBF\xBD"}),
    [](const auto& row) { return std::string(row.param.name); });

// Line and column come from the byte position; they must agree with the parser's own count.
TEST(Wire, JsonErrorPositionAgreesWithTheParser) {
    // Every input is malformed JSON, several with newlines, so the library must throw and line
    // counting is exercised across lines. A successful parse is itself reported as a failure.
    for (std::string input : {"{", "", "[1,\n2,\n\n  x]", "{\"a\":\n}", "[1]\n\n]", "\n", "{\"a\":\"\n\"}"}) {
        try {
            nlohmann::json parsed = nlohmann::json::parse(input);
            ADD_FAILURE() << input << " parsed as " << parsed.dump();
        } catch (const nlohmann::json::parse_error& e) {
            // The result converts to false on error and carries the message in error().
            auto parsed = parse_json(input);
            ASSERT_FALSE(parsed) << input;
            const std::string& text = parsed.error();
            std::string what = e.what();
            auto at = what.find(" at line ");
            auto colon = what.find(": ", at);
            ASSERT_NE(colon, std::string::npos) << what;
            std::string position = what.substr(at, colon - at);  // " at line L, column C"
            position.erase(position.find(','), 1);
            EXPECT_EQ(text, what.substr(colon + 2) + position) << input;
        }
    }
}

}  // namespace
}  // namespace kabuk::bridge::wire
