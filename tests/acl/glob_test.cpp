/*
 * Table-driven checks of glob_match: a pattern must cover the whole label, case-sensitively, with
 * "*" for any run, "?" for exactly one character, bracket classes with ranges and "!" or "^"
 * negation, a "]" first or "-" last taken literally, an unclosed bracket matched as plain text and
 * a backslash escape. Each row's name becomes its test's name.
 */
#include "kabuk/acl/glob.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kabuk::acl {
namespace {

// name must be a valid googletest name, since the generator uses it unchanged.
struct GlobCase {
    const char* name;
    const char* pattern;
    const char* label;
    bool matches;
};

class Glob : public testing::TestWithParam<GlobCase> {};

TEST_P(Glob, MatchesWholeLabels) {
    const GlobCase& row = GetParam();
    EXPECT_EQ(glob_match(row.pattern, row.label), row.matches)
        << "pattern \"" << row.pattern << "\" label \"" << row.label << "\"";
}

// The last row has seven stars and thirty "a"s with no "b": a matcher that retried every way of
// splitting the label among the stars would run for very long before answering false.
INSTANTIATE_TEST_SUITE_P(
    Cases, Glob,
    testing::Values(
        GlobCase{"literal", "main", "main", true},
        GlobCase{"literal_prefix_only", "main", "main2", false},
        GlobCase{"literal_suffix_only", "ain", "main", false},
        GlobCase{"case_sensitive", "Main", "main", false},
        GlobCase{"empty_pattern_empty_label", "", "", true},
        GlobCase{"empty_pattern", "", "main", false},
        GlobCase{"star_alone", "*", "main", true},
        GlobCase{"star_empty_label", "*", "", true},
        GlobCase{"star_suffix", "main-*", "main-2", true},
        GlobCase{"star_suffix_empty", "main-*", "main-", true},
        GlobCase{"star_suffix_mismatch", "main-*", "main", false},
        GlobCase{"star_middle", "a*b", "axxb", true},
        GlobCase{"star_middle_backtrack", "a*b", "abxb", true},
        GlobCase{"star_middle_no_end", "a*b", "abx", false},
        GlobCase{"two_stars", "*in*", "main", true},
        GlobCase{"question", "ma?n", "main", true},
        GlobCase{"question_needs_one", "main?", "main", false},
        GlobCase{"class", "[mw]ain", "wain", true},
        GlobCase{"class_miss", "[mw]ain", "rain", false},
        GlobCase{"range", "w[0-9]", "w7", true},
        GlobCase{"range_miss", "w[0-9]", "wx", false},
        GlobCase{"negated", "w[!0-9]", "wx", true},
        GlobCase{"negated_miss", "w[!0-9]", "w3", false},
        GlobCase{"caret_negated", "w[^0-9]", "w3", false},
        GlobCase{"bracket_first", "[]]", "]", true},
        GlobCase{"dash_last", "[a-]", "-", true},
        GlobCase{"unclosed_bracket_literal", "[ab", "[ab", true},
        GlobCase{"unclosed_bracket_not_class", "[ab", "a", false},
        GlobCase{"escaped_star", "a\\*", "a*", true},
        GlobCase{"escaped_star_literal", "a\\*", "ab", false},
        GlobCase{"star_then_class", "*[0-9]", "window12", true},
        GlobCase{"many_stars_no_blowup", "*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                 false}),
    [](const testing::TestParamInfo<GlobCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kabuk::acl
