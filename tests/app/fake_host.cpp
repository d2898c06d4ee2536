#include "fake_host.hpp"

#include "kabuk/app/application.hpp"
#include "kabuk/app/host.hpp"
#include "kabuk/context/window_definition.hpp"
#include "kabuk/support/platform.hpp"

namespace kabuk {

namespace fake {

HostRecord& host() {
    static HostRecord record;
    return record;
}

namespace {

// Runs the setup step as the loop's first event, then closes the windows it made as a user
// would: the end of the last registered window ends the process with 0. A real loop without a
// window would wait for ever; this one ends with never_ending_status instead.
class FakeLoop final : public HostLoop {
public:
    bool engine_installed() override {
        ++host().engine_questions;
        return host().engine_installed;
    }
    [[noreturn]] void run(Application& app) override {
        app.run_setup_step();
        exit_process(host().windows_created.empty() ? never_ending_status : 0);
    }
};

}  // namespace
}  // namespace fake

std::unique_ptr<HostLoop> create_host_loop() {
    ++fake::host().loops_created;
    return std::make_unique<fake::FakeLoop>();
}

std::expected<void, std::string> create_main_window(const WindowDefinition& definition, Application&) {
    if (fake::host().window_failure) return std::unexpected(*fake::host().window_failure);
    fake::host().windows_created.push_back(definition.label);
    return {};
}

}  // namespace kabuk
