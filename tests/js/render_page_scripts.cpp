// Writes the page scripts exactly as the program renders them, for the page tests: one JSON
// object with the invocation key used and one ordered script list per host variant.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kabuk/bridge/events.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/bridge/scripts.hpp"

namespace {

constexpr std::string_view test_invoke_key = "Zk8.-:+=^!/*?&<>()[]";

nlohmann::json rendered(kabuk::bridge::HostPlatform host, bool use_https_scheme, bool freeze_prototype = false) {
    const auto transport = kabuk::bridge::render_transport_script(test_invoke_key, host);
    kabuk::bridge::PageScriptInputs inputs{
        .transport_script = transport,
        .window_label = "main",
        .webview_label = "main",
        .freeze_prototype = freeze_prototype,
        .use_https_scheme = use_https_scheme,
    };
    return kabuk::bridge::assemble_page_scripts(inputs, host);
}

// Captures what the host evaluates in a page.
class CapturingWebview final : public kabuk::bridge::PageWebview {
public:
    std::string webview_label() const override { return "main"; }
    std::string window_label() const override { return "main"; }
    void evaluate_script(std::string script) override { scripts.push_back(std::move(script)); }
    std::vector<std::string> scripts;
};

// The scripts the host evaluates for page listeners, for handler callbacks 1 and 2 (the first
// two identifiers the page tests' random source hands out).
nlohmann::json event_scripts() {
    using kabuk::bridge::EventTarget;
    const std::string main_window = EventTarget{EventTarget::Kind::window, "main"}.to_json().dump();
    const std::string any = EventTarget{}.to_json().dump();
    CapturingWebview page;
    const std::uint32_t ids[] = {11, 10};
    kabuk::bridge::emit_to_page(page, "kabuk://drag-drop", R"({"paths":["/tmp/a b"],"position":{"x":3,"y":4}})",
                                ids);
    return {
        {"listen_first", kabuk::bridge::render_listen_script("kabuk://drag-drop", 10, main_window, 1)},
        {"listen_second", kabuk::bridge::render_listen_script("kabuk://drag-drop", 11, any, 2)},
        {"listen_replacing_first", kabuk::bridge::render_listen_script("kabuk://drag-drop", 10, any, 2)},
        {"unlisten_first", kabuk::bridge::render_unlisten_script("kabuk://drag-drop", 10)},
        {"emit_drop", page.scripts.at(0)},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: render_page_scripts <output.json>\n";
        return 2;
    }
    using kabuk::bridge::HostPlatform;
    const nlohmann::json document = {
        {"invoke_key", test_invoke_key},
        {"linux", rendered(HostPlatform::linux_host, false)},
        {"windows", rendered(HostPlatform::windows_host, false)},
        {"windows_https", rendered(HostPlatform::windows_host, true)},
        {"linux_frozen_prototype", rendered(HostPlatform::linux_host, false, true)},
        {"events", event_scripts()},
    };
    std::ofstream out(argv[1], std::ios::binary);
    out << document.dump(2) << '\n';
    return out ? 0 : 1;
}
