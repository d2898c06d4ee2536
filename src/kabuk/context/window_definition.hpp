/*
 * Describes one window and its web view as plain data with in-class defaults. A default
 * WindowDefinition is therefore labelled "main", loads AppPage "index.html" at 800 by 600, and
 * takes its title from default_window_title. The page is a variant of three separate types, so an
 * app path, an absolute address and a custom-scheme address stay distinct even though each holds
 * one string. Every type has a defaulted equality, so whole definitions compare member by member,
 * down into the variants and optionals.
 */
#pragma once
// One window and its web view, as the application context defines it. A default-constructed
// definition holds the shell's defaults for every field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kabuk {

// An application page path (relative to the frontend address), an absolute address, or an
// address on a custom scheme.
struct AppPage {
    std::string path;
    friend bool operator==(const AppPage&, const AppPage&) = default;
};
// ExternalPage and CustomSchemePage have the same layout. Only their being distinct types tells
// them apart inside WindowPage.
struct ExternalPage {
    std::string address;
    friend bool operator==(const ExternalPage&, const ExternalPage&) = default;
};
struct CustomSchemePage {
    std::string address;
    friend bool operator==(const CustomSchemePage&, const CustomSchemePage&) = default;
};
using WindowPage = std::variant<AppPage, ExternalPage, CustomSchemePage>;

struct OverflowMargin {
    // Both margins default to 0. With the bool alternative, prevent_overflow is a plain switch
    // instead of a margin.
    double width = 0;
    double height = 0;
    friend bool operator==(const OverflowMargin&, const OverflowMargin&) = default;
};
// true/false as a switch, or a margin.
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme : std::uint8_t { light, dark };
enum class TitleBarStyle : std::uint8_t { visible, transparent, overlay };
enum class ScrollBarStyle : std::uint8_t { default_style, fluent_overlay };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };

struct LogicalPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

// Backdrop effects; no window of this program sets any.
struct WindowEffects {
    // It has no members, so any two values compare equal. Only whether window_effects holds a
    // value affects a definition's equality.
    friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

struct Rgba {
    // All four channels default to 0, so a default Rgba is transparent black.
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline constexpr const char* default_window_title = "Kabuk";

struct WindowDefinition {
    std::string label = "main";
    bool create_at_startup = true;
    // A relative path, so it resolves against the frontend address.
    WindowPage page = AppPage{"index.html"};
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool centered = false;
    // Left unset, no explicit coordinate is given. Each axis is optional on its own.
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    // Has three states: unset, a bool switch, or an OverflowMargin.
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = default_window_title;
    bool fullscreen = false;
    bool focused = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_class_name;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    // Unset is distinct from both true and false, so the choice can be left open.
    std::optional<bool> devtools;
    std::optional<Rgba> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::string> data_directory;
    // A 16-byte identifier. Unset means none was chosen.
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool general_autofill_enabled = true;

    // Compares every field in declaration order. A field added later joins the comparison
    // automatically, and a field whose type has no == would leave this operator deleted.
    friend bool operator==(const WindowDefinition&, const WindowDefinition&) = default;
};

}  // namespace kabuk
