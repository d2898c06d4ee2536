#pragma once
// The host side of the bridge: requests to the local IPC address and posted messages.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kabuk/acl/judge.hpp"
#include "kabuk/support/headers.hpp"

namespace kabuk::bridge {

class ChannelDataCache;  // kabuk/bridge/channel.hpp

// A request to the local IPC address, as the host adapter translates it from the engine.
struct IpcRequest {
    std::string method;
    std::string path;  // the URL's path, with its leading "/", still percent-encoded
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

struct IpcResponse {
    int status = 200;
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

// Writes one answer back to the engine. Destroying it unanswered drops the request.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void respond(IpcResponse response) = 0;
};

// The web view as the bridge needs it: its labels, and script evaluation in its page. The host
// holds each in a shared pointer; a command handler that is handed only the identity can take a
// share of it to keep, as a page listener does.
class PageWebview : public acl::WebviewIdentity, public std::enable_shared_from_this<PageWebview> {
public:
    virtual void evaluate_script(std::string script) = 0;
};

// What both roads need of the application.
struct BridgeContext {
    const acl::JudgeState& judge;
    ChannelDataCache& cache;
};

// Adds the two cross-origin headers that let a page of any origin read the answer and its
// outcome header, and hands the answer to the engine. Every answer of the local IPC address
// goes through it.
void add_answer_headers(Responder& responder, IpcResponse answer);

// The answer channel of the local IPC address: one answer value becomes status 200 with the
// outcome header, the content type and the body.
std::unique_ptr<acl::AnswerChannel> answer_ipc_request(std::unique_ptr<Responder> responder);

// The options of a posted message that its answer depends on.
struct PostedMessageAnswer {
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    bool custom_protocol_ipc_blocked = false;
};

// The answer channel of the message channel: each answer becomes a callback script evaluated in
// the page, or a message on a plain channel when channel delivery is allowed.
std::unique_ptr<acl::AnswerChannel> answer_posted_message(const BridgeContext& context,
                                                          std::weak_ptr<PageWebview> webview,
                                                          PostedMessageAnswer message);

// `webview` is null when the sending web view is gone.
void serve_ipc_request(const BridgeContext& context, IpcRequest request,
                       std::shared_ptr<PageWebview> webview, std::unique_ptr<Responder> responder);

// `source_address` is the address the engine reports for the message (on Linux the web
// view's current main-frame address).
void serve_posted_message(const BridgeContext& context, std::shared_ptr<PageWebview> webview,
                          std::string_view text, std::string_view source_address);

}  // namespace kabuk::bridge
