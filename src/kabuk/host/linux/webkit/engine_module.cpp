// The web view engine module: WebKitGTK adapter code behind the C interface of engine_abi.h.
// It decides nothing about the bridge; requests and messages go back to the executable.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kabuk/host/linux/engine_abi.h"
#include "kabuk/host/linux/gobject_ptr.hpp"

#ifdef KABUK_TEST_ASSET_PAGE
#include "test_asset_page.hpp"
#endif

namespace kabuk::host {
namespace {

constexpr gsize body_chunk_size = 64 * 1024;

struct ViewState {
    WebKitWebView* web_view = nullptr;  // owned by the container; null once destroyed
    GRef<WebKitWebContext> context;
    GRef<WebKitUserContentManager> content;
    const KabukEngineHooks* hooks = nullptr;
    void* hooks_data = nullptr;
    std::string download_folder;
    std::string shown_address;
    bool stopped_page_up = false;
};

char* copy_text(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void finish_with(WebKitURISchemeRequest* request, int status, const KabukEngineHeader* headers,
                 size_t header_count, const std::uint8_t* body, size_t body_size) {
    GBytes* bytes = g_bytes_new(body, body_size);
    auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = GRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body_size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (size_t i = 0; i < header_count; ++i) {
        if (g_ascii_strcasecmp(headers[i].name, "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(response.get(), headers[i].value);
        }
        soup_message_headers_append(soup_headers, headers[i].name, headers[i].value);
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_dropped(WebKitURISchemeRequest* request) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "request dropped");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace
}  // namespace kabuk::host

struct KabukEngineResponder {
    kabuk::host::GRef<WebKitURISchemeRequest> request;
};

struct KabukEngineView {
    std::shared_ptr<kabuk::host::ViewState> state;
};

namespace kabuk::host {
namespace {

// Reads a request body to its end in chunks; the size a stream claims is never trusted.
struct BodyReader {
    GRef<WebKitURISchemeRequest> request;
    GRef<GInputStream> stream;
    std::weak_ptr<ViewState> view;
    std::vector<std::uint8_t> body;
};

void dispatch_ipc_request(std::unique_ptr<BodyReader> reader) {
    auto state = reader->view.lock();
    if (!state || !state->hooks) {
        finish_dropped(reader->request.get());
        return;
    }
    WebKitURISchemeRequest* request = reader->request.get();

    // The names and values stay the request's, like its method and path: they last until the
    // hook answers or lets the request go, and the hook copies what it keeps before that.
    std::vector<KabukEngineHeader> headers;
    if (SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request)) {
        headers.reserve(16);
        soup_message_headers_foreach(
            soup_headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<std::vector<KabukEngineHeader>*>(data)->push_back({name, value});
            },
            &headers);
    }

    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const KabukEngineRequest plain{method ? method : "GET", path ? path : "/", headers.data(),
                                   headers.size(), reader->body.data(), reader->body.size()};
    auto* responder = new KabukEngineResponder{std::move(reader->request)};
    state->hooks->ipc_request(state->hooks_data, &plain, responder);
}

void read_body_chunk(std::unique_ptr<BodyReader> reader);

// Appends what the stream holds without waiting. Returns false once the reader is finished with
// (the request dispatched or failed), true when the rest must be waited for.
bool read_ready_chunks(std::unique_ptr<BodyReader>& reader) {
    auto* pollable = G_IS_POLLABLE_INPUT_STREAM(reader->stream.get())
                         ? G_POLLABLE_INPUT_STREAM(reader->stream.get())
                         : nullptr;
    if (!pollable || !g_pollable_input_stream_can_poll(pollable)) return true;
    std::uint8_t chunk[body_chunk_size];
    for (;;) {
        GError* raw_error = nullptr;
        const gssize size =
            g_pollable_input_stream_read_nonblocking(pollable, chunk, sizeof chunk, nullptr, &raw_error);
        GErrorPtr error{raw_error};
        if (size > 0) {
            reader->body.insert(reader->body.end(), chunk, chunk + size);
        } else if (size == 0) {
            dispatch_ipc_request(std::move(reader));
            return false;
        } else if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
            return true;
        } else {
            webkit_uri_scheme_request_finish_error(reader->request.get(), error.get());
            return false;
        }
    }
}

void on_body_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BodyReader> reader{static_cast<BodyReader*>(data)};
    GError* raw_error = nullptr;
    GBytesPtr chunk{g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error)};
    GErrorPtr error{raw_error};
    if (error || !chunk) {
        webkit_uri_scheme_request_finish_error(reader->request.get(), error.get());
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    if (size == 0) {
        dispatch_ipc_request(std::move(reader));
        return;
    }
    reader->body.insert(reader->body.end(), bytes, bytes + size);
    read_body_chunk(std::move(reader));
}

// Reads the body to its end: what is ready at once, then the rest as it arrives.
void read_body_chunk(std::unique_ptr<BodyReader> reader) {
    if (!read_ready_chunks(reader)) return;
    GInputStream* stream = reader->stream.get();
    g_input_stream_read_bytes_async(stream, body_chunk_size, G_PRIORITY_DEFAULT, nullptr,
                                    &on_body_chunk, reader.release());
}

void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer data) {
    auto reader = std::make_unique<BodyReader>();
    reader->request = GRef<WebKitURISchemeRequest>::ref(request);
    reader->view = *static_cast<std::weak_ptr<ViewState>*>(data);
    reader->stream = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!reader->stream) {
        dispatch_ipc_request(std::move(reader));
        return;
    }
    read_body_chunk(std::move(reader));
}

// The shell carries no page files of its own: every local asset request is not found.
void on_asset_scheme(WebKitURISchemeRequest* request, gpointer) {
#ifdef KABUK_TEST_ASSET_PAGE
    if (std::strcmp(webkit_uri_scheme_request_get_path(request), test_asset_page_path) == 0) {
        const KabukEngineHeader html{"Content-Type", "text/html; charset=utf-8"};
        finish_with(request, 200, &html, 1, reinterpret_cast<const std::uint8_t*>(test_asset_page),
                    sizeof test_asset_page - 1);
        return;
    }
#endif
    const KabukEngineHeader header{"Content-Type", "text/plain"};
    finish_with(request, 404, &header, 1, nullptr, 0);
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (!state->hooks || !state->web_view) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    GCharPtr text{jsc_value_to_string(value)};
    if (!text) return;
    const char* uri = webkit_web_view_get_uri(state->web_view);
    state->hooks->posted_message(state->hooks_data, text.get(), std::strlen(text.get()), uri ? uri : "");
}

// New windows are never made: window.open returns null and target=_blank links do nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The engine lets script close only a page with no history behind it, and no setting allows
// more. So the top frame's window.close() signals a script world of the shell's own, which
// neither the page's scripts nor its frames can reach, and from there the engine's own close
// goes on: the page's beforeunload is asked, then the "close" signal comes. Frames keep the
// engine's close, which does nothing for them.
constexpr const char* close_world = "kabuk";
constexpr const char* close_handler = "close";
constexpr const char* close_event_script = R"js((() => {
  const apply = Reflect.apply, dispatch = EventTarget.prototype.dispatchEvent, SignalEvent = Event;
  Object.defineProperty(window, 'close', {
    value: { close() { apply(dispatch, window, [new SignalEvent('kabuk-close')]); } }.close,
  });
})();)js";
constexpr const char* close_message_script =
    "addEventListener('kabuk-close', () => webkit.messageHandlers.close.postMessage(null));";

// At document start in the top frame, in the page's own world or in `world`.
void add_top_frame_script(WebKitUserContentManager* content, const char* source, const char* world) {
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void on_close_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (state->web_view) webkit_web_view_try_close(state->web_view);
}

void on_close(WebKitWebView* web_view, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    state->web_view = nullptr;
    gtk_widget_destroy(GTK_WIDGET(web_view));
    if (state->hooks) state->hooks->closed(state->hooks_data);
}

// Neither the stopped page, which is about:blank, nor an empty address is a page to offer again.
void on_uri_changed(WebKitWebView* web_view, GParamSpec*, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    const char* uri = webkit_web_view_get_uri(web_view);
    if (!uri || !*uri || std::strcmp(uri, "about:blank") == 0) return;
    state->shown_address = uri;
    state->stopped_page_up = false;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (!state->hooks || !state->web_view) return;
    state->hooks->process_ended(state->hooks_data, state->shown_address.c_str(), state->stopped_page_up ? 1 : 0);
}

// Navigations are all allowed. A response the engine cannot show becomes a download.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    return FALSE;
}

// The server's name for the file, reduced to a plain file name so that it cannot reach outside
// the download folder; an existing file is never overwritten.
std::string download_destination(const std::string& folder, const char* suggested) {
    GCharPtr base{g_path_get_basename(suggested && *suggested ? suggested : "download")};
    std::string name = base.get();
    if (name.empty() || name == "." || name == ".." || name == "/") name = "download";
    std::string stem = name, extension;
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot != 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    std::string path = folder + "/" + name;
    for (int n = 1; g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && n < 10000; ++n) {
        path = folder + "/" + stem + " (" + std::to_string(n) + ")" + extension;
    }
    return path;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
    auto state = static_cast<std::weak_ptr<ViewState>*>(data)->lock();
    if (!state) return FALSE;
    g_mkdir_with_parents(state->download_folder.c_str(), 0700);
    const std::string path = download_destination(state->download_folder, suggested);
    GCharPtr uri{g_filename_to_uri(path.c_str(), nullptr, nullptr)};
    if (!uri) return FALSE;
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* view = new std::weak_ptr<ViewState>(*static_cast<std::weak_ptr<ViewState>*>(data));
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(&on_decide_destination), view,
                          [](gpointer p, GClosure*) { delete static_cast<std::weak_ptr<ViewState>*>(p); },
                          GConnectFlags{});
}

void delete_weak_view(gpointer data) { delete static_cast<std::weak_ptr<ViewState>*>(data); }

std::string folder_error(const char* folder, const char* what) {
    return std::string{"cannot keep the web view's data in "} + folder + ": " + what;
}

// The context with its data kept in `folder`: data and cache directories, cookies in a SQLite
// file, tracking prevention on. Never ephemeral.
GRef<WebKitWebContext> create_context(const char* folder, const char* proxy_server, std::string& error) {
    GRef<WebKitWebsiteDataManager> data;
    if (folder) {
        if (!g_file_test(folder, G_FILE_TEST_IS_DIR)) {
            error = folder_error(folder, "Not a directory (os error 20)");
            return {};
        }
        GCharPtr cache{g_build_filename(folder, "cache", nullptr)};
        data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
            "base-data-directory", folder, "base-cache-directory", cache.get(), nullptr));
    } else {
        data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(nullptr));
    }
    if (!data || webkit_website_data_manager_is_ephemeral(data.get())) {
        error = "the web view engine could not create its data manager";
        return {};
    }
    webkit_website_data_manager_set_itp_enabled(data.get(), TRUE);
    if (folder) {
        GCharPtr cookies{g_build_filename(folder, "cookies.sqlite", nullptr)};
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                                     cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    if (proxy_server) {
        WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(proxy_server, nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    return GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data.get()));
}

const char* engine_version() {
    static char version[32];
    if (version[0] == '\0') {
        std::snprintf(version, sizeof version, "%u.%u.%u", webkit_get_major_version(),
                      webkit_get_minor_version(), webkit_get_micro_version());
    }
    return version;
}

KabukEngineView* create_view(const KabukEngineViewOptions* options, char** error_out) {
    std::string error;
    auto state = std::make_shared<ViewState>();
    state->hooks = options->hooks;
    state->hooks_data = options->hooks_data;
    state->download_folder = options->download_folder ? options->download_folder : g_get_home_dir();

    state->context = create_context(options->data_folder, options->proxy_server, error);
    if (!state->context) {
        if (error_out) *error_out = copy_text(error);
        return nullptr;
    }
    WebKitWebContext* context = state->context.get();

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {"ipc", "kabuk"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context, "ipc", &on_ipc_scheme,
                                           new std::weak_ptr<ViewState>(state), &delete_weak_view);
    webkit_web_context_register_uri_scheme(context, "kabuk", &on_asset_scheme, nullptr, nullptr);
    g_signal_connect_data(context, "download-started", G_CALLBACK(&on_download_started),
                          new std::weak_ptr<ViewState>(state),
                          [](gpointer p, GClosure*) { delete static_cast<std::weak_ptr<ViewState>*>(p); },
                          GConnectFlags{});

    // Settings, in this order; everything else keeps the engine's default.
    auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_enable_javascript(settings.get(), options->javascript_enabled ? TRUE : FALSE);
    if (options->user_agent) webkit_settings_set_user_agent(settings.get(), options->user_agent);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(),
                                                             options->autoplay_without_gesture ? FALSE : TRUE);

    state->content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* content = state->content.get();
    for (size_t i = 0; i < options->script_count; ++i) add_top_frame_script(content, options->scripts[i], nullptr);
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(&on_script_message), state.get());
    webkit_user_content_manager_register_script_message_handler(content, "ipc");

    add_top_frame_script(content, close_message_script, close_world);
    add_top_frame_script(content, close_event_script, nullptr);
    g_signal_connect(content, "script-message-received::close", G_CALLBACK(&on_close_message), state.get());
    webkit_user_content_manager_register_script_message_handler_in_world(content, close_handler, close_world);

    // Media may start without a user gesture only through the autoplay policy, with sound too.
    auto policies = GRef<WebKitWebsitePolicies>::adopt(webkit_website_policies_new_with_policies(
        "autoplay", options->autoplay_without_gesture ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
        nullptr));
    auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                  "user-content-manager", content, "settings",
                                                  settings.get(), "website-policies", policies.get(),
                                                  nullptr));
    state->web_view = web_view;
    g_signal_connect(web_view, "create", G_CALLBACK(&on_create), nullptr);
    g_signal_connect(web_view, "close", G_CALLBACK(&on_close), state.get());
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
    g_signal_connect(web_view, "notify::uri", G_CALLBACK(&on_uri_changed), state.get());
    g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated), state.get());

    gtk_container_add(GTK_CONTAINER(options->container), GTK_WIDGET(web_view));
    gtk_widget_show(GTK_WIDGET(web_view));
    webkit_web_view_load_uri(web_view, options->page_address);
    if (options->take_focus) gtk_widget_grab_focus(GTK_WIDGET(web_view));

    return new KabukEngineView{std::move(state)};
}

void* view_widget(KabukEngineView* view) { return view->state->web_view; }

void evaluate_script(KabukEngineView* view, const char* script, size_t size) {
    if (!view->state->web_view) return;
    webkit_web_view_evaluate_javascript(view->state->web_view, script, static_cast<gssize>(size), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void destroy_view(KabukEngineView* view) {
    auto& state = view->state;
    if (state->web_view) {
        g_signal_handlers_disconnect_by_data(state->web_view, state.get());
        gtk_widget_destroy(GTK_WIDGET(state->web_view));
        state->web_view = nullptr;
    }
    if (state->content) g_signal_handlers_disconnect_by_data(state->content.get(), state.get());
    state->hooks = nullptr;
    delete view;
}

void respond(KabukEngineResponder* responder, int status, const KabukEngineHeader* headers,
             size_t header_count, const std::uint8_t* body, size_t body_size) {
    finish_with(responder->request.get(), status, headers, header_count, body, body_size);
    delete responder;
}

// A dropped request gets no answer at all: finishing it, even with an error, would settle the
// page's fetch. Letting go of our reference leaves the request open in the engine, which ends
// it with the document.
void release(KabukEngineResponder* responder) { delete responder; }

void free_text(char* text) { std::free(text); }

// Without a base address the document is about:blank with an opaque origin: the bridge counts
// it as remote on both roads, and it can reach none of the service's data.
void show_stopped_page(KabukEngineView* view, const char* html) {
    auto& state = view->state;
    if (!state->web_view) return;
    state->stopped_page_up = true;
    webkit_web_view_load_html(state->web_view, html, nullptr);
}

constexpr KabukEngineApi api{
    KABUK_ENGINE_ABI_VERSION, &engine_version, &create_view, &view_widget, &evaluate_script,
    &destroy_view,            &respond,        &release,     &free_text,       &show_stopped_page,
};

}  // namespace
}  // namespace kabuk::host

extern "C" __attribute__((visibility("default"))) const KabukEngineApi* kabuk_engine_entry(void) {
    return &kabuk::host::api;
}
