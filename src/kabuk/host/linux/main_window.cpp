// The main window and its web view: placement, icon, data folder, engine module, bridge hooks.

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kabuk/app/application.hpp"
#include "kabuk/app/host.hpp"
#include "kabuk/app/window_events.hpp"
#include "kabuk/bridge/events.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/host/linux/drop_adapter.hpp"
#include "kabuk/host/linux/engine_loader.hpp"
#include "kabuk/host/linux/frame_extents.hpp"
#include "kabuk/host/linux/gobject_ptr.hpp"
#include "kabuk/host/linux/guarded.hpp"
#include "kabuk/host/linux/missing_engine_dialog.hpp"
#include "kabuk/host/linux/windows_list.hpp"
#include "kabuk/window/data_folder.hpp"
#include "kabuk/window/engine_arguments.hpp"
#include "kabuk/window/page_recovery.hpp"
#include "kabuk/window/placement.hpp"

namespace kabuk::host {
namespace {

constexpr const char* missing_engine_text = "Could not find the webview runtime, make sure it is installed";

class EngineWebview final : public bridge::PageWebview {
public:
    EngineWebview(std::string window_label, std::string webview_label)
        : window_label_(std::move(window_label)), webview_label_(std::move(webview_label)) {}

    std::string webview_label() const override { return webview_label_; }
    std::string window_label() const override { return window_label_; }
    void evaluate_script(std::string script) override {
        if (view_) engine()->evaluate_script(view_, script.data(), script.size());
    }

    void attach(KabukEngineView* view) { view_ = view; }
    void detach() { view_ = nullptr; }

private:
    std::string window_label_;
    std::string webview_label_;
    KabukEngineView* view_ = nullptr;
};

class EngineResponder final : public bridge::Responder {
public:
    explicit EngineResponder(KabukEngineResponder* responder) : responder_(responder) {}
    ~EngineResponder() override {
        if (responder_) engine()->release(responder_);
    }
    void respond(bridge::IpcResponse response) override {
        if (!responder_) return;
        std::vector<KabukEngineHeader> headers;
        headers.reserve(response.headers.size());
        for (const auto& header : response.headers) headers.push_back({header.name.c_str(), header.value.c_str()});
        engine()->respond(std::exchange(responder_, nullptr), response.status, headers.data(), headers.size(),
                          response.body.data(), response.body.size());
    }

private:
    KabukEngineResponder* responder_;
};

struct MainWindow {
    Application* app = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    KabukEngineView* view = nullptr;
    std::shared_ptr<EngineWebview> webview;
    std::optional<window::PageRecovery> recovery;
    window::DropTarget drops{[this](const window::DragEvent& event) { deliver_drag_event(*app, label, event); }};
    // What the last configure event said, in physical pixels, to tell a resize from a move.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    std::optional<std::pair<std::int32_t, std::int32_t>> position;
};

// Window events go to the pages that listen for them; without a listener nothing is evaluated.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    auto& main = *static_cast<MainWindow*>(data);
    const int scale = gtk_widget_get_scale_factor(widget);
    const std::pair size{static_cast<std::uint32_t>(std::max(event->width, 0) * scale),
                         static_cast<std::uint32_t>(std::max(event->height, 0) * scale)};
    // The event gives the client area's origin; the window is placed, and moves, by its frame.
    GdkRectangle frame{event->x, event->y, 0, 0};
    // Without a native window the frame stays at the client origin taken from the event. With one,
    // the whole rectangle is replaced by the frame's.
    if (GdkWindow* native = gtk_widget_get_window(widget)) gdk_window_get_frame_extents(native, &frame);
    const std::pair position{frame.x * scale, frame.y * scale};
    if (main.size != size) {
        main.size = size;
        deliver_window_event(*main.app, main.label, bridge::WindowEvent::resize,
                             bridge::resize_payload(size.first, size.second));
    }
    if (main.position != position) {
        main.position = position;
        deliver_window_event(*main.app, main.label, bridge::WindowEvent::move,
                             bridge::move_payload(position.first, position.second));
    }
    // FALSE lets GTK's own configure handling run after the page is told.
    return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto& main = *static_cast<MainWindow*>(data);
    deliver_window_event(*main.app, main.label, bridge::WindowEvent::focus);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto& main = *static_cast<MainWindow*>(data);
    deliver_window_event(*main.app, main.label, bridge::WindowEvent::blur);
    return FALSE;
}

// The close goes on as before; the page is only told.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& main = *static_cast<MainWindow*>(data);
    deliver_window_event(*main.app, main.label, bridge::WindowEvent::close_requested);
    return FALSE;
}

// Sends the new scale with the current allocation in physical pixels. For example, 1000 by 700 at
// scale 2 is reported as 2000 by 1400.
void on_scale_factor(GObject* object, GParamSpec*, gpointer data) {
    auto& main = *static_cast<MainWindow*>(data);
    GtkWidget* widget = GTK_WIDGET(object);
    const int scale = gtk_widget_get_scale_factor(widget);
    const auto width = static_cast<std::uint32_t>(std::max(gtk_widget_get_allocated_width(widget), 0) * scale);
    const auto height = static_cast<std::uint32_t>(std::max(gtk_widget_get_allocated_height(widget), 0) * scale);
    deliver_window_event(*main.app, main.label, bridge::WindowEvent::scale_change,
                         bridge::scale_change_payload(scale, width, height));
}

// Only the prefer-dark flag is read, not the theme name, so the payload is either "dark" or
// "light".
void on_theme(GObject* settings, GParamSpec*, gpointer data) {
    auto& main = *static_cast<MainWindow*>(data);
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    deliver_window_event(*main.app, main.label, bridge::WindowEvent::theme_changed, dark ? "dark" : "light");
}

// Every handler gets the heap-allocated MainWindow as user data. The settings handler is the one
// that on_window_destroyed must disconnect by hand, because the settings object outlives the
// window.
void connect_window_events(MainWindow& main) {
    g_signal_connect(main.window, "configure-event", G_CALLBACK(guarded<&on_configure>), &main);
    g_signal_connect(main.window, "focus-in-event", G_CALLBACK(guarded<&on_focus_in>), &main);
    g_signal_connect(main.window, "focus-out-event", G_CALLBACK(guarded<&on_focus_out>), &main);
    g_signal_connect(main.window, "delete-event", G_CALLBACK(guarded<&on_delete>), &main);
    g_signal_connect(main.window, "notify::scale-factor", G_CALLBACK(guarded<&on_scale_factor>), &main);
    if (GtkSettings* settings = gtk_widget_get_settings(main.window)) {
        g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(guarded<&on_theme>), &main);
    }
}

// The engine's strings and body are borrowed only until the request is answered or released. They
// are copied into an owned request here before the bridge gets it. If the bridge drops the
// responder without answering, its destructor releases the engine handle.
void on_ipc_request(void* data, const KabukEngineRequest* request, KabukEngineResponder* responder) {
    auto& main = *static_cast<MainWindow*>(data);
    auto answer = std::make_unique<EngineResponder>(responder);
    bridge::IpcRequest plain;
    plain.method = request->method;
    plain.path = request->path;
    plain.headers.reserve(request->header_count);
    for (size_t i = 0; i < request->header_count; ++i) {
        plain.headers.push_back({request->headers[i].name, request->headers[i].value});
    }
    // The range is given by body_size, so a body holding zero bytes gives an empty vector.
    plain.body.assign(request->body, request->body + request->body_size);
    bridge::serve_ipc_request(main.app->bridge_context(), std::move(plain), main.webview, std::move(answer));
}

// The text is passed with its length rather than relied on as terminated. source_address is the
// page's current address, or an empty string when it has none.
void on_posted_message(void* data, const char* text, size_t size, const char* source_address) {
    auto& main = *static_cast<MainWindow*>(data);
    bridge::serve_posted_message(main.app->bridge_context(), main.webview, std::string_view{text, size},
                                 source_address);
}

// The page closed itself: the web view is gone, the window stays.
void on_closed(void* data) {
    // Only the webview is detached: main.view keeps the engine handle, so destroy_view still frees
    // it when the window is destroyed.
    auto& main = *static_cast<MainWindow*>(data);
    main.webview->detach();
}

void on_process_ended(void* data, const char* shown_address, int stopped_page_up) {
    auto& main = *static_cast<MainWindow*>(data);
    // The hook can fire before create_web_view has stored the view, and recovery is empty until
    // that function seeds it.
    if (!main.view || !main.recovery) return;
    // PageRecovery decides, from the last shown address and whether the stopped page is already
    // up, which address, if any, the stopped page should offer.
    const auto address =
        main.recovery->on_process_ended(shown_address, stopped_page_up != 0, window::PageRecovery::Clock::now());
    if (address) engine()->show_stopped_page(main.view, window::stopped_page_html(*address).c_str());
}

// The order matches the hook fields the engine calls: ipc_request, posted_message, closed,
// process_ended. It is a namespace-scope constant, so the pointer placed in the view options stays
// valid for the life of every view.
constexpr KabukEngineHooks hooks{guarded<&on_ipc_request>, guarded<&on_posted_message>, guarded<&on_closed>,
                                  guarded<&on_process_ended>};

void on_window_destroyed(GtkWidget* widget, gpointer data) {
    // Adopting the pointer frees the MainWindow when this handler returns. This handler is the
    // only owner, including on the failure paths of create_main_window, which destroy the window.
    std::unique_ptr<MainWindow> main{static_cast<MainWindow*>(data)};
    // The settings outlive the window.
    if (GtkSettings* settings = gtk_widget_get_settings(widget)) g_signal_handlers_disconnect_by_data(settings, main.get());
    // The destroyed event goes out while the page listeners still know this webview; only then is
    // it forgotten and detached.
    deliver_window_event(*main->app, main->label, bridge::WindowEvent::destroyed);
    main->app->page_listeners().forget(*main->webview);
    main->webview->detach();
    // The view is null when the window is destroyed because creating the web view failed.
    if (main->view) engine()->destroy_view(main->view);
}

std::string download_folder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
    // Used when GLib knows no download directory.
    return std::string{g_get_home_dir()} + "/Downloads";
}

// The primary monitor, else the one at 0,0; its work area and the frame in physical pixels.
std::optional<window::MonitorInfo> target_monitor(const WindowDefinition& definition) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = nullptr;
    // With both x and y given, the first monitor whose logical geometry contains the point is
    // chosen. If none contains it, the result is nullopt, with no fallback to the primary monitor.
    if (definition.x && definition.y) {
        const int count = gdk_display_get_n_monitors(display);
        for (int i = 0; i < count && !monitor; ++i) {
            GdkMonitor* candidate = gdk_display_get_monitor(display, i);
            GdkRectangle area;
            gdk_monitor_get_geometry(candidate, &area);
            const double x = *definition.x, y = *definition.y;
            if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) monitor = candidate;
        }
        if (!monitor) return std::nullopt;
    } else {
        monitor = gdk_display_get_primary_monitor(display);
        if (!monitor) monitor = gdk_display_get_monitor_at_point(display, 0, 0);
    }
    if (!monitor) return std::nullopt;
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    // The work area is scaled to physical pixels: 1920 by 1040 at scale 2 becomes 3840 by 2080.
    return window::MonitorInfo{{static_cast<std::int64_t>(work.x) * scale, static_cast<std::int64_t>(work.y) * scale,
                                static_cast<std::int64_t>(work.width) * scale,
                                static_cast<std::int64_t>(work.height) * scale},
                               static_cast<double>(scale)};
}

std::expected<void, std::string> set_icon(GtkWidget* window, const std::optional<WindowIcon>& icon) {
    // No icon is success and leaves the window's default icon.
    if (!icon) return {};
    // The row stride in bytes must fit the pixbuf's int.
    if (!icon->valid() || icon->width > G_MAXINT / 4 || icon->height > G_MAXINT)
        return std::unexpected(std::string{"invalid icon"});
    // The pixels are constant data of the program, so the pixbuf may borrow them.
    auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf.get());
    return {};
}

// Maximized and fullscreen are both applied when both are set. False for visible_on_all_workspaces
// leaves the window unstuck, since stick is only ever called.
void apply_window_flags(GtkWindow* window, const WindowDefinition& definition) {
    gtk_window_set_resizable(window, definition.resizable);
    gtk_window_set_decorated(window, definition.decorations);
    gtk_window_set_deletable(window, definition.closable);
    gtk_window_set_accept_focus(window, definition.focusable);
    gtk_window_set_keep_above(window, definition.always_on_top);
    gtk_window_set_keep_below(window, definition.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar);
    if (definition.visible_on_all_workspaces) gtk_window_stick(window);
    if (definition.maximized) gtk_window_maximize(window);
    if (definition.fullscreen) gtk_window_fullscreen(window);
}

// The window is built in this order: title, size limits, icon, flags, realize, frame, placement,
// default size, move, show. Failures here happen before any destroy handler is connected, so
// destroying the widget is the whole cleanup.
std::expected<GtkWidget*, std::string> create_native_window(const WindowDefinition& definition,
                                                            const ApplicationContext& context) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, definition.title.c_str());

    const auto monitor = target_monitor(definition);
    // With no monitor found, placement falls back to a scale of 1.
    const double scale = monitor ? monitor->scale_factor : 1.0;

    GdkGeometry limits{};
    int hints = 0;
    // The limits stay in logical units. An unset minimum side becomes 0 and an unset maximum side
    // becomes G_MAXINT, so giving only one side still leaves the other unbounded.
    if (definition.min_width || definition.min_height) {
        limits.min_width = static_cast<int>(std::lround(definition.min_width.value_or(0)));
        limits.min_height = static_cast<int>(std::lround(definition.min_height.value_or(0)));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (definition.max_width || definition.max_height) {
        limits.max_width = static_cast<int>(std::lround(definition.max_width.value_or(G_MAXINT)));
        limits.max_height = static_cast<int>(std::lround(definition.max_height.value_or(G_MAXINT)));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints) gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(hints));
    if (auto icon = set_icon(widget, context.default_window_icon); !icon) {
        gtk_widget_destroy(widget);
        return std::unexpected(icon.error());
    }
    apply_window_flags(window, definition);

    // The frame is known only once the window exists for the window manager.
    gtk_widget_realize(widget);
    // Frame insets matter only for centering a decorated window; in every other case placement
    // gets zero insets.
    const auto frame = definition.centered && definition.decorations ? request_frame_extents(widget)
                                                                     : window::FrameInsets{};
    const auto placement = window::compute_placement(definition, monitor, frame);
    // Placement works in physical pixels and GTK in logical ones: an inner width of 1600 at scale
    // 2 becomes a default width of 800.
    gtk_window_set_default_size(window, static_cast<int>(std::lround(placement.inner.width / scale)),
                                static_cast<int>(std::lround(placement.inner.height / scale)));
    // Without a computed position the window manager places the window.
    if (placement.logical_position) {
        gtk_window_move(window, static_cast<int>(std::lround(placement.logical_position->x)),
                        static_cast<int>(std::lround(placement.logical_position->y)));
    }
    // A window that is not visible is still realized, so its frame and placement are set up.
    if (definition.visible) gtk_widget_show(widget);
    return widget;
}

std::expected<KabukEngineView*, std::string> create_web_view(MainWindow& main, const WindowDefinition& definition,
                                                             const std::optional<std::filesystem::path>& data_folder) {
    const ApplicationContext& context = main.app->context();
    // The dialog is modal and returns only once the user closes it, and then creation fails with
    // the fixed text.
    if (!main.app->engine_installed()) {
        show_missing_engine_dialog();
        return std::unexpected(std::string{missing_engine_text});
    }
    // Read for automation tools; nothing a user or a page sees depends on it here.
    [[maybe_unused]] const bool automation = window::automation_requested(std::getenv(window::automation_switch));

    auto arguments = window::compose_engine_arguments(definition);
    if (!arguments) return std::unexpected(arguments.error());
    // The interpreted switches supply the proxy server and the autoplay choice passed below.
    const auto switches = window::interpret_engine_arguments(*arguments);

    // The pointers borrow the strings held in scripts, which stays alive until create_view has
    // returned.
    const std::vector<std::string> scripts = page_scripts_for(context, definition, main.app->transport_script());
    std::vector<const char*> script_texts;
    for (const auto& script : scripts) script_texts.push_back(script.c_str());

    const std::string folder = data_folder ? data_folder->string() : std::string{};
    const std::string downloads = download_folder();
    const std::string address = page_address_for(context, definition);
    const url::Url* frontend = context.configuration.build.frontend_url();
    // Recovery is seeded with the frontend address when the build configures one, otherwise with
    // the page address, before the view exists to raise process-ended.
    main.recovery.emplace(frontend ? std::string{frontend->href()} : address);
    // Every string in the options is a local of this function, valid for the duration of the
    // create_view call.
    const KabukEngineViewOptions options{
        main.window,
        data_folder ? folder.c_str() : nullptr,
        downloads.c_str(),
        address.c_str(),
        script_texts.data(),
        script_texts.size(),
        definition.user_agent ? definition.user_agent->c_str() : nullptr,
        switches.proxy_server ? switches.proxy_server->c_str() : nullptr,
        definition.javascript_disabled ? 0 : 1,
        switches.autoplay_without_gesture ? 1 : 0,
        definition.focused ? 1 : 0,
        &hooks,
        &main,
    };
    char* error = nullptr;
    KabukEngineView* view = engine()->create_view(&options, &error);
    // The engine's error text is copied, then handed back through free_text. A generic message
    // stands in when the engine gave none.
    if (!view) {
        std::string text = error ? error : "the web view engine failed to create the web view";
        engine()->free_text(error);
        return std::unexpected(std::move(text));
    }
    return view;
}

}  // namespace
}  // namespace kabuk::host

namespace kabuk {

// The MainWindow is created with new and owned by the destroy handler connected right after. Each
// later failure destroys the window, which frees it, so it is never deleted here.
std::expected<void, std::string> create_main_window(const WindowDefinition& definition, Application& app) {
    using namespace host;
    const ApplicationContext& context = app.context();
    auto window = create_native_window(definition, context);
    if (!window) return std::unexpected(window.error());
    auto* main = new MainWindow{};
    main->app = &app;
    main->label = definition.label;
    // The window label serves as both labels of the page's webview.
    main->webview = std::make_shared<EngineWebview>(definition.label, definition.label);
    main->window = *window;
    // This is connected before any failure path, so every gtk_widget_destroy below also frees
    // main.
    g_signal_connect(main->window, "destroy", G_CALLBACK(guarded<&on_window_destroyed>), main);
    connect_window_events(*main);

    // GLib's user data folder: $XDG_DATA_HOME, else .local/share under the home folder, which it
    // finds through the password database when HOME is unset.
    const auto data_folder = window::prepare_data_folder(definition.data_directory, context.configuration.identifier,
                                                         std::filesystem::path{g_get_user_data_dir()});
    // Destroying the window runs on_window_destroyed with a null view, so only the MainWindow is
    // freed.
    if (!data_folder) {
        gtk_widget_destroy(main->window);
        return std::unexpected(data_folder.error());
    }
    auto view = create_web_view(*main, definition, *data_folder);
    if (!view) {
        gtk_widget_destroy(main->window);
        return std::unexpected(view.error());
    }
    // The view is stored before attaching, so scripts the bridge evaluates reach it from here on.
    main->view = *view;
    main->webview->attach(main->view);
    if (definition.drag_drop_enabled) {
        // The engine's widget is null once the page has closed itself, and then drops are left to
        // the engine.
        if (auto* widget = static_cast<GtkWidget*>(engine()->view_widget(main->view))) {
            take_over_drops(widget, main->drops);
        }
    }
    // Registered only once the window and its web view both exist.
    register_window(definition.label, main->window);
    return {};
}

}  // namespace kabuk
