// Judging with grant tables filled in the test: the deny and allow branches, label globs,
// execution contexts, and what happens to a call once it passes the gate.

#include <gtest/gtest.h>

#include <string>

#include "judge_fixture.hpp"
#include "kabuk/acl/judge.hpp"
#include "kabuk/acl/state.hpp"
#include "kabuk/url/pattern/url_pattern.hpp"

namespace kabuk::acl {
namespace {

using namespace testing_support;

// The shared page address, judged as a local page; the remote-grant rows below show a remote grant
// not reaching it.
constexpr const char* service = "https://film.solvari.com/";

// Built-in groups first, then the probe group with its one command "run", so plugin:probe|run
// reaches a handler once granted.
std::unique_ptr<JudgeState> state_with_builtins(CommandGrantTable grants) {
    auto state = make_state(std::move(grants));
    register_builtin_groups(*state);
    state->register_group(std::make_unique<ProbeGroup>("probe", std::vector<std::string>{"run"}));
    return state;
}

// The denying grant lists the label "nomatch" yet still refuses the call: deny grants ignore
// labels (see FindGrants.DenyGrantsIgnoreLabels), only the context must match.
TEST(Grants, DenyGrantWinsOverAllowGrantForTheSameContext) {
    CommandGrantTable grants;
    grants.allowed_commands["plugin:probe|run"] = {local_grant()};
    grants.denied_commands["plugin:probe|run"] = {local_grant({"nomatch"})};
    auto state = state_with_builtins(std::move(grants));
    EXPECT_EQ(judge(*state, service, "plugin:probe|run")->outcome(),
              "Command plugin:probe|run not allowed by ACL");
}

// The denying grant is remote with no compiled pattern, so it never matches; the local allowing
// grant decides and the probe answers.
TEST(Grants, DenyGrantForAnotherContextLeavesTheAllowGrant) {
    CommandGrantTable grants;
    grants.allowed_commands["plugin:probe|run"] = {local_grant()};
    grants.denied_commands["plugin:probe|run"] = {
        CommandGrant{RemoteContext{"https://*.example/*", nullptr}, {"*"}, {"*"}, std::nullopt}};
    auto state = state_with_builtins(std::move(grants));
    EXPECT_EQ(judge(*state, service, "plugin:probe|run")->outcome(), "json:\"run:1\"");
}

// Each key differs from the granted one by case, a trailing bar, a missing letter or a space, and
// each is refused with its own text in the message.
TEST(Grants, KeysAreComparedWholeAndByteForByte) {
    CommandGrantTable grants;
    grants.allowed_commands["plugin:probe|run"] = {local_grant()};
    auto state = state_with_builtins(std::move(grants));
    for (const char* key : {"plugin:probe|Run", "plugin:probe|run|", "plugin:probe|ru",
                            "plugin:probe |run"}) {
        EXPECT_EQ(judge(*state, service, key)->outcome(),
                  "Command " + std::string(key) + " not allowed by ACL");
    }
}

// The two pattern lists fill the grant; window and webview are the labels of the calling view.
struct LabelCase {
    const char* name;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    const char* window;
    const char* webview;
    bool granted;
};

class GrantLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(GrantLabels, EitherLabelListSuffices) {
    const LabelCase& row = GetParam();
    CommandGrantTable grants;
    grants.allowed_commands["plugin:probe|run"] = {
        local_grant(row.window_patterns, row.webview_patterns)};
    auto state = state_with_builtins(std::move(grants));
    // FakeWebview is given the webview label first and the window label second, the reverse of the
    // row's field order.
    EXPECT_EQ(judge(*state, service, "plugin:probe|run", test_key,
                    FakeWebview(row.webview, row.window))
                  ->outcome(),
              row.granted ? "json:\"run:1\"" : "Command plugin:probe|run not allowed by ACL");
}

// glob_is_whole_label shows partial matches fail ("mai" and "ain" against "main"), and no_patterns
// shows a grant with empty lists grants nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrantLabels,
    testing::Values(LabelCase{"window_exact", {"main"}, {}, "main", "other", true},
                    LabelCase{"webview_exact", {}, {"main"}, "other", "main", true},
                    LabelCase{"window_glob", {"ma*"}, {}, "main", "x", true},
                    LabelCase{"webview_glob", {"nope"}, {"w[0-9]"}, "main", "w4", true},
                    LabelCase{"glob_is_whole_label", {"mai"}, {"ain"}, "main", "main", false},
                    LabelCase{"neither_matches", {"a*"}, {"b?"}, "main", "main", false},
                    LabelCase{"no_patterns", {}, {}, "main", "main", false},
                    LabelCase{"later_pattern_matches", {"x", "y", "m*"}, {}, "main", "x", true}),
    [](const testing::TestParamInfo<LabelCase>& p) { return std::string(p.param.name); });

// Of the four grants, 1 matches by window label, 2 has the wrong label, 3 is remote and so
// excluded for a local page, and 4 matches by webview glob, so 1 and 4 come back in that order.
TEST(FindGrants, KeepsMatchingAllowGrantsInStoredOrder) {
    CommandGrantTable table;
    table.allowed_commands["k"] = {
        CommandGrant{LocalContext{}, {"main"}, {}, 1},
        CommandGrant{LocalContext{}, {"other"}, {}, 2},
        CommandGrant{RemoteContext{"https://example.com/*", nullptr}, {"*"}, {}, 3},
        CommandGrant{LocalContext{}, {}, {"m*"}, 4},
    };
    // A local page carries no parsed address.
    const PageContext local{PageContextKind::local, std::nullopt};
    auto found = find_grants(table, "k", "main", "main", local);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].scope_id, 1u);
    EXPECT_EQ((*found)[1].scope_id, 4u);

    // No match gives no value at all rather than an empty list, both for unmatched labels and for
    // an unknown key.
    EXPECT_FALSE(find_grants(table, "k", "none", "none", local).has_value());
    EXPECT_FALSE(find_grants(table, "other-key", "main", "main", local).has_value());
}

// The allowing grant matches any window, yet a denying grant for the same context removes the
// result even though its labels match nothing.
TEST(FindGrants, DenyGrantsIgnoreLabels) {
    CommandGrantTable table;
    table.allowed_commands["k"] = {local_grant({"*"})};
    table.denied_commands["k"] = {CommandGrant{LocalContext{}, {"nothing"}, {"nothing"}, {}}};
    const PageContext local{PageContextKind::local, std::nullopt};
    EXPECT_FALSE(find_grants(table, "k", "main", "main", local).has_value());
}

// The pattern text would cover the page, but with no compiled pattern the grant is skipped.
TEST(FindGrants, RemoteGrantWithoutCompiledPatternNeverMatches) {
    CommandGrantTable table;
    table.allowed_commands["k"] = {
        CommandGrant{RemoteContext{"https://example.com/*", nullptr}, {"*"}, {"*"}, {}}};
    const PageContext remote{PageContextKind::remote,
                             parse_or_die("https://example.com/page")};
    EXPECT_FALSE(find_grants(table, "k", "main", "main", remote).has_value());
}

// Compiles the pattern and throws on failure, so a mistyped test pattern fails loudly instead of
// becoming a grant that never matches; the grant covers windows labelled "main".
CommandGrant remote_grant(const std::string& pattern_text) {
    auto pattern = url::UrlPattern::create(url::UrlPatternInput{pattern_text});
    if (!pattern) throw std::runtime_error("bad test pattern " + pattern_text);
    return CommandGrant{
        RemoteContext{pattern_text, std::make_shared<const url::UrlPattern>(*std::move(pattern))},
        {"main"},
        {},
        std::nullopt};
}

struct RemoteCase {
    const char* page;
    const char* expected;
};

TEST(Grants, RemoteGrantsMatchThePageAddressThroughTheirPattern) {
    CommandGrantTable grants;
    grants.allowed_commands["plugin:probe|run"] = {remote_grant("https://*.partner.example/*")};
    grants.denied_commands["plugin:probe|run"] = {remote_grant("https://blocked.partner.example/*")};
    auto state = state_with_builtins(std::move(grants));
    const char* refused = "Command plugin:probe|run not allowed by ACL";
    // The allowing pattern needs a subdomain of partner.example over https; the denying one takes
    // one host back out.
    const std::vector<RemoteCase> rows{
        {"https://shop.partner.example/films?id=3", "json:\"run:1\""},
        {"https://partner.example/", refused},            // "*." needs a subdomain
        {"http://shop.partner.example/", refused},        // scheme differs
        {"https://blocked.partner.example/x", refused},   // the deny grant matches
        {"https://shop.partner.example.evil/", refused},  // host suffix only
        {service, refused},                               // a local page; the grant is remote
    };
    for (const auto& row : rows) {
        EXPECT_EQ(judge(*state, row.page, "plugin:probe|run")->outcome(), row.expected)
            << row.page;
    }
}

// The grant lets the call through, but no group named "tray" is registered, so the answer names
// the missing group.
TEST(GrantedCalls, TrayHasNoCommandGroup) {
    CommandGrantTable grants;
    grants.allowed_commands["plugin:tray|new"] = {local_grant()};
    auto state = state_with_builtins(std::move(grants));
    EXPECT_EQ(judge(*state, service, "plugin:tray|new")->outcome(), "plugin tray not found");
}

// In "plugin:window " there is no bar, so the whole rest, trailing space included, is the group
// name, which is why the message shows two spaces; "plugin:|title" gives an empty name.
TEST(GrantedCalls, GroupNamesAreMatchedExactly) {
    CommandGrantTable grants;
    for (const char* key : {"plugin:Window|title", "plugin:|title", "plugin:window "})
        grants.allowed_commands[key] = {local_grant()};
    auto state = state_with_builtins(std::move(grants));
    EXPECT_EQ(judge(*state, service, "plugin:Window|title")->outcome(),
              "plugin Window not found");
    EXPECT_EQ(judge(*state, service, "plugin:|title")->outcome(), "plugin  not found");
    EXPECT_EQ(judge(*state, service, "plugin:window ")->outcome(), "plugin window  not found");
}

struct DeclinedCase {
    const char* key;
    const char* expected;
};

// Every key is granted, so each answer comes from after the gate: a group declining the name, or
// given a hyphenated, foreign or empty one (no bar gives an empty command), answers "not found";
// the probe row is answered instead.
TEST(GrantedCalls, CommandsTheirGroupDeclinesAreNotFoundByName) {
    const std::vector<DeclinedCase> rows{
        {"plugin:window|activity_name", "Command activity_name not found"},
        {"plugin:window|scene_identifier", "Command scene_identifier not found"},
        {"plugin:window|set_badge_label", "Command set_badge_label not found"},
        {"plugin:webview|internal_toggle_devtools", "Command internal_toggle_devtools not found"},
        {"plugin:app|register_listener", "Command register_listener not found"},
        {"plugin:app|remove_listener", "Command remove_listener not found"},
        {"plugin:window|set-title", "Command set-title not found"},
        {"plugin:window|tray_new", "Command tray_new not found"},
        {"plugin:window", "Command  not found"},
        {"plugin:probe|run|extra", "json:\"run:1\""},
    };
    CommandGrantTable grants;
    for (const auto& row : rows) grants.allowed_commands[row.key] = {local_grant()};
    auto state = state_with_builtins(std::move(grants));
    for (const auto& row : rows) {
        EXPECT_EQ(judge(*state, service, row.key)->outcome(), row.expected) << row.key;
    }
}

// These names are recognised by their groups, which answer with an error text of their own instead
// of "not found".
TEST(GrantedCalls, RecognisedBuiltinCommandsAnswerAnError) {
    const std::vector<DeclinedCase> rows{
        {"plugin:window|set_title", "command set_title is not available"},
        {"plugin:window|internal_toggle_maximize",
         "command internal_toggle_maximize is not available"},
        {"plugin:app|kabuk_version", "command kabuk_version is not available"},
        {"plugin:image|from_bytes",
         "command from_bytes needs image decoding support, which is not built in"},
        {"plugin:image|from_path",
         "command from_path needs image decoding support, which is not built in"},
        {"plugin:image|rgba", "command rgba is not available"},
    };
    CommandGrantTable grants;
    for (const auto& row : rows) grants.allowed_commands[row.key] = {local_grant()};
    auto state = state_with_builtins(std::move(grants));
    for (const auto& row : rows) {
        EXPECT_EQ(judge(*state, service, row.key)->outcome(), row.expected) << row.key;
    }
}

TEST(BuiltinGroups, RegisteredInOrderWithTheCommandsEachRecognises) {
    auto state = make_state();
    register_builtin_groups(*state);
    {
        auto registry = state->groups.lock();
        EXPECT_EQ(registry.names(),
                  (std::vector<std::string_view>{"path", "event", "window", "webview", "app",
                                                 "resources", "image", "menu"}));
    }
    const auto catalogue = build_permission_catalogue();
    const std::map<std::string, std::vector<std::string>> declined{
        {"app", {"register_listener", "remove_listener"}},
        {"webview", {"internal_toggle_devtools"}},
        {"window", {"activity_name", "scene_identifier", "set_badge_label"}},
    };
    // Catalogue counts minus declined ones: window has 78 commands and declines 3, giving 75;
    // webview 18 less 1 is 17; app 15 less 2 is 13.
    const std::map<std::string, std::size_t> recognised_counts{
        {"path", 8}, {"event", 4}, {"window", 75}, {"webview", 17},
        {"app", 13}, {"resources", 1}, {"image", 5}, {"menu", 22}};

    FakeWebview webview;
    auto registry = state->groups.lock();
    for (const auto& [name, expected_count] : recognised_counts) {
        CommandGroup* group = registry.find(name);
        ASSERT_NE(group, nullptr) << name;
        std::size_t recognised = 0;
        const auto& entries = catalogue.groups.at("core:" + name).permissions;
        for (const auto& [identifier, entry] : entries) {
            // Denying entries name no allowed command and are skipped, leaving one pass per
            // command.
            if (entry.allowed_commands.empty()) continue;
            const std::string& command = entry.allowed_commands.front();
            // The command name and, where it differs, its hyphenated identifier spelling.
            std::vector<std::string> spellings{command};
            // For "remove_at" the hyphenated "remove-at" is asked too, and must not be handled.
            if (identifier.substr(6) != command) spellings.push_back(identifier.substr(6));
            for (const std::string& asked : spellings) {
                auto record = std::make_shared<ChannelRecord>();
                std::unique_ptr<AnswerChannel> channel =
                    std::make_unique<RecordingChannel>(record);
                CommandRequest request;
                CommandInvocation call{request, asked, nullptr, webview, channel};
                const bool handled = group->handle(call);
                const auto& no = declined.contains(name) ? declined.at(name)
                                                         : std::vector<std::string>{};
                const bool expect = asked == command &&
                                    std::find(no.begin(), no.end(), command) == no.end();
                EXPECT_EQ(handled, expect) << name << "|" << asked;
                // A declining group leaves the channel with the caller, unanswered.
                EXPECT_EQ(channel == nullptr, handled) << name << "|" << asked;
                EXPECT_EQ(record->answers, handled ? 1 : 0) << name << "|" << asked;
                if (handled) ++recognised;
            }
        }
        EXPECT_EQ(recognised, expected_count) << name;
    }
}

// Handles only "greet" and answers with how many grants came with the call, or "none" when no
// grant list was passed.
class RecordingAppHandler final : public ApplicationCommandHandler {
public:
    bool handle(CommandInvocation& call) override {
        if (call.command_name != "greet") return false;
        auto channel = std::move(call.channel);
        std::string grants = call.grants ? std::to_string(call.grants->size()) : "none";
        channel->answer(JsonResult{"\"greet:" + grants + "\""});
        return true;
    }
};

// With the manifest declared, bare keys need a grant: greet passes with its one grant, unknown
// passes the gate but the handler declines it, wave has no grant, and the remote page is refused.
TEST(ApplicationCommands, ManifestDeclaredGatesBareKeysOnLocalPages) {
    CommandGrantTable grants;
    grants.app_manifest_declared = true;
    grants.allowed_commands["greet"] = {local_grant()};
    grants.allowed_commands["unknown"] = {local_grant()};
    auto state = state_with_builtins(std::move(grants));
    state->set_application_handler(std::make_unique<RecordingAppHandler>());

    EXPECT_EQ(judge(*state, service, "greet")->outcome(), "json:\"greet:1\"");
    EXPECT_EQ(judge(*state, service, "unknown")->outcome(), "Command unknown not found");
    EXPECT_EQ(judge(*state, service, "wave")->outcome(), "Command wave not allowed by ACL");
    EXPECT_EQ(judge(*state, "https://example.com/", "greet")->outcome(),
              "Command greet not allowed by ACL");
}

// Without a manifest, a bare key on a local page reaches the handler with no grant list; the
// remote page is still refused.
TEST(ApplicationCommands, WithoutManifestLocalBareKeysReachTheHandlerUngranted) {
    auto state = state_with_builtins({});
    state->set_application_handler(std::make_unique<RecordingAppHandler>());
    EXPECT_EQ(judge(*state, service, "greet")->outcome(), "json:\"greet:none\"");
    EXPECT_EQ(judge(*state, "https://example.com/", "greet")->outcome(),
              "Command greet not allowed by ACL");
}

}  // namespace
}  // namespace kabuk::acl
