// The web view in the main window: the engine's environment with its options, the controller in
// the web view container, its settings, the window behaviours, the drop target and the bridge's
// two roads. It translates between the engine's objects and the core; the core decides.
#include "kabuk/host/windows/win32.hpp"

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kabuk/app/application.hpp"
#include "kabuk/app/window_events.hpp"
#include "kabuk/bridge/events.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/context/window_definition.hpp"
#include "kabuk/host/windows/com.hpp"
#include "kabuk/host/windows/engine_loader.hpp"
#include "kabuk/host/windows/host_internal.hpp"
#include "kabuk/host/windows/webview2.hpp"
#include "kabuk/url/url.hpp"
#include "kabuk/window/drop_target.hpp"
#include "kabuk/window/engine_arguments.hpp"

namespace kabuk::win32 {

namespace {

// Returned by create_web_view when the application reports no engine, after the dialog has been
// shown and no quit message was waiting.
constexpr std::string_view missing_engine_error = "Could not find the webview runtime, make sure it is installed";
// Registered on the first container's creation; later registrations fail with
// ERROR_CLASS_ALREADY_EXISTS, which create_container accepts, so each web view reuses the one
// class.
constexpr wchar_t container_class[] = L"KabukWebViewContainer";
// The starting value of EnvironmentOptions::target_version_, which the engine reads through
// get_TargetCompatibleBrowserVersion unless something calls put_TargetCompatibleBrowserVersion
// first.
constexpr wchar_t target_browser_version[] = L"143.0.3650.58";
// Requests to this host are the bridge's: serve_local_request turns them into an IpcRequest for
// the core. add_local_addresses registers a filter for it with the window's scheme.
constexpr std::string_view ipc_host = "ipc.localhost";
// Filtered like the IPC host so the host sees its requests, but serve_local_request answers every
// one of them with 404.
constexpr std::string_view asset_host = "kabuk.localhost";

// The HRESULT's bits are passed unchanged as a DWORD to system_error, so the text reads "<what>:
// <diagnostic of that code>".
std::string engine_failure(std::string_view what, HRESULT result) {
    return std::string(what) + ": " + system_error(static_cast<DWORD>(result)).diagnostic();
}

// The engine's callbacks come through handler objects whose one method is Invoke; the body runs
// under the same guard as a window message, so no exception reaches the engine.
template <typename Interface, typename Method = decltype(&Interface::Invoke)>
class Callback;

// The specialisation takes the argument list from the pointer to Interface::Invoke, so one
// template matches every handler interface; for the message handler the body receives
// (ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*).
template <typename Interface, typename Owner, typename... Arguments>
class Callback<Interface, HRESULT (Owner::*)(Arguments...)> final : public ComObject<Interface> {
public:
    explicit Callback(std::function<void(Arguments...)> body) : body_(std::move(body)) {}
    // The engine is always told S_OK, even when the body threw and guarded absorbed the exception.
    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
        guarded([&] {
            body_(arguments...);
            return LRESULT{0};
        });
        return S_OK;
    }

private:
    std::function<void(Arguments...)> body_;
};

// At each call site the returned ComPtr lives only until the end of the full expression that
// passes .get() to the engine, so the handler stays alive only through the reference the engine
// keeps for itself.
template <typename Interface, typename Body>
ComPtr<Interface> callback(Body&& body) {
    return ComPtr<Interface>::adopt(new Callback<Interface>(std::forward<Body>(body)));
}

// The options the engine's environment is created with.
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions2,
                       ICoreWebView2EnvironmentOptions3, ICoreWebView2EnvironmentOptions4,
                       ICoreWebView2EnvironmentOptions5, ICoreWebView2EnvironmentOptions6,
                       ICoreWebView2EnvironmentOptions7, ICoreWebView2EnvironmentOptions8> {
public:
    // The arguments arrive already joined: the composed engine arguments, then any the runtime
    // adds. The language may be empty.
    EnvironmentOptions(std::wstring arguments, std::wstring language, bool extensions,
                       COREWEBVIEW2_SCROLLBAR_STYLE scroll_bar_style)
        : arguments_(std::move(arguments)),
          language_(std::move(language)),
          extensions_(extensions ? TRUE : FALSE),
          scroll_bar_style_(scroll_bar_style) {}

    // With eight interface bases a plain conversion to IUnknown* is ambiguous, so the path through
    // the first base is picked.
    IUnknown* unknown() { return static_cast<ICoreWebView2EnvironmentOptions*>(this); }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return get_text(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return put_text(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return get_text(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put_text(language_, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return get_text(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return put_text(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        return get_value(single_sign_on_, allow);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        single_sign_on_ = allow;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
        return get_value(exclusive_folder_access_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override {
        exclusive_folder_access_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override {
        return get_value(custom_crash_reporting_, value);
    }
    HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override {
        custom_crash_reporting_ = value;
        return S_OK;
    }
    // No custom schemes: the local addresses are ordinary http addresses.
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
        // Both out pointers must be given; the answer is always an empty list.
        if (count == nullptr || registrations == nullptr) return E_POINTER;
        *count = 0;
        *registrations = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32 count,
                                                           ICoreWebView2CustomSchemeRegistration**) override {
        // An empty list is accepted as no change; any registration is refused with E_NOTIMPL,
        // keeping the list empty.
        return count == 0 ? S_OK : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override {
        return get_value(tracking_prevention_, value);
    }
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override {
        tracking_prevention_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
        return get_value(extensions_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
        extensions_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override {
        return get_value(channel_search_kind_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override {
        channel_search_kind_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override {
        return get_value(release_channels_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override {
        release_channels_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
        return get_value(scroll_bar_style_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override {
        scroll_bar_style_ = value;
        return S_OK;
    }

private:
    // A text option that is empty reads as never set: a null string.
    static HRESULT get_text(const std::wstring& text, LPWSTR* value) {
        // The out string is cleared before anything else, so the caller sees null both for an
        // empty option and for a failed copy.
        if (value == nullptr) return E_POINTER;
        *value = nullptr;
        if (text.empty()) return S_OK;
        *value = co_task_copy(text);
        // The copy is allocated for the caller, who frees it under COM's out-parameter rule; a
        // null copy means the allocation failed.
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT put_text(std::wstring& text, LPCWSTR value) {
        // A null value is stored as empty, which get_text then reports as null again.
        text = value ? value : L"";
        return S_OK;
    }
    template <typename T>
    static HRESULT get_value(T stored, T* value) {
        if (value == nullptr) return E_POINTER;
        *value = stored;
        return S_OK;
    }

    // Space-separated command-line switches for the browser process.
    std::wstring arguments_;
    std::wstring language_;
    // Unlike the other text options this one starts non-empty, so it is reported to the engine
    // unless it is replaced.
    std::wstring target_version_ = target_browser_version;
    BOOL single_sign_on_ = FALSE;
    BOOL exclusive_folder_access_ = FALSE;
    BOOL custom_crash_reporting_ = FALSE;
    // Tracking prevention starts on; single sign-on, exclusive folder access and custom crash
    // reporting start off.
    BOOL tracking_prevention_ = TRUE;
    // No default here: the constructor always sets it from the window definition.
    BOOL extensions_;
    // The most stable channel is searched for first, and every one of the four channels is
    // allowed.
    COREWEBVIEW2_CHANNEL_SEARCH_KIND channel_search_kind_ = COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
    COREWEBVIEW2_RELEASE_CHANNELS release_channels_ = static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(
        COREWEBVIEW2_RELEASE_CHANNELS_STABLE | COREWEBVIEW2_RELEASE_CHANNELS_BETA |
        COREWEBVIEW2_RELEASE_CHANNELS_DEV | COREWEBVIEW2_RELEASE_CHANNELS_CANARY);
    // Set only by the constructor, from scroll_bar_style(definition).
    COREWEBVIEW2_SCROLLBAR_STYLE scroll_bar_style_;
};

// The locale name of the user's default user-interface language, neutral names allowed; empty
// when the system cannot name it in 31 characters.
std::wstring user_interface_language() {
    // Room for 31 characters and the terminator; LCIDToLocaleName returns 0 when the name does not
    // fit, and the function then returns empty.
    wchar_t name[32] = {};
    // The user's UI language identifier combined with the default sort order gives the LCID to
    // convert.
    const LCID locale = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    // With neutral names allowed, a language without a region can be returned as a neutral name
    // rather than failing.
    if (::LCIDToLocaleName(locale, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) return {};
    // An empty name leaves language_ empty, which get_Language reports as null.
    return name;
}

// The page side of the bridge as the core reaches it: scripts go to the page through the engine.
class EngineWebview final : public bridge::PageWebview {
public:
    // The single handler that discards script results is made once here and shared by every
    // evaluate_script call, instead of allocating one per call.
    EngineWebview(std::string label, ComPtr<ICoreWebView2> view)
        : label_(std::move(label)),
          view_(std::move(view)),
          ignore_result_(callback<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) {})) {}

    std::string webview_label() const override { return label_; }
    // The web view and its window share one label: each window holds exactly one web view in this
    // host.
    std::string window_label() const override { return label_; }
    void evaluate_script(std::string script) override {
        // After detach the view is null and scripts are dropped without a word; while attached,
        // the result and any error are ignored.
        if (view_) view_->ExecuteScript(widen(script).c_str(), ignore_result_.get());
    }
    // Called from WebViewState::close, so a core that still holds this page through its shared
    // pointer no longer reaches a closed engine.
    void detach() { view_.reset(); }

private:
    std::string label_;
    ComPtr<ICoreWebView2> view_;
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> ignore_result_;
};

// A path for a download that names no existing file: the engine's proposal, or the same name
// with " (1)", " (2)", ... before its extension.
std::wstring unused_download_path(std::wstring_view proposed) {
    namespace fs = std::filesystem;
    // For a proposal "C:\d\report.pdf" that exists, the loop tries "C:\d\report (1).pdf", then
    // "C:\d\report (2).pdf", and so on.
    const fs::path path(proposed);
    // fs::exists with an error code returns false when it cannot check, so a path that cannot be
    // checked counts as unused.
    std::error_code error;
    // An empty proposal is returned as it is.
    if (proposed.empty() || !fs::exists(path, error)) return std::wstring(proposed);
    const std::wstring stem = path.stem().wstring(), extension = path.extension().wstring();
    // The search stops after " (9999)".
    for (int n = 1; n < 10000; ++n) {
        const fs::path candidate = path.parent_path() / (stem + L" (" + std::to_wstring(n) + L")" + extension);
        if (!fs::exists(candidate, error)) return candidate.wstring();
    }
    // When every numbered name up to 9999 is taken, the engine's proposal is returned unchanged.
    return std::wstring(proposed);
}

// Everything of one web view; the container window holds it, and it ends with the container.
struct WebViewState {
    // Not owned; set by create_web_view and used for the bridge context and page listeners.
    Application* app = nullptr;
    // The child window whose GWLP_USERDATA holds a heap-allocated shared_ptr to this state.
    HWND container = nullptr;
    // When set, overrides the system theme in apply_color_scheme, so system theme changes then
    // make no difference.
    std::optional<Theme> fixed_theme;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
    // Shared with the bridge, which can keep it past close; detach keeps it from reaching the
    // engine then.
    std::shared_ptr<EngineWebview> page;
    // Requests the core let go of without an answer: they stay open in the engine until their
    // document goes, as the page's fetch would see on any host.
    std::vector<std::pair<ComPtr<ICoreWebView2WebResourceRequestedEventArgs>, ComPtr<ICoreWebView2Deferral>>>
        unanswered;
    // The window's label: the target of the drag events.
    std::string label;
    // The callback captures this; it is safe to use because drops is a member and cannot outlive
    // the state. Each drag event is delivered to the app under the window's label.
    window::DropTarget drops{[this](const window::DragEvent& event) { deliver_drag_event(*app, label, event); }};
    // Exactly the windows whose RegisterDragDrop succeeded, so close revokes only what was
    // registered.
    std::vector<HWND> drop_windows;

    // The profile is reached only through ICoreWebView2_13; with an older runtime, or if the
    // profile cannot be read, the colour scheme is left as the engine's.
    void apply_color_scheme() {
        const Theme theme = fixed_theme.value_or(system_theme_is_dark() ? Theme::dark : Theme::light);
        auto profile_owner = view.query<ICoreWebView2_13>();
        if (!profile_owner) return;
        ComPtr<ICoreWebView2Profile> profile;
        if (FAILED(profile_owner->get_Profile(profile.put())) || !profile) return;
        profile->put_PreferredColorScheme(theme == Theme::dark ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                                               : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
    }

    // The engine's bounds are set to the container's full client rectangle; this runs at setup and
    // on each WM_SIZE, and does nothing before the controller exists.
    void fill_container() {
        if (!controller) return;
        RECT client{};
        ::GetClientRect(container, &client);
        controller->put_Bounds(client);
    }

    // The page is forgotten and detached first, so the core stops sending scripts; drops are
    // revoked before the controller closes, and the parked requests are released only after Close.
    void close() {
        if (page) {
            app->page_listeners().forget(*page);
            page->detach();
        }
        for (HWND window : drop_windows) ::RevokeDragDrop(window);
        drop_windows.clear();
        if (controller) controller->Close();
        unanswered.clear();
        view.reset();
        controller.reset();
        environment.reset();
    }
};

// Null before create_web_view attaches the state and after WM_NCDESTROY detaches it, so each
// message must allow for no state.
WebViewState* state_of(HWND container) {
    auto* holder = reinterpret_cast<std::shared_ptr<WebViewState>*>(::GetWindowLongPtrW(container, GWLP_USERDATA));
    return holder ? holder->get() : nullptr;
}

// Window procedure of the container: it keeps the web view sized, focused and in step with the
// system colours, and tears the state down when the window goes.
LRESULT CALLBACK container_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    WebViewState* state = state_of(window);
    switch (message) {
        // A resize arriving before the state is attached is answered with 0 and nothing else.
        case WM_SIZE:
            if (state) return guarded([&] {
                    state->fill_container();
                    return LRESULT{0};
                });
            return 0;
        case WM_SETFOCUS:
            // The keyboard focus belongs to the web view inside the container.
            if (state && state->controller) {
                // With a controller the engine takes the focus; without one the focus goes to the
                // first child window, if there is one.
                state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            } else if (HWND inner = ::GetWindow(window, GW_CHILD)) {
                ::SetFocus(inner);
            }
            return 0;
        // Windows sends the "ImmersiveColorSet" setting name when the light or dark preference
        // changes; other setting changes are ignored.
        case WM_SETTINGCHANGE:
            if (state && lparam && std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet")
                return guarded([&] {
                    state->apply_color_scheme();
                    return LRESULT{0};
                });
            return 0;
        // Reached through the message posted by the page's close request: only the container is
        // destroyed, the parent window stays.
        case WM_CLOSE:
            ::DestroyWindow(window);
            return 0;
        case WM_NCDESTROY:
            // SetWindowLongPtrW both clears the user data and returns the old pointer, so any
            // message after this finds no state. The holder is deleted even if close threw, and
            // the state itself lives on only while some weak pointer's lock is held.
            if (auto* holder = reinterpret_cast<std::shared_ptr<WebViewState>*>(
                    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0))) {
                guarded([&] {
                    (*holder)->close();
                    return LRESULT{0};
                });
                delete holder;
            }
            // WM_NCDESTROY still goes to DefWindowProcW after the cleanup.
            return ::DefWindowProcW(window, message, wparam, lparam);
        default:
            return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

std::expected<HWND, std::string> create_container(HWND parent) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = container_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = container_class;
    // A second registration in the same process fails with ERROR_CLASS_ALREADY_EXISTS, which
    // counts as success.
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return std::unexpected("failed to register the web view container's class: " + last_error().diagnostic());
    RECT client{};
    ::GetClientRect(parent, &client);
    // Created visible at the parent's current client size; WS_CLIPCHILDREN keeps the container
    // from painting over the engine's child windows.
    HWND container = ::CreateWindowExW(0, container_class, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                       client.right, client.bottom, parent, nullptr, instance, nullptr);
    if (container == nullptr)
        return std::unexpected("failed to create the web view container: " + last_error().diagnostic());
    ::SetWindowPos(container, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The container is raised to the top of its siblings without moving, sizing or activating it
    // before it is returned.
    return container;
}

// Answers one request to a local address through its deferral, with a response the
// environment creates.
class DeferredResponder final : public bridge::Responder {
public:
    // The state is held weakly, so an answer that comes after the container is gone finds nothing
    // to answer through.
    DeferredResponder(std::weak_ptr<WebViewState> state, ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                      ComPtr<ICoreWebView2Deferral> deferral)
        : state_(std::move(state)), args_(std::move(args)), deferral_(std::move(deferral)) {}

    // A responder destroyed without answering hands its request and deferral to the state, which
    // keeps the request open; when the state is gone they are simply released.
    ~DeferredResponder() override {
        if (!args_) return;
        if (auto state = state_.lock()) state->unanswered.emplace_back(std::move(args_), std::move(deferral_));
    }

    // Only the first call can answer: args_ is moved out, so later calls and the destructor do
    // nothing. Without a live state or environment the call returns with args_ still set, and the
    // destructor then parks the request.
    void respond(bridge::IpcResponse response) override {
        auto state = state_.lock();
        if (!args_ || !state || !state->environment) return;
        // From here the request belongs to this call; if creating the response fails below, it is
        // neither completed nor parked.
        auto args = std::move(args_);
        auto deferral = std::move(deferral_);
        ComPtr<IStream> body;
        if (!response.body.empty()) {
            // The stream is made only for a non-empty body; an empty body gives a response with no
            // content stream.
            body = ComPtr<IStream>::adopt(
                ::SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
            // A failed stream creation ends the process.
            if (!body) fatal("out of memory for an answer's body");
        }
        ComPtr<ICoreWebView2WebResourceResponse> answer;
        if (FAILED(state->environment->CreateWebResourceResponse(body.get(), response.status,
                                                                 reason_phrase(response.status), nullptr,
                                                                 answer.put())) ||
            !answer)
            return;
        ComPtr<ICoreWebView2HttpResponseHeaders> headers;
        if (SUCCEEDED(answer->get_Headers(headers.put())) && headers) {
            // Headers are appended in the core's order, and repeated names are all kept.
            for (const auto& header : response.headers)
                headers->AppendHeader(widen(header.name).c_str(), widen(header.value).c_str());
        }
        args->put_Response(answer.get());
        // The deferral is completed only after the response is set, so the engine takes the answer
        // along with it.
        deferral->Complete();
    }

private:
    // Only the four codes the host produces have a phrase; any other status gets an empty one.
    static LPCWSTR reason_phrase(int status) {
        switch (status) {
            case 200: return L"OK";
            case 404: return L"Not Found";
            case 405: return L"Method Not Allowed";
            case 500: return L"Internal Server Error";
            default: return L"";
        }
    }

    // The three fields are written only by the constructor and moved out by respond.
    std::weak_ptr<WebViewState> state_;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_;
    ComPtr<ICoreWebView2Deferral> deferral_;
};

// The request's headers, all of them, in the engine's order.
HeaderList request_headers(ICoreWebView2WebResourceRequest& request) {
    // Any failure while reading the headers ends the list there, so a partial or empty list is
    // returned rather than an error.
    HeaderList headers;
    ComPtr<ICoreWebView2HttpRequestHeaders> all;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(request.get_Headers(all.put())) || !all || FAILED(all->GetIterator(iterator.put())) || !iterator)
        return headers;
    BOOL has_current = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&has_current)) && has_current) {
        CoTaskString name, value;
        if (FAILED(iterator->GetCurrentHeader(name.put(), value.put()))) break;
        headers.push_back({narrow(name.view()), narrow(value.view())});
        BOOL has_next = FALSE;
        // The iterator is moved on before the next check; a failed move, or having no next header,
        // ends the loop.
        if (FAILED(iterator->MoveNext(&has_next)) || !has_next) break;
    }
    return headers;
}

// The body to its end; the size a stream reports is not relied on.
std::vector<std::uint8_t> request_body(ICoreWebView2WebResourceRequest& request) {
    // An unreadable or absent content stream gives an empty body.
    std::vector<std::uint8_t> body;
    ComPtr<IStream> stream;
    if (FAILED(request.get_Content(stream.put())) || !stream) return body;
    // A 64 KiB buffer on the stack is reused for each read.
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        ULONG read = 0;
        const HRESULT result = stream->Read(chunk, sizeof chunk, &read);
        if (FAILED(result)) break;
        body.insert(body.end(), chunk, chunk + read);
        // For a 100000-byte body the first read fills 65536 bytes and the second returns 34464,
        // fewer than the buffer holds, which ends the loop.
        if (result == S_FALSE || read < sizeof chunk) break;
    }
    return body;
}

// Invoked for every filtered request to the two local hosts.
void serve_local_request(const std::shared_ptr<WebViewState>& state, ICoreWebView2WebResourceRequestedEventArgs* raw) {
    // The engine's argument is only borrowed, so a reference is taken before the responder holds
    // on to it.
    auto args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::ref(raw);
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    CoTaskString uri, method;
    if (FAILED(request->get_Uri(uri.put())) || FAILED(request->get_Method(method.put()))) return;
    const auto address = url::parse(narrow(uri.view()));
    // A request whose address cannot be parsed is returned before any deferral is taken, so the
    // host never answers it.
    if (!address) return;

    ComPtr<ICoreWebView2Deferral> deferral;
    // The deferral is what lets the answer come after this handler has returned.
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return;
    // From here on the responder either answers, or parks the request when it is destroyed.
    auto responder = std::make_unique<DeferredResponder>(state, args, std::move(deferral));

    // The shell carries no page files of its own: every local asset is not found.
    if (address->hostname() != ipc_host) {
        // Any host other than the IPC host gets 404, with a plain-text type and an empty body.
        responder->respond(bridge::IpcResponse{404, {{"Content-Type", "text/plain"}}, {}});
        return;
    }
    // The engine's request is turned into the bridge's plain form: method, path without query, all
    // headers and the whole body.
    bridge::IpcRequest plain;
    plain.method = narrow(method.view());
    plain.path = std::string(address->pathname());
    plain.headers = request_headers(*request.get());
    plain.body = request_body(*request.get());
    // The bridge takes the responder; whether it answers now or later, or drops it, the request is
    // completed or parked.
    bridge::serve_ipc_request(state->app->bridge_context(), std::move(plain), state->page, std::move(responder));
}

// Any failure to read the message drops it without a reply.
void serve_message(const std::shared_ptr<WebViewState>& state, ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoTaskString source, text;
    if (FAILED(args->get_Source(source.put()))) return;
    // The transport posts text only.
    if (FAILED(args->TryGetWebMessageAsString(text.put()))) return;
    // The source is the URI of the document that posted the message, passed to the bridge along
    // with the text.
    bridge::serve_posted_message(state->app->bridge_context(), state->page, narrow(text.view()),
                                 narrow(source.view()));
}

void accept_download(ICoreWebView2DownloadStartingEventArgs* args) {
    // Set before the path is read, so the download stays handled even when reading the path fails.
    args->put_Handled(TRUE);
    CoTaskString proposed;
    if (FAILED(args->get_ResultFilePath(proposed.put()))) return;
    const std::wstring path = unused_download_path(proposed.view());
    // The path is written back only when a free numbered name replaced the proposal.
    if (path != proposed.view()) args->put_ResultFilePath(path.c_str());
}

// Files dragged over the web view go to the shell; the page never sees them.
class FileDropTarget final : public ComObject<IDropTarget> {
public:
    // Held weakly, so a drag after the state is gone answers "no drop".
    FileDropTarget(std::weak_ptr<WebViewState> state) : state_(std::move(state)) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        return handle(effect, [&](WebViewState& state) {
            return state.drops.drag_enter(dropped_paths(data), position(state, point));
        });
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        return handle(effect, [&](WebViewState& state) { return state.drops.drag_over(position(state, point)); });
    }
    // DragLeave has no effect out-parameter, so handle is given a local one that is thrown away.
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        DWORD effect = DROPEFFECT_NONE;
        return handle(&effect, [&](WebViewState& state) {
            state.drops.drag_leave();
            return window::DropEffect::none;
        });
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        return handle(effect, [&](WebViewState& state) {
            return state.drops.drop(dropped_paths(data), position(state, point));
        });
    }

private:
    template <typename Step>
    HRESULT handle(DWORD* effect, Step&& step) {
        // The effect starts as "none" and stays so when the state is gone or the step throws, so
        // the answer is always S_OK once a pointer is given.
        if (effect == nullptr) return E_INVALIDARG;
        *effect = DROPEFFECT_NONE;
        guarded([&] {
            if (auto state = state_.lock())
                *effect = step(*state) == window::DropEffect::copy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
            return LRESULT{0};
        });
        return S_OK;
    }

    // In the container's client coordinates.
    static window::DragPosition position(const WebViewState& state, POINTL point) {
        // The drag point arrives in screen coordinates and is converted to the container's client
        // coordinates.
        POINT client{point.x, point.y};
        ::ScreenToClient(state.container, &client);
        return {client.x, client.y};
    }

    // The full paths of the dragged files; nothing when the data carries none.
    static std::optional<std::vector<std::string>> dropped_paths(IDataObject* data) {
        if (data == nullptr) return std::nullopt;
        // Only file lists in global memory are asked for; any other data gives no paths.
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (FAILED(data->GetData(&format, &medium))) return std::nullopt;
        std::vector<std::string> paths;
        if (auto* drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal))) {
            // An index of 0xFFFFFFFF makes DragQueryFileW return the number of files.
            const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // The length excludes the terminator, so the buffer is one longer, and the string
                // is then cut to the number of characters actually copied.
                const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
                std::wstring path(length + 1, L'\0');
                path.resize(::DragQueryFileW(drop, i, path.data(), length + 1));
                if (!path.empty()) paths.push_back(narrow(path));
            }
            ::GlobalUnlock(medium.hGlobal);
        }
        ::ReleaseStgMedium(&medium);
        // A drop carrying no paths, such as one whose list is empty, reads as nothing.
        if (paths.empty()) return std::nullopt;
        return paths;
    }

    std::weak_ptr<WebViewState> state_;
};

BOOL CALLBACK collect_window(HWND window, LPARAM list) {
    // Returns TRUE so the enumeration continues; EnumChildWindows visits descendants at every
    // depth, not only direct children.
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Every window the engine has made inside the container so far takes the shell's drop target
// in place of its own.
void take_over_drops(const std::shared_ptr<WebViewState>& state) {
    // RegisterDragDrop needs OLE on this thread; if initialising it fails, the engine keeps its
    // own drop handling.
    if (FAILED(::OleInitialize(nullptr))) return;
    std::vector<HWND> windows;
    ::EnumChildWindows(state->container, collect_window, reinterpret_cast<LPARAM>(&windows));
    // One target serves every child window, all sharing the same weak state.
    auto target = make_com<FileDropTarget>(state);
    for (HWND window : windows) {
        ::RevokeDragDrop(window);
        // Only windows registered now are recorded; a child window the engine creates later keeps
        // its own target.
        if (SUCCEEDED(::RegisterDragDrop(window, target.get()))) state->drop_windows.push_back(window);
    }
}

// What an asynchronous call of the engine completes with, once `done`.
template <typename Result>
struct Completion {
    // Shared through shared_ptr between the waiting code and the handler, so whichever finishes
    // last frees it.
    bool done = false;
    HRESULT result = E_FAIL;
    // Left null when the engine completes without an object; callers turn that into E_POINTER.
    ComPtr<Result> value;
};

// Settings, in this order; every one not listed keeps the engine's default. A setting of a
// version the runtime lacks is left out.
HRESULT apply_settings(ICoreWebView2& view, const WindowDefinition& definition) {
    // The settings object is required; without it setup fails.
    ComPtr<ICoreWebView2Settings> settings;
    if (HRESULT result = view.get_Settings(settings.put()); FAILED(result)) return result;
    if (!settings) return E_NOINTERFACE;
    const BOOL zoom = definition.zoom_hotkeys_enabled ? TRUE : FALSE;
    HRESULT result = S_OK;
    // The first failure is kept while the remaining settings are still applied: if the zoom
    // control fails, the later settings still run and that failure is what is returned.
    auto set = [&](HRESULT step) {
        if (SUCCEEDED(result) && FAILED(step)) result = step;
    };
    set(settings->put_IsStatusBarEnabled(FALSE));
    set(settings->put_AreDefaultContextMenusEnabled(TRUE));
    set(settings->put_IsZoomControlEnabled(zoom));
    set(settings->put_AreDevToolsEnabled(FALSE));
    set(settings->put_IsScriptEnabled(definition.javascript_disabled ? FALSE : TRUE));
    // Only a definition with a user agent changes it, and only when the runtime offers Settings2.
    if (definition.user_agent) {
        if (auto settings2 = settings.query<ICoreWebView2Settings2>())
            set(settings2->put_UserAgent(widen(*definition.user_agent).c_str()));
    }
    if (auto settings3 = settings.query<ICoreWebView2Settings3>())
        set(settings3->put_AreBrowserAcceleratorKeysEnabled(TRUE));
    if (auto settings4 = settings.query<ICoreWebView2Settings4>())
        set(settings4->put_IsGeneralAutofillEnabled(definition.general_autofill_enabled ? TRUE : FALSE));
    if (auto settings5 = settings.query<ICoreWebView2Settings5>()) set(settings5->put_IsPinchZoomEnabled(zoom));
    if (auto settings6 = settings.query<ICoreWebView2Settings6>())
        set(settings6->put_IsSwipeNavigationEnabled(FALSE));
    if (auto settings9 = settings.query<ICoreWebView2Settings9>())
        set(settings9->put_IsNonClientRegionSupportEnabled(TRUE));
    return result;
}

// The window's behaviours and the bridge's message channel.
HRESULT add_handlers(const std::shared_ptr<WebViewState>& state) {
    // The token is reused for every registration, so no handler is ever removed on its own; they
    // all go with the web view.
    ICoreWebView2& view = *state->view.get();
    std::weak_ptr<WebViewState> weak = state;
    EventRegistrationToken token{};
    HRESULT result = S_OK;
    // Same first-failure rule as in apply_settings: every handler is still added after a failure.
    auto add = [&](HRESULT step) {
        if (SUCCEEDED(result) && FAILED(step)) result = step;
    };

    // The page closed itself: the web view goes, the window stays.
    add(view.add_WindowCloseRequested(callback<ICoreWebView2WindowCloseRequestedEventHandler>(
                                          [weak](ICoreWebView2*, IUnknown*) {
                                              // Posted, not sent, so the container is destroyed
                                              // after the engine's callback has returned and not
                                              // inside it.
                                              if (auto alive = weak.lock()) ::PostMessageW(alive->container, WM_CLOSE, 0, 0);
                                          })
                                          .get(),
                                      &token));
    add(view.add_WebMessageReceived(callback<ICoreWebView2WebMessageReceivedEventHandler>(
                                        [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                            // Messages arriving after the state is gone are
                                            // dropped.
                                            if (auto alive = weak.lock(); alive && args) serve_message(alive, args);
                                        })
                                        .get(),
                                    &token));
    // The requests left unanswered belong to the document that a new one replaces: they go with
    // it. (Without this event they go with the web view.)
    view.add_ContentLoading(callback<ICoreWebView2ContentLoadingEventHandler>(
                                [weak](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                                    // Its result is not passed to add, so failing to add this
                                    // handler does not fail the setup.
                                    if (auto alive = weak.lock()) alive->unanswered.clear();
                                })
                                .get(),
                            &token);
    // Every navigation is allowed.
    add(view.add_NavigationStarting(
        callback<ICoreWebView2NavigationStartingEventHandler>(
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) {})
            .get(),
        &token));
    // No window is ever made for a new-window request.
    add(view.add_NewWindowRequested(callback<ICoreWebView2NewWindowRequestedEventHandler>(
                                        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                            // Marked handled without a new window being given, so
                                            // the request opens nothing.
                                            if (args) args->put_Handled(TRUE);
                                        })
                                        .get(),
                                    &token));
    // Runtimes without ICoreWebView2_4 keep the engine's own download handling.
    if (auto downloads = state->view.query<ICoreWebView2_4>()) {
        add(downloads->add_DownloadStarting(callback<ICoreWebView2DownloadStartingEventHandler>(
                                                [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                                                    if (args) accept_download(args);
                                                })
                                                .get(),
                                            &token));
    }
    // None for a page process that ends: the engine's own error page, which can load the page
    // again, stands.
    return result;
}

// The window may be closed while the engine starts; the process then ends as after any close.
void end_if_window_closed(const MainWindow& window) {
    // A null handle after a message pump means the main window was destroyed while the engine was
    // starting.
    if (window.handle() == nullptr) exit_process(0);
}

// The page scripts, in order, each added once its predecessor's addition has completed.
HRESULT add_page_scripts(ICoreWebView2& view, const std::vector<std::string>& scripts, const MainWindow& window) {
    for (const std::string& script : scripts) {
        // Each script has its own completion, shared with its handler.
        auto completion = std::make_shared<Completion<IUnknown>>();
        const HRESULT started = view.AddScriptToExecuteOnDocumentCreated(
            widen(script).c_str(),
            callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                [completion](HRESULT result, LPCWSTR) {
                    completion->result = result;
                    completion->done = true;
                })
                .get());
        // A call the engine refuses at once returns without waiting.
        if (FAILED(started)) return started;
        // The message loop runs until the engine reports this script added, so the next one is not
        // started before then.
        pump_messages_until(completion->done);
        end_if_window_closed(window);
        // A failed addition stops the loop; the later scripts are never added.
        if (FAILED(completion->result)) return completion->result;
    }
    return S_OK;
}

// The local IPC address and the local asset address are served by the host.
HRESULT add_local_addresses(const std::shared_ptr<WebViewState>& state, const WindowDefinition& definition) {
    ICoreWebView2& view = *state->view.get();
    const std::wstring scheme = definition.use_https_scheme ? L"https://" : L"http://";
    for (std::string_view host : {ipc_host, asset_host}) {
        const std::wstring filter = scheme + widen(host) + L"/*";
        if (HRESULT result = view.AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
            FAILED(result))
            return result;
    }
    std::weak_ptr<WebViewState> weak = state;
    EventRegistrationToken token{};
    // One handler serves both filters; serve_local_request tells the hosts apart.
    return view.add_WebResourceRequested(
        callback<ICoreWebView2WebResourceRequestedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                if (auto alive = weak.lock(); alive && args) serve_local_request(alive, args);
            })
            .get(),
        &token);
}

COREWEBVIEW2_SCROLLBAR_STYLE scroll_bar_style(const WindowDefinition& definition) {
    // Only the fluent overlay style is mapped; every other choice gets the engine's default.
    return definition.scroll_bar_style == ScrollBarStyle::fluent_overlay ? COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY
                                                                          : COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
}

}  // namespace

// Each waiting step pumps the message loop, and a main window closed meanwhile ends the process at
// once; a failure after the container exists leaves the container and its state in place.
std::expected<void, std::string> create_web_view(MainWindow& window, const WindowDefinition& definition,
                                                 const std::optional<std::filesystem::path>& data_folder,
                                                 Application& app) {
    // 1. Without the engine: the dialog, then the failure.
    if (!app.engine_installed()) {
        // Shown even before the arguments are checked.
        show_missing_engine_dialog();
        // A quit message that reached the main thread while the dialog ran ends the process as
        // it would have ended the event loop.
        if (take_quit_message()) exit_process(0);
        return std::unexpected(std::string(missing_engine_error));
    }

    // 2. Read for automation tools; nothing a user or a page sees depends on it here.
    [[maybe_unused]] const bool automation = window::automation_requested(std::getenv(window::automation_switch));

    // 3. The arguments are checked before anything of the engine is started.
    auto arguments = window::compose_engine_arguments(definition);
    // Invalid arguments fail before COM is initialised or any window is made.
    if (!arguments) return std::unexpected(arguments.error());

    // 4. A single-threaded apartment for the engine's objects.
    const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, returned when the thread already had this apartment, counts as success; only a real
    // failure, such as a different apartment model, stops here.
    if (FAILED(apartment))
        return std::unexpected("failed to prepare the main thread for the web view: " +
                               system_error(static_cast<DWORD>(apartment)).diagnostic());

    // 5. The container that the web view fills; from here on it owns the web view's state.
    auto container = create_container(window.handle());
    // From here on every failure leaves the container and its attached state behind.
    if (!container) return std::unexpected(container.error());
    // Attached to the container as a heap copy of a shared_ptr, which WM_NCDESTROY deletes; the
    // local copy ends with this function.
    auto state = std::make_shared<WebViewState>();
    state->app = &app;
    state->label = definition.label;
    state->container = *container;
    state->fixed_theme = definition.theme;
    ::SetWindowLongPtrW(*container, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(new std::shared_ptr<WebViewState>(state)));

    // 6. The environment, then the controller in the container (normal, not private, mode).
    auto runtime = find_engine_runtime();
    // A runtime that cannot be found is reported as a failure to create the environment.
    if (!runtime) return std::unexpected(engine_failure("failed to create the WebView2 environment", runtime.error()));
    std::wstring engine_arguments = widen(*arguments);
    // The runtime's own arguments go after the composed ones, with a space between them.
    if (runtime->additional_browser_arguments) engine_arguments += L" " + *runtime->additional_browser_arguments;
    auto options = make_com<EnvironmentOptions>(std::move(engine_arguments), user_interface_language(),
                                                definition.browser_extensions_enabled, scroll_bar_style(definition));
    {
        // A fresh completion for this wait; the controller wait has its own.
        auto created = std::make_shared<Completion<ICoreWebView2Environment>>();
        const std::optional<std::wstring> folder =
            data_folder ? std::optional<std::wstring>(data_folder->wstring()) : std::nullopt;
        // The data folder is passed only when one was given.
        HRESULT result = start_engine_environment(
            *runtime, folder, options->unknown(),
            callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                [created](HRESULT code, ICoreWebView2Environment* environment) {
                    created->result = code;
                    created->value = ComPtr<ICoreWebView2Environment>::ref(environment);
                    created->done = true;
                })
                .get());
        if (SUCCEEDED(result)) {
            // Waits only when the call was accepted; a call refused at once is reported without
            // waiting.
            pump_messages_until(created->done);
            end_if_window_closed(window);
            result = created->result;
            // A success that brings no environment is treated as E_POINTER.
            if (SUCCEEDED(result) && !created->value) result = E_POINTER;
        }
        if (FAILED(result)) return std::unexpected(engine_failure("failed to create the WebView2 environment", result));
        // The environment is kept for the controller and for each response that DeferredResponder
        // creates.
        state->environment = std::move(created->value);
    }
    {
        auto created = std::make_shared<Completion<ICoreWebView2Controller>>();
        // The controller is created inside the container, so the engine's windows become its
        // children.
        HRESULT result = state->environment->CreateCoreWebView2Controller(
            state->container, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                                  [created](HRESULT code, ICoreWebView2Controller* controller) {
                                      created->result = code;
                                      created->value = ComPtr<ICoreWebView2Controller>::ref(controller);
                                      created->done = true;
                                  })
                                  .get());
        if (SUCCEEDED(result)) {
            pump_messages_until(created->done);
            end_if_window_closed(window);
            result = created->result;
            if (SUCCEEDED(result) && !created->value) result = E_POINTER;
        }
        if (SUCCEEDED(result)) {
            state->controller = std::move(created->value);
            // The web view is taken from the controller; a success that brings no view is treated
            // as E_POINTER.
            result = state->controller->get_CoreWebView2(state->view.put());
            if (SUCCEEDED(result) && !state->view) result = E_POINTER;
        }
        if (FAILED(result)) return std::unexpected(engine_failure("failed to create the WebView2 controller", result));
    }
    // Created before any handler is registered, so every bridge call finds a page.
    state->page = std::make_shared<EngineWebview>(definition.label, state->view);

    // The web view covers the container's whole client area, and follows it (WM_SIZE).
    HRESULT result = S_OK;
    // Sized before it is shown, so the web view first appears at the container's size.
    state->fill_container();
    // A failure here skips every later step up to the final error.
    result = state->controller->put_IsVisible(TRUE);

    // 7. The colour scheme; the background stays the engine's default; the settings.
    if (SUCCEEDED(result)) {
        // The colour scheme is applied before the settings; a failure here changes nothing else.
        state->apply_color_scheme();
        result = apply_settings(*state->view.get(), definition);
    }

    // 8. The handlers, the page scripts and the local addresses.
    if (SUCCEEDED(result)) result = add_handlers(state);
    // The page scripts are added before the local addresses and the first navigation, so the first
    // document already gets them.
    if (SUCCEEDED(result)) {
        const ApplicationContext& context = app.context();
        // The transport script is passed along with the context and definition to make up the list
        // of page scripts.
        result = add_page_scripts(*state->view.get(), page_scripts_for(context, definition, app.transport_script()),
                                  window);
    }
    // Local requests are served only once the handlers and scripts are in place.
    if (SUCCEEDED(result)) result = add_local_addresses(state, definition);

    // 9. The first navigation, then the keyboard focus.
    if (SUCCEEDED(result)) result = state->view->Navigate(widen(page_address_for(app.context(), definition)).c_str());
    // The keyboard focus is moved only when the definition asks for it, and only after the
    // navigation has started.
    if (SUCCEEDED(result) && definition.focused)
        result = state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    // Every failure from the setup steps gets the same prefix.
    if (FAILED(result)) return std::unexpected(engine_failure("failed to set up the WebView2 web view", result));

    // 10. Dropped files, once the navigation has started.
    if (definition.drag_drop_enabled) take_over_drops(state);
    // Success is reported even when taking over drops failed.
    return {};
}

}  // namespace kabuk::win32
