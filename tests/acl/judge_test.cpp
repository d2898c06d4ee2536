/*
 * Checks how the command judge answers a page: which commands it refuses, which it reports as not
 * found, which reach a group, and which it drops without a word. Most rows run against one shared
 * program state with empty grant tables, the built-in groups and a probe that stands in for the
 * channel group, and they compare the text left in the RecordingChannel. The invocation key test
 * changes only the key and also watches standard output and standard error. The origin tests build
 * a new state for each row under each local-address form and check both judge_page_origin and the
 * outcome of a bare command.
 */
#include "kabuk/acl/judge.hpp"

#include <gtest/gtest.h>

#include <string>

#include "judge_fixture.hpp"
#include "kabuk/acl/state.hpp"

namespace kabuk::acl {
namespace {

using namespace testing_support;

// The program's own state: empty tables, the built-in groups and a channel group.
const JudgeState& program_state() {
    // Built once on first use and shared by every test in this file, so no test may change it. The
    // channel probe is registered after the built-in groups and answers only fetch.
    static const std::unique_ptr<JudgeState> state = [] {
        auto s = make_state();
        register_builtin_groups(*s);
        s->register_group(std::make_unique<ProbeGroup>(std::string(channel_group_name),
                                                       std::vector<std::string>{"fetch"}));
        return s;
    }();
    return *state;
}

struct OutcomeCase {
    const char* name;
    const char* page;
    const char* command;
    // true sends test_key; false sends a key that differs from it only in the case of its last
    // byte.
    bool right_key;
    const char* expected;  // the error text, "json:..." or "dropped"
};

class EmptyTables : public testing::TestWithParam<OutcomeCase> {};

TEST_P(EmptyTables, Outcome) {
    const OutcomeCase& row = GetParam();
    // Has the same length as test_key and differs only in the case of the last byte, so a check
    // that ignored case or compared only a prefix would accept it.
    const std::string wrong_key = "0123456789abcdefghiJ";
    auto record =
        judge(program_state(), row.page, row.command, row.right_key ? test_key : wrong_key);
    EXPECT_EQ(record->outcome(), row.expected);
    // Every row, whether answered or dropped, must end with the channel destroyed and answered at
    // most once; no channel may be left pending.
    EXPECT_LE(record->answers, 1);
    EXPECT_TRUE(record->destroyed);
}

// The probe receives no grants from the empty tables, so it reports none.
constexpr const char* fetch_answer = "json:\"fetch:none\"";

// Read together, the rows show the rules. Prefixed plugin commands are refused from any page. A
// bare command is reported not found from the frontend address and refused from anywhere else. The
// frontend match ignores credentials, path, query, fragment and a spelled-out default port, but
// not a subdomain, another scheme or another port. A capitalised Plugin prefix and the empty
// command are treated as bare. The channel's fetch is answered from local and remote pages alike,
// but only under its exact name. A wrong key drops every kind of request.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyTables,
    testing::Values(
        OutcomeCase{"toggle_maximize", "https://film.solvari.com/",
                    "plugin:window|internal_toggle_maximize", true,
                    "Command plugin:window|internal_toggle_maximize not allowed by ACL"},
        OutcomeCase{"start_dragging", "https://film.solvari.com/films/1?x=2#top",
                    "plugin:window|start_dragging", true,
                    "Command plugin:window|start_dragging not allowed by ACL"},
        OutcomeCase{"tray_command", "https://film.solvari.com/", "plugin:tray|new", true,
                    "Command plugin:tray|new not allowed by ACL"},
        OutcomeCase{"webview_devtools", "https://film.solvari.com/",
                    "plugin:webview|internal_toggle_devtools", true,
                    "Command plugin:webview|internal_toggle_devtools not allowed by ACL"},
        OutcomeCase{"app_register_listener", "https://film.solvari.com/",
                    "plugin:app|register_listener", true,
                    "Command plugin:app|register_listener not allowed by ACL"},
        OutcomeCase{"prefixed_from_remote", "https://example.com/", "plugin:window|title", true,
                    "Command plugin:window|title not allowed by ACL"},
        OutcomeCase{"bare_from_service", "https://film.solvari.com/", "set_title", true,
                    "Command set_title not found"},
        OutcomeCase{"bare_with_credentials", "https://user:pw@film.solvari.com/a", "set_title",
                    true, "Command set_title not found"},
        OutcomeCase{"bare_from_other_host", "https://example.com/", "set_title", true,
                    "Command set_title not allowed by ACL"},
        OutcomeCase{"bare_from_subdomain", "https://www.film.solvari.com/", "set_title", true,
                    "Command set_title not allowed by ACL"},
        OutcomeCase{"bare_from_service_host_http", "http://film.solvari.com/", "set_title",
                    true, "Command set_title not allowed by ACL"},
        OutcomeCase{"capital_p_prefix", "https://film.solvari.com/", "Plugin:window|set_title",
                    true, "Command Plugin:window|set_title not found"},
        OutcomeCase{"prefix_alone", "https://film.solvari.com/", "plugin:", true,
                    "Command plugin: not allowed by ACL"},
        OutcomeCase{"prefix_and_group", "https://film.solvari.com/", "plugin:window", true,
                    "Command plugin:window not allowed by ACL"},
        OutcomeCase{"empty_key", "https://film.solvari.com/", "", true, "Command  not found"},
        OutcomeCase{"empty_key_remote", "https://example.com/", "", true,
                    "Command  not allowed by ACL"},
        OutcomeCase{"default_port_spelled_out", "https://film.solvari.com:443/", "set_title",
                    true, "Command set_title not found"},
        OutcomeCase{"other_port", "https://film.solvari.com:8443/", "set_title", true,
                    "Command set_title not allowed by ACL"},
        OutcomeCase{"channel_fetch_local", "https://film.solvari.com/",
                    "plugin:__KABUK_CHANNEL__|fetch", true, fetch_answer},
        OutcomeCase{"channel_fetch_remote", "https://example.com/",
                    "plugin:__KABUK_CHANNEL__|fetch", true, fetch_answer},
        OutcomeCase{"channel_fetch_one_off", "https://film.solvari.com/",
                    "plugin:__KABUK_CHANNEL__|fetcH", true,
                    "Command plugin:__KABUK_CHANNEL__|fetcH not allowed by ACL"},
        OutcomeCase{"channel_fetch_trailing", "https://film.solvari.com/",
                    "plugin:__KABUK_CHANNEL__|fetch|x", true,
                    "Command plugin:__KABUK_CHANNEL__|fetch|x not allowed by ACL"},
        OutcomeCase{"channel_fetch_short", "https://film.solvari.com/",
                    "plugin:__KABUK_CHANNEL__|fetc", true,
                    "Command plugin:__KABUK_CHANNEL__|fetc not allowed by ACL"},
        OutcomeCase{"ipv4_host", "https://93.184.216.34/", "set_title", true,
                    "Command set_title not allowed by ACL"},
        OutcomeCase{"ipv6_host", "http://[::1]/", "set_title", true,
                    "Command set_title not allowed by ACL"},
        OutcomeCase{"no_host", "data:text/html,hello", "set_title", true,
                    "Command set_title not allowed by ACL"},
        OutcomeCase{"about_blank", "about:blank", "set_title", true,
                    "Command set_title not allowed by ACL"},
        OutcomeCase{"wrong_key_prefixed", "https://film.solvari.com/",
                    "plugin:window|internal_toggle_maximize", false, "dropped"},
        OutcomeCase{"wrong_key_bare", "https://film.solvari.com/", "set_title", false,
                    "dropped"},
        OutcomeCase{"wrong_key_channel_fetch", "https://film.solvari.com/",
                    "plugin:__KABUK_CHANNEL__|fetch", false, "dropped"},
        OutcomeCase{"wrong_key_remote", "https://example.com/", "set_title", false,
                    "dropped"}),
    [](const testing::TestParamInfo<OutcomeCase>& p) { return std::string(p.param.name); });

struct KeyCase {
    const char* name;
    std::string key;
};

// Each row differs from test_key in one way: shorter, longer, a changed first or last byte, a NUL
// in the last place, or upper case. Each must be dropped without printing anything on either
// stream.
TEST(InvocationKey, AnythingButTheSameBytesIsDroppedSilently) {
    const std::string right(test_key);
    // The prefix row holds the first nineteen bytes, and the last_byte and with_nul rows keep the
    // full length but change the twentieth. This exercises both a length check and a byte-by-byte
    // check.
    const std::vector<KeyCase> rows{
        {"empty", ""},
        {"prefix", right.substr(0, 19)},
        {"longer", right + "x"},
        {"first_byte", "X" + right.substr(1)},
        {"last_byte", right.substr(0, 19) + "J"},
        {"with_nul", right.substr(0, 19) + std::string(1, '\0')},
        {"upper_case", "0123456789ABCDEFGHIJ"},
    };
    for (const auto& row : rows) {
        // Both streams are captured so the test can see that a dropped request writes nothing.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        auto record = judge(program_state(), frontend, "plugin:window|title", row.key);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << row.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.name;
        EXPECT_EQ(record->outcome(), "dropped") << row.name;
    }
    // The right key with the same command reaches the ACL refusal, which shows that the drops
    // above come from the key alone.
    EXPECT_EQ(judge(program_state(), frontend, "plugin:window|title", right)->outcome(),
              "Command plugin:window|title not allowed by ACL");
}

// with_frontend set to false builds the state without a frontend address; expected is the kind
// judge_page_origin must return.
struct OriginCase {
    const char* name;
    LocalAddressForm form;
    bool with_frontend;
    const char* page;
    PageContextKind expected;
};

class PageOrigin : public testing::TestWithParam<OriginCase> {};

// The host's form of its local addresses decides which pages on them are local; a custom
// scheme's address counts only for a registered scheme. The outcome follows the judged origin:
// a bare key is "not found" from a local page and refused from a remote one.
TEST_P(PageOrigin, IsJudgedLocalOrRemote) {
    const OriginCase& row = GetParam();
    auto state =
        make_state({}, row.with_frontend ? std::optional(frontend) : std::nullopt, row.form);
    // Every state gets the custom scheme media, so addresses built on media can count as local
    // under either form, while unregistered names such as film do not.
    state->schemes.register_scheme("media", std::make_shared<CustomSchemeHandler>());
    const PageContext context = judge_page_origin(*state, parse_or_die(row.page));
    EXPECT_EQ(context.kind, row.expected);
    // A remote context carries the page address, equal to the parsed page; a local context carries
    // none.
    if (context.kind == PageContextKind::remote) {
        ASSERT_TRUE(context.address.has_value());
        EXPECT_EQ(context.address->href(), parse_or_die(row.page).href());
    } else {
        EXPECT_FALSE(context.address.has_value());
    }
    // The same row, judged through the full path, must agree: a bare set_title is not found from a
    // local page and refused from a remote one.
    EXPECT_EQ(judge(*state, row.page, "set_title")->outcome(),
              row.expected == PageContextKind::local ? "Command set_title not found"
                                                     : "Command set_title not allowed by ACL");
}

constexpr auto local = PageContextKind::local;
constexpr auto remote = PageContextKind::remote;
// Short names for the table below: windows_form is the localhost_subdomain form and linux_form is
// the uri_scheme form.
constexpr auto windows_form = LocalAddressForm::localhost_subdomain;
constexpr auto linux_form = LocalAddressForm::uri_scheme;

INSTANTIATE_TEST_SUITE_P(
    Cases, PageOrigin,
    testing::Values(
        OriginCase{"asset_https", windows_form, true, "https://kabuk.localhost/index.html", local},
        OriginCase{"asset_http", windows_form, true, "http://kabuk.localhost/", local},
        OriginCase{"asset_other_scheme", windows_form, true, "ftp://kabuk.localhost/", remote},
        OriginCase{"asset_host_under_own_scheme", windows_form, true, "kabuk://kabuk.localhost/", remote},
        OriginCase{"asset_scheme_form", windows_form, true, "kabuk://localhost/index.html", remote},
        OriginCase{"other_localhost_name", windows_form, true, "http://app.localhost/", remote},
        OriginCase{"custom_scheme_http", windows_form, true, "http://media.localhost/a", local},
        OriginCase{"custom_scheme_https", windows_form, true, "https://media.localhost/a", local},
        OriginCase{"custom_scheme_other_scheme", windows_form, true, "ws://media.localhost/", remote},
        OriginCase{"custom_scheme_unregistered", windows_form, true, "http://film.localhost/", remote},
        OriginCase{"custom_scheme_nested", windows_form, true, "http://x.media.localhost/", remote},
        OriginCase{"custom_scheme_scheme_form", windows_form, true, "media://localhost/a", remote},
        OriginCase{"bare_localhost", windows_form, true, "http://localhost/", remote},
        OriginCase{"asset_host_with_port", windows_form, true, "http://kabuk.localhost:8080/", local},
        OriginCase{"asset_host_upper_case", windows_form, true, "HTTPS://KABUK.LOCALHOST/", local},
        OriginCase{"service_upper_case", windows_form, true, "https://FILM.solvari.com/", local},
        OriginCase{"no_frontend_service", windows_form, false, "https://film.solvari.com/", remote},
        OriginCase{"no_frontend_asset", windows_form, false, "http://kabuk.localhost/", local},
        OriginCase{"no_frontend_custom_scheme", windows_form, false, "http://media.localhost/", local},
        OriginCase{"linux_asset", linux_form, true, "kabuk://localhost/index.html", local},
        OriginCase{"linux_asset_root", linux_form, true, "kabuk://localhost", local},
        OriginCase{"linux_asset_with_port", linux_form, true, "kabuk://localhost:8080/", local},
        OriginCase{"linux_asset_scheme_upper_case", linux_form, true, "KABUK://localhost/", local},
        // An opaque host keeps its case, as the engine sends it.
        OriginCase{"linux_asset_host_upper_case", linux_form, true, "kabuk://LOCALHOST/", remote},
        OriginCase{"linux_asset_other_host", linux_form, true, "kabuk://film.solvari.com/", remote},
        OriginCase{"linux_asset_ip_host", linux_form, true, "kabuk://[::1]/", remote},
        OriginCase{"linux_asset_no_host", linux_form, true, "kabuk:index.html", remote},
        OriginCase{"linux_asset_empty_host", linux_form, true, "kabuk:///index.html", remote},
        OriginCase{"linux_subdomain_http", linux_form, true, "http://kabuk.localhost/", remote},
        OriginCase{"linux_subdomain_https", linux_form, true, "https://kabuk.localhost/", remote},
        OriginCase{"linux_service", linux_form, true, "https://film.solvari.com/x", local},
        OriginCase{"linux_custom_scheme", linux_form, true, "media://localhost/a", local},
        OriginCase{"linux_custom_scheme_other_host", linux_form, true, "media://x.localhost/a", remote},
        OriginCase{"linux_custom_scheme_unregistered", linux_form, true, "film://localhost/", remote},
        OriginCase{"linux_custom_scheme_subdomain", linux_form, true, "http://media.localhost/a", remote},
        OriginCase{"linux_bare_localhost", linux_form, true, "http://localhost/", remote},
        OriginCase{"linux_no_frontend_service", linux_form, false, "https://film.solvari.com/", remote},
        OriginCase{"linux_no_frontend_asset", linux_form, false, "kabuk://localhost/", local}),
    [](const testing::TestParamInfo<OriginCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kabuk::acl
