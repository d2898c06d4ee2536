/*
 * Tests building and running the application over the fake host. A fixture resets the fake host's
 * recorded state before each test and builds an application from the real application context with
 * a fixed key and transport script. The tests then read back what the host was asked to do, what
 * the judge state holds, which groups were registered and in which order, and which scripts reach
 * a listening page. The last two tests run the helper program as a separate process and check its
 * exit status, signal and standard error for a failing and a succeeding setup step.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/context.hpp"
#include "fake_host.hpp"
#include "kabuk/acl/state.hpp"
#include "kabuk/app/application.hpp"
#include "kabuk/app/window_events.hpp"
#include "kabuk/bridge/events.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/bridge/channel.hpp"
#include "run_process.hpp"

namespace {

using kabuk::fake::host;

class BuildApplication : public ::testing::Test {
protected:
    // host() is one shared fake, so without this reset the counters and created windows from an
    // earlier test would carry over.
    void SetUp() override { host() = {}; }

    std::unique_ptr<kabuk::Application> build(kabuk::ApplicationContext context) {
        auto app = kabuk::build_application(
            kabuk::AppBuilder::with_defaults("0123456789abcdefghij", "/* transport */"),
            std::move(context));
        // Uses EXPECT rather than ASSERT because an ASSERT cannot be used in a function that
        // returns a value. Callers check the returned pointer for null instead.
        EXPECT_TRUE(app.has_value());
        return app ? std::move(*app) : nullptr;
    }

    static kabuk::ApplicationContext real_context() {
        return solvari::build_application_context(kabuk::FrontendFileSet{});
    }
};

TEST_F(BuildApplication, CreatesTheLoopAndAsksForTheEngineOnce) {
    // SetUp runs once per test, so each pass resets the host itself before building.
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        host() = {};
        host().engine_installed = installed;
        auto app = build(real_context());
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(host().loops_created, 1);
        EXPECT_EQ(host().engine_questions, 1);
        EXPECT_EQ(app->engine_installed(), installed);
        // The second call must not ask the host again; the answer from the first question is kept.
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
    // The registration order is kept: the eight built-in groups in turn, then the channel group
    // last.
    const auto names = app->judge_state().groups.lock().names();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                        "image", "menu", "__KABUK_CHANNEL__"}));
}

TEST_F(BuildApplication, SetupStepCreatesOnlyTheWindowsCreatedAtStartUp) {
    kabuk::ApplicationContext context = real_context();
    kabuk::WindowDefinition later;
    later.label = "later";
    // A second window that is not to open at start-up; after the setup step only main may have
    // been created.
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
    // Only the setup hook and the command handler are filled by default; every list, hook and
    // optional below starts empty.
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

// Records each script evaluated in the page, in order, so the test can match them one by one.
class RecordingWebview final : public kabuk::bridge::PageWebview {
public:
    std::string webview_label() const override { return "main"; }
    std::string window_label() const override { return "main"; }
    void evaluate_script(std::string script) override { scripts.push_back(std::move(script)); }
    std::vector<std::string> scripts;
};

// The hosts hand window and drag events to the application, which evaluates them in the pages
// listening for that window's events.
TEST_F(BuildApplication, WindowEventsReachTheListeningPages) {
    using kabuk::bridge::EventTarget;
    using kabuk::window::DragEvent;
    using kabuk::window::DragEventKind;
    auto app = build(real_context());
    ASSERT_NE(app, nullptr);
    auto page = std::make_shared<RecordingWebview>();
    const EventTarget main_window{EventTarget::Kind::window, "main"};
    for (const char* event : {"kabuk://drag-enter", "kabuk://drag-over", "kabuk://drag-drop", "kabuk://drag-leave",
                              "kabuk://focus", "kabuk://resize"})
        ASSERT_TRUE(app->page_listeners().listen(page, event, main_window, 1));
    // Clearing here means only the scripts from the deliveries below are counted.
    page->scripts.clear();

    kabuk::deliver_drag_event(*app, "main", DragEvent{DragEventKind::enter, {"/tmp/a b", "/tmp/c"}, {3, -4}});
    kabuk::deliver_drag_event(*app, "main", DragEvent{DragEventKind::over, {}, {5, 6}});
    kabuk::deliver_drag_event(*app, "main", DragEvent{DragEventKind::drop, {"/tmp/c"}, {7, 8}});
    kabuk::deliver_drag_event(*app, "main", DragEvent{DragEventKind::leave, {}, {}});
    kabuk::deliver_window_event(*app, "main", kabuk::bridge::WindowEvent::focus);
    kabuk::deliver_window_event(*app, "main", kabuk::bridge::WindowEvent::resize,
                                kabuk::bridge::resize_payload(1000, 700));
    // Another window's event names no listener; an event nobody listens for evaluates nothing.
    kabuk::deliver_window_event(*app, "other", kabuk::bridge::WindowEvent::focus);
    kabuk::deliver_window_event(*app, "main", kabuk::bridge::WindowEvent::blur);

    // Eight deliveries give seven scripts: the other window's focus still evaluates one, ending in
    // an empty list, and blur evaluates none. The bracketed number counts up from 0 across the six
    // main-window events.
    const std::vector<std::string> expected{
        R"({ event: "kabuk://drag-enter", payload: {"paths":["/tmp/a b","/tmp/c"],"position":{"x":3,"y":-4}} }, [0])",
        R"({ event: "kabuk://drag-over", payload: {"position":{"x":5,"y":6}} }, [1])",
        R"({ event: "kabuk://drag-drop", payload: {"paths":["/tmp/c"],"position":{"x":7,"y":8}} }, [2])",
        R"({ event: "kabuk://drag-leave", payload: null }, [3])",
        R"({ event: "kabuk://focus", payload: null }, [4])",
        R"({ event: "kabuk://resize", payload: {"height":700,"width":1000} }, [5])",
        R"({ event: "kabuk://focus", payload: null }, [])",
    };
    ASSERT_EQ(page->scripts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(page->scripts[i].find(expected[i]), std::string::npos) << page->scripts[i];
}

TEST(SetupStep, FailureGivesOneReportAndStatus101) {
    // The helper's argument makes window creation fail with this text during the setup step.
    const auto end = kabuk::testing::run_process({KABUK_APP_HELPER, "the data folder cannot be created"});
    EXPECT_EQ(end.exit_status, 101);
    // All of standard error must be exactly one report of this shape; only the thread number and
    // the source position may vary.
    const std::regex shape(
        "\nthread 'main' \\([0-9]+\\) failed at src/kabuk/app/application\\.cpp:[0-9]+:[0-9]+:\n"
        "Failed to setup app: the data folder cannot be created\n"
        "note: run the program under a debugger \\(gdb: run, then bt\\) to see a stack trace\n");
    EXPECT_TRUE(std::regex_match(end.standard_error, shape)) << end.standard_error;

    // With standard error closed or broken, the report cannot be written, yet the process must
    // still end with status 101 and not by a signal.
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
