/*
 * Asks an X11 window manager what frame it will add to a window. request_frame_extents sends
 * _NET_REQUEST_FRAME_EXTENTS to the root window, then polls _NET_FRAME_EXTENTS through
 * read_frame_extents until the manager sets it or 500 ms pass. A non-X11 window, an unsupported
 * hint or a timeout all give zero insets.
 */
#include "kabuk/host/linux/frame_extents.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <optional>
#include <thread>

namespace kabuk::host {
namespace {

std::optional<window::FrameInsets> read_frame_extents(Display* display, Window xid, Atom extents) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 4 longs from offset 0 without deleting the property. The result is used only
    // when exactly four 32-bit CARDINALs come back.
    const int status = XGetWindowProperty(display, xid, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                          &count, &remaining, &data);
    std::optional<window::FrameInsets> insets;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
        // Format 32 properties arrive as longs: left, right, top, bottom.
        const auto* values = reinterpret_cast<const long*>(data);
        insets = window::FrameInsets{values[0], values[1], values[2], values[3]};
    }
    // The returned data is freed even when its shape was rejected.
    if (data) XFree(data);
    return insets;
}

}  // namespace

window::FrameInsets request_frame_extents(GtkWidget* widget) {
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    // A GDK window that is missing or not an X11 window has no X frame to ask about.
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return {};
    GdkScreen* screen = gdk_window_get_screen(gdk_window);
    if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
        return {};
    }
    Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
    const Window xid = GDK_WINDOW_XID(gdk_window);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xid;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Client messages meant for the window manager go to the root window with the substructure
    // masks.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);

    // The window manager answers by setting the property; a manager that never does leaves a
    // frame of 0 after a short wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        // XSync flushes the request and waits until the server has processed it, so a property the
        // manager has since set shows up in the read. At 5 ms per try the loop makes roughly 100
        // attempts.
        XSync(display, False);
        if (auto insets = read_frame_extents(display, xid, extents)) return *insets;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

}  // namespace kabuk::host
