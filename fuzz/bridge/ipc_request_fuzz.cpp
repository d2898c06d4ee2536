// Serves fuzzed requests to the local IPC address. The first byte chooses which of the
// headers of a good request are added; the rest, split at NUL bytes, gives the method, the
// path, header names and values, and the body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"

using namespace kabuk;
using namespace kabuk::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzzing::Harness& h = fuzzing::harness();
    const std::uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t nul = rest.find('\0');
        parts.push_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }

    IpcRequest request;
    request.method = (flags & 0x80) ? std::string(parts[0]) : "POST";
    request.path = parts.size() > 1 ? std::string(parts[1]) : "/plugin%3Awindow%7Cset_title";
    if (flags & 0x01) request.headers.push_back({"Kabuk-Invoke-Key", std::string(fuzzing::invoke_key)});
    if (flags & 0x02) request.headers.push_back({"Origin", (flags & 0x20) ? "https://other.example" : "https://film.solvari.com"});
    if (flags & 0x04) request.headers.push_back({"Kabuk-Callback", "1"});
    if (flags & 0x08) request.headers.push_back({"Kabuk-Error", "2"});
    if (flags & 0x10) request.headers.push_back({"Content-Type", "application/json"});
    std::size_t i = 2;
    for (; i + 1 < parts.size(); i += 2) request.headers.push_back({std::string(parts[i]), std::string(parts[i + 1])});
    if (i < parts.size()) request.body.assign(parts[i].begin(), parts[i].end());

    std::shared_ptr<PageWebview> webview = (flags & 0x40) ? nullptr : h.webview;
    serve_ipc_request(h.context(), std::move(request), webview, std::make_unique<fuzzing::DiscardingResponder>());
    return 0;
}
