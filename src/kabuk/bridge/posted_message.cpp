/*
 * Serves messages that the page posts over the message channel. serve_posted_message parses the
 * text as JSON, and read_message checks its members. Any failure is logged to the page console and
 * nothing else happens. Otherwise the message becomes an acl::CommandRequest judged with the
 * reported source address as the page address. PostedMessageChannel, holding only a weak pointer
 * to the web view, delivers the answer. Errors become an error-callback script. Object or array
 * JSON results and raw bytes go through a plain Channel, unless channel delivery is blocked or the
 * command is the fetch command. The rest become a callback script.
 */
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "kabuk/bridge/callback_script.hpp"
#include "kabuk/bridge/channel.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/bridge/wire.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::bridge {

namespace {

using nlohmann::json;

struct PostedMessage {
    std::string cmd;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    json payload;
    HeaderList headers;
    bool custom_protocol_ipc_blocked = false;
    std::string invoke_key;
};

std::string missing(std::string_view member) { return "missing member \"" + std::string(member) + "\""; }

std::string wrong_type(std::string_view member, std::string_view expected) {
    return "member \"" + std::string(member) + "\" must be " + std::string(expected);
}

// The value must be an unsigned JSON integer that fits in 32 bits. For example, 4294967296 and -1
// are refused, and so is 3.0, which the JSON library stores as a floating-point number.
std::expected<std::uint32_t, std::string> callback_member(const json& message, const char* member) {
    auto it = message.find(member);
    if (it == message.end()) return std::unexpected(missing(member));
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFF'FFFFu)
        return std::unexpected(wrong_type(member, "an unsigned 32-bit number"));
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

std::expected<std::string, std::string> string_member(const json& message, const char* member) {
    auto it = message.find(member);
    if (it == message.end()) return std::unexpected(missing(member));
    if (!it->is_string()) return std::unexpected(wrong_type(member, "a string"));
    return it->get<std::string>();
}

// The posted message's six members; other members are ignored.
std::expected<PostedMessage, std::string> read_message(json message) {
    // The members are checked in order: cmd, callback, error, options, payload, the invocation
    // key. The first failure's text is the one reported.
    if (!message.is_object()) return std::unexpected(std::string("the message must be a JSON object"));
    PostedMessage out;

    std::expected<std::string, std::string> cmd = string_member(message, "cmd");
    if (!cmd) return std::unexpected(cmd.error());
    out.cmd = std::move(*cmd);

    std::expected<std::uint32_t, std::string> callback = callback_member(message, "callback");
    if (!callback) return std::unexpected(callback.error());
    out.callback = *callback;
    std::expected<std::uint32_t, std::string> error = callback_member(message, "error");
    if (!error) return std::unexpected(error.error());
    out.error = *error;

    // options and each of its members are optional, but a member that is present must have the
    // right type. For example, {"headers":{"a":1}} gives: member "options.headers.a" must be a
    // string.
    if (auto options = message.find("options"); options != message.end()) {
        if (!options->is_object()) return std::unexpected(wrong_type("options", "an object"));
        if (auto headers = options->find("headers"); headers != options->end()) {
            if (!headers->is_object()) return std::unexpected(wrong_type("options.headers", "an object"));
            for (auto& [name, value] : headers->items()) {
                if (!value.is_string())
                    return std::unexpected(wrong_type("options.headers." + name, "a string"));
                out.headers.push_back({name, value.get<std::string>()});
            }
        }
        if (auto blocked = options->find("customProtocolIpcBlocked"); blocked != options->end()) {
            if (!blocked->is_boolean())
                return std::unexpected(wrong_type("options.customProtocolIpcBlocked", "a boolean"));
            // When absent, the flag keeps its default of false, which allows channel delivery.
            out.custom_protocol_ipc_blocked = blocked->get<bool>();
        }
    }

    auto payload = message.find("payload");
    // payload must be present but may be any JSON value, null included.
    if (payload == message.end()) return std::unexpected(missing("payload"));
    out.payload = std::move(*payload);

    std::expected<std::string, std::string> key = string_member(message, wire::invoke_key_field.data());
    if (!key) return std::unexpected(key.error());
    out.invoke_key = std::move(*key);
    return out;
}

class PostedMessageChannel final : public acl::AnswerChannel {
public:
    PostedMessageChannel(ChannelDataCache& cache, std::weak_ptr<PageWebview> webview, PostedMessageAnswer message)
        : cache_(cache), webview_(std::move(webview)), message_(std::move(message)) {}

    void answer(acl::AnswerValue value) override {
        // If the web view is gone, the answer is dropped.
        std::shared_ptr<PageWebview> webview = webview_.lock();
        if (!webview) return;
        // The fetch command's own answer never goes through a channel, or fetching a large
        // answer would need another fetch.
        bool channel_delivery = !message_.custom_protocol_ipc_blocked && message_.command != acl::channel_fetch_command;

        if (auto* error = std::get_if<acl::ErrorAnswer>(&value)) {
            // Errors always go through the error callback as a script, whatever channel delivery
            // allows.
            webview->evaluate_script(format_callback_script(message_.error, wire::dump_json(error->value)));
        } else if (auto* result = std::get_if<acl::JsonResult>(&value)) {
            // Only the first character of the JSON text is checked. For example, "[1,2]" can go
            // through a channel, while "42" or "\"hi\"" always becomes a callback script.
            bool object_or_array = !result->json.empty() && (result->json.front() == '{' || result->json.front() == '[');
            if (object_or_array && channel_delivery) {
                // The channel is keyed by the callback identifier, so the page's callback receives
                // the message.
                Channel channel(Channel::Kind::plain, message_.callback, webview_, cache_);
                send_channel_message(channel, std::move(*result));
            } else {
                webview->evaluate_script(format_callback_script(message_.callback, result->json));
            }
        } else if (auto* raw = std::get_if<acl::RawResult>(&value)) {
            if (channel_delivery) {
                Channel channel(Channel::Kind::plain, message_.callback, webview_, cache_);
                send_channel_message(channel, std::move(*raw));
            } else {
                // When channel delivery is not allowed, the bytes are passed to the callback as
                // the JSON array that wire::bytes_as_json_array writes.
                webview->evaluate_script(format_callback_script(message_.callback, wire::bytes_as_json_array(raw->bytes)));
            }
        }
    }

private:
    ChannelDataCache& cache_;
    std::weak_ptr<PageWebview> webview_;
    PostedMessageAnswer message_;
};

}  // namespace

std::unique_ptr<acl::AnswerChannel> answer_posted_message(const BridgeContext& context,
                                                          std::weak_ptr<PageWebview> webview,
                                                          PostedMessageAnswer message) {
    return std::make_unique<PostedMessageChannel>(context.cache, std::move(webview), std::move(message));
}

void serve_posted_message(const BridgeContext& context, std::shared_ptr<PageWebview> webview,
                          std::string_view text, std::string_view source_address) {
    if (!webview) return;
    // Both a JSON syntax failure and a member failure take the same path: a console.error in the
    // page, prefixed "JSON error: ", with no callback run.
    std::expected<json, std::string> parsed = wire::parse_json(text);
    std::expected<PostedMessage, std::string> message =
        parsed ? read_message(std::move(*parsed)) : std::unexpected(std::move(parsed.error()));
    if (!message) {
        webview->evaluate_script("console.error(" + wire::json_string_literal("JSON error: " + message.error()) + ")");
        return;
    }

    // An address that the engine reports but that does not parse is judged as a remote page.
    std::expected<url::Url, url::ParseError> page_address = url::parse(source_address);
    if (!page_address) page_address = url::parse("about:blank");

    // answer copies cmd before request moves it below, so this initializer must stay ahead of
    // request's.
    PostedMessageAnswer answer{
        .command = message->cmd,
        .callback = message->callback,
        .error = message->error,
        .custom_protocol_ipc_blocked = message->custom_protocol_ipc_blocked,
    };
    acl::CommandRequest request{
        .command = std::move(message->cmd),
        .callback = message->callback,
        .error = message->error,
        .page_address = page_address ? std::move(*page_address) : url::Url(),
        .payload = std::move(message->payload),
        .headers = std::move(message->headers),
        .invoke_key = std::move(message->invoke_key),
    };
    // The shared pointer converts to the weak pointer that the answer channel keeps, so a pending
    // answer does not keep the web view alive.
    acl::judge_page_command(context.judge, std::move(request), *webview,
                            answer_posted_message(context, webview, std::move(answer)));
}

}  // namespace kabuk::bridge
