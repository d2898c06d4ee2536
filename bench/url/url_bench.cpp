// Parses every input of the web-platform-tests URL data, each against its base, and reports
// URLs per second. node_url_bench.mjs does the same with Node's URL class for comparison.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kabuk/url/url.hpp"

namespace {

struct Case {
    std::string input;
    std::optional<std::string> base;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = [] {
        std::vector<Case> out;
        std::ifstream in(KABUK_URLTESTDATA);
        const auto data = nlohmann::json::parse(in);
        for (const auto& entry : data) {
            if (!entry.is_object()) continue;
            Case c{entry.at("input").get<std::string>(), std::nullopt};
            if (entry.contains("base") && !entry.at("base").is_null()) c.base = entry.at("base").get<std::string>();
            out.push_back(std::move(c));
        }
        return out;
    }();
    return all;
}

// As `new URL(input, base)` does: the base is parsed from its text each time.
void BM_ParseWithBaseText(benchmark::State& state)
{
    const auto& all = cases();
    std::size_t hrefs = 0;
    for (auto _ : state) {
        for (const Case& c : all) {
            if (c.base) {
                const auto base = kabuk::url::parse(*c.base);
                if (!base) continue;
                const auto url = kabuk::url::parse(c.input, &*base);
                if (url) hrefs += url->href().size();
            } else {
                const auto url = kabuk::url::parse(c.input);
                if (url) hrefs += url->href().size();
            }
        }
    }
    benchmark::DoNotOptimize(hrefs);
    state.counters["urls/s"] = benchmark::Counter(double(state.iterations() * all.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseWithBaseText);

// The inputs alone, against bases parsed once beforehand.
void BM_ParseWithParsedBase(benchmark::State& state)
{
    const auto& all = cases();
    std::vector<std::optional<kabuk::url::Url>> bases;
    for (const Case& c : all) {
        if (!c.base) {
            bases.emplace_back();
            continue;
        }
        auto base = kabuk::url::parse(*c.base);
        bases.push_back(base ? std::optional(std::move(*base)) : std::nullopt);
    }
    std::size_t hrefs = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto url = kabuk::url::parse(all[i].input, bases[i] ? &*bases[i] : nullptr);
            if (url) hrefs += url->href().size();
        }
    }
    benchmark::DoNotOptimize(hrefs);
    state.counters["urls/s"] = benchmark::Counter(double(state.iterations() * all.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseWithParsedBase);

}  // namespace

BENCHMARK_MAIN();
