#pragma once
// Ownership of COM objects and of the strings COM hands over, and the small objects the host
// implements for the engine: reference-counted, answering QueryInterface for their interfaces.

#include "kabuk/host/windows/win32.hpp"

#include <objbase.h>
#include <ole2.h>

#include <atomic>
#include <tuple>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kabuk::win32 {

// The engine's interfaces carry their IID; the system's are named here.
template <typename Interface>
const IID& interface_id() {
    return Interface::iid;
}
template <>
inline const IID& interface_id<IDropTarget>() {
    return IID_IDropTarget;
}

// One reference to a COM object. `adopt` takes over a reference the caller already holds (an
// out-parameter's); `ref` takes a reference of its own (a borrowed in-parameter's).
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
        if (pointer_) pointer_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { reset(); }

    static ComPtr adopt(Interface* pointer) {
        ComPtr owned;
        owned.pointer_ = pointer;
        return owned;
    }
    static ComPtr ref(Interface* pointer) {
        if (pointer) pointer->AddRef();
        return adopt(pointer);
    }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For an out-parameter: releases what is held and hands out the slot to fill.
    Interface** put() {
        reset();
        return &pointer_;
    }
    void reset() {
        if (Interface* pointer = std::exchange(pointer_, nullptr)) pointer->Release();
    }
    Interface* release() { return std::exchange(pointer_, nullptr); }

    // Another interface of the same object; null when the object does not have it.
    template <typename Other>
    ComPtr<Other> query() const {
        ComPtr<Other> other;
        if (pointer_) pointer_->QueryInterface(interface_id<Other>(), reinterpret_cast<void**>(other.put()));
        return other;
    }

private:
    Interface* pointer_ = nullptr;
};

// A string allocated with CoTaskMemAlloc, freed with CoTaskMemFree.
class CoTaskString {
public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { ::CoTaskMemFree(text_); }

    LPWSTR* put() {
        ::CoTaskMemFree(std::exchange(text_, nullptr));
        return &text_;
    }
    std::wstring_view view() const { return text_ ? std::wstring_view(text_) : std::wstring_view(); }
    explicit operator bool() const { return text_ != nullptr; }

private:
    LPWSTR text_ = nullptr;
};

// A copy of `text` for a caller that frees it with CoTaskMemFree; null when memory is short.
inline LPWSTR co_task_copy(std::wstring_view text) {
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy) {
        std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
        copy[text.size()] = L'\0';
    }
    return copy;
}

// The IUnknown part of an object that implements `Interfaces` (each derived from IUnknown). It
// starts with one reference, which `make_com` hands to a ComPtr.
template <typename... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) final {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (requested == IID_IUnknown) {
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            ((requested == interface_id<Interfaces>() ? (void)(*object = static_cast<Interfaces*>(this)) : void()),
             ...);
        }
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() final { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() final {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    std::atomic<ULONG> references_{1};
};

template <typename Object, typename... Arguments>
auto make_com(Arguments&&... arguments) {
    return ComPtr<Object>::adopt(new Object(std::forward<Arguments>(arguments)...));
}

}  // namespace kabuk::win32
