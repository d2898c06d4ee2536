/*
 * Tests for page-script rendering. render_transport_script fills the transport template with an
 * invoke key and per-host values, and assemble_page_scripts turns a PageScriptInputs into the
 * ordered list of scripts for a page. The host-parameterised tests run for linux and windows,
 * checking per-host strings and that no "__TEMPLATE_" or "__RAW_" placeholder survives. Further
 * tests check that global API scripts follow the fixed eight untouched, that labels become JSON
 * string literals, and that the init bundle holds its pieces in order for each settings row.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kabuk/bridge/js/embedded_scripts.hpp"
#include "kabuk/bridge/scripts.hpp"

namespace kabuk::bridge {
namespace {

// A key of punctuation with no backslash or apostrophe, so the tests expect it verbatim inside its
// JSON.parse('"…"') expression. Any escaping or splitting slip breaks the exact match.
constexpr std::string_view key = "Zk8.-:+=^!/*?&<>()[]";

// Counts non-overlapping matches: each search resumes after the end of the last match, so "aaaa"
// holds "aa" twice.
std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

// Per-host expectations: the OS name expression, text that must appear in the first script, and
// the path values object.
struct HostCase {
    const char* name;
    HostPlatform host;
    std::string_view os_name_expression;
    std::string_view message_channel;
    std::string_view path_values;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class ForHost : public testing::TestWithParam<HostCase> {};

// In the windows row the raw string holds four backslashes. The JSON text for one backslash is
// "\\", and json_parse_expression doubles each backslash, so four reach the script. JavaScript
// reads them as two, and JSON.parse turns those into one.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ForHost,
    testing::Values(HostCase{"linux", HostPlatform::linux_host, R"(JSON.parse('"linux"'))",
                             "window.webkit && window.webkit.messageHandlers",
                             R"({ sep: JSON.parse('"/"'), delimiter: JSON.parse('":"') })"},
                    HostCase{"windows", HostPlatform::windows_host, R"(JSON.parse('"windows"'))",
                             "window.chrome && window.chrome.webview",
                             R"({ sep: JSON.parse('"\\\\"'), delimiter: JSON.parse('";"') })"}),
    [](const testing::TestParamInfo<HostCase>& row) { return std::string(row.param.name); });

// The key, OS name and fetch command each appear exactly once. "__KABUK_CHANNEL__" has neither
// placeholder prefix, so it remains as literal text.
TEST_P(ForHost, TransportHoldsTheKeyAndNoPlaceholder) {
    const auto script = render_transport_script(key, GetParam().host);
    EXPECT_EQ(count(script, std::string(R"(JSON.parse('")") + std::string(key) + R"("'))"), 1u);
    EXPECT_EQ(count(script, GetParam().os_name_expression), 1u);
    EXPECT_EQ(count(script, R"(JSON.parse('"plugin:__KABUK_CHANNEL__|fetch"'))"), 1u);
    for (std::string_view placeholder : {"__RAW_process_ipc_message_fn__", "__TEMPLATE_os_name__",
                                         "__TEMPLATE_fetch_channel_data_command__", "__TEMPLATE_invoke_key__"}) {
        EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
    }
    EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(script.find("__RAW_"), std::string::npos);
    // The process-message function enters character for character.
    EXPECT_EQ(count(script, js::process_ipc_message), 1u);
}

// Trace: JSON turns a'b\c into "a'b\\c". The apostrophe is then escaped and each backslash
// doubled, giving "a\'b\\\\c" inside the single-quoted literal.
TEST(TransportScript, KeyIsEscapedAsATemplateValue) {
    const auto script = render_transport_script(R"(a'b\c)", HostPlatform::linux_host);
    EXPECT_NE(script.find(R"(JSON.parse('"a\'b\\\\c"'))"), std::string::npos);
}

// The one-argument overload renders for compiled_host_platform, so this test only passes in a
// Linux build.
TEST(TransportScript, CompiledHostIsLinuxHere) {
    EXPECT_EQ(compiled_host_platform, HostPlatform::linux_host);
    EXPECT_EQ(render_transport_script(key), render_transport_script(key, HostPlatform::linux_host));
}

// The fixed order is: 0 message channel setup, 1 bootstrap unchanged, 2 the given transport, 3
// window metadata, 4 the init bundle, 5–7 wrapped path values, event internals and drag.
TEST_P(ForHost, AssembledScriptsInTheirOrder) {
    const auto transport = render_transport_script(key, GetParam().host);
    const PageScriptInputs inputs{.transport_script = transport, .window_label = "main", .webview_label = "main"};
    const auto scripts = assemble_page_scripts(inputs, GetParam().host);
    ASSERT_EQ(scripts.size(), 8u);

    EXPECT_NE(scripts[0].find(GetParam().message_channel), std::string::npos);
    EXPECT_EQ(scripts[1], js::bootstrap);
    EXPECT_EQ(scripts[2], transport);
    EXPECT_NE(scripts[3].find(R"(currentWindow: { label: "main" })"), std::string::npos);
    EXPECT_NE(scripts[3].find(R"(currentWebview: { label: "main" })"), std::string::npos);
    EXPECT_EQ(scripts[4], render_init_bundle(inputs, GetParam().host));

    // Scripts 5 to 7 are each wrapped in an immediately invoked function, so their top-level names
    // stay local.
    for (std::size_t i = 5; i < 8; ++i) {
        EXPECT_TRUE(scripts[i].starts_with("(function () { ")) << i;
        EXPECT_TRUE(scripts[i].ends_with(" })();")) << i;
    }
    EXPECT_NE(scripts[5].find(GetParam().path_values), std::string::npos);
    EXPECT_NE(scripts[6].find("'__KABUK_EVENT_PLUGIN_INTERNALS__'"), std::string::npos);
    EXPECT_NE(scripts[6].find("function unregisterListener(event, eventId)"), std::string::npos);
    EXPECT_EQ(scripts[7], "(function () { " + std::string(js::drag) + " })();");

    for (const auto& script : scripts) {
        EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos) << script;
        EXPECT_EQ(script.find("__RAW_"), std::string::npos) << script;
    }
}

// Global API scripts are appended after the eight as given, unrendered: "__TEMPLATE_x__" survives.
TEST(PageScripts, GlobalApiScriptsFollowUnchanged) {
    const std::vector<std::string> globals = {"window.a = 1", "__TEMPLATE_x__"};
    const PageScriptInputs inputs{.transport_script = "t", .window_label = "main", .webview_label = "main",
                                  .global_api_scripts = &globals};
    const auto scripts = assemble_page_scripts(inputs, HostPlatform::linux_host);
    ASSERT_EQ(scripts.size(), 10u);
    EXPECT_EQ(scripts[8], globals[0]);
    EXPECT_EQ(scripts[9], globals[1]);
}

TEST(PageScripts, LabelsAreJsonStringLiterals) {
    const PageScriptInputs inputs{.transport_script = "t", .window_label = "a\"b</script>", .webview_label = "ç"};
    const auto metadata = assemble_page_scripts(inputs, HostPlatform::linux_host)[3];
    EXPECT_NE(metadata.find(R"(currentWindow: { label: "a\"b</script>" })"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find(R"(currentWebview: { label: "\u00e7" })"), std::string::npos) << metadata;
}

// One init-bundle row: the two settings, whether the freeze script must appear, and the expected
// scheme expression.
struct BundleCase {
    const char* name;
    bool freeze_prototype;
    bool use_https_scheme;
    bool has_freeze_line;
    std::string_view scheme_expression;
};

void PrintTo(const BundleCase& c, std::ostream* os) { *os << c.name; }

class InitBundle : public testing::TestWithParam<BundleCase> {};

// Only pattern and events are asserted found. A missing dispatcher or core still fails, because
// npos compares greater than any position and breaks one of the EXPECT_LT checks.
TEST_P(InitBundle, PiecesInOrderWithTheirValues) {
    const auto& c = GetParam();
    const PageScriptInputs inputs{.transport_script = "t", .window_label = "main", .webview_label = "main",
                                  .freeze_prototype = c.freeze_prototype, .use_https_scheme = c.use_https_scheme};
    const auto bundle = render_init_bundle(inputs, HostPlatform::windows_host);
    EXPECT_EQ(bundle.find(js::freeze_prototype) != std::string::npos, c.has_freeze_line);
    EXPECT_EQ(count(bundle, c.scheme_expression), 1u);
    EXPECT_EQ(count(bundle, R"(JSON.parse('"brownfield"'))"), 1u);
    EXPECT_EQ(count(bundle, R"(JSON.parse('"windows"'))"), 1u);

    const auto pattern = bundle.find("'__KABUK_PATTERN__'");
    const auto dispatcher = bundle.find("function ipc(message)");
    const auto core = bundle.find("function invoke(cmd, payload = {}, options)");
    const auto events = bundle.find(R"(JSON.parse('"__internal_unstable_listeners_function_id__"'))");
    ASSERT_NE(pattern, std::string::npos);
    ASSERT_NE(events, std::string::npos);
    EXPECT_LT(pattern, dispatcher);
    EXPECT_LT(dispatcher, core);
    EXPECT_LT(core, events);
    EXPECT_EQ(bundle.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(bundle.find("__RAW_"), std::string::npos);
}

// Each row changes one setting from the defaults.
INSTANTIATE_TEST_SUITE_P(
    Settings, InitBundle,
    testing::Values(BundleCase{"defaults", false, false, false, R"(JSON.parse('"http"'))"},
                    BundleCase{"https_scheme", false, true, false, R"(JSON.parse('"https"'))"},
                    BundleCase{"freeze_prototype", true, false, true, R"(JSON.parse('"http"'))"}),
    [](const testing::TestParamInfo<BundleCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kabuk::bridge
