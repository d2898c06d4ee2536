#include "kabuk/acl/judge.hpp"

#include <string>
#include <utility>

#include "kabuk/acl/glob.hpp"
#include "kabuk/acl/pattern_match.hpp"
#include "kabuk/acl/state.hpp"

namespace kabuk::acl {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";
constexpr std::string_view localhost_suffix = ".localhost";

bool same_host(const url::Url& a, const url::Url& b) {
    return a.host_kind() == b.host_kind() && a.hostname() == b.hostname();
}

bool context_matches(const ExecutionContext& grant_context, const PageContext& page) {
    if (std::holds_alternative<LocalContext>(grant_context)) {
        return page.kind == PageContextKind::local;
    }
    if (page.kind != PageContextKind::remote || !page.address) return false;
    return remote_pattern_matches(std::get<RemoteContext>(grant_context), *page.address);
}

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view label) {
    for (const auto& pattern : patterns) {
        if (glob_match(pattern, label)) return true;
    }
    return false;
}

std::string with_placeholder(std::string_view before, std::string_view value,
                             std::string_view after) {
    std::string text;
    text.reserve(before.size() + value.size() + after.size());
    text += before;
    text += value;
    text += after;
    return text;
}

void refuse(std::unique_ptr<AnswerChannel>& channel, std::string text) {
    if (channel) channel->answer(ErrorAnswer{nlohmann::json(std::move(text))});
}

struct SplitKey {
    bool has_prefix = false;
    std::string_view group_name;    // empty without the prefix
    std::string_view command_name;  // the whole key without the prefix
};

SplitKey split_command_key(std::string_view key) {
    if (!key.starts_with(plugin_prefix)) return {false, {}, key};
    std::string_view rest = key.substr(plugin_prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return {true, rest, {}};
    std::string_view after = rest.substr(bar + 1);
    return {true, rest.substr(0, bar), after.substr(0, after.find('|'))};
}

}  // namespace

PageContext judge_page_origin(const JudgeState& state, const url::Url& page_address) {
    const bool https = page_address.scheme() == "https";
    const url::Url& asset = state.local_asset_address(https);
    const bool asset_scheme = page_address.scheme() == asset.scheme();
    const bool domain = page_address.host_kind() == url::HostKind::domain;
    const bool uri_scheme_form = state.local_address_form() == LocalAddressForm::uri_scheme;
    // In the URI-scheme form the host of a local address is "localhost": opaque under the
    // shell's own schemes, a domain only should one of them be named like a special scheme.
    const bool on_localhost =
        (domain || page_address.host_kind() == url::HostKind::opaque) &&
        page_address.hostname() == "localhost";

    // 1. The local asset address itself. IP addresses and pages without a host never pass.
    if (uri_scheme_form ? asset_scheme && on_localhost
                        : asset_scheme && domain && page_address.hostname() == local_asset_host) {
        return {PageContextKind::local, std::nullopt};
    }

    // 2. The base address: the frontend, or the local asset address when there is none. Ports
    // are compared as parsed, so a port spelled out at the scheme's default is no port.
    const url::Url& base = state.frontend_address() ? *state.frontend_address() : asset;
    if (base.can_be_base() && page_address.scheme() == base.scheme() &&
        same_host(page_address, base) && page_address.port_number() == base.port_number()) {
        return {PageContextKind::local, std::nullopt};
    }

    // 3. A registered custom scheme's own address: "<scheme>://localhost", or
    // "http(s)://<scheme>.localhost".
    if (uri_scheme_form) {
        if (on_localhost && state.schemes.contains(page_address.scheme())) {
            return {PageContextKind::local, std::nullopt};
        }
    } else if (asset_scheme && domain) {
        std::string_view host = page_address.hostname();
        if (host.size() > localhost_suffix.size() && host.ends_with(localhost_suffix)) {
            host.remove_suffix(localhost_suffix.size());
            if (state.schemes.contains(host)) return {PageContextKind::local, std::nullopt};
        }
    }

    return {PageContextKind::remote, page_address};
}

std::optional<std::vector<CommandGrant>> find_grants(const CommandGrantTable& table,
                                                     std::string_view command_key,
                                                     std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const PageContext& page) {
    if (table.denied_commands.empty() && table.allowed_commands.empty()) return std::nullopt;
    // The maps order keys by bytes; look up with a key of the same type.
    const std::string key(command_key);

    if (auto denied = table.denied_commands.find(key); denied != table.denied_commands.end()) {
        for (const auto& grant : denied->second) {
            if (context_matches(grant.execution_context, page)) return std::nullopt;
        }
    }

    auto allowed = table.allowed_commands.find(key);
    if (allowed == table.allowed_commands.end()) return std::nullopt;

    std::vector<CommandGrant> matching;
    for (const auto& grant : allowed->second) {
        if (!context_matches(grant.execution_context, page)) continue;
        if (any_glob_matches(grant.webview_patterns, webview_label) ||
            any_glob_matches(grant.window_patterns, window_label)) {
            matching.push_back(grant);
        }
    }
    if (matching.empty()) return std::nullopt;
    return matching;
}

void judge_page_command(const JudgeState& state, CommandRequest request,
                        const WebviewIdentity& webview, std::unique_ptr<AnswerChannel> channel) {
    // 1. Page origin (takes and releases the custom schemes' lock).
    const PageContext page = judge_page_origin(state, request.page_address);

    // 2. Invocation key. A wrong one drops the request: the channel goes unanswered and
    // nothing is reported, so neither key can leak.
    if (!state.invoke_key_matches(request.invoke_key)) return;

    // 3 and 4. Grants and the flag, under the authority's lock; the window's label is read
    // under the window's own lock, inside it.
    const std::string webview_label = webview.webview_label();
    std::optional<std::vector<CommandGrant>> grants;
    bool app_manifest_declared = false;
    {
        auto authority = state.authority.lock();
        const std::string window_label = webview.window_label();
        grants = find_grants(authority.grants(), request.command, window_label, webview_label,
                             page);
        app_manifest_declared = authority.grants().app_manifest_declared;
    }

    // 5. Split.
    const SplitKey split = split_command_key(request.command);

    // 6. Gate.
    const bool gate_applies =
        split.has_prefix || page.kind == PageContextKind::remote || app_manifest_declared;
    if (gate_applies && request.command != channel_fetch_command && !grants) {
        refuse(channel, with_placeholder("Command ", request.command, " not allowed by ACL"));
        return;
    }

    const std::vector<CommandGrant>* granted = grants ? &*grants : nullptr;

    if (split.has_prefix) {
        // 7. A built-in command group. The names are copied out of the request, which the
        // handler may use as it likes.
        const std::string command_name(split.command_name);
        bool handled = false;
        {
            auto registry = state.groups.lock();
            CommandGroup* group = registry.find(split.group_name);
            if (!group) {
                refuse(channel, with_placeholder("plugin ", split.group_name, " not found"));
                return;
            }
            CommandInvocation call{request, command_name, granted, webview, channel};
            handled = group->handle(call);
        }
        if (!handled) refuse(channel, with_placeholder("Command ", command_name, " not found"));
        return;
    }

    // 8. An application command.
    const std::string command_key = request.command;
    CommandInvocation call{request, command_key, granted, webview, channel};
    if (!state.application_handler().handle(call)) {
        refuse(channel, with_placeholder("Command ", command_key, " not found"));
    }
}

}  // namespace kabuk::acl
