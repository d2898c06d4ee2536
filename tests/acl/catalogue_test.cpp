#include "kabuk/acl/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace kabuk::acl {
namespace {

const PermissionCatalogue& catalogue() {
    static const PermissionCatalogue built = build_permission_catalogue();
    return built;
}

std::vector<std::string> keys_of(const PermissionCatalogue& c) {
    std::vector<std::string> keys;
    for (const auto& [key, group] : c.groups) keys.push_back(key);
    return keys;
}

TEST(PermissionCatalogue, HasTheTenGroupsInByteOrderOfTheirKeys) {
    EXPECT_EQ(keys_of(catalogue()),
              (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                        "core:menu", "core:path", "core:resources", "core:tray",
                                        "core:webview", "core:window"}));
}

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
        std::string key = member.substr(0, member.size() - std::string(":default").size());
        EXPECT_NE(key, "core");
        EXPECT_TRUE(catalogue().groups.contains(key)) << member;
    }
}

struct GroupSize {
    const char* key;
    std::size_t commands;
    std::size_t default_members;
    const char* first_default;
    const char* last_default;
};

class CatalogueGroup : public testing::TestWithParam<GroupSize> {};

// Commands of a group: the single name of each allowing entry, in map order.
std::vector<std::string> commands_of(const PermissionGroup& group) {
    std::vector<std::string> commands;
    for (const auto& [identifier, entry] : group.permissions) {
        if (identifier.starts_with("allow-")) commands.push_back(entry.allowed_commands.at(0));
    }
    return commands;
}

TEST_P(CatalogueGroup, FollowsTheEntryRule) {
    const GroupSize& row = GetParam();
    const PermissionGroup& group = catalogue().groups.at(row.key);

    EXPECT_EQ(group.permissions.size(), 2 * row.commands);
    EXPECT_FALSE(group.scope_schema.has_value());
    EXPECT_TRUE(group.permission_sets.empty());

    ASSERT_TRUE(group.default_set.has_value());
    EXPECT_EQ(group.default_set->name, "default");
    EXPECT_EQ(group.default_set->description, "");
    ASSERT_EQ(group.default_set->members.size(), row.default_members);
    EXPECT_EQ(group.default_set->members.front(), row.first_default);
    EXPECT_EQ(group.default_set->members.back(), row.last_default);

    // Every default member is an allowing entry of this group, named once.
    std::set<std::string> seen;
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
            EXPECT_FALSE(denying_seen) << identifier;
            ++allowing;
        } else {
            denying_seen = true;
        }
        const auto& named = allows ? entry.allowed_commands : entry.denied_commands;
        const auto& other = allows ? entry.denied_commands : entry.allowed_commands;
        ASSERT_EQ(named.size(), 1u) << identifier;
        EXPECT_TRUE(other.empty()) << identifier;

        const std::string& command = named.front();
        EXPECT_LE(command.size(), 29u);
        EXPECT_TRUE(std::all_of(command.begin(), command.end(),
                                [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
            << command;
        std::string hyphens = command;
        std::replace(hyphens.begin(), hyphens.end(), '_', '-');
        EXPECT_EQ(identifier, (allows ? "allow-" : "deny-") + hyphens);
        const std::string twin = (allows ? "deny-" : "allow-") + hyphens;
        EXPECT_TRUE(group.permissions.contains(twin)) << twin;
    }
    EXPECT_EQ(allowing, row.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CatalogueGroup,
    testing::Values(
        GroupSize{"core:app", 15, 8, "allow-version", "allow-supports-multiple-windows"},
        GroupSize{"core:event", 4, 4, "allow-listen", "allow-emit-to"},
        GroupSize{"core:image", 5, 5, "allow-new", "allow-size"},
        GroupSize{"core:menu", 22, 22, "allow-new", "allow-set-icon"},
        GroupSize{"core:path", 8, 8, "allow-resolve-directory", "allow-is-absolute"},
        GroupSize{"core:resources", 1, 1, "allow-close", "allow-close"},
        GroupSize{"core:tray", 12, 12, "allow-new", "allow-set-show-menu-on-left-click"},
        GroupSize{"core:webview", 18, 4, "allow-get-all-webviews",
                  "allow-internal-toggle-devtools"},
        GroupSize{"core:window", 78, 28, "allow-get-all-windows",
                  "allow-internal-toggle-maximize"}),
    [](const testing::TestParamInfo<GroupSize>& p) {
        return std::string(p.param.key).substr(5);
    });

TEST(PermissionCatalogue, Totals) {
    std::size_t entries = 0, commands = 0, members = 0;
    std::set<std::string> names;
    for (const auto& [key, group] : catalogue().groups) {
        entries += group.permissions.size();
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

TEST(PermissionCatalogue, GroupCommandsAsListed) {
    EXPECT_EQ(commands_of(catalogue().groups.at("core:app")),
              (std::vector<std::string>{
                  "app_hide", "app_show", "bundle_type", "default_window_icon",
                  "fetch_data_store_identifiers", "identifier", "kabuk_version", "name",
                  "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
                  "set_dock_visibility", "supports_multiple_windows", "version"}));
    EXPECT_EQ(catalogue().groups.at("core:app").default_set->members,
              (std::vector<std::string>{"allow-version", "allow-name", "allow-kabuk-version",
                                        "allow-identifier", "allow-bundle-type",
                                        "allow-register-listener", "allow-remove-listener",
                                        "allow-supports-multiple-windows"}));
    EXPECT_EQ(commands_of(catalogue().groups.at("core:event")),
              (std::vector<std::string>{"emit", "emit_to", "listen", "unlisten"}));
    const auto window = commands_of(catalogue().groups.at("core:window"));
    EXPECT_EQ(window.front(), "activity_name");
    EXPECT_EQ(window.back(), "unminimize");
    EXPECT_NE(std::find(window.begin(), window.end(), "set_visible_on_all_workspaces"),
              window.end());
}

struct SharedIdentifier {
    const char* identifier;
    std::vector<std::string> groups;
};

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
