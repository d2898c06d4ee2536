#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "kabuk/bridge/events.hpp"

namespace kabuk::bridge::testing {
namespace {

TEST(Events, WindowEventNamesCarryThePrefix) {
    EXPECT_EQ(window_event_name(WindowEvent::resize), "kabuk://resize");
    EXPECT_EQ(window_event_name(WindowEvent::close_requested), "kabuk://close-requested");
    EXPECT_EQ(window_event_name(WindowEvent::scale_change), "kabuk://scale-change");
    EXPECT_EQ(window_event_name(WindowEvent::theme_changed), "kabuk://theme-changed");
    EXPECT_EQ(window_event_name(WindowEvent::drag_leave), "kabuk://drag-leave");
    EXPECT_EQ(resize_payload(4294967295u, 1).dump(), R"({"height":1,"width":4294967295})");
    EXPECT_EQ(move_payload(-2147483647 - 1, 5).dump(), R"({"x":-2147483648,"y":5})");
}

TEST(Events, EventNameRule) {
    for (std::string_view name : {"kabuk://drag-drop", "a_b/C:9", "", "kabuk://resize"})
        EXPECT_TRUE(check_event_name(name)) << name;
    for (std::string_view name : {"a b", "a.b", "é", "x'y", "a\nb"})
        EXPECT_EQ(check_event_name(name),
                  std::unexpected("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name)));
}

TEST(Events, EmitToPageCallsTheListenersFunction) {
    FakeWebview webview;
    std::vector<std::uint32_t> ids{4, 9};
    emit_to_page(webview, "kabuk://move", R"({"x":1,"y":2})", ids);
    EXPECT_EQ(webview.scripts,
              std::vector<std::string>{
                  "(function () { const listeners = window[\"__internal_unstable_listeners_function_id__\"]; if "
                  "(listeners) { listeners({ event: \"kabuk://move\", payload: {\"x\":1,\"y\":2} }, [4,9]); } })()"});
}

TEST(Events, OnlyWebviewsWithListenersForTheEventGetIt) {
    FakeWebview listening, other, none;
    PageListeners with_listener, with_other_event, empty;
    with_listener.add("kabuk://focus", {1, {EventTarget::Kind::window, "main"}, 100});
    with_listener.add("kabuk://focus", {2, {EventTarget::Kind::window, "other"}, 101});
    with_listener.add("kabuk://focus", {3, {}, 102});
    with_other_event.add("kabuk://blur", {1, {}, 100});
    std::vector<ListeningWebview> webviews{{listening, with_listener}, {other, with_other_event}, {none, empty}};

    emit_event(webviews, "kabuk://focus", {EventTarget::Kind::window, "main"}, "null");
    ASSERT_EQ(listening.scripts.size(), 1u);
    EXPECT_NE(listening.scripts[0].find("payload: null }, [1,3])"), std::string::npos) << listening.scripts[0];
    EXPECT_TRUE(other.scripts.empty());
    EXPECT_TRUE(none.scripts.empty());

    with_listener.remove("kabuk://focus", 1);
    with_listener.remove("kabuk://focus", 2);
    with_listener.remove("kabuk://focus", 3);
    emit_event(webviews, "kabuk://focus", {}, "null");
    EXPECT_EQ(listening.scripts.size(), 1u);
}

// What the shell's window events reach when no page could register a listener.
TEST(Events, NoListenersNoScripts) {
    FakeWebview webview;
    PageListeners listeners;
    std::vector<ListeningWebview> webviews{{webview, listeners}};
    for (WindowEvent event : {WindowEvent::resize, WindowEvent::move, WindowEvent::focus, WindowEvent::close_requested,
                              WindowEvent::destroyed})
        emit_event(webviews, window_event_name(event), {EventTarget::Kind::window, "main"}, "{}");
    EXPECT_TRUE(webview.scripts.empty());
}

}  // namespace
}  // namespace kabuk::bridge::testing
