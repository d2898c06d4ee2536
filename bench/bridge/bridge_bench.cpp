// The bridge's hot paths: serving a refused request, and writing callback scripts.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "kabuk/acl/catalogue.hpp"
#include "kabuk/acl/state.hpp"
#include "kabuk/bridge/callback_script.hpp"
#include "kabuk/bridge/channel.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/url/url.hpp"

namespace {

using namespace kabuk;
using namespace kabuk::bridge;

constexpr std::string_view key = "0123456789abcdefghij";

// Script evaluation does nothing, so delivering callback scripts adds no cost to the timed work.
class Webview final : public PageWebview {
public:
    std::string webview_label() const override { return "main"; }
    std::string window_label() const override { return "main"; }
    void evaluate_script(std::string) override {}
};

class Responder final : public kabuk::bridge::Responder {
public:
    // Writes each response's status into the caller's int, so the benchmark can check it after the
    // loop.
    explicit Responder(int& status) : status_(status) {}
    void respond(IpcResponse response) override { status_ = response.status; }

private:
    int& status_;
};

// A page's set_title call from the service, refused for want of a grant.
void serve_refused_request(benchmark::State& state) {
    // The channel group is registered against the same cache that the bridge context then carries
    // alongside the judge.
    acl::JudgeState judge(std::string(key), *url::parse("https://film.solvari.com/"), acl::build_permission_catalogue(),
                          acl::CommandGrantTable{});
    acl::register_builtin_groups(judge);
    ChannelDataCache cache;
    judge.register_group(make_channel_group(cache));
    BridgeContext context{judge, cache};
    auto webview = std::make_shared<Webview>();

    // The request is built once, outside the timed loop.
    IpcRequest request;
    request.method = "POST";
    request.path = "/plugin%3Awindow%7Cset_title";
    // The headers match the page's own requests: callback and error ids, the judge's invoke key,
    // and an origin equal to the service address given to the judge.
    request.headers = {{"Content-Type", "application/json"},
                       {"Kabuk-Callback", "3141592653"},
                       {"Kabuk-Error", "2718281828"},
                       {"Kabuk-Invoke-Key", std::string(key)},
                       {"Origin", "https://film.solvari.com"},
                       {"Accept", "*/*"},
                       {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"}};
    std::string body = R"({"label":"main","value":"SOLVARI Film"})";
    request.body.assign(body.begin(), body.end());

    int status = 0;
    for (auto _ : state) {
        serve_ipc_request(context, request, webview, std::make_unique<Responder>(status));
        benchmark::DoNotOptimize(status);
    }
    // Only the last iteration's status is checked; a refusal arrives with status 200, so any other
    // status means the request took another road.
    if (status != 200) state.SkipWithError("the request was not refused");
}
BENCHMARK(serve_refused_request);

void callback_script(benchmark::State& state) {
    // A list of films, with the odd apostrophe, cut to the size asked for.
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string json = "[";
    // Entries are appended until the text reaches size, then the resize cuts the last one short;
    // with size 1024 the text is 1023 bytes plus "]", exactly 1024.
    for (int i = 0; json.size() < size; ++i)
        json += R"({"id":)" + std::to_string(i) + R"(,"title":"Film )" + std::to_string(i) +
                R"( — Aile Dostu","rating":4.5,"note":"it's fine"},)";
    json.resize(size - 1);
    json += "]";
    for (auto _ : state) benchmark::DoNotOptimize(format_callback_script(42, json));
    // Bytes processed count the JSON input, range(0) bytes per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(callback_script)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
