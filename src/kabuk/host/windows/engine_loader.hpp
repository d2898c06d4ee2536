#pragma once
// Finding and starting the web view engine's runtime without its vendor's loader DLL: the
// runtime is located through its registration (or a fixed-version folder), its DLL is loaded and
// its environment-creation export is called directly.

#include <expected>
#include <optional>
#include <string>

#include "kabuk/host/windows/win32.hpp"

#include <unknwn.h>

namespace kabuk::win32 {

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

struct EngineRuntime {
    // The four-part version, e.g. "131.0.2903.146"; for a fixed-version folder the DLL's product
    // version, empty when the DLL carries none.
    std::wstring version;
    // Empty for the stable runtime and a fixed-version folder, else "beta", "dev" or "canary".
    std::wstring channel;
    // The full path of the runtime's EmbeddedBrowserWebView.dll, which existed when it was found.
    std::wstring dll;
    // As the export takes it: 0 for a registered runtime, 1 for a fixed-version folder.
    INT32 runtime_type = 0;
    // Overrides of the user or the administrator (environment variable, else policy). The data
    // folder replaces the program's own; the arguments are appended to the program's.
    std::optional<std::wstring> user_data_folder;
    std::optional<std::wstring> additional_browser_arguments;
};

// The runtime that environment creation would use, honouring the overrides, the release channels
// (all four unless overridden) and the search order (most stable first unless overridden).
// Fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when there is none, and with
// HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) for a browser folder inside a browser's own install.
std::expected<EngineRuntime, HRESULT> find_engine_runtime();

// Loads the runtime's DLL and asks it to create an environment; `handler` is invoked later,
// through the calling thread's messages, which must be in a single-threaded apartment. The data
// folder passed is the runtime's override when there is one, else `user_data_folder` (none lets
// the engine choose). Returns the export's result, or the failure to reach it.
HRESULT start_engine_environment(const EngineRuntime& runtime,
                                 const std::optional<std::wstring>& user_data_folder, IUnknown* options,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Dispatches the calling thread's messages until `done` is true. A quit message meanwhile ends
// the process with status 0, a fatal failure while handling a message with status 101, as the
// event loop would.
void pump_messages_until(const bool& done);

}  // namespace kabuk::win32
