// The application over the real host with its context changed for a road that the shipped
// context never takes. The first argument names the road:
//   throwing-setup-hook          no window, and a setup hook that throws
//   icon <width> <height> <n>    the default window icon with this width and height over the
//                                first <n> bytes of the program's own pixels

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

#include "app/context.hpp"
#include "app/default_window_icon.hpp"
#include "kabuk/app/application.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/support/fatal.hpp"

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
    } else {
        return 2;
    }

    auto app = kabuk::build_application(std::move(builder), std::move(context));
    if (!app) return 3;
    (*app)->run();
}
