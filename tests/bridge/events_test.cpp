/*
 * Tests how events reach pages. window_event_name and the payload helpers build names and JSON,
 * check_event_name keeps to the allowed characters, and emit_to_page writes a script that calls
 * the page's listeners function. emit_event and PageListenerTable choose which web views, and
 * which listener identifiers, get an event. A listener targets a named window or, when its target
 * is left empty, any target; delivery goes only to listeners for the same event name whose target
 * matches. PageListenerTable also writes the listen and unlisten scripts into the page and keeps
 * no web view alive.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "kabuk/bridge/events.hpp"
#include "kabuk/bridge/scripts.hpp"

namespace kabuk::bridge::testing {
namespace {

TEST(Events, WindowEventNamesCarryThePrefix) {
    EXPECT_EQ(window_event_name(WindowEvent::resize), "kabuk://resize");
    EXPECT_EQ(window_event_name(WindowEvent::close_requested), "kabuk://close-requested");
    EXPECT_EQ(window_event_name(WindowEvent::scale_change), "kabuk://scale-change");
    EXPECT_EQ(window_event_name(WindowEvent::theme_changed), "kabuk://theme-changed");
    EXPECT_EQ(window_event_name(WindowEvent::drag_leave), "kabuk://drag-leave");
    // nlohmann::json orders object keys alphabetically by default, so height comes before width;
    // the width is the largest 32-bit unsigned value.
    EXPECT_EQ(resize_payload(4294967295u, 1).dump(), R"({"height":1,"width":4294967295})");
    // The lowest 32-bit value is written as -2147483647 - 1 because 2147483648 does not fit in an
    // int before the minus applies.
    EXPECT_EQ(move_payload(-2147483647 - 1, 5).dump(), R"({"x":-2147483648,"y":5})");
}

TEST(Events, EventNameRule) {
    // The empty name passes too; the rule only refuses characters outside letters, digits and - /
    // : _.
    for (std::string_view name : {"kabuk://drag-drop", "a_b/C:9", "", "kabuk://resize"})
        EXPECT_TRUE(check_event_name(name)) << name;
    // Space, dot, a non-ASCII letter, apostrophe and line break are each refused, and the refusal
    // ends with the name as given.
    for (std::string_view name : {"a b", "a.b", "é", "x'y", "a\nb"})
        EXPECT_EQ(check_event_name(name),
                  std::unexpected("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name)));
}

TEST(Events, EmitToPageCallsTheListenersFunction) {
    FakeWebview webview;
    std::vector<std::uint32_t> ids{4, 9};
    emit_to_page(webview, "kabuk://move", R"({"x":1,"y":2})", ids);
    // The script looks up the listeners function on window and calls it only when present, so a
    // page without one gets no error; the identifiers go in as a JSON array.
    EXPECT_EQ(webview.scripts,
              std::vector<std::string>{
                  "(function () { const listeners = window[\"__internal_unstable_listeners_function_id__\"]; if "
                  "(listeners) { listeners({ event: \"kabuk://move\", payload: {\"x\":1,\"y\":2} }, [4,9]); } })()"});
}

TEST(Events, OnlyWebviewsWithListenersForTheEventGetIt) {
    FakeWebview listening, other, none;
    PageListeners with_listener, with_other_event, empty;
    // Listener 1 targets window main, 2 targets window other and 3 any target; an event for window
    // main reaches 1 and 3, as the [1,3] check shows.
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

    // Once every listener for the event is removed, the web view gets no more scripts, so the
    // count stays 1.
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
    // With an empty listener table, no window event writes a script.
    for (WindowEvent event : {WindowEvent::resize, WindowEvent::move, WindowEvent::focus, WindowEvent::close_requested,
                              WindowEvent::destroyed})
        emit_event(webviews, window_event_name(event), {EventTarget::Kind::window, "main"}, "{}");
    EXPECT_TRUE(webview.scripts.empty());
}

// Gives the same label for web view and window, so the tests can tell two web views apart by it.
class LabelledWebview final : public PageWebview {
public:
    explicit LabelledWebview(std::string label) : label_(std::move(label)) {}
    std::string webview_label() const override { return label_; }
    std::string window_label() const override { return label_; }
    void evaluate_script(std::string script) override { scripts.push_back(std::move(script)); }
    std::vector<std::string> scripts;

private:
    std::string label_;
};

// The listener identifiers an event script hands the page's listeners function.
std::string delivered_ids(const std::string& script) {
    // Takes the last "]);" and the '[' before it, so a script ending in "[4,9]); } })()" gives
    // "[4,9]"; an empty string when there is none.
    const auto end = script.rfind("]);");
    const auto start = script.rfind('[', end);
    return end == std::string::npos ? "" : script.substr(start, end - start + 1);
}

TEST(PageListenerTable, RegistrationsReachThePageAndDecideDelivery) {
    PageListenerTable table;
    auto main = std::make_shared<LabelledWebview>("main");
    auto other = std::make_shared<LabelledWebview>("other");
    const EventTarget main_window{EventTarget::Kind::window, "main"};

    // first targets window main, second any target and elsewhere window other; each listen writes
    // a listen script into its page, so main gets three and other one.
    const auto first = table.listen(main, "kabuk://resize", main_window, 7);
    const auto second = table.listen(main, "kabuk://resize", {}, 8);
    const auto elsewhere = table.listen(main, "kabuk://resize", {EventTarget::Kind::window, "other"}, 9);
    const auto other_page = table.listen(other, "kabuk://focus", {}, 1);
    ASSERT_TRUE(first && second && elsewhere && other_page);
    EXPECT_EQ(std::set({*first, *second, *elsewhere, *other_page}).size(), 4u) << "identifiers are unique";
    ASSERT_EQ(main->scripts.size(), 3u);
    EXPECT_EQ(main->scripts[0], render_listen_script("kabuk://resize", *first, R"({"kind":"Window","label":"main"})", 7));
    EXPECT_EQ(main->scripts[1], render_listen_script("kabuk://resize", *second, R"({"kind":"Any"})", 8));
    EXPECT_EQ(other->scripts.size(), 1u);

    // Only the web view with listeners for the event gets it, with the matching listeners.
    main->scripts.clear();
    other->scripts.clear();
    // An event for window main reaches first and second but not elsewhere, and other does not
    // listen for resize.
    table.emit("kabuk://resize", main_window, R"({"width":1,"height":2})");
    ASSERT_EQ(main->scripts.size(), 1u);
    EXPECT_EQ(delivered_ids(main->scripts[0]), "[" + std::to_string(*first) + "," + std::to_string(*second) + "]");
    EXPECT_TRUE(other->scripts.empty());

    // Unlistening tells the page and stops the delivery to that listener.
    main->scripts.clear();
    // unlisten both writes the unlisten script and removes the listener from the table.
    ASSERT_TRUE(table.unlisten(main, "kabuk://resize", *first));
    EXPECT_EQ(main->scripts, std::vector{render_unlisten_script("kabuk://resize", *first)});
    main->scripts.clear();
    table.emit("kabuk://resize", main_window, "null");
    ASSERT_EQ(main->scripts.size(), 1u);
    EXPECT_EQ(delivered_ids(main->scripts[0]), "[" + std::to_string(*second) + "]");

    // A forgotten web view, and one that is gone, get nothing; the others still do.
    table.forget(*main);
    main->scripts.clear();
    table.emit("kabuk://resize", {}, "null");
    EXPECT_TRUE(main->scripts.empty());
    // Once the test drops other, emitting the event it listened for must still work, and the weak
    // pointer shows the table held no strong reference.
    std::weak_ptr<LabelledWebview> gone = other;
    other.reset();
    table.emit("kabuk://focus", {}, "null");
    EXPECT_TRUE(gone.expired());
}

TEST(PageListenerTable, EventNamesAreChecked) {
    PageListenerTable table;
    auto webview = std::make_shared<LabelledWebview>("main");
    const std::string refusal = "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b";
    // listen and unlisten refuse a bad name with the rule's text and write nothing into the page;
    // emit with that name sends nothing either.
    EXPECT_EQ(table.listen(webview, "a b", {}, 1), std::unexpected(refusal));
    EXPECT_EQ(table.unlisten(webview, "a b", 0), std::unexpected(refusal));
    EXPECT_TRUE(webview->scripts.empty());
    table.emit("a b", {}, "null");
    EXPECT_TRUE(webview->scripts.empty());
}

}  // namespace
}  // namespace kabuk::bridge::testing
