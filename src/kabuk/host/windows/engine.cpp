// The dialog shown when the web view engine is not installed.
#include "kabuk/host/windows/win32.hpp"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "kabuk/host/windows/host_internal.hpp"

namespace kabuk::win32 {

namespace {

#define KABUK_ENGINE_VENDOR_PAGE L"https://developer.microsoft.com/microsoft-edge/webview2/"
constexpr wchar_t missing_engine_content[] =
    L"Could not find the WebView2 Runtime.\n\n"
    L"Make sure it is installed or download it from "
    L"<A HREF=\"" KABUK_ENGINE_VENDOR_PAGE L"\">" KABUK_ENGINE_VENDOR_PAGE L"</A>"
    L"\n\nYou may have it installed on another user account, but it is not available for this one.\n";
#undef KABUK_ENGINE_VENDOR_PAGE

HRESULT CALLBACK dialog_callback(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) noexcept {
    // The link's target opens in the user's default browser; the dialog stays open whatever
    // the outcome.
    if (notification == TDN_HYPERLINK_CLICKED)
        ::ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

// The task dialog is part of version 6 of the common controls, which the manifest asks for.
using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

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

}  // namespace kabuk::win32
