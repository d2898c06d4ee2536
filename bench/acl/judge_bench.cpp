// judge_page_command for a refused built-in command from a service page: the road every
// drag-region double-click takes.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kabuk/acl/judge.hpp"
#include "kabuk/acl/state.hpp"

namespace {

using namespace kabuk;

// Both labels are "main", so every request the judge sees here comes from the main webview of the
// main window.
class Webview final : public acl::WebviewIdentity {
public:
    std::string webview_label() const override { return "main"; }
    std::string window_label() const override { return "main"; }
};

class CountingChannel final : public acl::AnswerChannel {
public:
    // Holds a reference to the benchmark's own counter, so the check after the loop can read how
    // many answers arrived across all iterations.
    explicit CountingChannel(std::size_t& answers) : answers_(answers) {}
    void answer(acl::AnswerValue value) override {
        benchmark::DoNotOptimize(value);
        ++answers_;
    }

private:
    std::size_t& answers_;
};

void refusal_from_service_page(benchmark::State& bench) {
    // The state and every request carry this same invoke key.
    const std::string key = "0123456789abcdefghij";
    acl::JudgeState state(key, *url::parse("https://film.solvari.com/"),
                          acl::build_permission_catalogue(), acl::CommandGrantTable{});
    acl::register_builtin_groups(state);
    const url::Url page = *url::parse("https://film.solvari.com/films/42");
    const Webview webview;
    std::size_t answers = 0;

    // The request is rebuilt on each iteration because it is moved into the judge.
    for (auto _ : bench) {
        acl::CommandRequest request;
        request.command = "plugin:window|internal_toggle_maximize";
        request.page_address = page;
        request.invoke_key = key;
        acl::judge_page_command(state, std::move(request), webview,
                                std::make_unique<CountingChannel>(answers));
    }
    // Each iteration must give exactly one answer; any other total marks the run as failed instead
    // of reporting a figure for requests that were dropped.
    if (answers != static_cast<std::size_t>(bench.iterations())) {
        bench.SkipWithError("a request went unanswered");
    }
}
BENCHMARK(refusal_from_service_page);

}  // namespace
