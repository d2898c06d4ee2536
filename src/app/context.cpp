#include "app/context.hpp"

#include <string>
#include <utility>

#include "app/default_window_icon.hpp"
#include "kabuk/support/fatal.hpp"
#include "kabuk/support/semver.hpp"
#include "kabuk/url/url.hpp"
#include "solvari/app_config.hpp"

namespace solvari {

namespace {

constexpr std::string_view parse_failure_message = "a value expected to be valid was an error: ";

kabuk::WindowDefinition main_window_definition() {
    kabuk::WindowDefinition window;
    window.label = std::string(config::main_window::label);
    window.page = kabuk::AppPage{"index.html"};
    window.title = std::string(config::main_window::title);
    window.width = config::main_window::width;
    window.height = config::main_window::height;
    window.min_width = config::main_window::min_width;
    window.min_height = config::main_window::min_height;
    window.centered = config::main_window::centered;
    return window;
}

}  // namespace

kabuk::ApplicationContext build_application_context(kabuk::FrontendFileSet&& frontend_files) {
    // 1. The configuration's texts.
    std::string product_name(config::product_name);
    std::string version_text(config::version);
    std::string identifier(config::identifier);

    // 2. The main window.
    kabuk::WindowDefinition main_window = main_window_definition();

    // 3. The window list; security settings at their defaults.
    std::vector<kabuk::WindowDefinition> windows;
    windows.push_back(std::move(main_window));
    kabuk::SecuritySettings security;

    // 4. The frontend address, the complete absolute address of the start page.
    auto frontend_address = kabuk::url::parse(config::frontend_address);
    if (!frontend_address)
        kabuk::fatal(std::string(parse_failure_message) +
                     std::string(frontend_address.error().message()));
    kabuk::BuildSettings build;
    build.frontend_address = std::move(*frontend_address);

    // 5. The packaging settings: icon files, then the installer's defaults.
    kabuk::PackagingSettings packaging;
    packaging.icon_files.assign(config::icon_files.begin(), config::icon_files.end());
    packaging.installer = kabuk::InstallerSettings{};

    // 6. The configuration.
    kabuk::AppConfiguration configuration;
    configuration.product_name = std::move(product_name);
    configuration.version = std::move(version_text);
    configuration.identifier = std::move(identifier);
    configuration.windows = std::move(windows);
    configuration.security = std::move(security);
    configuration.build = std::move(build);
    configuration.packaging = std::move(packaging);

    // 7. The page files, behind the set's interface.
    std::unique_ptr<kabuk::FrontendFiles> files = kabuk::make_frontend_files(std::move(frontend_files));

    // 8. The package metadata. The version is parsed from its own copy of the text.
    kabuk::PackageMetadata package;
    package.product_name = *configuration.product_name;
    auto version = kabuk::parse_semver(config::version);
    if (!version) kabuk::fatal(std::string(parse_failure_message) + version.error().diagnostic());
    package.version = std::move(*version);
    package.authors = config::package::authors;
    package.description = config::package::description;
    package.package_name = config::package::package_name;

    // 9. The permission catalogue of the built-in command groups.
    kabuk::acl::PermissionCatalogue catalogue = kabuk::acl::build_permission_catalogue();

    // 10. The grant tables: no capability is defined, so all of them are empty.
    kabuk::acl::CommandGrantTable grants;

    // 11. The context.
    kabuk::ApplicationContext context;
    context.configuration = std::move(configuration);
    context.package = std::move(package);
    context.default_window_icon = default_window_icon();
    context.permission_catalogue = std::move(catalogue);
    context.command_grants = std::move(grants);
    context.frontend_files = std::move(files);
    context.isolation_mode = kabuk::IsolationMode::off;
    return context;
}

}  // namespace solvari
