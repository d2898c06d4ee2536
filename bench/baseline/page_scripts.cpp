// kabuk-bench-page-scripts: prints the scripts that the program gives every page of its main
// window, in the engine's order, as one script text. The transport is rendered with a fixed
// invocation key instead of the run's random one. The whole-program harness runs this text in
// front of its page in the bare window, so that the bridge's page side can be measured against
// the bare scheme handler with the program's host out of the way.
#include <cstdio>
#include <string_view>

#include "app/context.hpp"
#include "kabuk/app/application.hpp"
#include "kabuk/bridge/scripts.hpp"

int main() {
    constexpr std::string_view bench_invoke_key = "bench-invoke-key-000";
    const kabuk::ApplicationContext context = solvari::build_application_context(kabuk::FrontendFileSet{});
    const std::string transport = kabuk::bridge::render_transport_script(bench_invoke_key);
    const auto scripts = kabuk::page_scripts_for(context, context.configuration.windows.front(), transport);
    // Each script ends with a line break and a semicolon, so none runs into the next.
    for (const auto& script : scripts) std::printf("%s\n;\n", script.c_str());
    return 0;
}
