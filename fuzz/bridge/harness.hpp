#pragma once
// The application pieces that the bridge's fuzz targets serve requests against: a real judge
// state with the built-in and channel groups, and a web view that only counts scripts.

#include <cstddef>
#include <memory>
#include <string>

#include "kabuk/acl/catalogue.hpp"
#include "kabuk/acl/state.hpp"
#include "kabuk/bridge/channel.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::bridge::fuzzing {

inline constexpr std::string_view invoke_key = "0123456789abcdefghij";

class CountingWebview final : public PageWebview {
public:
    std::string webview_label() const override { return "main"; }
    std::string window_label() const override { return "main"; }
    void evaluate_script(std::string script) override { bytes += script.size(); }
    std::size_t bytes = 0;
};

class DiscardingResponder final : public Responder {
public:
    void respond(IpcResponse response) override { status = response.status; }
    int status = 0;
};

struct Harness {
    Harness()
        : state(std::string(invoke_key), *url::parse("https://film.solvari.com/"), acl::build_permission_catalogue(),
                acl::CommandGrantTable{}) {
        acl::register_builtin_groups(state);
        state.register_group(make_channel_group(cache));
    }
    BridgeContext context() { return BridgeContext{state, cache}; }

    acl::JudgeState state;
    ChannelDataCache cache;
    std::shared_ptr<CountingWebview> webview = std::make_shared<CountingWebview>();
};

inline Harness& harness() {
    static Harness* instance = new Harness();
    return *instance;
}

}  // namespace kabuk::bridge::fuzzing
