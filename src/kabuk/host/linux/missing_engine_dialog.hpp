#pragma once

namespace kabuk::host {

inline constexpr const char* engine_vendor_page = "https://webkitgtk.org/";

// Tells the user that the web view engine is missing; returns when the dialog is closed.
void show_missing_engine_dialog();

}  // namespace kabuk::host
