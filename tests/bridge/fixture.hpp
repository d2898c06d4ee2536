/*
 * Builds a real judge state with the invoke key, the service origin and one grant, registers the
 * built-in groups, a channel group over the fixture's cache and a ProbeGroup, and serves requests
 * through serve_ipc_request. A test starts from good_request, changes one part, calls serve and
 * reads the ResponseSlot that the RecordingResponder filled. ProbeGroup's echo shows what a
 * granted command received, and header and body_text read the answer.
 */
#pragma once
// A real judge state, a fake web view and a recording responder for the bridge's tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kabuk/acl/state.hpp"
#include "kabuk/bridge/channel.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::bridge::testing {

// The key that good_request sends and that make_state gives the judge state; tests change it by
// one character to see it refused.
inline constexpr std::string_view test_invoke_key = "0123456789abcdefghij";
inline constexpr std::string_view service_origin = "https://film.solvari.com";
// The command that the fixture grants to the service's pages in "main"; its group answers with
// what the request carried.
inline constexpr std::string_view probe_command = "plugin:probe|echo";

class FakeWebview final : public PageWebview {
public:
    std::string webview_label() const override { return "main"; }
    std::string window_label() const override { return "main"; }
    void evaluate_script(std::string script) override { scripts.push_back(std::move(script)); }
    std::vector<std::string> scripts;
};

// Where a RecordingResponder leaves what happened to it.
struct ResponseSlot {
    // Stays empty when a request is dropped without an answer; destroyed then tells whether the
    // responder was still released.
    std::optional<IpcResponse> response;
    bool destroyed = false;
};

class RecordingResponder final : public Responder {
public:
    // The slot is shared, so the test can read it after serve_ipc_request has taken and destroyed
    // the responder.
    explicit RecordingResponder(std::shared_ptr<ResponseSlot> slot) : slot_(std::move(slot)) {}
    ~RecordingResponder() override { slot_->destroyed = true; }
    void respond(IpcResponse response) override { slot_->response = std::move(response); }

private:
    std::shared_ptr<ResponseSlot> slot_;
};

// Answers "echo" with the request's fields, or with the result that the test put in `next`.
class ProbeGroup final : public acl::CommandGroup {
public:
    std::string_view name() const override { return "probe"; }
    bool handle(acl::CommandInvocation& call) override {
        // Returning false leaves every other command of the group unhandled.
        if (call.command_name != "echo") return false;
        // Takes ownership of the answer channel from the invocation; each path below answers
        // through it exactly once.
        std::unique_ptr<acl::AnswerChannel> channel = std::move(call.channel);
        // A result put in next answers a single call and is then cleared, so later calls echo
        // again.
        if (next) {
            channel->answer(std::move(*next));
            next.reset();
            return true;
        }
        nlohmann::json seen = {{"command", call.request.command},
                               {"callback", call.request.callback},
                               {"error", call.request.error},
                               {"page", std::string(call.request.page_address.href())}};
        // The echo holds raw for a byte body and json otherwise, so tests can tell which way the
        // body was read.
        if (const auto* raw = std::get_if<acl::RawBytes>(&call.request.payload))
            seen["raw"] = *raw;
        else
            seen["json"] = std::get<nlohmann::json>(call.request.payload);
        channel->answer(acl::JsonResult{seen.dump()});
        return true;
    }
    std::optional<acl::AnswerValue> next;
};

class BridgeFixture {
public:
    // probe_ keeps a plain pointer after the group moves into the state; tests use it only while
    // the fixture, which owns that state, lives.
    BridgeFixture() : state_(make_state()) {
        acl::register_builtin_groups(state_);
        state_.register_group(make_channel_group(cache));
        auto probe = std::make_unique<ProbeGroup>();
        probe_ = probe.get();
        state_.register_group(std::move(probe));
    }

    BridgeContext context() { return BridgeContext{state_, cache}; }
    ProbeGroup& probe() { return *probe_; }

    // A request as the transport sends it from a service page.
    static IpcRequest good_request(std::string path = "/plugin%3Awindow%7Cset_title") {
        IpcRequest request;
        request.method = "POST";
        request.path = std::move(path);
        request.headers = {{"Content-Type", "application/json"},
                           {"Kabuk-Callback", "1"},
                           {"Kabuk-Error", "2"},
                           {"Kabuk-Invoke-Key", std::string(test_invoke_key)},
                           {"Origin", std::string(service_origin)}};
        std::string body = R"({"title":"x"})";
        request.body.assign(body.begin(), body.end());
        return request;
    }

    // Serves `request` and gives what the responder saw.
    ResponseSlot serve(IpcRequest request, bool webview_present = true) {
        auto slot = std::make_shared<ResponseSlot>();
        // Passing no web view stands for one that is gone; the slot is copied out, so the result
        // outlives the responder.
        serve_ipc_request(context(), std::move(request), webview_present ? webview : nullptr,
                          std::make_unique<RecordingResponder>(slot));
        return *slot;
    }

    ChannelDataCache cache;
    std::shared_ptr<FakeWebview> webview = std::make_shared<FakeWebview>();

private:
    static acl::JudgeState make_state() {
        acl::CommandGrantTable grants;
        // The only grant in the table, for the probe command; every other command is refused by
        // the ACL or not found.
        grants.allowed_commands[std::string(probe_command)].push_back(
            acl::CommandGrant{acl::LocalContext{}, {"main"}, {"main"}, std::nullopt});
        return acl::JudgeState(std::string(test_invoke_key), *url::parse("https://film.solvari.com/"),
                               acl::build_permission_catalogue(), std::move(grants));
    }

    acl::JudgeState state_;
    ProbeGroup* probe_ = nullptr;
};

// Copies the body bytes into a string.
inline std::string body_text(const IpcResponse& response) {
    return {response.body.begin(), response.body.end()};
}

inline std::optional<std::string> header(const IpcResponse& response, std::string_view name) {
    // Returns a copy, so the value outlives the response.
    std::optional<std::string_view> value = find_header(response.headers, name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

}  // namespace kabuk::bridge::testing
