#pragma once
// The shell's application: builder defaults, the built application, the setup step.

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "kabuk/acl/state.hpp"

namespace kabuk {

struct ApplicationContext;  // kabuk/context/application_context.hpp
struct WindowDefinition;    // kabuk/context/window_definition.hpp
class HostLoop;
namespace acl { struct JudgeState; }
namespace bridge { struct BridgeContext; class ChannelDataCache; class PageListenerTable; }

class Application;

// The application's menu; none is defined by default.
struct MenuDefinition {};

// Events the shell delivers to listeners of the application. The program registers none.
struct WindowEvent {
    std::string label;
    std::string name;
};
struct WebviewEvent {
    std::string label;
    std::string name;
};
struct MenuEvent {
    std::string id;
};

// The state the entry routine hands to the shell together with the context.
struct AppBuilder {
    using SetupHook = std::function<std::expected<void, std::string>(Application&)>;
    using PageLoadHandler = std::function<void(std::string_view webview_label, std::string_view address)>;
    using ChannelInterceptor = std::function<bool(std::string_view channel_id)>;

    std::string invoke_key;
    std::string transport_script;  // rendered once per run
    // Runs after the windows of the setup step have been created; the default does nothing.
    SetupHook setup_hook;
    // Serves command keys without the "plugin:" prefix; the default declines every call.
    std::unique_ptr<acl::ApplicationCommandHandler> command_handler;
    // The application's own command groups; the shell adds its built-in ones when it builds.
    std::vector<std::unique_ptr<acl::CommandGroup>> command_groups;
    std::vector<std::pair<std::string, std::shared_ptr<acl::CustomSchemeHandler>>> custom_schemes;
    PageLoadHandler page_load_handler;          // empty: none
    ChannelInterceptor channel_interceptor;     // empty: none
    std::optional<MenuDefinition> menu;
    std::vector<std::function<void(const WindowEvent&)>> window_event_listeners;
    std::vector<std::function<void(const WebviewEvent&)>> webview_event_listeners;
    std::vector<std::function<void(const MenuEvent&)>> menu_event_listeners;
    // Shared values keyed by their type.
    std::map<std::type_index, std::shared_ptr<void>> managed_state;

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
    virtual bridge::PageListenerTable& page_listeners() = 0;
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

// The scripts that every page of `window`'s web view gets, in the order the engine receives
// them; the web view carries the window's label.
std::vector<std::string> page_scripts_for(const ApplicationContext& context, const WindowDefinition& window,
                                          std::string_view transport_script);

// The address `window`'s web view is first navigated to: an application page on the frontend
// address, or the window's external or custom-scheme address.
std::string page_address_for(const ApplicationContext& context, const WindowDefinition& window);

}  // namespace kabuk
