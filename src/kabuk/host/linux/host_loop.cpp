// The GTK event loop and how the process ends from it.

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include "kabuk/app/application.hpp"
#include "kabuk/app/host.hpp"
#include "kabuk/host/linux/engine_loader.hpp"
#include "kabuk/host/linux/guarded.hpp"
#include "kabuk/host/linux/windows_list.hpp"
#include "kabuk/support/fatal.hpp"
#include "kabuk/support/platform.hpp"

namespace kabuk::host {
namespace {

std::map<std::string, GtkWidget*>& registered_windows() {
    // Maps each label to its top-level window, one entry per label.
    static std::map<std::string, GtkWidget*> windows;
    return windows;
}

void on_registered_window_destroyed(GtkWidget* window, gpointer) {
    auto& windows = registered_windows();
    // Removes every entry pointing at the destroyed window. The process exits with 0 once the last
    // registered window is gone; for example, with two windows open, closing both ends the run.
    std::erase_if(windows, [window](const auto& entry) { return entry.second == window; });
    if (windows.empty()) exit_process(0);
}

// SIGTERM and SIGINT are this platform's quit message.
gboolean on_quit_signal(gpointer) {
    // SIGTERM and SIGINT share this handler, and both end the process with status 0.
    exit_process(0);
}

class GtkHostLoop final : public HostLoop {
public:
    bool engine_installed() override { return engine() != nullptr; }

    [[noreturn]] void run(Application& app) override {
        // The handlers are installed before the loop starts, so a quit signal that arrives early
        // is still handled.
        g_unix_signal_add(SIGTERM, &on_quit_signal, nullptr);
        g_unix_signal_add(SIGINT, &on_quit_signal, nullptr);
        // The setup step runs once as a high-priority idle job after gtk_main starts dispatching.
        // An exception escaping it is fatal.
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE,
            [](gpointer data) -> gboolean {
                fatal_on_escape([data] { static_cast<Application*>(data)->run_setup_step(); });
                return G_SOURCE_REMOVE;
            },
            &app, nullptr);
        gtk_main();
        // Nothing quits the loop itself: the process ends where its end is decided.
        exit_process(0);
    }
};

}  // namespace

void register_window(const std::string& label, GtkWidget* window) {
    // Registering a label again replaces its window, and each call connects another destroy
    // handler.
    registered_windows()[label] = window;
    g_signal_connect(window, "destroy", G_CALLBACK(guarded<&on_registered_window_destroyed>), nullptr);
}

}  // namespace kabuk::host

namespace kabuk {

std::unique_ptr<HostLoop> create_host_loop() {
    // Failing to open the display is fatal. The message names DISPLAY when it is set and
    // non-empty, and otherwise says it is unset.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        fatal(display && *display ? std::string{"failed to open the display "} + display
                                  : std::string{"failed to open the display: DISPLAY is not set"});
    }
    return std::make_unique<host::GtkHostLoop>();
}

}  // namespace kabuk
