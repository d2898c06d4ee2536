/*
 * Checks the permission catalogue that build_permission_catalogue returns against fixed
 * expectations: its ten group keys, the "core" group that only gathers the other groups' default
 * sets, and one rule that every other group's entries follow. The catalogue is built once and
 * shared by every test through catalogue(). The parameterised suite gives each group's expected
 * commands and default members, and checks that every command has exactly one allowing and one
 * denying entry whose identifier is the command with underscores turned into hyphens. Totals over
 * the whole catalogue and identifiers shared between groups are checked last.
 */
#include "kabuk/acl/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace kabuk::acl {
namespace {

// Built on the first call and kept for the rest of the test process, so every test reads the same
// catalogue and the build runs once; a function-local static is initialised only once even when
// first reached from several threads.
const PermissionCatalogue& catalogue() {
    static const PermissionCatalogue built = build_permission_catalogue();
    return built;
}

// Keys come out in the map's own iteration order and are not sorted here, so the next test checks
// the map's ordering itself.
std::vector<std::string> keys_of(const PermissionCatalogue& c) {
    std::vector<std::string> keys;
    for (const auto& [key, group] : c.groups) keys.push_back(key);
    return keys;
}

// Byte order puts "core" before "core:app" because a prefix sorts first, and "core:resources"
// before "core:tray" because 'r' comes before 't'.
TEST(PermissionCatalogue, HasTheTenGroupsInByteOrderOfTheirKeys) {
    EXPECT_EQ(keys_of(catalogue()),
              (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                        "core:menu", "core:path", "core:resources", "core:tray",
                                        "core:webview", "core:window"}));
}

// The references are stored with path first and tray last, which is not key order, so the list is
// compared exactly as stored.
TEST(PermissionCatalogue, CoreHasNoEntriesAndReferencesTheOtherDefaultSetsInStoredOrder) {
    const auto& core = catalogue().groups.at("core");
    EXPECT_TRUE(core.permissions.empty());
    ASSERT_TRUE(core.default_set.has_value());
    EXPECT_EQ(core.default_set->name, "default");
    EXPECT_EQ(core.default_set->description, "");
    EXPECT_EQ(core.default_set->members,
              (std::vector<std::string>{"core:path:default", "core:event:default",
                                        "core:window:default", "core:webview:default",
                                        "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default",
                                        "core:tray:default"}));
    // Every reference names a group of the catalogue other than "core".
    for (const auto& member : core.default_set->members) {
        // Strips the eight-character ":default" suffix: "core:path:default" has 17 characters, so
        // the first 9 remain, giving "core:path".
        std::string key = member.substr(0, member.size() - std::string(":default").size());
        EXPECT_NE(key, "core");
        EXPECT_TRUE(catalogue().groups.contains(key)) << member;
    }
}

// One group as listed: its commands in the order of their allowing entries, and its default
// set's members in stored order.
struct GroupRow {
    // Also used as the test name suffix by the name generator at the instantiation below.
    const char* key;
    std::vector<std::string> commands;
    std::vector<std::string> default_members;
};

// Lets googletest name a failing parameter by its key instead of printing the struct's bytes;
// argument-dependent lookup finds it in this namespace.
void PrintTo(const GroupRow& row, std::ostream* out) { *out << row.key; }

class CatalogueGroup : public testing::TestWithParam<GroupRow> {};

// Commands of a group: the single name of each allowing entry, in map order.
std::vector<std::string> commands_of(const PermissionGroup& group) {
    std::vector<std::string> commands;
    for (const auto& [identifier, entry] : group.permissions) {
        // Allowing identifiers sort before denying ones ("a" before "d"), so commands come out in
        // the order of their hyphenated identifiers; at(0) throws if an allowing entry names no
        // command, a case the rule test also asserts on.
        if (identifier.starts_with("allow-")) commands.push_back(entry.allowed_commands.at(0));
    }
    return commands;
}

TEST_P(CatalogueGroup, FollowsTheEntryRule) {
    const GroupRow& row = GetParam();
    const PermissionGroup& group = catalogue().groups.at(row.key);

    // The rows list commands in identifier order, e.g. "remove" before "remove_at", because
    // "allow-remove" is a prefix of "allow-remove-at".
    EXPECT_EQ(commands_of(group), row.commands);
    // Two entries per command, one allowing and one denying: the 15 commands of core:app mean 30
    // entries.
    EXPECT_EQ(group.permissions.size(), 2 * row.commands.size());
    EXPECT_FALSE(group.scope_schema.has_value());
    EXPECT_TRUE(group.permission_sets.empty());

    ASSERT_TRUE(group.default_set.has_value());
    EXPECT_EQ(group.default_set->name, "default");
    EXPECT_EQ(group.default_set->description, "");
    EXPECT_EQ(group.default_set->members, row.default_members);

    // Every default member is an allowing entry of this group, named once.
    std::set<std::string> seen;
    // Each member must be an allowing identifier that exists in this group, and the set rejects a
    // second occurrence of the same name.
    for (const auto& member : group.default_set->members) {
        EXPECT_TRUE(member.starts_with("allow-")) << member;
        EXPECT_TRUE(group.permissions.contains(member)) << member;
        EXPECT_TRUE(seen.insert(member).second) << member;
    }

    // Allowing entries precede denying ones; each command has exactly one of each.
    std::size_t allowing = 0;
    bool denying_seen = false;
    for (const auto& [identifier, entry] : group.permissions) {
        EXPECT_EQ(entry.identifier, identifier);
        EXPECT_EQ(entry.entry_version, 0u);
        EXPECT_FALSE(entry.description.has_value()) << identifier;
        EXPECT_FALSE(entry.scope_allow.has_value()) << identifier;
        EXPECT_FALSE(entry.scope_deny.has_value()) << identifier;
        EXPECT_FALSE(entry.platforms.has_value()) << identifier;
        const bool allows = identifier.starts_with("allow-");
        EXPECT_TRUE(allows || identifier.starts_with("deny-")) << identifier;
        if (allows) {
            // Because "allow-" sorts before "deny-", an allowing entry met after a denying one
            // means the entries are not ordered as expected.
            EXPECT_FALSE(denying_seen) << identifier;
            ++allowing;
        } else {
            denying_seen = true;
        }
        const auto& named = allows ? entry.allowed_commands : entry.denied_commands;
        const auto& other = allows ? entry.denied_commands : entry.allowed_commands;
        // ASSERT ends this test here, so front() below never reads an empty list.
        ASSERT_EQ(named.size(), 1u) << identifier;
        EXPECT_TRUE(other.empty()) << identifier;

        const std::string& command = named.front();
        // 29 is the length of the longest command, "set_as_windows_menu_for_nsapp" in core:menu.
        EXPECT_LE(command.size(), 29u);
        EXPECT_TRUE(std::all_of(command.begin(), command.end(),
                                [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
            << command;
        std::string hyphens = command;
        std::replace(hyphens.begin(), hyphens.end(), '_', '-');
        // For example "remove_at" must have the identifiers "allow-remove-at" and
        // "deny-remove-at".
        EXPECT_EQ(identifier, (allows ? "allow-" : "deny-") + hyphens);
        const std::string twin = (allows ? "deny-" : "allow-") + hyphens;
        // The opposite entry for the same command must exist, so no command is only allowed or
        // only denied.
        EXPECT_TRUE(group.permissions.contains(twin)) << twin;
    }
    EXPECT_EQ(allowing, row.commands.size());
}

// The name generator drops the five characters of "core:", so the core:app row runs under the name
// "app"; the "core" group has no entries and is not a row.
INSTANTIATE_TEST_SUITE_P(
    Groups, CatalogueGroup,
    testing::Values(
        GroupRow{"core:app",
                 {"app_hide", "app_show", "bundle_type", "default_window_icon",
                  "fetch_data_store_identifiers", "identifier", "kabuk_version", "name",
                  "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
                  "set_dock_visibility", "supports_multiple_windows", "version"},
                 {"allow-version", "allow-name", "allow-kabuk-version", "allow-identifier",
                  "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                  "allow-supports-multiple-windows"}},
        GroupRow{"core:event",
                 {"emit", "emit_to", "listen", "unlisten"},
                 {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
        GroupRow{"core:image",
                 {"from_bytes", "from_path", "new", "rgba", "size"},
                 {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
        GroupRow{"core:menu",
                 {"append", "create_default", "get", "insert", "is_checked", "is_enabled",
                  "items", "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                  "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                  "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                  "set_text", "text"},
                 {"allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove",
                  "allow-remove-at", "allow-items", "allow-get", "allow-popup",
                  "allow-create-default", "allow-set-as-app-menu", "allow-set-as-window-menu",
                  "allow-text", "allow-set-text", "allow-is-enabled", "allow-set-enabled",
                  "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp",
                  "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked",
                  "allow-set-icon"}},
        GroupRow{"core:path",
                 {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                  "resolve_directory"},
                 {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                  "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
        GroupRow{"core:resources", {"close"}, {"allow-close"}},
        GroupRow{"core:tray",
                 {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                  "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                  "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
                 {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon",
                  "allow-set-menu", "allow-set-tooltip", "allow-set-title", "allow-set-visible",
                  "allow-set-temp-dir-path", "allow-set-icon-as-template",
                  "allow-set-icon-with-as-template", "allow-set-show-menu-on-left-click"}},
        GroupRow{"core:webview",
                 {"clear_all_browsing_data", "create_webview", "create_webview_window",
                  "get_all_webviews", "internal_toggle_devtools", "print", "reparent",
                  "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
                  "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
                  "webview_hide", "webview_position", "webview_show", "webview_size"},
                 {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                  "allow-internal-toggle-devtools"}},
        GroupRow{"core:window",
                 {"activity_name", "available_monitors", "center", "close", "create",
                  "current_monitor", "cursor_position", "destroy", "get_all_windows", "hide",
                  "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
                  "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                  "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                  "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
                  "outer_position", "outer_size", "primary_monitor", "request_user_attention",
                  "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top",
                  "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
                  "set_content_protected", "set_cursor_grab", "set_cursor_icon",
                  "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
                  "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
                  "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
                  "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
                  "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
                  "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
                  "set_title_bar_style", "set_visible_on_all_workspaces", "show",
                  "start_dragging", "start_resize_dragging", "theme", "title", "toggle_maximize",
                  "unmaximize", "unminimize"},
                 {"allow-get-all-windows", "allow-scale-factor", "allow-inner-position",
                  "allow-outer-position", "allow-inner-size", "allow-outer-size",
                  "allow-is-fullscreen", "allow-is-minimized", "allow-is-maximized",
                  "allow-is-focused", "allow-is-decorated", "allow-is-resizable",
                  "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable",
                  "allow-is-visible", "allow-is-enabled", "allow-title", "allow-current-monitor",
                  "allow-primary-monitor", "allow-monitor-from-point", "allow-available-monitors",
                  "allow-cursor-position", "allow-theme", "allow-is-always-on-top",
                  "allow-activity-name", "allow-scene-identifier",
                  "allow-internal-toggle-maximize"}}),
    [](const testing::TestParamInfo<GroupRow>& p) { return std::string(p.param.key).substr(5); });

// 326 entries are two per command for 163 commands. 155 distinct names means 8 repeats across
// groups, matching the shared identifiers below: new and set_icon appear in three groups (2 extra
// each), close, is_enabled, set_enabled and set_title in two (1 extra each). The 101 default
// members are the rows' counts 8+4+5+22+8+1+12+4+28 = 92 plus core's 9 references.
TEST(PermissionCatalogue, Totals) {
    std::size_t entries = 0, commands = 0, members = 0;
    std::set<std::string> names;
    for (const auto& [key, group] : catalogue().groups) {
        entries += group.permissions.size();
        // Dereferences without a check, relying on every group having a default set as the tests
        // above assert.
        members += group.default_set->members.size();
        for (const auto& command : commands_of(group)) {
            ++commands;
            names.insert(command);
        }
    }
    EXPECT_EQ(entries, 326u);
    EXPECT_EQ(commands, 163u);
    EXPECT_EQ(names.size(), 155u);
    EXPECT_EQ(members, 101u);
}

struct SharedIdentifier {
    const char* identifier;
    std::vector<std::string> groups;
};

// Groups are visited in key order, so each expected group list is written in byte order.
TEST(PermissionCatalogue, IdentifiersAreUniqueOnlyWithinAGroup) {
    const std::vector<SharedIdentifier> rows{
        {"allow-new", {"core:image", "core:menu", "core:tray"}},
        {"allow-set-icon", {"core:menu", "core:tray", "core:window"}},
        {"allow-close", {"core:resources", "core:window"}},
        {"allow-is-enabled", {"core:menu", "core:window"}},
        {"allow-set-enabled", {"core:menu", "core:window"}},
        {"allow-set-title", {"core:tray", "core:window"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> found;
        for (const auto& [key, group] : catalogue().groups) {
            auto it = group.permissions.find(row.identifier);
            if (it == group.permissions.end()) continue;
            found.push_back(key);
            // Each names the command of its own group, with underscores.
            std::string command = std::string(row.identifier).substr(6);
            std::replace(command.begin(), command.end(), '-', '_');
            EXPECT_EQ(it->second.allowed_commands, std::vector<std::string>{command});
        }
        EXPECT_EQ(found, row.groups) << row.identifier;
    }
}

}  // namespace
}  // namespace kabuk::acl
