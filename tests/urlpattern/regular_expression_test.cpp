// The regular expression engine behind URL pattern components.

#include <gtest/gtest.h>

#include <string>

#include "kabuk/url/pattern/regular_expression.hpp"

namespace kabuk::url::pattern {
namespace {

// The captures joined by '|', "-" for one that took no part; "no match" without a match.
std::string run(const std::string& source, const std::string& input, bool ignore_case = false) {
    // A compile failure is returned as "error: " followed by the message, so a source that fails
    // to compile never compares equal to an expected match string.
    auto re = RegularExpression::compile(source, ignore_case);
    if (!re) return "error: " + re.error();
    auto result = re->exec(input);
    if (!result) return "no match";
    std::string out;
    // Element 0 is the whole match, and the numbered captures follow it in order.
    for (std::size_t i = 0; i < result->size(); ++i) {
        if (i) out += '|';
        // "-" marks a capture that is undefined and "" marks one that is empty.
        // OptionalGroupLeftUndefined expects "|-", meaning an empty match with its group
        // undefined.
        out += (*result)[i] ? *(*result)[i] : "-";
    }
    return out;
}

struct MatchCase {
    const char* name;
    const char* source;
    const char* input;
    const char* expected;
    // This defaults to false, so only the IgnoreCase row sets it.
    bool ignore_case = false;
};

class Match : public testing::TestWithParam<MatchCase> {};

TEST_P(Match, FollowsEcmaScriptSemantics) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(run(c.source, c.input, c.ignore_case), c.expected);
}

// Trace of AlternationOrder on "abcd": the first alternative "a" is tried first, then "c" fails at
// "bcd" and "bcd" matches, so the result is a|bcd. CountedRepetition shows that the greedy {2,3}
// takes three and leaves two, while the lazy form takes two.
INSTANTIATE_TEST_SUITE_P(
    Table, Match,
    testing::Values(
        MatchCase{"LazySegment", "^(?:\\/([^\\/]+?))$", "/abc", "/abc|abc"},
        MatchCase{"LazySegmentStopsAtDelimiter", "^(?:\\/([^\\/]+?))$", "/a/b", "no match"},
        MatchCase{"GreedyWildcardThenLazy", "^(.*)([^]+?)$", "abc", "abc|ab|c"},
        MatchCase{"LazyFirstTakesTheLeast", "^([^]+?)(.*)$", "abc", "abc|a|bc"},
        MatchCase{"RepeatedSegments", "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$", "/a/b/c",
                  "/a/b/c|a/b/c"},
        MatchCase{"OptionalGroupLeftUndefined", "^(?:\\/([^\\/]+?))?$", "", "|-"},
        MatchCase{"Alternation", "^(blank|sourcedoc)$", "sourcedoc", "sourcedoc|sourcedoc"},
        MatchCase{"AlternationOrder", "^(a|ab)(c|bcd)$", "abcd", "abcd|a|bcd"},
        MatchCase{"CountedRepetition", "^(a{2,3})(a*)$", "aaaaa", "aaaaa|aaa|aa"},
        MatchCase{"LazyCountedRepetition", "^(a{2,3}?)(a*)$", "aaaaa", "aaaaa|aa|aaa"},
        MatchCase{"EmptyLoopIterationsStop", "^((?:.*)*)$", "bar/baz", "bar/baz|bar/baz"},
        MatchCase{"EmptyLoopOnEmptyInput", "^((?:.*)+)$", "", "|"},
        MatchCase{"CapturesResetPerIteration", "^(?:(a)|b)*$", "ab", "ab|-"},
        MatchCase{"Backreference", "^(a+)-\\1$", "aa-aa", "aa-aa|aa"},
        MatchCase{"BackreferenceMismatch", "^(a+)-\\1$", "aa-a", "no match"},
        MatchCase{"NamedGroupCaptures", "^(?<x>a)(b)\\k<x>$", "aba", "aba|a|b"},
        MatchCase{"Lookahead", "^(?=ab)(a)(b)$", "ab", "ab|a|b"},
        MatchCase{"NegativeLookahead", "^(?!ab)(.*)$", "ab", "no match"},
        MatchCase{"ClassEscapes", "^([\\d\\s]+)(\\w+)$", "1 2abc_", "1 2abc_|1 2|abc_"},
        MatchCase{"NegatedClassEscape", "^([\\D]+)$", "ab", "ab|ab"},
        MatchCase{"WordBoundary", "^a\\b.*$", "a-b", "a-b"},
        MatchCase{"DotSkipsLineTerminators", "^(.*)$", "a\nb", "no match"},
        MatchCase{"CodePointsNotBytes", "^(.)(.)$", "\xC3\xA9x", "\xC3\xA9x|\xC3\xA9|x"},
        MatchCase{"HexAndUnicodeEscapes", "^\\x41\\u0042\\u{43}$", "ABC", "ABC"},
        MatchCase{"UnanchoredSearch", "b(c)", "abcd", "bc|c"},
        MatchCase{"IgnoreCase", "^(foo)[a-c]$", "FOOB", "FOOB|FOO", true},
        MatchCase{"CaseSensitiveByDefault", "^foo$", "FOO", "no match"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RegularExpression, RefusesInvalidAndUnsupportedSyntax) {
    // Every source here must be refused at compile time. The list covers unknown escapes,
    // unbalanced brackets or braces, a quantifier with nothing before it, bad ranges,
    // backreferences to missing or duplicate groups, lookbehind, Unicode property escapes, set
    // operations, a quantified lookahead, an out-of-range code point and inline modifier groups.
    for (const char* source :
         {"(\\m)", "(\\H)", "((?R))", "a{", "a}", "a]", "*a", "(a", "a)", "[b-a]", "\\2(a)",
          "\\k<y>(?<x>a)", "(?<x>a)(?<x>b)", "(?<=a)b", "(?<!a)b", "\\p{L}", "[\\p{L}]",
          "[[a-z]--a]", "[\\d&&[0-1]]", "[a&&b]", "[(]", "[a-\\d]", "(?=a)*", "\\u{110000}",
          "[a--b]", "(?i:a)"}) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(RegularExpression::compile(source, false).has_value());
    }
}

// Backtracking state lives on the heap: a long input deepens no call stack. A recursive
// matcher overflows a thread's stack on inputs much shorter than these.
TEST(RegularExpression, MatchesLongInputsWithoutDeepRecursion) {
    // The path is a slash followed by 2^20 letters. Capture 1 must hold all of them.
    const std::string path = "/" + std::string(1 << 20, 'a');
    auto wildcard = RegularExpression::compile("^(?:\\/(.*))?$", false);
    ASSERT_TRUE(wildcard.has_value());
    auto result = wildcard->exec(path);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ((*result)[1]->size(), std::size_t{1} << 20);

    std::string segments;
    // This builds 100000 "/a" segments. Adding a final "/" leaves an empty last segment, which
    // [^\/]+? cannot match, so the second test must be false.
    for (int i = 0; i < 100000; ++i) segments += "/a";
    auto repeated = RegularExpression::compile("^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$", false);
    ASSERT_TRUE(repeated.has_value());
    EXPECT_TRUE(repeated->test(segments));
    EXPECT_FALSE(repeated->test(segments + "/"));
}

}  // namespace
}  // namespace kabuk::url::pattern
