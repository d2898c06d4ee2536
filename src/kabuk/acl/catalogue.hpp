#pragma once
// The shell's catalogue of permissions for its built-in command groups.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kabuk::acl {

struct PermissionEntry {
    std::string identifier;
    std::uint64_t entry_version = 0;  // 0: absent
    std::optional<std::string> description;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::vector<nlohmann::json>> scope_allow;
    std::optional<std::vector<nlohmann::json>> scope_deny;
    std::optional<std::vector<std::string>> platforms;
};

struct PermissionSet {
    std::string name;
    std::string description;
    std::vector<std::string> members;
};

struct PermissionGroup {
    // default_set_name, default_set_description and default_set_members: present together or not.
    std::optional<PermissionSet> default_set;
    std::optional<nlohmann::json> scope_schema;
    std::map<std::string, PermissionEntry> permissions;  // byte order of identifiers
    std::map<std::string, PermissionSet> permission_sets;
};

// Group key ("core", "core:app", ...) to group, in byte order of the keys.
struct PermissionCatalogue {
    std::map<std::string, PermissionGroup> groups;

    PermissionCatalogue() = default;
    PermissionCatalogue(PermissionCatalogue&&) noexcept = default;
    PermissionCatalogue& operator=(PermissionCatalogue&&) noexcept = default;
    PermissionCatalogue(const PermissionCatalogue&) = delete;
    PermissionCatalogue& operator=(const PermissionCatalogue&) = delete;
};

PermissionCatalogue build_permission_catalogue();

}  // namespace kabuk::acl
