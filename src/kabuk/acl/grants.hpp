/*
 * Declares the tables that resolved capabilities produce and the judging reads. For each command
 * key they hold allow and deny grant lists, and each grant ties an execution context (local, or
 * remote with a URL pattern) to window and web view label globs and an optional scope id. Allow
 * and deny JSON values are kept per scope id and per global name. The table can only be moved,
 * never copied.
 */
#pragma once
// The command-grant tables resolved from the application's capabilities.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kabuk::url {
class UrlPattern;  // kabuk/url/pattern/url_pattern.hpp
}

namespace kabuk::acl {

struct LocalContext {};
struct RemoteContext {
    std::string pattern_text;
    // Null means no compiled form; remote_pattern_matches then reports false for every address.
    std::shared_ptr<const url::UrlPattern> pattern;  // the compiled form
};
using ExecutionContext = std::variant<LocalContext, RemoteContext>;

struct CommandGrant {
    ExecutionContext execution_context;
    std::vector<std::string> window_patterns;   // globs over the window label
    std::vector<std::string> webview_patterns;  // globs over the web view label
    std::optional<std::uint64_t> scope_id;
};

struct CommandScope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct CommandGrantTable {
    std::map<std::string, std::vector<CommandGrant>> allowed_commands;
    std::map<std::string, std::vector<CommandGrant>> denied_commands;
    std::map<std::uint64_t, CommandScope> command_scopes;
    std::map<std::string, CommandScope> global_scopes;
    // When set, judge_page_command applies its grant gate to application commands too, not only to
    // prefixed or remote ones.
    bool app_manifest_declared = false;

    CommandGrantTable() = default;
    CommandGrantTable(CommandGrantTable&&) noexcept = default;
    CommandGrantTable& operator=(CommandGrantTable&&) noexcept = default;
    CommandGrantTable(const CommandGrantTable&) = delete;
    CommandGrantTable& operator=(const CommandGrantTable&) = delete;
};

}  // namespace kabuk::acl
