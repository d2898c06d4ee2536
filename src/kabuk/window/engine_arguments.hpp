#pragma once
// The arguments the web view engine is started with, and what of them the Linux engine can use.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kabuk/context/window_definition.hpp"

namespace kabuk::window {

inline constexpr std::string_view invalid_proxy_url = "Invalid proxy url";

// The engine's argument text for a web view of `definition`, or the failure "Invalid proxy url".
std::expected<std::string, std::string> compose_engine_arguments(const WindowDefinition& definition);

// What an engine without a browser command line makes of the argument text.
struct EngineSwitches {
    bool autoplay_without_gesture = false;      // --autoplay-policy=no-user-gesture-required
    std::optional<std::string> proxy_server;    // --proxy-server=<scheme>://<host>:<port>
    friend bool operator==(const EngineSwitches&, const EngineSwitches&) = default;
};

EngineSwitches interpret_engine_arguments(std::string_view arguments);

// The automation switch counts as set only when its value is exactly "true".
inline constexpr const char* automation_switch = "KABUK_WEBVIEW_AUTOMATION";
bool automation_requested(const char* value);

}  // namespace kabuk::window
