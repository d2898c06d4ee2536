#pragma once

#include <gtk/gtk.h>

#include "kabuk/window/placement.hpp"

namespace kabuk::host {

// The frame the window manager will put around the realized, unmapped `window`, asked for with
// _NET_REQUEST_FRAME_EXTENTS and read from _NET_FRAME_EXTENTS; 0 where there is none.
window::FrameInsets request_frame_extents(GtkWidget* window);

}  // namespace kabuk::host
