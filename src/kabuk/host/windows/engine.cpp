// The web view engine as far as this build reaches it: whether it is installed, the dialog shown
// when it is not, and the web view container.
#include "kabuk/host/windows/win32.hpp"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string_view>

#include "kabuk/app/application.hpp"
#include "kabuk/context/window_definition.hpp"
#include "kabuk/host/windows/host_internal.hpp"
#include "kabuk/window/engine_arguments.hpp"

namespace kabuk::win32 {

namespace {

constexpr std::string_view missing_engine_error = "Could not find the webview runtime, make sure it is installed";
constexpr std::string_view no_loader_error =
    "failed to create the WebView2 environment: this build carries no WebView2 loader";

#define KABUK_ENGINE_VENDOR_PAGE L"https://developer.microsoft.com/microsoft-edge/webview2/"
constexpr wchar_t missing_engine_content[] =
    L"Could not find the WebView2 Runtime.\n\n"
    L"Make sure it is installed or download it from "
    L"<A HREF=\"" KABUK_ENGINE_VENDOR_PAGE L"\">" KABUK_ENGINE_VENDOR_PAGE L"</A>"
    L"\n\nYou may have it installed on another user account, but it is not available for this one.\n";
#undef KABUK_ENGINE_VENDOR_PAGE

constexpr wchar_t container_class[] = L"KabukWebViewContainer";

HRESULT CALLBACK dialog_callback(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) noexcept {
    // The link's target opens in the user's default browser; the dialog stays open whatever
    // the outcome.
    if (notification == TDN_HYPERLINK_CLICKED)
        ::ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

// The task dialog is part of version 6 of the common controls, which the manifest asks for.
using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

LRESULT CALLBACK container_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The keyboard focus belongs to the web view's own window inside the container.
    if (message == WM_SETFOCUS) {
        if (HWND inner = ::GetWindow(window, GW_CHILD)) ::SetFocus(inner);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

std::expected<HWND, std::string> create_container(HWND parent) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = container_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = container_class;
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return std::unexpected("failed to register the web view container's class: " + last_error().diagnostic());
    RECT client{};
    ::GetClientRect(parent, &client);
    HWND container = ::CreateWindowExW(0, container_class, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                       client.right, client.bottom, parent, nullptr, instance, nullptr);
    if (container == nullptr)
        return std::unexpected("failed to create the web view container: " + last_error().diagnostic());
    ::SetWindowPos(container, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return container;
}

}  // namespace

void show_missing_engine_dialog() {
    // The manifest's activation context resolves the name to the system's version 6.
    HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    if (controls == nullptr) return;
    const auto task_dialog = reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void*>(::GetProcAddress(controls, "TaskDialogIndirect")));
    if (task_dialog == nullptr) return;  // not version 6: the dialog cannot be shown

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.hInstance = ::GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = missing_engine_content;
    config.pfCallback = dialog_callback;
    task_dialog(&config, nullptr, nullptr, nullptr);  // the outcome is not used
}

bool take_quit_message() {
    MSG message;
    return ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

std::expected<void, std::string> create_web_view(MainWindow& window, const WindowDefinition& definition,
                                                 const std::optional<std::filesystem::path>& data_folder,
                                                 Application& app) {
    // 1. Without the engine: the dialog, then the failure.
    if (!app.engine_installed()) {
        show_missing_engine_dialog();
        // A quit message that reached the main thread while the dialog ran ends the process as
        // it would have ended the event loop.
        if (take_quit_message()) exit_process(0);
        return std::unexpected(std::string(missing_engine_error));
    }

    // 2-3. The automation switch changes nothing on this platform; the arguments are checked
    // before anything of the engine is started.
    auto arguments = window::compose_engine_arguments(definition);
    if (!arguments) return std::unexpected(arguments.error());

    // 4. A single-threaded apartment for the engine's objects.
    const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(apartment))
        return std::unexpected("failed to prepare the main thread for the web view: " +
                               system_error(static_cast<DWORD>(apartment)).diagnostic());

    // 5. The container that the web view fills.
    auto container = create_container(window.handle());
    if (!container) return std::unexpected(container.error());

    // 6. The engine's environment comes from its loader, which is not part of this build.
    (void)data_folder;
    return std::unexpected(std::string(no_loader_error));
}

}  // namespace kabuk::win32
