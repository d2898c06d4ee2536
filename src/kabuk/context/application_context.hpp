#pragma once
// Everything the program tells the shell about itself, built once at start-up and owned by the
// shell from then on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kabuk/acl/catalogue.hpp"
#include "kabuk/acl/grants.hpp"
#include "kabuk/context/app_configuration.hpp"
#include "kabuk/context/frontend_files.hpp"
#include "kabuk/context/package_metadata.hpp"
#include "kabuk/context/window_icon.hpp"

namespace kabuk {

// Off: page scripts talk to the bridge directly; frame: through an isolating frame.
enum class IsolationMode : std::uint8_t { off, frame };

struct ApplicationContext {
    AppConfiguration configuration;
    std::unique_ptr<FrontendFiles> frontend_files;
    std::optional<WindowIcon> default_window_icon;
    std::optional<std::vector<std::uint8_t>> app_icon;
    PackageMetadata package;
    IsolationMode isolation_mode = IsolationMode::off;
    acl::PermissionCatalogue permission_catalogue;
    acl::CommandGrantTable command_grants;
    std::optional<std::vector<std::string>> global_api_scripts;

    ApplicationContext() = default;
    ApplicationContext(ApplicationContext&&) noexcept = default;
    ApplicationContext& operator=(ApplicationContext&&) noexcept = default;
    ApplicationContext(const ApplicationContext&) = delete;
    ApplicationContext& operator=(const ApplicationContext&) = delete;
};

}  // namespace kabuk
