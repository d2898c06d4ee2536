/*
 * Serves requests to the local IPC address. serve_ipc_request answers OPTIONS preflights, non-POST
 * methods and a missing web view itself. For other requests, parse_request runs ordered checks
 * over the content type, invocation key, Origin, both callback headers and the body. The result
 * becomes an acl::CommandRequest that goes to acl::judge_page_command, together with an
 * IpcAnswerChannel that owns the responder. That channel turns the one answer value into a
 * status-200 response carrying the outcome header. Every response, refusals included, passes
 * through add_answer_headers for the cross-origin headers.
 */
#include "kabuk/bridge/ipc.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "kabuk/bridge/media_type.hpp"
#include "kabuk/bridge/wire.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::bridge {

namespace {

constexpr std::string_view octet_stream = "application/octet-stream";
constexpr std::string_view application_json = "application/json";

std::vector<std::uint8_t> to_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Used for refusals that never reach the judge: 405 for a wrong method, and 500 for a missing web
// view or a failed check.
IpcResponse text_answer(int status, std::string_view text) {
    IpcResponse answer;
    answer.status = status;
    answer.headers.push_back({"content-type", "text/plain"});
    answer.body = to_bytes(text);
    return answer;
}

class IpcAnswerChannel final : public acl::AnswerChannel {
public:
    explicit IpcAnswerChannel(std::unique_ptr<Responder> responder) : responder_(std::move(responder)) {}

    void answer(acl::AnswerValue value) override {
        // The responder is moved out on the first answer, so any later answer is dropped and a
        // request gets at most one response.
        if (!responder_) return;
        IpcResponse answer;
        answer.status = 200;
        std::visit(
            [&answer](auto&& v) {
                using T = std::decay_t<decltype(v)>;
                // Results and errors both use status 200; only the outcome header ("ok" or
                // "error") and the body tell them apart. JSON text and raw bytes go into the body
                // as they are, and an error's value is serialized as JSON.
                if constexpr (std::is_same_v<T, acl::JsonResult>) {
                    answer.headers.push_back({std::string(wire::response_header), "ok"});
                    answer.headers.push_back({"content-type", std::string(application_json)});
                    answer.body = to_bytes(v.json);
                } else if constexpr (std::is_same_v<T, acl::RawResult>) {
                    answer.headers.push_back({std::string(wire::response_header), "ok"});
                    answer.headers.push_back({"content-type", std::string(octet_stream)});
                    answer.body = std::move(v.bytes);
                } else {
                    answer.headers.push_back({std::string(wire::response_header), "error"});
                    answer.headers.push_back({"content-type", std::string(application_json)});
                    answer.body = to_bytes(wire::dump_json(v.value));
                }
            },
            std::move(value));
        // The member is cleared before responding, so the early return above holds even if respond
        // leads to another answer.
        std::unique_ptr<Responder> responder = std::move(responder_);
        add_answer_headers(*responder, std::move(answer));
    }

private:
    std::unique_ptr<Responder> responder_;
};

struct ParsedRequest {
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    url::Url page_address;
    acl::Payload payload;
    std::string invoke_key;
};

// Checks 7 to 9 (and 10 to 12): a callback identifier header.
std::expected<std::uint32_t, std::string> callback_id(const HeaderList& headers, wire::HeaderName header) {
    // A missing header gets the full header name in its text, while the type errors below use the
    // short name.
    std::optional<std::string_view> value = find_header(headers, header.name);
    if (!value) return std::unexpected("missing " + std::string(header.name) + " header");
    // An empty value is no number: it gets the numeric-string text.
    if (!value->empty() && !wire::is_header_text(*value))
        return std::unexpected(std::string(header.short_name) + " header value must be a string");
    // A value that wire::parse_u32 does not accept gets the numeric-string text. A value that
    // does, such as "42", becomes the identifier.
    std::optional<std::uint32_t> id = wire::parse_u32(*value);
    if (!id) return std::unexpected(std::string(header.short_name) + " header value must be a numeric string");
    return *id;
}

// The request's checks, in order; the first that fails gives the answer's text.
std::expected<ParsedRequest, std::string> parse_request(const IpcRequest& request) {
    ParsedRequest parsed;

    // 1. The content type.
    std::string essence(octet_stream);
    // If content-type is absent, or its value is not header text, the body is read as
    // octet-stream. A value that is present but fails to parse is refused. For example,
    // "application/json; charset=utf-8" has the essence "application/json".
    if (std::optional<std::string_view> content_type = find_header(request.headers, "content-type");
        content_type && wire::is_header_text(*content_type)) {
        std::optional<MediaType> media_type = parse_media_type(*content_type);
        if (!media_type) return std::unexpected("unknown content type");
        essence = media_type->essence();
    }

    // 2-3. The invocation key.
    std::optional<std::string_view> key = find_header(request.headers, wire::invoke_key_header.name);
    // The key is required and copied as is; it is not compared here but handed to the judge.
    if (!key) return std::unexpected("missing " + std::string(wire::invoke_key_header.name) + " header");
    if (!wire::is_header_text(*key))
        return std::unexpected(std::string(wire::invoke_key_header.short_name) + " header value must be a string");
    parsed.invoke_key = std::string(*key);

    // 4-6. The page's origin.
    std::optional<std::string_view> origin = find_header(request.headers, "Origin");
    if (!origin) return std::unexpected("missing Origin header");
    if (!wire::is_header_text(*origin)) return std::unexpected("Origin header value must be a string");
    // The page address used for judging comes only from Origin, which must parse as a URL.
    std::expected<url::Url, url::ParseError> page_address = url::parse(*origin);
    if (!page_address) return std::unexpected("Origin header is not a valid URL");
    parsed.page_address = std::move(*page_address);

    // 7-12. The two callback identifiers.
    std::expected<std::uint32_t, std::string> callback = callback_id(request.headers, wire::callback_header);
    if (!callback) return std::unexpected(std::move(callback.error()));
    parsed.callback = *callback;
    std::expected<std::uint32_t, std::string> error = callback_id(request.headers, wire::error_header);
    if (!error) return std::unexpected(std::move(error.error()));
    parsed.error = *error;

    // 13-14. The body, by its media type.
    if (essence == octet_stream) {
        // Raw bodies become the payload as bytes, including an empty body.
        parsed.payload = request.body;
    } else if (essence == application_json) {
        // An empty JSON body is read as {}, so a JSON request without a body still carries an
        // object.
        if (request.body.empty()) {
            parsed.payload = nlohmann::json::object();
        } else {
            std::string_view body(reinterpret_cast<const char*>(request.body.data()), request.body.size());
            auto payload = wire::parse_json(body);
            if (!payload) return std::unexpected(std::move(payload.error()));
            parsed.payload = std::move(*payload);
        }
    } else {
        // Any other valid media type is refused by its essence; for example, "text/plain" gives
        // "content type text/plain is not implemented".
        return std::unexpected("content type " + essence + " is not implemented");
    }
    return parsed;
}

// The command key: the path without its leading "/", percent-decoded.
std::string command_key(std::string_view path) {
    // Only one leading "/" is removed. For example, "/plugin%3Aping" gives "plugin:ping".
    if (path.starts_with('/')) path.remove_prefix(1);
    return wire::percent_decode_lossy(path);
}

}  // namespace

void add_answer_headers(Responder& responder, IpcResponse answer) {
    // The wildcard origin and the exposed outcome header let a page of any origin read both the
    // answer and whether it is "ok" or "error".
    answer.headers.push_back({"access-control-allow-origin", "*"});
    answer.headers.push_back({"access-control-expose-headers", std::string(wire::response_header)});
    responder.respond(std::move(answer));
}

std::unique_ptr<acl::AnswerChannel> answer_ipc_request(std::unique_ptr<Responder> responder) {
    return std::make_unique<IpcAnswerChannel>(std::move(responder));
}

void serve_ipc_request(const BridgeContext& context, IpcRequest request,
                       std::shared_ptr<PageWebview> webview, std::unique_ptr<Responder> responder) {
    if (!responder) return;
    // A preflight is answered without any checks and without a web view, with "*" for allowed
    // headers.
    if (request.method == "OPTIONS") {
        IpcResponse answer;
        answer.status = 200;
        answer.headers.push_back({"access-control-allow-headers", "*"});
        add_answer_headers(*responder, std::move(answer));
        return;
    }
    if (request.method != "POST") {
        add_answer_headers(*responder, text_answer(405, "only POST and OPTIONS are allowed"));
        return;
    }
    // This is checked after the method, so preflights succeed even when the sending web view is
    // gone.
    if (!webview) {
        add_answer_headers(*responder, text_answer(500, "failed to acquire webview reference"));
        return;
    }

    std::string command = command_key(request.path);
    std::expected<ParsedRequest, std::string> parsed = parse_request(request);
    if (!parsed) {
        // Every failed check gives 500 with the check's text as plain text.
        add_answer_headers(*responder, text_answer(500, parsed.error()));
        return;
    }

    // All request headers are passed to the judge, the bridge's own headers included.
    acl::CommandRequest command_request{
        .command = std::move(command),
        .callback = parsed->callback,
        .error = parsed->error,
        .page_address = std::move(parsed->page_address),
        .payload = std::move(parsed->payload),
        .headers = std::move(request.headers),
        .invoke_key = std::move(parsed->invoke_key),
    };
    // The responder's ownership moves into the answer channel, so the judge's single answer is
    // what produces the response.
    acl::judge_page_command(context.judge, std::move(command_request), *webview,
                            answer_ipc_request(std::move(responder)));
}

}  // namespace kabuk::bridge
