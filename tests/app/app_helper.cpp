// Builds the application over the fake host and runs it, so that a test can look at the
// process's standard error stream and its end. The first argument, when present, is the text
// with which creating the window fails.

#include "app/context.hpp"
#include "fake_host.hpp"
#include "kabuk/app/application.hpp"
#include "kabuk/support/fatal.hpp"

int main(int argc, char** argv) {
    kabuk::start_process_on_main_thread();
    if (argc > 1) kabuk::fake::host().window_failure = argv[1];
    auto app = kabuk::build_application(kabuk::AppBuilder::with_defaults("key", "script"),
                                        solvari::build_application_context(kabuk::FrontendFileSet{}));
    if (!app) return 3;
    (*app)->run();
}
