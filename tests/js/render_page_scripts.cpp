// Writes the page scripts exactly as the program renders them, for the page tests: one JSON
// object with the invocation key used and one ordered script list per host variant.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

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
    };
    std::ofstream out(argv[1], std::ios::binary);
    out << document.dump(2) << '\n';
    return out ? 0 : 1;
}
