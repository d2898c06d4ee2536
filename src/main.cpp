// The program's entry: prepares the shell, builds the application context on its own thread,
// builds the application and runs the event loop, which ends the process.

#include <string>
#include <utility>

#include "app/context.hpp"
#include "app/context_thread.hpp"
#include "kabuk/app/application.hpp"
#include "kabuk/bridge/scripts.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/support/fatal.hpp"
#include "kabuk/support/invoke_key.hpp"
#include "kabuk/support/platform.hpp"

#ifdef SOLVARI_CONTEXT_BUILDER_STACK_SIZE
// Only the test build that checks the road of a thread that cannot be started sets this.
constexpr std::size_t builder_stack_size = SOLVARI_CONTEXT_BUILDER_STACK_SIZE;
#else
constexpr std::size_t builder_stack_size = solvari::context_builder_stack_size;
#endif

namespace solvari {

constexpr std::string_view context_failed_line =
    "error: the generated application context failed during creation\n";

[[noreturn]] void start_application() {
    // 1-3. The builder with the shell's defaults, the run's invocation key and the transport
    // script rendered with it once for the whole run.
    std::string invoke_key = kabuk::draw_invoke_key();
    std::string transport_script = kabuk::bridge::render_transport_script(invoke_key);
    kabuk::AppBuilder builder =
        kabuk::AppBuilder::with_defaults(std::move(invoke_key), std::move(transport_script));

    // 4-5. The context, built on the context-builder thread.
    std::optional<kabuk::ApplicationContext> context = build_context_on_builder_thread(
        kabuk::FrontendFileSet{}, build_application_context, builder_stack_size);

    // 6. The builder thread has written its own report.
    if (!context) {
        kabuk::write_standard_error(context_failed_line);
        kabuk::exit_process(kabuk::fatal_exit_status);
    }

    // 7. The application: event loop, engine check, command groups, bridge scripts.
    auto application = kabuk::build_application(std::move(builder), std::move(*context));
    if (!application)
        kabuk::fatal("SOLVARI Film başlatılamadı: " + application.error().diagnostic());

    // 8. The loop runs on this thread and ends the process. (A call through the interface does
    // not carry run()'s no-return attribute to the compiler.)
    (*application)->run();
    std::unreachable();
}

}  // namespace solvari

int main() {
    kabuk::start_process_on_main_thread();
    kabuk::fatal_on_escape([] { solvari::start_application(); });
}
