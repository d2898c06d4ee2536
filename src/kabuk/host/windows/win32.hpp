#pragma once
// Small helpers of the Win32 host: text conversion, owned handles, system errors and functions
// looked up at run time.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "kabuk/support/platform.hpp"

namespace kabuk::win32 {

// UTF-8 to UTF-16; ill-formed input gives U+FFFD in place of the bad sequence.
std::wstring widen(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates give U+FFFD.
std::string narrow(std::wstring_view text);

// The system's error `code` (a GetLastError() value) with its kind and the system's text.
SystemError system_error(DWORD code);
inline SystemError last_error() { return system_error(::GetLastError()); }

// A kernel handle closed with CloseHandle.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr) {
        if (*this) ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// A GDI object (bitmap) deleted with DeleteObject.
class UniqueGdiObject {
public:
    explicit UniqueGdiObject(HGDIOBJ object) : object_(object) {}
    UniqueGdiObject(const UniqueGdiObject&) = delete;
    UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;
    ~UniqueGdiObject() {
        if (object_) ::DeleteObject(object_);
    }
    HGDIOBJ get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    HGDIOBJ object_;
};

// An icon destroyed with DestroyIcon.
class UniqueIcon {
public:
    UniqueIcon() = default;
    explicit UniqueIcon(HICON icon) : icon_(icon) {}
    UniqueIcon(UniqueIcon&& other) noexcept : icon_(other.icon_) { other.icon_ = nullptr; }
    UniqueIcon& operator=(UniqueIcon&& other) noexcept {
        if (this != &other) {
            reset();
            icon_ = other.icon_;
            other.icon_ = nullptr;
        }
        return *this;
    }
    ~UniqueIcon() { reset(); }
    HICON get() const { return icon_; }
    void reset() {
        if (icon_) ::DestroyIcon(icon_);
        icon_ = nullptr;
    }

private:
    HICON icon_ = nullptr;
};

// A function of a system DLL that not every Windows version (or Wine) has, looked up when
// first needed. The DLL is loaded from the system folder only, never from the program's folder
// or the current directory. Null when the DLL or the function is absent.
template <typename Function>
Function system_function(const wchar_t* dll, const char* name) {
    HMODULE module = ::GetModuleHandleW(dll);
    if (module == nullptr) module = ::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace kabuk::win32
