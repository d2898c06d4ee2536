/*
 * Tests for render_template and json_parse_expression. Each TemplateValue has a kind, a name and
 * text. A json value replaces every __TEMPLATE_name__ with JSON.parse('text'), escaping only
 * backslash and apostrophe. A raw value replaces every __RAW_name__ with its text unchanged.
 * Values are applied in list order over the whole string, so later values see text inserted by
 * earlier ones but never the reverse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kabuk/bridge/scripts.hpp"

namespace kabuk::bridge {
namespace {

using Kind = TemplateValue::Kind;

// One render row: a template, the values in application order, and the exact expected output.
struct RenderCase {
    const char* name;
    std::string script_template;
    std::vector<TemplateValue> values;
    std::string expected;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class RenderTemplate : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTemplate, Renders) {
    const auto& c = GetParam();
    EXPECT_EQ(render_template(c.script_template, c.values), c.expected);
}

// In the escaping row, the JSON ["\\","it's"] becomes ["\\\\","it\'s"]. Doubling keeps each
// backslash pair intact through the single-quoted JavaScript literal.
INSTANTIATE_TEST_SUITE_P(
    Rules, RenderTemplate,
    testing::Values(
        RenderCase{"json_value_parsed_at_run_time", "const a = __TEMPLATE_a__", {{Kind::json, "a", R"("x")"}},
                   R"(const a = JSON.parse('"x"'))"},
        RenderCase{"backslash_and_apostrophe_escaped", "__TEMPLATE_v__", {{Kind::json, "v", R"(["\\","it's"])"}},
                   R"(JSON.parse('["\\\\","it\'s"]'))"},
        RenderCase{"quotes_and_other_characters_untouched", "__TEMPLATE_v__",
                   {{Kind::json, "v", "{\"q\":\"\\\"\\n\\u2028\",\"n\":1}"}},
                   "JSON.parse('{\"q\":\"\\\\\"\\\\n\\\\u2028\",\"n\":1}')"},
        RenderCase{"every_occurrence_replaced", "__TEMPLATE_a__+__TEMPLATE_a__", {{Kind::json, "a", "1"}},
                   "JSON.parse('1')+JSON.parse('1')"},
        RenderCase{"raw_inserted_unchanged", "f = __RAW_fn__;", {{Kind::raw, "fn", "function () { return '\\\\' }"}},
                   "f = function () { return '\\\\' };"},
        RenderCase{"raw_and_json_placeholders_are_distinct", "__RAW_a__ __TEMPLATE_a__",
                   {{Kind::raw, "a", "r"}, {Kind::json, "a", "1"}}, "r JSON.parse('1')"},
        // A later replacement sees what an earlier one inserted; an earlier one never sees a
        // later value.
        RenderCase{"later_replacement_sees_inserted_text", "__RAW_outer__",
                   {{Kind::raw, "outer", "x(__TEMPLATE_inner__)"}, {Kind::json, "inner", "2"}}, "x(JSON.parse('2'))"},
        RenderCase{"earlier_replacement_never_sees_later_value", "__TEMPLATE_a__ __TEMPLATE_b__",
                   {{Kind::json, "a", "1"}, {Kind::json, "b", R"("__TEMPLATE_a__")"}},
                   R"(JSON.parse('1') JSON.parse('"__TEMPLATE_a__"'))"},
        RenderCase{"unknown_and_partial_placeholders_stay", "__TEMPLATE_b__ __TEMPLATE_a_ __RAW_a",
                   {{Kind::json, "a", "1"}, {Kind::raw, "a", "r"}}, "__TEMPLATE_b__ __TEMPLATE_a_ __RAW_a"},
        RenderCase{"empty_raw_text_removes_placeholder", "[__RAW_x__]", {{Kind::raw, "x", ""}}, "[]"}),
    [](const testing::TestParamInfo<RenderCase>& row) { return std::string(row.param.name); });

// Double quotes are not touched. In "a\\b'c\"d" only the backslashes double and the apostrophe
// gains a backslash, so the \" becomes \\".
TEST(JsonParseExpression, EscapesOnlyBackslashAndApostrophe) {
    EXPECT_EQ(json_parse_expression(R"("a\\b'c\"d")"), R"(JSON.parse('"a\\\\b\'c\\"d"'))");
}

}  // namespace
}  // namespace kabuk::bridge
