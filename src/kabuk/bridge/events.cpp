/*
 * Turns host events into script calls in the pages that listen for them. window_event_name and the
 * payload builders make a window event's name and JSON. PageListeners keeps one web view's
 * registrations by event name. PageListenerTable holds one entry per web view under a mutex.
 * listen records a listener in the table and in the page through the listen script, and unlisten
 * removes it from both. emit drops entries whose web view has expired, then calls emit_event.
 * emit_event asks each web view that has listeners for the name to run its page listeners function
 * with the matching listener identifiers.
 */
#include "kabuk/bridge/events.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kabuk/bridge/ipc.hpp"
#include "kabuk/bridge/scripts.hpp"
#include "kabuk/bridge/wire.hpp"

namespace kabuk::bridge {

std::string window_event_name(WindowEvent event) {
    std::string_view name;
    switch (event) {
        case WindowEvent::resize: name = "resize"; break;
        case WindowEvent::move: name = "move"; break;
        case WindowEvent::close_requested: name = "close-requested"; break;
        case WindowEvent::destroyed: name = "destroyed"; break;
        case WindowEvent::focus: name = "focus"; break;
        case WindowEvent::blur: name = "blur"; break;
        case WindowEvent::scale_change: name = "scale-change"; break;
        case WindowEvent::theme_changed: name = "theme-changed"; break;
        case WindowEvent::drag_enter: name = "drag-enter"; break;
        case WindowEvent::drag_over: name = "drag-over"; break;
        case WindowEvent::drag_drop: name = "drag-drop"; break;
        case WindowEvent::drag_leave: name = "drag-leave"; break;
    }
    // The result is the window event prefix followed by the case's text. For example,
    // WindowEvent::drag_drop gives the prefix and then "drag-drop".
    return std::string(wire::window_event_prefix) + std::string(name);
}

nlohmann::json resize_payload(std::uint32_t width, std::uint32_t height) {
    return {{"width", width}, {"height", height}};
}

nlohmann::json move_payload(std::int32_t x, std::int32_t y) { return {{"x", x}, {"y", y}}; }

nlohmann::json scale_change_payload(double scale_factor, std::uint32_t width, std::uint32_t height) {
    // The size is nested rather than flattened. For example, (1.5, 800, 600) gives
    // {"scaleFactor":1.5,"size":{"width":800,"height":600}}.
    return {{"scaleFactor", scale_factor}, {"size", resize_payload(width, height)}};
}

std::expected<void, std::string> check_event_name(std::string_view name) {
    // The name is checked byte by byte, so any non-ASCII byte fails. all_of is true on an empty
    // range, so an empty name passes. For example, "app:ready" passes and "app ready" fails on the
    // space.
    bool valid = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '/' || c == ':' || c == '_';
    });
    if (valid) return {};
    return std::unexpected("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name));
}

bool EventTarget::matches(const EventTarget& other) const {
    // Otherwise both kind and label must be equal, so window "main" does not match webview "main".
    if (kind == Kind::any || other.kind == Kind::any) return true;
    return kind == other.kind && label == other.label;
}

nlohmann::json EventTarget::to_json() const {
    switch (kind) {
        case Kind::window: return {{"kind", "Window"}, {"label", label}};
        case Kind::webview: return {{"kind", "Webview"}, {"label", label}};
        case Kind::any: break;
    }
    // Kind::any falls out of the switch and is written without a label.
    return {{"kind", "Any"}};
}

void PageListeners::add(std::string event, Listener listener) {
    // operator[] creates an empty vector for a new name, so has() reports the name from its first
    // add on.
    std::vector<Listener>& listeners = by_event_[std::move(event)];
    // Adding an event_id that is already listed replaces the older listener instead of duplicating
    // it, and moves it to the end.
    std::erase_if(listeners, [&](const Listener& l) { return l.event_id == listener.event_id; });
    listeners.push_back(std::move(listener));
}

void PageListeners::remove(std::string_view event, std::uint32_t event_id) {
    auto it = by_event_.find(event);
    if (it == by_event_.end()) return;
    std::erase_if(it->second, [&](const Listener& l) { return l.event_id == event_id; });
    // Removing a name once its vector is empty keeps has() true only while the name has at least
    // one listener, which emit_event relies on to skip web views.
    if (it->second.empty()) by_event_.erase(it);
}

bool PageListeners::has(std::string_view event) const { return by_event_.find(event) != by_event_.end(); }

std::vector<std::uint32_t> PageListeners::matching(std::string_view event, const EventTarget& target) const {
    std::vector<std::uint32_t> ids;
    auto it = by_event_.find(event);
    if (it == by_event_.end()) return ids;
    // The identifiers come out in registration order, filtered by EventTarget::matches.
    for (const Listener& l : it->second)
        if (l.target.matches(target)) ids.push_back(l.event_id);
    return ids;
}

void emit_to_page(PageWebview& webview, std::string_view event, std::string_view payload_json,
                  std::span<const std::uint32_t> listener_ids) {
    // Builds a JSON array of the identifiers: {3, 7} gives "[3,7]", and an empty span gives "[]".
    std::string ids = "[";
    for (std::size_t i = 0; i < listener_ids.size(); ++i) {
        if (i != 0) ids.push_back(',');
        ids += std::to_string(listener_ids[i]);
    }
    ids.push_back(']');
    // The function is looked up on window by name and called only if the page defines it, so a
    // page without it ignores the event. payload_json is inserted as is, so it must already be
    // JSON text.
    std::string script = "(function () { const listeners = window[";
    script += wire::json_string_literal(wire::listeners_function);
    script += "]; if (listeners) { listeners({ event: ";
    script += wire::json_string_literal(event);
    script += ", payload: ";
    script += payload_json;
    script += " }, ";
    script += ids;
    script += "); } })()";
    webview.evaluate_script(std::move(script));
}

void emit_event(std::span<const ListeningWebview> webviews, std::string_view event, const EventTarget& target,
                std::string_view payload_json) {
    for (const ListeningWebview& w : webviews) {
        // A web view that has listeners for the name but none matching the target still gets the
        // call, with an empty identifier list.
        if (!w.listeners.has(event)) continue;
        std::vector<std::uint32_t> ids = w.listeners.matching(event, target);
        emit_to_page(w.webview, event, payload_json, ids);
    }
}

}  // namespace kabuk::bridge

namespace kabuk::bridge {

std::expected<std::uint32_t, std::string> PageListenerTable::listen(const std::shared_ptr<PageWebview>& webview,
                                                                    std::string event, EventTarget target,
                                                                    std::uint32_t handler_id) {
    // The name is checked before locking, so a refused name uses up no event identifier.
    if (auto checked = check_event_name(event); !checked) return std::unexpected(checked.error());
    std::string script;
    std::uint32_t event_id = 0;
    {
        std::lock_guard lock(mutex_);
        // Identifiers come from one counter shared by all web views, taken under the mutex.
        event_id = next_event_id_++;
        script = render_listen_script(event, event_id, wire::dump_json(target.to_json()), handler_id);
        // Entries are found by raw pointer. The weak_ptr means the table does not keep a web view
        // alive.
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.key == webview.get(); });
        if (entry == entries_.end()) entry = entries_.insert(entries_.end(), Entry{webview.get(), webview, {}});
        entry->listeners.add(std::move(event), {event_id, std::move(target), handler_id});
    }
    // The script runs after the lock is released, so evaluating it never holds the mutex.
    webview->evaluate_script(std::move(script));
    return event_id;
}

std::expected<void, std::string> PageListenerTable::unlisten(const std::shared_ptr<PageWebview>& webview,
                                                             std::string_view event, std::uint32_t event_id) {
    if (auto checked = check_event_name(event); !checked) return checked;
    {
        std::lock_guard lock(mutex_);
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.key == webview.get(); });
        // An unknown web view or identifier changes nothing here, but the unlisten script is still
        // sent to the page.
        if (entry != entries_.end()) entry->listeners.remove(event, event_id);
    }
    webview->evaluate_script(render_unlisten_script(event, event_id));
    return {};
}

void PageListenerTable::forget(const PageWebview& webview) {
    std::lock_guard lock(mutex_);
    // Matches by address only, so it works from a reference when no shared pointer can be taken.
    std::erase_if(entries_, [&](const Entry& e) { return e.key == &webview; });
}

void PageListenerTable::emit(std::string_view event, const EventTarget& target, std::string_view payload_json) {
    std::lock_guard lock(mutex_);
    // Expired entries are pruned first, so entries whose web view is gone never reach emit_event.
    std::erase_if(entries_, [](const Entry& e) { return e.webview.expired(); });
    // alive holds a share of each web view until emit returns, so the references in webviews stay
    // valid during emit_event. The lock is held throughout, so listen, unlisten and forget wait
    // until every page call is made.
    std::vector<std::shared_ptr<PageWebview>> alive;
    std::vector<ListeningWebview> webviews;
    alive.reserve(entries_.size());
    webviews.reserve(entries_.size());
    for (const Entry& e : entries_) {
        if (auto webview = e.webview.lock()) {
            webviews.push_back({*webview, e.listeners});
            alive.push_back(std::move(webview));
        }
    }
    emit_event(webviews, event, target, payload_json);
}

}  // namespace kabuk::bridge
