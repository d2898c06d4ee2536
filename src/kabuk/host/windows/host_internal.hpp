#pragma once
// What the parts of the Win32 host share: the event loop's window list, the guard that keeps a
// fatal failure from crossing a window procedure, and the web view side of a main window.

#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kabuk/host/windows/win32.hpp"
#include "kabuk/support/fatal.hpp"

namespace kabuk {
class Application;
struct WindowDefinition;
}  // namespace kabuk

namespace kabuk::win32 {

// Marks a fatal failure that cut a message's handling short; the event loop ends the process
// with status 101 as soon as the system hands the message back.
void note_fatal_failure();
bool fatal_failure_noted();

// Runs one message's handling. No exception leaves it: a fatal failure has been reported where
// it arose and is carried out of the loop; any other exception becomes a fatal failure here.
template <typename Handler>
LRESULT guarded(Handler&& handler) noexcept {
    try {
        FatalUnwindScope unwind_on_fatal;
        return handler();
    } catch (const FatalFailure&) {
    } catch (const std::exception& error) {
        try {
            FatalUnwindScope unwind_on_fatal;
            fatal(error.what());
        } catch (const FatalFailure&) {
        }
    } catch (...) {
        try {
            FatalUnwindScope unwind_on_fatal;
            fatal("an unknown exception reached the event loop");
        } catch (const FatalFailure&) {
        }
    }
    note_fatal_failure();
    return 0;
}

// The main window as the host keeps it. Destroying the object destroys the native window if
// it still exists.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    // Null once the native window has been destroyed.
    virtual HWND handle() const = 0;
};

// Hands a finished window to the event loop under its label. From then on the loop owns it;
// when the last registered window is destroyed, the loop ends with status 0.
void register_window(std::string label, std::unique_ptr<MainWindow> window);

// Called by a window as the last thing when its native window is destroyed; a registered
// window's object is released here.
void window_destroyed(const MainWindow& window);

// The user's local application-data folder (the known folder LocalAppData), if the system can
// report it.
std::optional<std::filesystem::path> local_app_data_folder();

// Whether the system's choice of light or dark mode for applications is dark.
bool system_theme_is_dark();

// The missing-engine dialog; returns when the user has closed it.
void show_missing_engine_dialog();

// A quit message that a nested message loop (the dialog's) took from the main thread's queue
// and posted again; taking it here removes it.
bool take_quit_message();

// Creates the web view in `window`: without the engine, the missing-engine dialog and the
// failure; else the engine's environment, the controller in a container that fills the window,
// the settings, the handlers and the page scripts, and the first navigation. A failure of the
// engine comes back as its text.
std::expected<void, std::string> create_web_view(MainWindow& window, const WindowDefinition& definition,
                                                 const std::optional<std::filesystem::path>& data_folder,
                                                 Application& app);

}  // namespace kabuk::win32
