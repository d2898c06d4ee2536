#pragma once
// Judging the commands that pages send: page origin, invocation key, grants, refusals.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "kabuk/acl/grants.hpp"
#include "kabuk/support/headers.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::acl {

class CommandAuthority;
class CommandGroupRegistry;
class CustomSchemes;

// A command argument: raw bytes (octet-stream bodies) or a JSON value.
using RawBytes = std::vector<std::uint8_t>;
using Payload = std::variant<RawBytes, nlohmann::json>;

// One page command, as both roads of the bridge hand it over.
struct CommandRequest {
    std::string command;           // the command key, as decoded
    std::uint32_t callback = 0;    // success callback identifier
    std::uint32_t error = 0;       // error callback identifier
    url::Url page_address;
    Payload payload = nlohmann::json::object();
    HeaderList headers;
    std::string invoke_key;
};

// What a command (or the judging) gives back.
struct JsonResult {
    std::string json;  // JSON text
};
struct RawResult {
    RawBytes bytes;
};
struct ErrorAnswer {
    nlohmann::json value;  // every refusal is a JSON string
};
using AnswerValue = std::variant<JsonResult, RawResult, ErrorAnswer>;

// The host side's means of sending one answer. Destroying it without calling answer() is the
// silent drop: the page gets nothing.
class AnswerChannel {
public:
    virtual ~AnswerChannel() = default;
    virtual void answer(AnswerValue value) = 0;
};

// The requesting web view as the judging sees it.
class WebviewIdentity {
public:
    virtual ~WebviewIdentity() = default;
    virtual std::string webview_label() const = 0;
    // Read under the window's own lock.
    virtual std::string window_label() const = 0;
};

enum class PageContextKind : std::uint8_t { local, remote };

struct PageContext {
    PageContextKind kind = PageContextKind::remote;
    std::optional<url::Url> address;  // present for remote pages
};

// A call that passed the gate, handed to the command group (or the application handler) that
// serves it.
struct CommandInvocation {
    CommandRequest& request;
    std::string_view command_name;
    const std::vector<CommandGrant>* grants;  // null: no grant
    const WebviewIdentity& webview;
    std::unique_ptr<AnswerChannel>& channel;  // the handler moves it out when it takes the call
};

// One of the shell's built-in command groups ("path", "window", ..., the channel group).
class CommandGroup {
public:
    virtual ~CommandGroup() = default;
    virtual std::string_view name() const = 0;
    // False: the group does not know the command (declined); the channel stays with the caller.
    virtual bool handle(CommandInvocation& call) = 0;
};

// Everything the judging reads, owned by the application for the whole run.
struct JudgeState;

// The channel group and its one command, the only key the grant gate never refuses.
inline constexpr std::string_view channel_group_name = "__KABUK_CHANNEL__";
inline constexpr std::string_view channel_fetch_command = "plugin:__KABUK_CHANNEL__|fetch";

// How the host addresses its own local protocols. On Windows they are subdomains of
// "localhost" under the page's HTTP scheme: the local asset address is "http://kabuk.localhost"
// ("https://..." for pages whose own scheme is "https") and a custom scheme "x" is served on
// "x.localhost". On Linux each is a URI scheme of its own on the host "localhost": the local
// asset address is "kabuk://localhost" and a custom scheme "x" is served on "x://localhost".
enum class LocalAddressForm : std::uint8_t { localhost_subdomain, uri_scheme };

#ifdef _WIN32
inline constexpr LocalAddressForm compiled_local_address_form = LocalAddressForm::localhost_subdomain;
#else
inline constexpr LocalAddressForm compiled_local_address_form = LocalAddressForm::uri_scheme;
#endif

inline constexpr std::string_view local_asset_host = "kabuk.localhost";
inline constexpr std::string_view local_asset_scheme = "kabuk";

PageContext judge_page_origin(const JudgeState& state, const url::Url& page_address);

// The grants for one command as the tables hold them: nothing when a matching deny grant exists
// or no allow grant matches; otherwise the matching allow grants, in stored order, never empty.
// The caller holds the command authority's lock.
std::optional<std::vector<CommandGrant>> find_grants(const CommandGrantTable& table,
                                                     std::string_view command_key,
                                                     std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const PageContext& page);

void judge_page_command(const JudgeState& state, CommandRequest request,
                        const WebviewIdentity& webview, std::unique_ptr<AnswerChannel> channel);

}  // namespace kabuk::acl
