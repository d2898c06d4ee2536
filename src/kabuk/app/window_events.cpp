/*
 * Turns window events that the hosts report into page events. Each is emitted through the
 * application's page listener table under the event's name, targeted at the window by its label,
 * with the payload dumped to JSON text. A drag event first gets its payload built from the drop
 * target's report and its kind mapped to the matching window event.
 */
#include "kabuk/app/window_events.hpp"

#include <string>

#include "kabuk/app/application.hpp"
#include "kabuk/bridge/wire.hpp"

namespace kabuk {
namespace {

bridge::WindowEvent window_event_of(window::DragEventKind kind) {
    switch (kind) {
        case window::DragEventKind::enter: return bridge::WindowEvent::drag_enter;
        case window::DragEventKind::over: return bridge::WindowEvent::drag_over;
        case window::DragEventKind::drop: return bridge::WindowEvent::drag_drop;
        // leave breaks out of the switch, as would any value outside the listed kinds, so both end
        // as drag_leave.
        case window::DragEventKind::leave: break;
    }
    return bridge::WindowEvent::drag_leave;
}

}  // namespace

void deliver_window_event(Application& app, std::string_view window_label, bridge::WindowEvent event,
                          const nlohmann::json& payload) {
    const bridge::EventTarget target{bridge::EventTarget::Kind::window, std::string(window_label)};
    app.page_listeners().emit(bridge::window_event_name(event), target, bridge::wire::dump_json(payload));
}

void deliver_drag_event(Application& app, std::string_view window_label, const window::DragEvent& event) {
    // Stays JSON null for drag-leave, which then delivers a null payload.
    nlohmann::json payload = nullptr;
    // Built for every kind but used only by enter, drop and over.
    const nlohmann::json position = {{"x", event.position.x}, {"y", event.position.y}};
    switch (event.kind) {
        case window::DragEventKind::enter:
        case window::DragEventKind::drop: payload = {{"paths", event.paths}, {"position", position}}; break;
        case window::DragEventKind::over: payload = {{"position", position}}; break;
        case window::DragEventKind::leave: break;
    }
    deliver_window_event(app, window_label, window_event_of(event.kind), payload);
}

}  // namespace kabuk
