// The application over the real host with its context changed for a road that the shipped
// context never takes. The first argument names the road:
//   throwing-setup-hook          no window, and a setup hook that throws
//   icon <width> <height> <n>    the default window icon with this width and height over the
//                                first <n> bytes of the program's own pixels
//   window-events                a page on a local address can call the application commands
//                                "listen_to_window_events" with {"handler": <callback id>}: its
//                                web view then listens for every window event of its own window,
//                                each with that handler; and "say", whose payload is written to
//                                standard error as the line "page says " and its JSON text

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "app/context.hpp"
#include "app/default_window_icon.hpp"
#include "kabuk/acl/judge.hpp"
#include "kabuk/acl/state.hpp"
#include "kabuk/app/application.hpp"
#include "kabuk/bridge/events.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/bridge/scripts.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/support/fatal.hpp"

namespace {

class WindowEventListening final : public kabuk::acl::ApplicationCommandHandler {
public:
    kabuk::Application* app = nullptr;  // set once the setup step runs

    bool handle(kabuk::acl::CommandInvocation& call) override {
        const auto* page = dynamic_cast<const kabuk::bridge::PageWebview*>(&call.webview);
        const auto* payload = std::get_if<nlohmann::json>(&call.request.payload);
        if (call.command_name == "say" && payload) {
            const std::string line = "page says " + payload->dump() + "\n";
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
            answer(call);
            return true;
        }
        if (call.command_name != "listen_to_window_events" || app == nullptr || page == nullptr) return false;
        const std::uint32_t handler =
            payload && payload->is_object() ? payload->value("handler", std::uint32_t{0}) : 0;
        auto webview = std::const_pointer_cast<kabuk::bridge::PageWebview>(page->shared_from_this());
        const kabuk::bridge::EventTarget own_window{kabuk::bridge::EventTarget::Kind::window, page->window_label()};
        for (auto event = kabuk::bridge::WindowEvent::resize; event <= kabuk::bridge::WindowEvent::drag_leave;
             event = static_cast<kabuk::bridge::WindowEvent>(static_cast<int>(event) + 1))
            (void)app->page_listeners().listen(webview, kabuk::bridge::window_event_name(event), own_window, handler);
        answer(call);
        return true;
    }

private:
    static void answer(kabuk::acl::CommandInvocation& call) {
        auto channel = std::move(call.channel);
        if (channel) channel->answer(kabuk::acl::JsonResult{"null"});
    }
};

}  // namespace

int main(int argc, char** argv) {
    kabuk::start_process_on_main_thread();
    const std::string road = argc > 1 ? argv[1] : "";
    kabuk::ApplicationContext context = solvari::build_application_context(kabuk::FrontendFileSet{});
    kabuk::AppBuilder builder = kabuk::AppBuilder::with_defaults("key", "script");

    if (road == "throwing-setup-hook") {
        context.configuration.windows.clear();
        builder.setup_hook = [](kabuk::Application&) -> std::expected<void, std::string> {
            throw std::runtime_error("the setup hook threw");
        };
    } else if (road == "icon" && argc == 5) {
        const auto& pixels = solvari::default_window_icon_pixels;
        const std::size_t bytes = std::min<std::size_t>(std::stoul(argv[4]), pixels.size());
        context.default_window_icon =
            kabuk::WindowIcon{std::span<const std::uint8_t>(pixels.data(), bytes),
                              static_cast<std::uint32_t>(std::stoul(argv[2])),
                              static_cast<std::uint32_t>(std::stoul(argv[3]))};
    } else if (road == "window-events") {
        builder.transport_script = kabuk::bridge::render_transport_script(builder.invoke_key);
        auto listening = std::make_unique<WindowEventListening>();
        builder.setup_hook = [handler = listening.get()](kabuk::Application& app) -> std::expected<void, std::string> {
            handler->app = &app;
            return {};
        };
        builder.command_handler = std::move(listening);
    } else {
        return 2;
    }

    auto app = kabuk::build_application(std::move(builder), std::move(context));
    if (!app) return 3;
    (*app)->run();
}
