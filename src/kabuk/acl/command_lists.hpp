#pragma once
// The commands of the shell's built-in command groups and the default set of each group, as
// the catalogue lists them. Shared by the catalogue and by the command groups, so that a group
// can recognise only commands that have catalogue entries.

#include <span>
#include <string_view>

namespace kabuk::acl::detail {

struct CatalogueGroupSpec {
    std::string_view key;                               // "core:<group>"
    std::span<const std::string_view> commands;          // in the order of their allowing entries
    std::span<const std::string_view> default_members;   // in stored order
};

// The nine "core:<group>" groups, in byte order of their keys ("core" itself is not here).
std::span<const CatalogueGroupSpec> catalogue_group_specs();

// The members of the default set of "core", in stored order.
std::span<const std::string_view> core_default_members();

// The commands of "core:<group_name>", or an empty span for a group the catalogue lacks.
std::span<const std::string_view> catalogue_commands(std::string_view group_name);

}  // namespace kabuk::acl::detail
