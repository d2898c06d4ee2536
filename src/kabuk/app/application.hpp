#pragma once
// The shell's application: builder defaults, the built application, the setup step.

#include <expected>
#include <memory>
#include <string>

namespace kabuk {

struct ApplicationContext;  // kabuk/context/application_context.hpp
class HostLoop;
namespace acl { struct JudgeState; }
namespace bridge { struct BridgeContext; class ChannelDataCache; }

// The state the entry routine hands to the shell together with the context.
struct AppBuilder {
    std::string invoke_key;
    std::string transport_script;  // rendered once per run
    // setup hook, command handler, ...: the shell's defaults (nothing registered).

    static AppBuilder with_defaults(std::string invoke_key, std::string transport_script);
};

struct BuildError {
    std::string message;
    std::string diagnostic() const;  // the error's diagnostic form
};

class Application {
public:
    virtual ~Application() = default;

    virtual const ApplicationContext& context() const = 0;
    virtual const std::string& transport_script() const = 0;
    virtual const acl::JudgeState& judge_state() const = 0;
    virtual bridge::ChannelDataCache& channel_cache() = 0;
    virtual bridge::BridgeContext bridge_context() = 0;
    // Decided once, when the application was built.
    virtual bool engine_installed() const = 0;

    // The setup step: creates every window definition's window that is created at start-up.
    // A failure is fatal ("Failed to setup app: " and the error's text, status 101).
    virtual void run_setup_step() = 0;

    // Runs the event loop on the main thread with a run callback that ignores every event.
    [[noreturn]] virtual void run() = 0;
};

std::expected<std::unique_ptr<Application>, BuildError> build_application(AppBuilder builder,
                                                                         ApplicationContext context);

}  // namespace kabuk
