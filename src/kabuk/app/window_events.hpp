#pragma once
// The window events that the hosts report, delivered to the pages that listen for them.

#include <string_view>

#include <nlohmann/json.hpp>

#include "kabuk/bridge/events.hpp"
#include "kabuk/window/drop_target.hpp"

namespace kabuk {

class Application;

// `payload` is null for the events that carry none (close-requested, destroyed, focus, blur).
void deliver_window_event(Application& app, std::string_view window_label, bridge::WindowEvent event,
                          const nlohmann::json& payload = nullptr);

// A drag over the window's web view, as its drop target reports it: drag-enter and drag-drop
// carry {"paths": [...], "position": {"x", "y"}}, drag-over the position, drag-leave nothing.
void deliver_drag_event(Application& app, std::string_view window_label, const window::DragEvent& event);

}  // namespace kabuk
