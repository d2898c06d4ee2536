// The event loop on the main thread: a hidden message window, a wait thread that delivers the
// loop's first event, and the list of registered windows.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kabuk/app/application.hpp"
#include "kabuk/app/host.hpp"
#include "kabuk/host/windows/engine_loader.hpp"
#include "kabuk/host/windows/host_internal.hpp"

namespace kabuk::win32 {

namespace {

// Registered by the loop's constructor; the message window below is the only window of this class.
constexpr wchar_t message_window_class[] = L"KabukEventLoopMessageWindow";
// Posted by the wait thread to the message window. Numbers from WM_APP upward are left to the
// application, so no system message shares it.
constexpr UINT wake_message = WM_APP + 1;

// Set through note_fatal_failure, which guarded calls. run checks it after every dispatched
// message and ends the process with fatal_exit_status.
bool fatal_failure_pending = false;

class WindowsHostLoop;
// Set by create_host_loop only after the constructor returns. The message procedure,
// register_window and window_destroyed reach the loop through it and do nothing while it is null.
WindowsHostLoop* the_loop = nullptr;

// Per-monitor DPI awareness, before any window exists: the window is placed and sized at its
// monitor's scale factor and drawn at its monitor's resolution, not stretched by the system.
// The most capable form the system offers: per-monitor v2 (Windows 10 1703 and later), else
// per-monitor; a system with neither stays unaware.
void become_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using SetAwareness = HRESULT(WINAPI*)(int);
    // The per-monitor value of SetProcessDpiAwareness's awareness enumeration.
    constexpr int per_monitor_aware = 2;
    // Looked up at run time, so a system without the export still runs. Version 2 is tried first,
    // and plain per-monitor only if the system rejects it.
    if (const auto set_context = system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
            set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
            return;
    }
    // The result is ignored: if this fails, the process stays unaware.
    if (const auto set_awareness = system_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness"))
        set_awareness(per_monitor_aware);
}

class WindowsHostLoop final : public HostLoop {
public:
    WindowsHostLoop() {
        become_dpi_aware();
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = message_window_procedure;
        window_class.hInstance = instance;
        window_class.lpszClassName = message_window_class;
        if (::RegisterClassExW(&window_class) == 0)
            fatal("failed to register the event loop's window class: " + last_error().diagnostic());
        // A message-only window (parent HWND_MESSAGE) is never shown and gets no broadcasts; it
        // exists only to receive wake_message on the main thread.
        message_window_ = ::CreateWindowExW(0, message_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                            nullptr, instance, nullptr);
        if (message_window_ == nullptr)
            fatal("failed to create the event loop's message window: " + last_error().diagnostic());

        // Auto-reset and initially unsignalled: each SetEvent releases one wait and clears itself,
        // so each signal posts exactly one wake message.
        wake_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!wake_) fatal("failed to create the event loop's wake event: " + last_error().diagnostic());
        // The thread gets this loop's address and reads wake_ and message_window_, which are both
        // set before it starts; 64 KiB is reserved for its stack.
        wait_thread_.reset(::CreateThread(nullptr, 64 * 1024, wait_thread_main, this,
                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (!wait_thread_)
            fatal("failed to start the event loop's wait thread: " + last_error().diagnostic());
    }

    // Either failure code of find_engine_runtime counts as not installed.
    bool engine_installed() override { return find_engine_runtime().has_value(); }

    [[noreturn]] void run(Application& app) override {
        // Set before the event is signalled, so on_wake finds the application. The wake message is
        // handled only inside the loop below, so setup runs on this thread after run has begun.
        app_ = &app;
        ::SetEvent(wake_.get());
        MSG message;
        for (;;) {
            // GetMessageW gives 0 for WM_QUIT, -1 for an error, and nonzero otherwise.
            const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) exit_process(0);  // WM_QUIT
            if (got == -1) fatal("failed to read the main thread's messages: " + last_error().diagnostic());
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
            // guarded swallowed the failure and returned 0, so control comes back here; the
            // process ends only after the system returns from the dispatch.
            if (fatal_failure_pending) exit_process(fatal_exit_status);
        }
    }

    void add_window(std::string label, std::unique_ptr<MainWindow> window) {
        // A second window under an existing label replaces the first one, and its destructor
        // destroys the old native window. Its detach runs first, so that window's WM_NCDESTROY no
        // longer reaches window_destroyed.
        windows_.insert_or_assign(std::move(label), std::move(window));
    }

    void window_destroyed(const MainWindow& window) {
        // Found by object address. A window that was never registered matches nothing and leaves
        // the list as it is.
        for (auto it = windows_.begin(); it != windows_.end(); ++it) {
            if (it->second.get() == &window) {
                // Releases the object. It was already detached, so its destructor does not destroy
                // the native window a second time.
                windows_.erase(it);
                // The shell's exit request, which the program's run callback never prevents.
                if (windows_.empty()) ::PostQuitMessage(0);
                return;
            }
        }
    }

private:
    static DWORD WINAPI wait_thread_main(void* raw) noexcept {
        auto* loop = static_cast<WindowsHostLoop*>(raw);
        for (;;) {
            // The thread ends, with status 1, only if the wait fails; otherwise it posts one wake
            // message per signal.
            if (::WaitForSingleObject(loop->wake_.get(), INFINITE) != WAIT_OBJECT_0) return 1;
            ::PostMessageW(loop->message_window_, wake_message, 0, 0);
        }
    }

    static LRESULT CALLBACK message_window_procedure(HWND window, UINT message, WPARAM wparam,
                                                     LPARAM lparam) {
        // Messages that arrive before the_loop is set go to the default procedure.
        if (message == wake_message && the_loop != nullptr) {
            return guarded([] {
                the_loop->on_wake();
                return LRESULT{0};
            });
        }
        return ::DefWindowProcW(window, message, wparam, lparam);
    }

    void on_wake() {
        // Set before the call, so another wake message, including one handled in a nested loop
        // during setup, never runs the setup step twice.
        if (app_ != nullptr && !setup_done_) {
            setup_done_ = true;
            app_->run_setup_step();
        }
    }

    HWND message_window_ = nullptr;
    UniqueHandle wake_;
    UniqueHandle wait_thread_;
    Application* app_ = nullptr;
    bool setup_done_ = false;
    std::map<std::string, std::unique_ptr<MainWindow>> windows_;
};

}  // namespace

void note_fatal_failure() { fatal_failure_pending = true; }
bool fatal_failure_noted() { return fatal_failure_pending; }

void register_window(std::string label, std::unique_ptr<MainWindow> window) {
    // With no loop yet, the window is released when this function returns, which destroys its
    // native window.
    if (the_loop != nullptr) the_loop->add_window(std::move(label), std::move(window));
}

void window_destroyed(const MainWindow& window) {
    if (the_loop != nullptr) the_loop->window_destroyed(window);
}

}  // namespace kabuk::win32

namespace kabuk {

std::unique_ptr<HostLoop> create_host_loop() {
    auto loop = std::make_unique<win32::WindowsHostLoop>();
    // The returned pointer owns the loop; the_loop is not cleared here.
    win32::the_loop = loop.get();
    return loop;
}

}  // namespace kabuk
