// A test helper run under Wine beside the program. It looks at the program from outside, as
// another process of the same session:
//
//   wine_probe quit <executable name>   posts WM_QUIT to the main (first) thread of the running
//                                       process of that name
//   wine_probe run <executable>         runs it and prints its full 32-bit exit code
//   wine_probe window <title>           prints the primary monitor's work area, the frame that
//                                       the overlapped-window style adds to a client area, and
//                                       the rectangle of the top-level window with that title
//   wine_probe setting <area>           tells every top-level window that a system setting of
//                                       that area changed (WM_SETTINGCHANGE)
//   wine_probe dpi <title>              tells the top-level window with that title that its
//                                       monitor's DPI is now 144 (WM_DPICHANGED)
//
// Output is "key value..." lines on standard output; the exit status is 0 on success.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

DWORD find_process(const wchar_t* name) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (::_wcsicmp(entry.szExeFile, name) == 0) {
            found = entry.th32ProcessID;
            break;
        }
    }
    ::CloseHandle(snapshot);
    return found;
}

// The process's main thread: the one created first.
DWORD main_thread_of(DWORD process) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD best = 0;
    ULONGLONG best_time = ~0ULL;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process) continue;
        ULONGLONG created = ~0ULL - 1;
        if (HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID)) {
            FILETIME creation, exit, kernel, user;
            if (::GetThreadTimes(thread, &creation, &exit, &kernel, &user))
                created = (ULONGLONG{creation.dwHighDateTime} << 32) | creation.dwLowDateTime;
            ::CloseHandle(thread);
        }
        if (best == 0 || created < best_time) {
            best = entry.th32ThreadID;
            best_time = created;
        }
    }
    ::CloseHandle(snapshot);
    return best;
}

int post_quit(const wchar_t* name) {
    const DWORD process = find_process(name);
    if (process == 0) {
        std::printf("error no process\n");
        return 1;
    }
    const DWORD thread = main_thread_of(process);
    // The thread may not have its message queue yet: try for a while.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::PostThreadMessageW(thread, WM_QUIT, 0, 0)) {
            std::printf("posted %lu %lu\n", process, thread);
            return 0;
        }
        ::Sleep(100);
    }
    std::printf("error post %lu\n", ::GetLastError());
    return 1;
}

int run_program(const wchar_t* path) {
    std::wstring command = L"\"" + std::wstring(path) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(path, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("error start %lu\n", ::GetLastError());
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::printf("exit %08lx\n", code);
    return 0;
}

int describe_window(const wchar_t* title) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) return 1;
    std::printf("work %ld %ld %ld %ld\n", monitor.rcWork.left, monitor.rcWork.top,
                monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top);
    RECT frame{0, 0, 0, 0};
    ::AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    std::printf("frame %ld %ld %ld %ld\n", -frame.left, frame.right, -frame.top, frame.bottom);

    HWND window = ::FindWindowW(nullptr, title);
    if (window == nullptr) {
        std::printf("error no window\n");
        return 1;
    }
    RECT outer, client;
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    std::printf("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    std::printf("style %lu\n", style);
    return 0;
}

int broadcast_setting(const wchar_t* area) {
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                              SMTO_ABORTIFHUNG, 5000, &result) == 0)
        return 1;
    std::printf("sent\n");
    return 0;
}

int change_dpi(const wchar_t* title) {
    HWND window = ::FindWindowW(nullptr, title);
    if (window == nullptr) {
        std::printf("error no window\n");
        return 1;
    }
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), 0, SMTO_ABORTIFHUNG, 5000, &result) == 0)
        return 1;
    std::printf("sent\n");
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    int status = 2;
    if (arguments != nullptr && count == 3) {
        if (std::wcscmp(arguments[1], L"quit") == 0) status = post_quit(arguments[2]);
        if (std::wcscmp(arguments[1], L"run") == 0) status = run_program(arguments[2]);
        if (std::wcscmp(arguments[1], L"window") == 0) status = describe_window(arguments[2]);
        if (std::wcscmp(arguments[1], L"setting") == 0) status = broadcast_setting(arguments[2]);
        if (std::wcscmp(arguments[1], L"dpi") == 0) status = change_dpi(arguments[2]);
    }
    std::fflush(stdout);
    ::LocalFree(arguments);
    return status;
}
