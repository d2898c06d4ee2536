// The pattern-string machinery on its own: tokenizer, parser, and the two generators, with an
// encoding callback that passes text through unchanged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kabuk/url/pattern/pattern_string.hpp"

namespace kabuk::url::pattern {
namespace {

// Each token is printed as its type name, then '@', then its code-point index, then its value in
// quotes if the value is not empty. Tokens are joined by single spaces. For example, a name token
// at index 1 with value id prints as name@1'id'.
std::string describe(const std::vector<Token>& tokens) {
    // The table is indexed by the integer value of the token type, so its order has to match the
    // order in which the token type's enumerators are declared.
    static const char* const names[] = {"open",     "close",          "regexp",   "name", "char",
                                        "escaped",  "modifier",       "asterisk", "end",  "invalid"};
    std::string out;
    for (const Token& t : tokens) {
        // The separator goes only between tokens, so the text never starts with a space.
        if (!out.empty()) out += ' ';
        out += names[static_cast<int>(t.type)];
        out += '@' + std::to_string(t.index);
        // A token with an empty value prints without quotes. That is why each expected string ends
        // in a bare end@N.
        if (!t.value.empty()) out += "'" + t.value + "'";
    }
    return out;
}

struct TokenizeCase {
    const char* name;
    const char* input;
    TokenizePolicy policy;
    // When this is nullptr, tokenize must return an error instead of tokens.
    const char* expected;  // nullptr: an error
};

class Tokenize : public testing::TestWithParam<TokenizeCase> {};

TEST_P(Tokenize, GivesTheTokens) {
    const TokenizeCase& c = GetParam();
    // The input is decoded to code points first. In the UnicodeName row, "é:café" gives name@1 and
    // end@6 even though its UTF-8 form is longer.
    auto tokens = tokenize(decode_utf8(c.input), c.policy);
    if (!c.expected) {
        // The streamed text is only evaluated when the check fails, which means a value is present
        // and describe has tokens to render.
        EXPECT_FALSE(tokens.has_value()) << describe(*tokens);
        return;
    }
    // ASSERT ends the test on an error, so the comparison below never reads an error as tokens.
    ASSERT_TRUE(tokens.has_value()) << tokens.error().message;
    EXPECT_EQ(describe(*tokens), c.expected);
}

// Trace of the first row: '/' is at 0 and ':' at 1, so the name starts at 1. The '(' at 4 opens
// the regexp, ')' at 8 closes it, '?' is at 9, and the end is at 10, the input's length. Each
// row's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, Tokenize,
    testing::Values(
        TokenizeCase{"NameRegexpModifier", "/:id(\\d+)?", TokenizePolicy::strict,
                     "char@0'/' name@1'id' regexp@4'\\d+' modifier@9'?' end@10"},
        TokenizeCase{"EscapesAndGroups", "{a\\:b}*", TokenizePolicy::strict,
                     "open@0'{' char@1'a' escaped@2':' char@4'b' close@5'}' asterisk@6'*' end@7"},
        // Indices count code points, not UTF-8 bytes.
        TokenizeCase{"UnicodeName", "é:café", TokenizePolicy::strict, "char@0'é' name@1'café' end@6"},
        TokenizeCase{"NameStopsAtNonIdentifier", ":a-b", TokenizePolicy::strict,
                     "name@0'a' char@2'-' char@3'b' end@4"},
        TokenizeCase{"NestedLookaheadGroup", "((?=a)b)", TokenizePolicy::strict,
                     "regexp@0'(?=a)b' end@8"},
        TokenizeCase{"StrictColonWithoutName", ":", TokenizePolicy::strict, nullptr},
        TokenizeCase{"StrictTrailingBackslash", "a\\", TokenizePolicy::strict, nullptr},
        TokenizeCase{"StrictEmptyRegexp", "()", TokenizePolicy::strict, nullptr},
        TokenizeCase{"StrictRegexpStartingWithQuestionMark", "(?a)", TokenizePolicy::strict, nullptr},
        TokenizeCase{"StrictCapturingNestedGroup", "((a))", TokenizePolicy::strict, nullptr},
        TokenizeCase{"StrictNonAsciiRegexp", "(é)", TokenizePolicy::strict, nullptr},
        TokenizeCase{"StrictUnclosedRegexp", "(a", TokenizePolicy::strict, nullptr},
        // The lenient policy turns each error into an invalid-char token and goes on.
        TokenizeCase{"LenientColonWithoutName", "a:/", TokenizePolicy::lenient,
                     "char@0'a' invalid@1':' char@2'/' end@3"},
        TokenizeCase{"LenientUnclosedRegexp", "(ab", TokenizePolicy::lenient,
                     "invalid@0'(' char@1'a' char@2'b' end@3"}),
    [](const auto& row) { return std::string(row.param.name); });

// The callback never fails and returns text unchanged, so the expected regular expressions and
// pattern strings contain the raw input characters.
const EncodingCallback identity = [](std::string_view v) -> std::expected<std::string, UrlPatternError> {
    return std::string(v);
};

struct PatternCase {
    const char* name;
    const char* input;
    // The table's expected values show the effect of this flag. Pathname options make segments
    // match [^\/]+? with '/' as the prefix, while default options make them match [^]+?.
    bool pathname;  // pathname options, else default options
    const char* regular_expression;
    // This is the expected name list in capture order. Wildcards and unnamed regexp groups get
    // numbered names starting at "0".
    std::vector<std::string> names;
    const char* pattern_string;
};

class ParseAndGenerate : public testing::TestWithParam<PatternCase> {};

TEST_P(ParseAndGenerate, GivesRegularExpressionAndPatternString) {
    const PatternCase& c = GetParam();
    // The same options are passed to the parser and to both generators, because the segment
    // wildcard and the prefix handling depend on them.
    const Options options = c.pathname ? pathname_options() : default_options();
    auto parts = parse_pattern_string(c.input, options, identity);
    ASSERT_TRUE(parts.has_value()) << parts.error().message;
    auto generated = generate_regular_expression_and_name_list(*parts, options);
    EXPECT_EQ(generated.regular_expression, c.regular_expression);
    EXPECT_EQ(generated.name_list, c.names);
    // The generated string is the canonical form and can differ from the input. For example,
    // "a{b}c" comes back as "abc".
    EXPECT_EQ(generate_pattern_string(*parts, options), c.pattern_string);
}

// In OptionalSegmentTakesThePrefix, the '?' covers both the "\/" prefix and the capture, so
// "/:id?" also matches an empty pathname. RepeatedSegment repeats the prefix inside the group.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAndGenerate,
    testing::Values(
        PatternCase{"FixedText", "/foo.bar", true, "^\\/foo\\.bar$", {}, "/foo.bar"},
        PatternCase{"NamedSegment", "/:id", true, "^(?:\\/([^\\/]+?))$", {"id"}, "/:id"},
        PatternCase{"OptionalSegmentTakesThePrefix", "/:id?", true, "^(?:\\/([^\\/]+?))?$", {"id"},
                    "/:id?"},
        PatternCase{"RepeatedSegment", "/:id+", true,
                    "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$", {"id"}, "/:id+"},
        PatternCase{"ZeroOrMoreWithPrefix", "/:id*", true,
                    "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))?$", {"id"}, "/:id*"},
        PatternCase{"WildcardGetsNumberedName", "/*", true, "^(?:\\/(.*))$", {"0"}, "/*"},
        PatternCase{"RegexpGroupWithoutPrefix", "(\\d+)", false, "^(\\d+)$", {"0"}, "(\\d+)"},
        PatternCase{"RepeatedGroupWithoutPrefix", "(a)+", false, "^((?:a)+)$", {"0"}, "(a)+"},
        PatternCase{"OptionalFixedGroup", "{abc}?", false, "^(?:abc)?$", {}, "{abc}?"},
        PatternCase{"PlainBracesMerge", "a{b}c", false, "^abc$", {}, "abc"},
        PatternCase{"GroupWithSuffix", "{:a.x}", false, "^(?:([^]+?)\\.x)$", {"a"}, "{:a.x}"},
        PatternCase{"SegmentEquivalentRegexpBecomesName", "/([^\\/]+?)", true,
                    "^(?:\\/([^\\/]+?))$", {"0"}, "/([^\\/]+?)"},
        // A name followed by a name character needs braces to stay a separate group.
        PatternCase{"NameBeforeNameCharacter", "{:a}b", false, "^([^]+?)b$", {"a"}, "{:a}b"},
        PatternCase{"WildcardAfterGroupIsWrittenAsRegexp", ":a*", false, "^((?:[^]+?)*)$", {"a"},
                    ":a*"},
        PatternCase{"EscapedSyntaxInFixedText", "a\\*b\\:c", false, "^a\\*b:c$", {}, "a\\*b\\:c"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ParsePatternString, RefusesMalformedPatterns) {
    // Every input must be refused. Cases include the duplicate name id, a brace left open, a brace
    // closed with none open, nested braces, and a trailing close brace. The last case has ":0",
    // which collides with the numbered name a wildcard receives.
    for (const char* input : {"/:id/:id", "{a", "a}", "{:a{b}}", "(a)(b)?c}", "/*/*/:0"}) {
        SCOPED_TRACE(input);
        EXPECT_FALSE(parse_pattern_string(input, pathname_options(), identity).has_value());
    }
}

TEST(ParsePatternString, EncodingCallbackErrorsReachTheCaller) {
    // An error returned by the encoding callback must come back from the parser with its message
    // unchanged, instead of being swallowed or replaced.
    const EncodingCallback refuse = [](std::string_view) -> std::expected<std::string, UrlPatternError> {
        return std::unexpected(UrlPatternError{"refused"});
    };
    auto parts = parse_pattern_string("/a/:b", pathname_options(), refuse);
    ASSERT_FALSE(parts.has_value());
    EXPECT_EQ(parts.error().message, "refused");
}

// The second argument selects between start rules and continuation rules. Digits and the zero
// width joiner are only valid as continuations, while '$', '_' and letters can also start a name.
TEST(NameCodePoints, FollowIdentifierRules) {
    EXPECT_TRUE(is_valid_name_code_point(U'$', true));
    EXPECT_TRUE(is_valid_name_code_point(U'_', true));
    EXPECT_TRUE(is_valid_name_code_point(U'a', true));
    EXPECT_FALSE(is_valid_name_code_point(U'1', true));
    EXPECT_TRUE(is_valid_name_code_point(U'1', false));
    EXPECT_TRUE(is_valid_name_code_point(0x2118, true));   // Other_ID_Start
    EXPECT_TRUE(is_valid_name_code_point(0x200D, false));  // ZWJ continues, never starts
    EXPECT_FALSE(is_valid_name_code_point(0x200D, true));
    EXPECT_FALSE(is_valid_name_code_point(U'-', false));
    EXPECT_FALSE(is_valid_name_code_point(0x1F6B2, false));  // an emoji
}

TEST(Utf8, IllFormedInputBecomesReplacementCharacters) {
    EXPECT_EQ(decode_utf8("a\xC3\xA9"), U"a\u00e9");
    // Each byte of the encoded surrogate becomes its own U+FFFD. A lead byte left alone at the end
    // of the input also yields one.
    EXPECT_EQ(decode_utf8("\xED\xA0\xBD"), U"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
    EXPECT_EQ(decode_utf8("\xC3"), U"\uFFFD");
    EXPECT_EQ(encode_utf8(U"\U0001F6B2"), "\xF0\x9F\x9A\xB2");
}

}  // namespace
}  // namespace kabuk::url::pattern
