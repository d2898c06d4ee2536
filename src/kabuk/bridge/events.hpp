#pragma once
// Events from the host to the pages that listen for them.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kabuk::bridge {

class PageWebview;  // kabuk/bridge/ipc.hpp

// The window events that the shell emits; their names carry the window event prefix.
enum class WindowEvent : std::uint8_t {
    resize,
    move,
    close_requested,
    destroyed,
    focus,
    blur,
    scale_change,
    theme_changed,
    drag_enter,
    drag_over,
    drag_drop,
    drag_leave,
};

// "kabuk://resize", "kabuk://close-requested", ...
std::string window_event_name(WindowEvent event);

// The payloads of the window events that carry one.
nlohmann::json resize_payload(std::uint32_t width, std::uint32_t height);
nlohmann::json move_payload(std::int32_t x, std::int32_t y);
nlohmann::json scale_change_payload(double scale_factor, std::uint32_t width, std::uint32_t height);

// Event names hold only ASCII letters and digits, "-", "/", ":" and "_". Refused with
// "only alphanumeric, '-', '/', ':', '_' permitted for event names: " and the name.
std::expected<void, std::string> check_event_name(std::string_view name);

// What an event or a listener is aimed at: everything, or one window or web view by label.
struct EventTarget {
    enum class Kind : std::uint8_t { any, window, webview } kind = Kind::any;
    std::string label;

    // A target of kind any matches every target, on either side.
    bool matches(const EventTarget& other) const;

    // As a page's listener records it: {"kind": "Any"}, or "Window" or "Webview" with the label.
    nlohmann::json to_json() const;
};

// One web view's page listener registrations, by event name.
class PageListeners {
public:
    struct Listener {
        std::uint32_t event_id;
        EventTarget target;
        std::uint32_t handler_id;  // the page callback that runs the handler
    };

    void add(std::string event, Listener listener);
    void remove(std::string_view event, std::uint32_t event_id);
    bool has(std::string_view event) const;
    // The event identifiers of the listeners for `event` whose target matches `target`.
    std::vector<std::uint32_t> matching(std::string_view event, const EventTarget& target) const;

private:
    std::map<std::string, std::vector<Listener>, std::less<>> by_event_;
};

// Evaluates the page's listeners function with the event and the listener identifiers.
void emit_to_page(PageWebview& webview, std::string_view event, std::string_view payload_json,
                  std::span<const std::uint32_t> listener_ids);

struct ListeningWebview {
    PageWebview& webview;
    const PageListeners& listeners;
};

// Delivers an event to each web view with listeners for it; the others get nothing.
void emit_event(std::span<const ListeningWebview> webviews, std::string_view event,
                const EventTarget& target, std::string_view payload_json);

// The page listeners of every web view of the application. A registration goes into the
// page too (the listen script), so that the page's listeners function finds the handler.
class PageListenerTable {
public:
    // Gives the new listener's event identifier, or the event-name check's refusal.
    std::expected<std::uint32_t, std::string> listen(const std::shared_ptr<PageWebview>& webview,
                                                     std::string event, EventTarget target,
                                                     std::uint32_t handler_id);
    std::expected<void, std::string> unlisten(const std::shared_ptr<PageWebview>& webview,
                                              std::string_view event, std::uint32_t event_id);
    // The web view is being destroyed; its listeners go with it.
    void forget(const PageWebview& webview);

    void emit(std::string_view event, const EventTarget& target, std::string_view payload_json);

private:
    struct Entry {
        const PageWebview* key;
        std::weak_ptr<PageWebview> webview;
        PageListeners listeners;
    };

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint32_t next_event_id_ = 0;
};

}  // namespace kabuk::bridge
