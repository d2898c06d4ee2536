#pragma once
// The shell's registered windows. The process ends with status 0 when the list becomes empty.

#include <gtk/gtk.h>

#include <string>

namespace kabuk::host {

// Adds `window` under `label`; destroying the window removes it again.
void register_window(const std::string& label, GtkWidget* window);

}  // namespace kabuk::host
