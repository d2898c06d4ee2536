/*
 * Finds and checks the engine module once. load_engine resolves the module beside the executable's
 * real path, opens it, and fetches its entry point. It accepts the returned table only when the
 * ABI version matches and a non-empty engine version is reported. engine() keeps that outcome,
 * null included, in a function-local static, so a failed load is never retried.
 */
#include "kabuk/host/linux/engine_loader.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kabuk::host {
namespace {

const KabukEngineApi* load_engine() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return nullptr;
    const auto module = executable.parent_path() / engine_module_name;

    // The module stays loaded until the process ends.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    auto entry = reinterpret_cast<KabukEngineEntry>(dlsym(handle, KABUK_ENGINE_ENTRY_SYMBOL));
    if (!entry) return nullptr;
    const KabukEngineApi* api = entry();
    // A table from a module built for another ABI version is rejected before any of its functions
    // is called.
    if (!api || api->abi_version != KABUK_ENGINE_ABI_VERSION) return nullptr;
    const char* version = api->engine_version();
    if (!version || !*version) return nullptr;
    return api;
}

}  // namespace

const KabukEngineApi* engine() {
    static const KabukEngineApi* const api = load_engine();
    return api;
}

}  // namespace kabuk::host
