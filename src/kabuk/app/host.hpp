#pragma once
// The seam between the portable application core and the host platform. Each host
// (host/linux, host/windows) defines the functions declared here.

#include <expected>
#include <memory>
#include <string>

namespace kabuk {

class Application;
struct WindowDefinition;

// The platform's event loop on the main thread.
class HostLoop {
public:
    virtual ~HostLoop() = default;

    // Whether the web view engine is installed. Asked once, while the application is built.
    virtual bool engine_installed() = 0;

    // Runs the loop on the calling (main) thread and never returns. At the loop's first event
    // it calls app.run_setup_step(). The process ends with 0 when the last registered window has
    // been destroyed or the system's quit message arrives (SIGTERM/SIGINT on Linux, WM_QUIT on
    // Windows), and with 101 when a fatal failure reaches the loop.
    [[noreturn]] virtual void run(Application& app) = 0;
};

// Creates the event loop (display connection, hidden message window, wait thread). A failure
// of the system beneath it is a fatal failure of the main thread (kabuk::fatal).
std::unique_ptr<HostLoop> create_host_loop();

// The setup step's work for one window definition: the native window, the data folder and the
// web view. On success the window is registered under its label. The error text follows
// "Failed to setup app: " in the fatal report.
std::expected<void, std::string> create_main_window(const WindowDefinition& definition,
                                                    Application& app);

}  // namespace kabuk
