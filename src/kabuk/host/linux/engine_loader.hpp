#pragma once
// The web view engine module, opened at run time from beside the executable.

#include <string>

#include "kabuk/host/linux/engine_abi.h"

namespace kabuk::host {

inline constexpr const char* engine_module_name = "libkabuk-webkit.so";

// The module's functions, or null when the module or WebKitGTK cannot be loaded or does not
// report a version. Decided at the first call and kept for the whole run.
const KabukEngineApi* engine();

}  // namespace kabuk::host
