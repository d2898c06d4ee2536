/*
 * Turns an AppBuilder and an ApplicationContext into a running Application. build_application
 * creates the host loop and asks it once whether the engine is installed. It then builds the
 * application, whose constructor moves the builder's invoke key, command handler and custom
 * schemes into the judge state. Next it registers the command groups and sets up the frontend
 * files. At the loop's first event, the setup step creates the start-up windows and runs the setup
 * hook.
 */
#include "kabuk/app/application.hpp"

#include <optional>
#include <string>
#include <utility>

#include "kabuk/acl/state.hpp"
#include "kabuk/app/host.hpp"
#include "kabuk/bridge/channel.hpp"
#include "kabuk/bridge/events.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/support/fatal.hpp"

namespace kabuk {

namespace {

std::optional<url::Url> frontend_url_of(const ApplicationContext& context) {
    if (const url::Url* address = context.configuration.build.frontend_url()) return *address;
    return std::nullopt;
}

class BuiltApplication final : public Application {
public:
    // Members are initialized in declaration order, so context_ already holds the moved context
    // when judge_ is built last. judge_ then moves the catalogue and grant tables out of context_,
    // and context_ no longer holds them.
    BuiltApplication(AppBuilder builder, ApplicationContext context, std::unique_ptr<HostLoop> loop,
                     bool engine_installed)
        : context_(std::move(context)),
          transport_script_(std::move(builder.transport_script)),
          setup_hook_(std::move(builder.setup_hook)),
          loop_(std::move(loop)),
          engine_installed_(engine_installed),
          judge_(std::move(builder.invoke_key), frontend_url_of(context_),
                 std::move(context_.permission_catalogue), std::move(context_.command_grants)) {
        judge_.set_application_handler(std::move(builder.command_handler));
        for (auto& [name, handler] : builder.custom_schemes)
            judge_.schemes.register_scheme(std::move(name), std::move(handler));
    }

    // Registration of the command groups: the built-in ones, the application's, then the
    // channel group.
    void register_groups(std::vector<std::unique_ptr<acl::CommandGroup>> own_groups) {
        // Order matters because lookup returns the first group with a name. Built-in groups
        // therefore shadow application groups of the same name, and the channel group, registered
        // last, is shadowed by any earlier group named like it.
        acl::register_builtin_groups(judge_);
        for (auto& group : own_groups) judge_.register_group(std::move(group));
        judge_.register_group(bridge::make_channel_group(cache_));
    }

    const ApplicationContext& context() const override { return context_; }
    const std::string& transport_script() const override { return transport_script_; }
    const acl::JudgeState& judge_state() const override { return judge_; }
    bridge::ChannelDataCache& channel_cache() override { return cache_; }
    bridge::PageListenerTable& page_listeners() override { return listeners_; }
    bridge::BridgeContext bridge_context() override { return bridge::BridgeContext{judge_, cache_}; }
    bool engine_installed() const override { return engine_installed_; }

    // Windows are created in configuration order and before the setup hook, so the hook sees them
    // already registered.
    void run_setup_step() override {
        for (const WindowDefinition& definition : context_.configuration.windows) {
            if (!definition.create_at_startup) continue;
            if (auto created = create_main_window(definition, *this); !created)
                fatal("Failed to setup app: " + created.error());
        }
        // The check guards a builder not made through with_defaults, where the hook may be empty
        // and calling it would throw std::bad_function_call.
        if (setup_hook_) {
            if (auto hooked = setup_hook_(*this); !hooked) fatal("Failed to setup app: " + hooked.error());
        }
    }

    [[noreturn]] void run() override {
        loop_->run(*this);
        std::unreachable();  // the loop ends the process
    }

private:
    ApplicationContext context_;
    std::string transport_script_;
    AppBuilder::SetupHook setup_hook_;
    std::unique_ptr<HostLoop> loop_;
    bool engine_installed_;
    bridge::ChannelDataCache cache_;
    bridge::PageListenerTable listeners_;
    acl::JudgeState judge_;
};

}  // namespace

std::expected<std::unique_ptr<Application>, BuildError> build_application(AppBuilder builder,
                                                                         ApplicationContext context) {
    std::unique_ptr<HostLoop> loop = create_host_loop();
    const bool engine_installed = loop->engine_installed();
    // The groups are taken out before the builder is moved into the constructor, which never reads
    // them, so they survive for register_groups.
    std::vector<std::unique_ptr<acl::CommandGroup>> own_groups = std::move(builder.command_groups);
    auto application = std::make_unique<BuiltApplication>(std::move(builder), std::move(context),
                                                          std::move(loop), engine_installed);
    // Done after construction because the channel group keeps a reference to cache_, which exists
    // only inside the built application.
    application->register_groups(std::move(own_groups));
    if (application->context().frontend_files) application->context().frontend_files->set_up();
    return application;
}

}  // namespace kabuk
