/*
 * Holds the command names of each built-in "core:<group>" command group and the members of each
 * group's default set as constexpr arrays of string views, plus the default members of "core"
 * itself. The specs table ties each group key to its two arrays. catalogue_group_specs hands out
 * that table whole, core_default_members hands out the core list, and catalogue_commands finds one
 * group's commands by its bare name. Every array has static storage, so the returned spans stay
 * valid for the whole run.
 */
#include "kabuk/acl/command_lists.hpp"

#include <array>

namespace kabuk::acl::detail {
namespace {

using namespace std::string_view_literals;

// Kept in byte order of the names, with words joined by underscores. Each default member of the
// group is "allow-" followed by one of these names with underscores turned into hyphens, so the
// default set covers eight of these fifteen commands.
constexpr std::array app_commands{
    "app_hide"sv, "app_show"sv, "bundle_type"sv, "default_window_icon"sv,
    "fetch_data_store_identifiers"sv, "identifier"sv, "kabuk_version"sv, "name"sv,
    "register_listener"sv, "remove_data_store"sv, "remove_listener"sv, "set_app_theme"sv,
    "set_dock_visibility"sv, "supports_multiple_windows"sv, "version"sv,
};
// Kept in stored order rather than byte order, because default_members promises stored order.
constexpr std::array app_defaults{
    "allow-version"sv, "allow-name"sv, "allow-kabuk-version"sv, "allow-identifier"sv,
    "allow-bundle-type"sv, "allow-register-listener"sv, "allow-remove-listener"sv,
    "allow-supports-multiple-windows"sv,
};

// All four event commands are in the default set.
constexpr std::array event_commands{"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
constexpr std::array event_defaults{
    "allow-listen"sv, "allow-unlisten"sv, "allow-emit"sv, "allow-emit-to"sv,
};

// All five image commands are in the default set.
constexpr std::array image_commands{"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
constexpr std::array image_defaults{
    "allow-new"sv, "allow-from-bytes"sv, "allow-from-path"sv, "allow-rgba"sv, "allow-size"sv,
};

// In byte order, "set_as_window_menu" comes before "set_as_windows_menu_for_nsapp" because '_'
// sorts below 's'. All twenty-two menu commands have a default member.
constexpr std::array menu_commands{
    "append"sv, "create_default"sv, "get"sv, "insert"sv, "is_checked"sv, "is_enabled"sv,
    "items"sv, "new"sv, "popup"sv, "prepend"sv, "remove"sv, "remove_at"sv,
    "set_accelerator"sv, "set_as_app_menu"sv, "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv, "set_as_windows_menu_for_nsapp"sv, "set_checked"sv,
    "set_enabled"sv, "set_icon"sv, "set_text"sv, "text"sv,
};
constexpr std::array menu_defaults{
    "allow-new"sv, "allow-append"sv, "allow-prepend"sv, "allow-insert"sv, "allow-remove"sv,
    "allow-remove-at"sv, "allow-items"sv, "allow-get"sv, "allow-popup"sv,
    "allow-create-default"sv, "allow-set-as-app-menu"sv, "allow-set-as-window-menu"sv,
    "allow-text"sv, "allow-set-text"sv, "allow-is-enabled"sv, "allow-set-enabled"sv,
    "allow-set-accelerator"sv, "allow-set-as-windows-menu-for-nsapp"sv,
    "allow-set-as-help-menu-for-nsapp"sv, "allow-is-checked"sv, "allow-set-checked"sv,
    "allow-set-icon"sv,
};

// Each of the eight path commands has its member in the default set.
constexpr std::array path_commands{
    "basename"sv, "dirname"sv, "extname"sv, "is_absolute"sv, "join"sv, "normalize"sv,
    "resolve"sv, "resolve_directory"sv,
};
constexpr std::array path_defaults{
    "allow-resolve-directory"sv, "allow-resolve"sv, "allow-normalize"sv, "allow-join"sv,
    "allow-dirname"sv, "allow-extname"sv, "allow-basename"sv, "allow-is-absolute"sv,
};

// A group with a single command still needs its own one-element arrays so that its spec can point
// at them.
constexpr std::array resources_commands{"close"sv};
constexpr std::array resources_defaults{"allow-close"sv};

// The default set names all twelve tray commands.
constexpr std::array tray_commands{
    "get_by_id"sv, "new"sv, "remove_by_id"sv, "set_icon"sv, "set_icon_as_template"sv,
    "set_icon_with_as_template"sv, "set_menu"sv, "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv, "set_title"sv, "set_tooltip"sv, "set_visible"sv,
};
constexpr std::array tray_defaults{
    "allow-new"sv, "allow-get-by-id"sv, "allow-remove-by-id"sv, "allow-set-icon"sv,
    "allow-set-menu"sv, "allow-set-tooltip"sv, "allow-set-title"sv, "allow-set-visible"sv,
    "allow-set-temp-dir-path"sv, "allow-set-icon-as-template"sv,
    "allow-set-icon-with-as-template"sv, "allow-set-show-menu-on-left-click"sv,
};

// Only four of these commands have a member in the default set: get_all_webviews,
// webview_position, webview_size and internal_toggle_devtools.
constexpr std::array webview_commands{
    "clear_all_browsing_data"sv, "create_webview"sv, "create_webview_window"sv,
    "get_all_webviews"sv, "internal_toggle_devtools"sv, "print"sv, "reparent"sv,
    "set_webview_auto_resize"sv, "set_webview_background_color"sv, "set_webview_focus"sv,
    "set_webview_position"sv, "set_webview_size"sv, "set_webview_zoom"sv, "webview_close"sv,
    "webview_hide"sv, "webview_position"sv, "webview_show"sv, "webview_size"sv,
};
constexpr std::array webview_defaults{
    "allow-get-all-webviews"sv, "allow-webview-position"sv, "allow-webview-size"sv,
    "allow-internal-toggle-devtools"sv,
};

// The default set for this group names none of the set_ commands, nor show, hide, close, create or
// destroy.
constexpr std::array window_commands{
    "activity_name"sv, "available_monitors"sv, "center"sv, "close"sv, "create"sv,
    "current_monitor"sv, "cursor_position"sv, "destroy"sv, "get_all_windows"sv, "hide"sv,
    "inner_position"sv, "inner_size"sv, "internal_toggle_maximize"sv, "is_always_on_top"sv,
    "is_closable"sv, "is_decorated"sv, "is_enabled"sv, "is_focused"sv, "is_fullscreen"sv,
    "is_maximizable"sv, "is_maximized"sv, "is_minimizable"sv, "is_minimized"sv,
    "is_resizable"sv, "is_visible"sv, "maximize"sv, "minimize"sv, "monitor_from_point"sv,
    "outer_position"sv, "outer_size"sv, "primary_monitor"sv, "request_user_attention"sv,
    "scale_factor"sv, "scene_identifier"sv, "set_always_on_bottom"sv, "set_always_on_top"sv,
    "set_background_color"sv, "set_badge_count"sv, "set_badge_label"sv, "set_closable"sv,
    "set_content_protected"sv, "set_cursor_grab"sv, "set_cursor_icon"sv,
    "set_cursor_position"sv, "set_cursor_visible"sv, "set_decorations"sv, "set_effects"sv,
    "set_enabled"sv, "set_focus"sv, "set_focusable"sv, "set_fullscreen"sv, "set_icon"sv,
    "set_ignore_cursor_events"sv, "set_max_size"sv, "set_maximizable"sv, "set_min_size"sv,
    "set_minimizable"sv, "set_overlay_icon"sv, "set_position"sv, "set_progress_bar"sv,
    "set_resizable"sv, "set_shadow"sv, "set_simple_fullscreen"sv, "set_size"sv,
    "set_size_constraints"sv, "set_skip_taskbar"sv, "set_theme"sv, "set_title"sv,
    "set_title_bar_style"sv, "set_visible_on_all_workspaces"sv, "show"sv, "start_dragging"sv,
    "start_resize_dragging"sv, "theme"sv, "title"sv, "toggle_maximize"sv, "unmaximize"sv,
    "unminimize"sv,
};
constexpr std::array window_defaults{
    "allow-get-all-windows"sv, "allow-scale-factor"sv, "allow-inner-position"sv,
    "allow-outer-position"sv, "allow-inner-size"sv, "allow-outer-size"sv,
    "allow-is-fullscreen"sv, "allow-is-minimized"sv, "allow-is-maximized"sv,
    "allow-is-focused"sv, "allow-is-decorated"sv, "allow-is-resizable"sv,
    "allow-is-maximizable"sv, "allow-is-minimizable"sv, "allow-is-closable"sv,
    "allow-is-visible"sv, "allow-is-enabled"sv, "allow-title"sv, "allow-current-monitor"sv,
    "allow-primary-monitor"sv, "allow-monitor-from-point"sv, "allow-available-monitors"sv,
    "allow-cursor-position"sv, "allow-theme"sv, "allow-is-always-on-top"sv,
    "allow-activity-name"sv, "allow-scene-identifier"sv, "allow-internal-toggle-maximize"sv,
};

// Holds one "<group key>:default" name for each of the nine groups in specs, in stored order
// rather than byte order of the keys.
constexpr std::array core_defaults{
    "core:path:default"sv, "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv, "core:app:default"sv, "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv, "core:tray:default"sv,
};

// The entries must stay in byte order of their keys, as catalogue_group_specs promises. More than
// nine initializers fail to compile, but fewer leave value-initialized specs with an empty key and
// empty spans at the end.
const std::array<CatalogueGroupSpec, 9> specs{{
    {"core:app", app_commands, app_defaults},
    {"core:event", event_commands, event_defaults},
    {"core:image", image_commands, image_defaults},
    {"core:menu", menu_commands, menu_defaults},
    {"core:path", path_commands, path_defaults},
    {"core:resources", resources_commands, resources_defaults},
    {"core:tray", tray_commands, tray_defaults},
    {"core:webview", webview_commands, webview_defaults},
    {"core:window", window_commands, window_defaults},
}};

}  // namespace

// Converts the array to a span covering all nine specs.
std::span<const CatalogueGroupSpec> catalogue_group_specs() { return specs; }

std::span<const std::string_view> core_default_members() { return core_defaults; }

// Takes the bare group name and scans the nine specs in order. For example, "app" finds "core:app"
// because the key minus its first five bytes is "app". A full key such as "core:app" matches
// nothing. An empty name also matches nothing, because no key is exactly "core:".
std::span<const std::string_view> catalogue_commands(std::string_view group_name) {
    for (const auto& spec : specs) {
        std::string_view key = spec.key;
        // substr(0, 5) is bounded by the key's length, so the prefix test stops a key without
        // "core:" from being compared on its tail.
        if (key.substr(0, 5) == "core:" && key.substr(5) == group_name) return spec.commands;
    }
    return {};
}

}  // namespace kabuk::acl::detail
