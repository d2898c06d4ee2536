/*
 * Declares the plain data types that hold the application's configuration: identity and version,
 * window definitions, security and capability settings, the tray icon, build settings and
 * per-platform packaging settings, plus per-key plugin settings kept as raw JSON values. Choices
 * between alternatives are std::variant values, and settings that may be absent are std::optional,
 * so absent stays distinct from an empty or default value. Most types get a defaulted member-wise
 * ==, and the member initialisers give the value each setting holds when nothing sets it.
 * AppConfiguration itself can be moved but not copied.
 */
#pragma once
// The application's configuration as the context carries it: identity, windows, security,
// build and packaging settings, per-group settings.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "kabuk/context/window_definition.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk {

// A content security policy: one policy text, or directives with their sources.
using ContentPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Leaves the content security policies of local page files unchanged: all of them (true), none
// (false), or only the listed directives.
using AssetPolicyUnchanged = std::variant<bool, std::vector<std::string>>;

struct AssetProtocolSettings {
    bool enabled = false;
    std::vector<std::string> scope;  // file-system path patterns
    friend bool operator==(const AssetProtocolSettings&, const AssetProtocolSettings&) = default;
};

// How page scripts reach the bridge: directly, or through an isolating frame.
enum class IsolationPattern : std::uint8_t { direct, frame };

// A named group of permissions granted to windows and pages.
struct Capability {
    std::string identifier;
    std::optional<std::string> description;
    // Defaults to true, while every list starts empty.
    bool local = true;
    std::vector<std::string> remote_urls;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::vector<std::string> permissions;
    // Absent and an empty list are distinct values, and they compare unequal under the defaulted
    // ==.
    std::optional<std::vector<std::string>> platforms;
    friend bool operator==(const Capability&, const Capability&) = default;
};

struct SecuritySettings {
    std::optional<ContentPolicy> content_policy;
    std::optional<ContentPolicy> dev_content_policy;
    bool freeze_prototype = false;
    // Starts as false, so no local page file's policy is left unchanged unless this is set.
    AssetPolicyUnchanged asset_policy_unchanged = false;
    AssetProtocolSettings asset_protocol;
    // Defaults to direct, the pattern without the isolating frame.
    IsolationPattern isolation_pattern = IsolationPattern::direct;
    std::vector<Capability> capabilities;
    // Absent and an empty map are distinct values under ==.
    std::optional<std::map<std::string, std::string>> extra_headers;
    friend bool operator==(const SecuritySettings&, const SecuritySettings&) = default;
};

struct TrayIconDefinition {
    std::optional<std::string> id;
    std::string icon_path;
    std::optional<std::string> tooltip;
    friend bool operator==(const TrayIconDefinition&, const TrayIconDefinition&) = default;
};

// Where the application's pages come from.
struct FrontendFolder {
    std::string path;
    friend bool operator==(const FrontendFolder&, const FrontendFolder&) = default;
};
struct FrontendFileList {
    std::vector<std::string> paths;
    friend bool operator==(const FrontendFileList&, const FrontendFileList&) = default;
};
using FrontendLocation = std::variant<url::Url, FrontendFolder, FrontendFileList>;

struct BuildSettings {
    std::optional<std::string> runner;
    std::optional<url::Url> dev_address;
    std::optional<FrontendLocation> frontend_address;
    std::optional<std::string> before_dev_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_packaging_command;
    std::optional<std::vector<std::string>> features;
    bool remove_unused_commands = false;
    std::vector<std::string> extra_watch_folders;

    // The frontend address when it is an absolute address, else null.
    const url::Url* frontend_url() const {
        // Returns null both when no frontend address is set and when it names a folder or a file
        // list. A non-null result points into this object and stays valid only while
        // frontend_address holds that Url.
        return frontend_address ? std::get_if<url::Url>(&*frontend_address) : nullptr;
    }
};

struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
struct IconPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    friend bool operator==(const IconPosition&, const IconPosition&) = default;
};

struct DiskImageSettings {
    // The window defaults to 660 by 400. Both icons default to y 170, so they sit on one row, and
    // their x positions of 180 and 480 leave 300 between them inside the 660 width.
    WindowSize window_size{660, 400};
    IconPosition app_position{180, 170};
    IconPosition application_folder_position{480, 170};
    friend bool operator==(const DiskImageSettings&, const DiskImageSettings&) = default;
};

struct MacosSettings {
    std::string minimum_system_version = "10.13";
    DiskImageSettings disk_image;
    std::optional<std::string> signing_identity;
    friend bool operator==(const MacosSettings&, const MacosSettings&) = default;
};

struct IosSettings {
    std::string minimum_system_version = "14.0";
    friend bool operator==(const IosSettings&, const IosSettings&) = default;
};

struct AndroidSettings {
    std::uint32_t min_sdk_version = 24;
    friend bool operator==(const AndroidSettings&, const AndroidSettings&) = default;
};

struct RpmSettings {
    std::string release = "1";
    friend bool operator==(const RpmSettings&, const RpmSettings&) = default;
};

// How the installer provides the web view engine. Only a fixed engine folder matters while the
// program runs.
struct DownloadBootstrapper {
    bool silent = true;
    friend bool operator==(const DownloadBootstrapper&, const DownloadBootstrapper&) = default;
};
struct FixedEngineFolder {
    std::string path;
    friend bool operator==(const FixedEngineFolder&, const FixedEngineFolder&) = default;
};
using WebviewInstallMode = std::variant<DownloadBootstrapper, FixedEngineFolder>;

struct WindowsSettings {
    // Defaults to the download bootstrapper with silent set, so a FixedEngineFolder path is
    // present only when one is configured.
    WebviewInstallMode webview_install_mode = DownloadBootstrapper{true};
    std::optional<std::string> certificate_thumbprint;
    std::optional<std::string> sign_command;
    friend bool operator==(const WindowsSettings&, const WindowsSettings&) = default;
};

struct InstallerSettings {
    MacosSettings macos;
    IosSettings ios;
    AndroidSettings android;
    RpmSettings rpm;
    WindowsSettings windows;
    friend bool operator==(const InstallerSettings&, const InstallerSettings&) = default;
};

struct PackagingSettings {
    std::vector<std::string> icon_files;
    InstallerSettings installer;
    friend bool operator==(const PackagingSettings&, const PackagingSettings&) = default;
};

// Members compare nothing here, since no == is declared for this type or for BuildSettings.
struct AppConfiguration {
    std::optional<std::string> schema_address;
    std::optional<std::string> product_name;
    std::optional<std::string> main_binary_name;
    std::optional<std::string> version;
    std::string identifier;
    std::vector<WindowDefinition> windows;
    SecuritySettings security;
    std::optional<TrayIconDefinition> tray_icon;
    bool macos_private_api = false;
    bool global_api_enabled = false;
    bool gtk_app_id_enabled = false;
    BuildSettings build;
    PackagingSettings packaging;
    // Each key maps to an unparsed JSON value; std::map keeps the keys sorted and allows one value
    // per key.
    std::map<std::string, nlohmann::json> plugin_settings;

    AppConfiguration() = default;
    AppConfiguration(AppConfiguration&&) noexcept = default;
    AppConfiguration& operator=(AppConfiguration&&) noexcept = default;
    // Copying is deleted, so passing a named instance by value needs std::move. The noexcept moves
    // let standard containers relocate instances by moving them.
    AppConfiguration(const AppConfiguration&) = delete;
    AppConfiguration& operator=(const AppConfiguration&) = delete;
};

}  // namespace kabuk
