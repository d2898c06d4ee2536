#pragma once
// Takes file drops over the web view away from the engine and feeds the shell's drop target.

#include <gtk/gtk.h>

#include "kabuk/window/drop_target.hpp"

namespace kabuk::host {

// Connects to `widget`'s drag signals for as long as it lives; `target` must outlive it.
void take_over_drops(GtkWidget* widget, window::DropTarget& target);

}  // namespace kabuk::host
