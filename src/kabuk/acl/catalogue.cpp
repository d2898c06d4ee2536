/*
 * Builds the permission catalogue: a "core" group with only a default set, then, for each group
 * spec, a default set plus one allowing and one denying entry per command. Each entry's identifier
 * is the command name with underscores turned into hyphens, prefixed "allow-" or "deny-", and the
 * same text is its key.
 */
#include "kabuk/acl/catalogue.hpp"

#include <utility>

#include "kabuk/acl/command_lists.hpp"

namespace kabuk::acl {
namespace {

// "set_title" -> "set-title"
std::string hyphenated(std::string_view command) {
    std::string out(command);
    for (char& c : out) {
        if (c == '_') c = '-';
    }
    return out;
}

PermissionSet default_set(std::span<const std::string_view> members) {
    PermissionSet set;
    set.name = "default";
    set.members.reserve(members.size());
    for (auto member : members) set.members.emplace_back(member);
    return set;
}

PermissionEntry make_entry(std::string identifier, std::string_view command, bool allowing) {
    PermissionEntry entry;
    entry.identifier = std::move(identifier);
    (allowing ? entry.allowed_commands : entry.denied_commands).emplace_back(command);
    return entry;
}

}  // namespace

PermissionCatalogue build_permission_catalogue() {
    PermissionCatalogue catalogue;

    PermissionGroup core;
    core.default_set = default_set(detail::core_default_members());
    catalogue.groups.emplace("core", std::move(core));

    for (const auto& spec : detail::catalogue_group_specs()) {
        PermissionGroup group;
        group.default_set = default_set(spec.default_members);
        // Allowing entries first, then denying ones; each run in identifier order, which is
        // the order the command lists keep.
        for (bool allowing : {true, false}) {
            for (auto command : spec.commands) {
                // For example, "set_title" gives "allow-set-title" on the first pass and
                // "deny-set-title" on the second.
                std::string identifier = (allowing ? "allow-" : "deny-") + hyphenated(command);
                std::string key = identifier;
                // The end hint fits because every "allow-" key sorts before every "deny-" key, and
                // within a pass the commands come in identifier order.
                group.permissions.emplace_hint(group.permissions.end(), std::move(key),
                                               make_entry(std::move(identifier), command, allowing));
            }
        }
        catalogue.groups.emplace_hint(catalogue.groups.end(), std::string(spec.key),
                                      std::move(group));
    }
    return catalogue;
}

}  // namespace kabuk::acl
