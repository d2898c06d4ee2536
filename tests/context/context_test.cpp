/*
 * Checks the application context built from an empty frontend file set: the single window,
 * identity and package data, settings left at defaults, the empty page files and grants, and the
 * default window icon. The context is built once and shared by read-only tests, so their order
 * does not matter. Separate tests cover WindowDefinition defaults, make_frontend_files with a
 * non-empty set, and the icon bytes against a hex table.
 */
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/context.hpp"
#include "app/default_window_icon.hpp"
#include "solvari/app_config.hpp"

namespace {

using kabuk::ApplicationContext;
using kabuk::WindowDefinition;

// Built on first call in a function-local static and returned by reference, so every test sees the
// same object and data pointers can be compared.
const ApplicationContext& context() {
    static const ApplicationContext built = solvari::build_application_context(kabuk::FrontendFileSet{});
    return built;
}

// The window sets only title, size, minimum size and centring. Comparing against a default object
// given the same values proves every other field is left at its default.
TEST(ApplicationContext, HasExactlyTheMainWindow) {
    ASSERT_EQ(context().configuration.windows.size(), 1u);
    const WindowDefinition& main = context().configuration.windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.page, kabuk::WindowPage(kabuk::AppPage{"index.html"}));
    EXPECT_EQ(main.title, "SOLVARI Film — Aile Dostu İzleme");
    EXPECT_EQ(main.width, 1280.0);
    EXPECT_EQ(main.height, 800.0);
    EXPECT_EQ(main.min_width, std::optional<double>(900.0));
    EXPECT_EQ(main.min_height, std::optional<double>(600.0));
    EXPECT_TRUE(main.centered);

    // Every other field is the default.
    WindowDefinition expected;
    expected.title = main.title;
    expected.width = 1280;
    expected.height = 800;
    expected.min_width = 900;
    expected.min_height = 600;
    expected.centered = true;
    EXPECT_EQ(main, expected);
}

// These defaults are what the main-window test relies on for the fields it does not set.
TEST(ApplicationContext, WindowDefaultsFollowTheDefaultColumn) {
    const WindowDefinition d;
    EXPECT_EQ(d.label, "main");
    EXPECT_TRUE(d.create_at_startup);
    EXPECT_EQ(d.page, kabuk::WindowPage(kabuk::AppPage{"index.html"}));
    EXPECT_FALSE(d.centered);
    EXPECT_EQ(d.width, 800.0);
    EXPECT_EQ(d.height, 600.0);
    // Optional fields convert to false when empty, so one expression checks they are all unset.
    EXPECT_FALSE(d.x || d.y || d.min_width || d.min_height || d.max_width || d.max_height);
    EXPECT_FALSE(d.prevent_overflow || d.user_agent || d.parent || d.proxy_url || d.devtools ||
                 d.background_color || d.background_throttling || d.data_directory ||
                 d.data_store_identifier || d.theme || d.window_effects ||
                 d.additional_browser_args || d.window_class_name);
    for (bool on : {d.drag_drop_enabled, d.resizable, d.maximizable, d.minimizable, d.closable,
                    d.focused, d.focusable, d.visible, d.decorations, d.shadow,
                    d.allow_link_preview, d.general_autofill_enabled})
        EXPECT_TRUE(on);
    for (bool off : {d.fullscreen, d.transparent, d.maximized, d.always_on_bottom, d.always_on_top,
                     d.visible_on_all_workspaces, d.content_protected, d.skip_taskbar,
                     d.hidden_title, d.accept_first_mouse, d.incognito, d.zoom_hotkeys_enabled,
                     d.browser_extensions_enabled, d.use_https_scheme, d.javascript_disabled,
                     d.disable_input_accessory_view})
        EXPECT_FALSE(off);
    EXPECT_EQ(d.title_bar_style, kabuk::TitleBarStyle::visible);
    EXPECT_EQ(d.scroll_bar_style, kabuk::ScrollBarStyle::default_style);
}

// The version string and its parsed form must agree. The package's product name equals the
// configuration's but holds its own buffer, since the data pointers differ.
TEST(ApplicationContext, IdentityAndVersion) {
    const auto& configuration = context().configuration;
    EXPECT_EQ(configuration.identifier, "com.solvari.film");
    EXPECT_EQ(configuration.version, std::optional<std::string>("1.0.0"));
    EXPECT_EQ(configuration.product_name, std::optional<std::string>("SOLVARI Film"));
    EXPECT_FALSE(configuration.schema_address || configuration.main_binary_name ||
                 configuration.tray_icon);
    EXPECT_FALSE(configuration.macos_private_api || configuration.global_api_enabled ||
                 configuration.gtk_app_id_enabled);

    const auto& package = context().package;
    EXPECT_EQ(package.version, (kabuk::SemanticVersion{1, 0, 0, {}, {}}));
    EXPECT_EQ(package.product_name, *configuration.product_name);
    EXPECT_NE(package.product_name.data(), configuration.product_name->data());
    EXPECT_EQ(package.authors, "SOLVARI");
    EXPECT_EQ(package.description, "SOLVARI Film — aile dostu izleme (masaüstü)");
    EXPECT_EQ(package.package_name, "solvari-film");
}

// The href must equal the configured address exactly, and the pathname must be "/": the trailing
// slash is kept through parsing.
TEST(ApplicationContext, FrontendAddressKeepsItsSlash) {
    const kabuk::url::Url* address = context().configuration.build.frontend_url();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->href(), solvari::config::frontend_address);
    EXPECT_EQ(address->pathname(), "/");
}

// Runs only when the build defines the shipped-address macro; otherwise the test is skipped.
TEST(ApplicationContext, ShippedFrontendAddressIsTheServiceStartPage) {
#ifndef SOLVARI_SHIPPED_FRONTEND_ADDRESS
    GTEST_SKIP() << "this build compiles in another frontend address";
#endif
    const kabuk::url::Url* address = context().configuration.build.frontend_url();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->href(), "https://film.solvari.com/");
}

// Security, build and packaging settings are left at their defaults. The webview install mode is a
// download bootstrapper with its flag set.
TEST(ApplicationContext, SettingsAtTheirDefaults) {
    const auto& configuration = context().configuration;
    const auto& security = configuration.security;
    EXPECT_FALSE(security.content_policy.has_value());
    EXPECT_FALSE(security.dev_content_policy.has_value());
    EXPECT_FALSE(security.freeze_prototype);
    EXPECT_EQ(security.asset_policy_unchanged, kabuk::AssetPolicyUnchanged(false));
    EXPECT_FALSE(security.asset_protocol.enabled);
    EXPECT_TRUE(security.asset_protocol.scope.empty());
    EXPECT_EQ(security.isolation_pattern, kabuk::IsolationPattern::direct);
    EXPECT_TRUE(security.capabilities.empty());
    EXPECT_FALSE(security.extra_headers.has_value());
    EXPECT_TRUE(configuration.plugin_settings.empty());

    const auto& build = configuration.build;
    EXPECT_FALSE(build.runner || build.dev_address || build.before_dev_command ||
                 build.before_build_command || build.before_packaging_command || build.features);
    EXPECT_FALSE(build.remove_unused_commands);
    EXPECT_TRUE(build.extra_watch_folders.empty());

    const auto& packaging = configuration.packaging;
    EXPECT_EQ(packaging.icon_files,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"}));
    const auto& installer = packaging.installer;
    EXPECT_EQ(installer.macos.minimum_system_version, "10.13");
    EXPECT_EQ(installer.macos.disk_image.window_size, (kabuk::WindowSize{660, 400}));
    EXPECT_EQ(installer.macos.disk_image.app_position, (kabuk::IconPosition{180, 170}));
    EXPECT_EQ(installer.macos.disk_image.application_folder_position, (kabuk::IconPosition{480, 170}));
    EXPECT_EQ(installer.ios.minimum_system_version, "14.0");
    EXPECT_EQ(installer.android.min_sdk_version, 24u);
    EXPECT_EQ(installer.rpm.release, "1");
    EXPECT_FALSE(installer.macos.signing_identity || installer.windows.certificate_thumbprint ||
                 installer.windows.sign_command);
    EXPECT_EQ(installer.windows.webview_install_mode,
              kabuk::WebviewInstallMode(kabuk::DownloadBootstrapper{true}));
}

// set_up is called before lookups. Empty, root and missing paths all return no file and no hashes,
// and the list is empty.
TEST(ApplicationContext, EmptyPageFileSet) {
    const auto& files = context().frontend_files;
    ASSERT_NE(files, nullptr);
    files->set_up();
    for (const char* path : {"index.html", "", "/", "app.js"}) {
        EXPECT_FALSE(files->get(path).has_value()) << path;
        EXPECT_TRUE(files->script_hashes(path).empty()) << path;
    }
    EXPECT_TRUE(files->list().empty());
}

// All grant lists are empty while the permission catalogue still carries its groups. There is no
// app icon, isolation is off, and no global API scripts are set.
TEST(ApplicationContext, GrantsEmptyAndCatalogueCarried) {
    EXPECT_TRUE(context().command_grants.allowed_commands.empty());
    EXPECT_TRUE(context().command_grants.denied_commands.empty());
    EXPECT_TRUE(context().command_grants.command_scopes.empty());
    EXPECT_TRUE(context().command_grants.global_scopes.empty());
    EXPECT_FALSE(context().command_grants.app_manifest_declared);
    EXPECT_EQ(context().permission_catalogue.groups.size(), 10u);
    EXPECT_FALSE(context().app_icon.has_value());
    EXPECT_EQ(context().isolation_mode, kabuk::IsolationMode::off);
    EXPECT_FALSE(context().global_api_scripts.has_value());
}

// script_hashes returns the global hashes followed by the page's own. A page with no entry, even
// one with no file, still gets the globals.
TEST(FrontendFiles, NonEmptySetAnswersLookUpsAndHashes) {
    kabuk::FrontendFileSet set;
    set.files["index.html"] = {'<', 'p', '>'};
    set.global_script_hashes = {"sha256-a"};
    set.page_script_hashes["index.html"] = {"sha256-b"};
    const auto files = kabuk::make_frontend_files(std::move(set));
    ASSERT_TRUE(files->get("index.html").has_value());
    EXPECT_EQ(files->get("index.html")->size(), 3u);
    EXPECT_FALSE(files->get("other.html").has_value());
    EXPECT_EQ(files->list().size(), 1u);
    EXPECT_EQ(files->script_hashes("index.html"), (std::vector<std::string_view>{"sha256-a", "sha256-b"}));
    EXPECT_EQ(files->script_hashes("other.html"), (std::vector<std::string_view>{"sha256-a"}));
}

// The default window icon, one line per image row, pixels as RRGGBBAA.
constexpr const char* icon_table[16] = {
    "00000000 0C94867F 0E998CEC 0D9689FD 0D9488FE 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FE 0D9689FD 0E998CEC 0C94867F 00000000",
    "0C92887D 0E9E91FF 0D9589FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9589FF 0E9E91FF 0C92887D",
    "0C9387F5 0D9589FE 0D9387FE 0D9488FF 0C9488FF 0F9589FF 0F9589FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9387FE 0D9589FE 0C9387F5",
    "0D9488FF 0D9488FF 0D9488FF 0D9488FF 0F9589FF 028F82FF 059084FF 11968AFF 0F9589FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF",
    "0D9488FE 0D9488FF 109589FF 028E82FF 49AEA5FF A6D7D3FF 2AA096FF 008D80FF 079185FF 11968AFF 0E9589FF 0D9488FF 0D9488FF 0D9488FF 0D9488FF 0D9488FE",
    "0D9488FF 0D9488FF 109589FF 008E82FF 4DB0A7FF FFFFFFFF F5FBFAFF 93CFCAFF 269F94FF 008C7FFF 099286FF 11968AFF 0E9488FF 0D9488FF 0D9488FF 0D9488FF",
    "0D9488FF 0D9488FF 109589FF 008E82FF 4CB0A7FF FCFEFDFF FEFFFFFF FFFFFFFF F0F8F8FF 8BCBC6FF 1E9B90FF 008B7EFF 099286FF 0E9488FF 0D9488FF 0D9488FF",
    "0D9488FF 0D9488FF 109589FF 008E82FF 4CB0A7FF FFFFFFFF FCFEFEFF FCFDFDFF FFFFFFFF FFFFFFFF EDF7F6FF 91CEC9FF 1C9A8FFF 0B9387FF 0E9488FF 0D9488FF",
    "0D9488FF 0D9488FF 109589FF 008E82FF 4CB0A7FF FFFFFFFF FDFEFEFF FCFEFDFF FFFFFFFF FFFFFFFF F7FCFBFF 9FD4D0FF 1E9B90FF 0B9387FF 0E9488FF 0D9488FF",
    "0D9488FF 0D9488FF 109589FF 008E82FF 4CB0A7FF FCFEFEFF FDFEFEFF FFFFFFFF F8FCFBFF 99D2CDFF 279F95FF 008B7EFF 099286FF 0E9488FF 0D9488FF 0D9488FF",
    "0D9488FF 0D9488FF 109589FF 008E82FF 4CB0A7FF FFFFFFFF FCFEFEFF A2D6D1FF 30A399FF 008C80FF 079185FF 11968AFF 0E9488FF 0D9488FF 0D9488FF 0D9488FF",
    "0D9488FE 0D9488FF 109589FF 048F83FE 4EB0A8FE B6DEDBFE 39A69CFE 018E82FE 089185FE 14978BFE 12968AFE 109589FE 0F9589FE 0D9488FF 0D9488FF 0D9488FE",
    "0D9488FF 0D9488FF 0D9488FF 009083FF 019184FF 008C7EFF 008B7DFF 009184FF 009083FF 008F82FF 009082FF 008F82FF 009084FF 0D9488FF 0D9488FF 0D9488FF",
    "0D9387F5 0E958AFE 0A9286FE 79C3BDE3 9ED3CFDB 99D0CCDD 9CD2CEDC 99D1CDDC 99D1CDDC 99D1CDDC 97CFCBDD 9FD3D0DB 79C3BDE3 0A9286FE 0E958AFE 0D9387F5",
    "0C92887D 0E9E91FF 0B9589FF 5FB7B0E9 7CC4BEE3 76C2BBE4 78C3BCE3 78C3BCE3 78C3BCE3 78C3BCE3 76C2BBE4 7CC4BEE3 60B7B0E9 0B9589FF 0E9E91FF 0C92887D",
    "00000000 0C94867F 0E998DEC 009184FF 008F81FF 008F82FF 008F82FF 008F82FF 008F82FF 008F82FF 008F82FF 008F81FF 009184FF 0E998DEC 0C94867F 00000000",
};

// Each row splits on whitespace into eight-digit pixels, and each pixel into four bytes read in
// hex pairs. For example, "0C94867F" gives 0x0C, 0x94, 0x86, 0x7F.
TEST(DefaultWindowIcon, PixelsEqualTheTable) {
    std::vector<std::uint8_t> expected;
    for (const char* row : icon_table) {
        std::istringstream in(row);
        std::string pixel;
        while (in >> pixel)
            for (int i = 0; i < 8; i += 2)
                expected.push_back(static_cast<std::uint8_t>(std::stoul(pixel.substr(i, 2), nullptr, 16)));
    }
    // 16 rows × 16 pixels × 4 bytes is 1024. Asserting this first stops the test before indexing
    // if a row is malformed.
    ASSERT_EQ(expected.size(), 1024u);
    const auto& pixels = solvari::default_window_icon_pixels;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pixels[i], expected[i]) << "byte " << i;
}

// The icon points at the constant pixel array itself, not a copy, as the equal data pointers show.
// The head is the table's first two pixels and the tail its last pixel.
TEST(DefaultWindowIcon, ContextRefersToTheConstantPixels) {
    ASSERT_TRUE(context().default_window_icon.has_value());
    const kabuk::WindowIcon& icon = *context().default_window_icon;
    EXPECT_EQ(icon.width, 16u);
    EXPECT_EQ(icon.height, 16u);
    ASSERT_EQ(icon.rgba.size(), 1024u);
    EXPECT_TRUE(icon.valid());
    EXPECT_EQ(icon.rgba.data(), solvari::default_window_icon_pixels.data());
    const std::vector<std::uint8_t> head(icon.rgba.begin(), icon.rgba.begin() + 8);
    const std::vector<std::uint8_t> tail(icon.rgba.end() - 4, icon.rgba.end());
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00, 0x0C, 0x94, 0x86, 0x7F}));
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
