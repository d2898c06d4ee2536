#pragma once
// Ownership of GLib and GObject resources for the Linux host: one owner, visible in the type.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace kabuk::host {

// A strong GObject reference. `adopt` takes a (transfer full) result, `ref` adds our own
// reference to a (transfer none) one.
template <typename T>
class GRef {
public:
    GRef() = default;
    static GRef adopt(T* object) { return GRef{object}; }
    static GRef ref(T* object) {
        if (object) g_object_ref(object);
        return GRef{object};
    }
    GRef(const GRef& other) : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GRef& operator=(GRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GRef() {
        if (object_) g_object_unref(object_);
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit GRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

}  // namespace kabuk::host
