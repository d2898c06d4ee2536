#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/context.hpp"
#include "fake_host.hpp"
#include "kabuk/acl/state.hpp"
#include "kabuk/app/application.hpp"
#include "kabuk/bridge/channel.hpp"
#include "run_process.hpp"

namespace {

using kabuk::fake::host;

class BuildApplication : public ::testing::Test {
protected:
    void SetUp() override { host() = {}; }

    std::unique_ptr<kabuk::Application> build(kabuk::ApplicationContext context) {
        auto app = kabuk::build_application(
            kabuk::AppBuilder::with_defaults("0123456789abcdefghij", "/* transport */"),
            std::move(context));
        EXPECT_TRUE(app.has_value());
        return app ? std::move(*app) : nullptr;
    }

    static kabuk::ApplicationContext real_context() {
        return solvari::build_application_context(kabuk::FrontendFileSet{});
    }
};

TEST_F(BuildApplication, CreatesTheLoopAndAsksForTheEngineOnce) {
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        host() = {};
        host().engine_installed = installed;
        auto app = build(real_context());
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(host().loops_created, 1);
        EXPECT_EQ(host().engine_questions, 1);
        EXPECT_EQ(app->engine_installed(), installed);
        EXPECT_EQ(app->engine_installed(), installed);
        EXPECT_EQ(host().engine_questions, 1);
        EXPECT_TRUE(host().windows_created.empty());  // no window before the loop runs
    }
}

TEST_F(BuildApplication, JudgeStateHoldsKeyAddressAndAuthority) {
    auto app = build(real_context());
    ASSERT_NE(app, nullptr);
    const kabuk::acl::JudgeState& judge = app->judge_state();
    EXPECT_TRUE(judge.invoke_key_matches("0123456789abcdefghij"));
    EXPECT_FALSE(judge.invoke_key_matches("0123456789abcdefghiJ"));
    ASSERT_TRUE(judge.frontend_address().has_value());
    EXPECT_EQ(judge.frontend_address()->href(), app->context().configuration.build.frontend_url()->href());
    const auto locked = judge.authority.lock();
    EXPECT_EQ(locked.catalogue().groups.size(), 10u);
    EXPECT_TRUE(locked.grants().allowed_commands.empty());
    EXPECT_TRUE(locked.grants().denied_commands.empty());
    EXPECT_EQ(app->transport_script(), "/* transport */");
}

TEST_F(BuildApplication, RegistersBuiltInGroupsThenTheChannelGroup) {
    auto app = build(real_context());
    ASSERT_NE(app, nullptr);
    const auto names = app->judge_state().groups.lock().names();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                        "image", "menu", "__KABUK_CHANNEL__"}));
}

TEST_F(BuildApplication, SetupStepCreatesOnlyTheWindowsCreatedAtStartUp) {
    kabuk::ApplicationContext context = real_context();
    kabuk::WindowDefinition later;
    later.label = "later";
    later.create_at_startup = false;
    context.configuration.windows.push_back(later);
    auto app = build(std::move(context));
    ASSERT_NE(app, nullptr);
    app->run_setup_step();
    EXPECT_EQ(host().windows_created, std::vector<std::string>{"main"});
}

TEST(AppBuilder, DefaultsRegisterNothing) {
    kabuk::AppBuilder builder = kabuk::AppBuilder::with_defaults("key", "script");
    EXPECT_EQ(builder.invoke_key, "key");
    EXPECT_EQ(builder.transport_script, "script");
    ASSERT_TRUE(builder.setup_hook);
    ASSERT_NE(builder.command_handler, nullptr);
    EXPECT_TRUE(builder.command_groups.empty());
    EXPECT_TRUE(builder.custom_schemes.empty());
    EXPECT_FALSE(builder.page_load_handler);
    EXPECT_FALSE(builder.channel_interceptor);
    EXPECT_FALSE(builder.menu.has_value());
    EXPECT_TRUE(builder.window_event_listeners.empty());
    EXPECT_TRUE(builder.webview_event_listeners.empty());
    EXPECT_TRUE(builder.menu_event_listeners.empty());
    EXPECT_TRUE(builder.managed_state.empty());
}

TEST(SetupStep, FailureGivesOneReportAndStatus101) {
    const auto end = kabuk::testing::run_process({KABUK_APP_HELPER, "the data folder cannot be created"});
    EXPECT_EQ(end.exit_status, 101);
    const std::regex shape(
        "\nthread 'main' \\([0-9]+\\) failed at src/kabuk/app/application\\.cpp:[0-9]+:[0-9]+:\n"
        "Failed to setup app: the data folder cannot be created\n"
        "note: run the program under a debugger \\(gdb: run, then bt\\) to see a stack trace\n");
    EXPECT_TRUE(std::regex_match(end.standard_error, shape)) << end.standard_error;

    for (auto stream : {kabuk::testing::StandardError::closed, kabuk::testing::StandardError::broken_pipe}) {
        const auto silent = kabuk::testing::run_process({KABUK_APP_HELPER, "no folder"}, stream);
        EXPECT_EQ(silent.exit_status, 101);
        EXPECT_EQ(silent.signal, 0);
    }
}

TEST(SetupStep, SuccessfulRunEndsWithZero) {
    // The fake loop ends with 0 only once the window the setup step made has closed.
    const auto end = kabuk::testing::run_process({KABUK_APP_HELPER});
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.standard_error, "");
}

}  // namespace
