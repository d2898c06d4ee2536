/*
 * Converts text between UTF-8 and UTF-16, and turns a Win32 error code into a SystemError. The
 * conversions call the system converter twice: first to measure the output, then to fill a string
 * of exactly that size. system_error asks the system for its message text, trims it, and pairs it
 * with the raw code and a coarse kind string. It uses narrow to copy that text out as UTF-8 before
 * freeing the system's buffer.
 */
#include "kabuk/host/windows/win32.hpp"

#include <climits>

namespace kabuk::win32 {

std::wstring widen(std::string_view text) {
    // The API takes an int length, so empty input and input longer than INT_MAX both give an empty
    // result. Passing the explicit size rather than -1 means no terminating null is converted, so
    // the result has no trailing L'\0'.
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    // With a null output buffer the call returns only the needed length. If the conversion fails
    // it returns 0, and the function returns an empty string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {

// Folds related codes into a few kinds, and any unlisted code gives "other". For example, both
// ERROR_TIMEOUT and the wait result WAIT_TIMEOUT give "timed out".
std::string_view error_kind(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_MOD_NOT_FOUND:
        case ERROR_PROC_NOT_FOUND: return "not found";
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return "permission denied";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_COMMITMENT_LIMIT: return "out of memory";
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_HANDLE: return "invalid input";
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return "already exists";
        case ERROR_TIMEOUT:
        case WAIT_TIMEOUT: return "timed out";
        default: return "other";
    }
}

}  // namespace

SystemError system_error(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // If FormatMessageW fails, text stays null and the view is empty, which later yields "unknown
    // error".
    std::wstring_view message(text, text ? length : 0);
    // Strips trailing CR, LF and spaces, so "Access is denied.\r\n" becomes "Access is denied.".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.remove_suffix(1);
    SystemError error{static_cast<int>(code), error_kind(code),
                      message.empty() ? "unknown error" : narrow(message)};
    // This must come after narrow has copied the text, because message points into this buffer.
    if (text) ::LocalFree(text);
    return error;
}

}  // namespace kabuk::win32
