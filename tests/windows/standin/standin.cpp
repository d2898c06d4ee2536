// A stand-in for the web view engine's runtime DLL, for the Windows tests under Wine, where the
// engine itself cannot run. It implements the engine's side of the interfaces the host uses,
// writes every call the host makes to a record (one JSON line per call, in order, with its
// values) and, after the first navigation, plays a page from a script: requests to the local
// addresses, posted messages, a new-window request, a download, a drop of files (or a drag of
// them that leaves again), a new document and a close request.
//
// Environment:
//   KABUK_STANDIN_RECORD              the record file (appended to)
//   KABUK_STANDIN_SCRIPT              the page, one JSON step per line; "$INVOKE_KEY" in any of
//                                     its texts is replaced by the key in the page scripts; a
//                                     "wait_for_file" step holds the page until its file exists
//   KABUK_STANDIN_FAIL_ENVIRONMENT    an HRESULT the environment's creation completes with
//   KABUK_STANDIN_FAIL_CONTROLLER     an HRESULT the controller's creation completes with
#include "kabuk/host/windows/com.hpp"
#include "kabuk/host/windows/webview2.hpp"

#include <ole2.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "unimplemented.hpp"

namespace kabuk::standin {

namespace {

using json = nlohmann::json;
using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string narrow(LPCWSTR text) { return text ? narrow(std::wstring_view(text)) : std::string(); }

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::optional<std::wstring> variable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::optional<HRESULT> failure(const wchar_t* name) {
    auto value = variable(name);
    if (!value) return std::nullopt;
    return static_cast<HRESULT>(std::wcstoul(value->c_str(), nullptr, 0));
}

void note(const std::string& call, json args = json::object()) {
    static FILE* file = [] {
        auto path = variable(L"KABUK_STANDIN_RECORD");
        return path ? ::_wfopen(path->c_str(), L"ab") : nullptr;
    }();
    if (file == nullptr) return;
    const std::string line = json{{"call", call}, {"args", std::move(args)}}.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
}

LPWSTR copy(std::wstring_view text) { return win32::co_task_copy(text); }

// Work for later, run through the thread's messages as the engine's completions are.
constexpr UINT run_message = WM_APP + 7;

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_message) {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        (*work)();
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void later(std::function<void()> work) {
    static HWND queue = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = queue_procedure;
        window_class.hInstance = ::GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"KabukStandinQueue";
        ::RegisterClassExW(&window_class);
        return ::CreateWindowExW(0, L"KabukStandinQueue", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 window_class.hInstance, nullptr);
    }();
    ::PostMessageW(queue, run_message, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// A COM object whose interfaces form one chain: every IID of `Interfaces` gets the same vtable.
template <typename Implementation, typename... Interfaces>
class Object : public Implementation {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (requested == IID_IUnknown || ((requested == Interfaces::iid) || ...)) {
            *object = static_cast<Implementation*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    virtual ~Object() = default;

private:
    ULONG references_ = 1;
};

template <typename T, typename... Arguments>
win32::ComPtr<T> make(Arguments&&... arguments) {
    return win32::ComPtr<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

#define KABUK_RECORDED_FLAG(interface, name)                     \
    HRESULT STDMETHODCALLTYPE name(BOOL value) override {        \
        note(#interface "." #name, {{"value", value}});          \
        return S_OK;                                             \
    }

class Settings final : public Object<SettingsDefaults, ICoreWebView2Settings, ICoreWebView2Settings2,
                                     ICoreWebView2Settings3, ICoreWebView2Settings4, ICoreWebView2Settings5,
                                     ICoreWebView2Settings6, ICoreWebView2Settings7, ICoreWebView2Settings8,
                                     ICoreWebView2Settings9> {
public:
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_IsScriptEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_IsWebMessageEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_IsStatusBarEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_AreDevToolsEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_AreHostObjectsAllowed)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_IsZoomControlEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled)
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
        note("ICoreWebView2Settings2.put_UserAgent", {{"value", narrow(value)}});
        return S_OK;
    }
    KABUK_RECORDED_FLAG(ICoreWebView2Settings3, put_AreBrowserAcceleratorKeysEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings4, put_IsPasswordAutosaveEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings4, put_IsGeneralAutofillEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings5, put_IsPinchZoomEnabled)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings6, put_IsSwipeNavigationEnabled)
    HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) override {
        note("ICoreWebView2Settings7.put_HiddenPdfToolbarItems", {{"value", static_cast<int>(value)}});
        return S_OK;
    }
    KABUK_RECORDED_FLAG(ICoreWebView2Settings8, put_IsReputationCheckingRequired)
    KABUK_RECORDED_FLAG(ICoreWebView2Settings9, put_IsNonClientRegionSupportEnabled)
};

class Profile final : public Object<ProfileDefaults, ICoreWebView2Profile> {
public:
    HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) override {
        note("ICoreWebView2Profile.put_PreferredColorScheme", {{"value", static_cast<int>(value)}});
        return S_OK;
    }
};

class HeaderIterator final : public Object<HeaderIteratorDefaults, ICoreWebView2HttpHeadersCollectionIterator> {
public:
    explicit HeaderIterator(Headers headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        if (at_ >= headers_.size()) return E_FAIL;
        *name = copy(headers_[at_].first);
        *value = copy(headers_[at_].second);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        *has = at_ < headers_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        if (at_ < headers_.size()) ++at_;
        *has = at_ < headers_.size();
        return S_OK;
    }

private:
    Headers headers_;
    std::size_t at_ = 0;
};

class RequestHeaders final : public Object<RequestHeadersDefaults, ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(Headers headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        *iterator = make<HeaderIterator>(headers_).release();
        return S_OK;
    }

private:
    Headers headers_;
};

class Request final : public Object<RequestDefaults, ICoreWebView2WebResourceRequest> {
public:
    Request(std::wstring uri, std::wstring method, Headers headers, std::string body)
        : uri_(std::move(uri)), method_(std::move(method)), headers_(std::move(headers)), body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        *method = copy(method_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        *content = body_.empty() ? nullptr
                                 : ::SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()),
                                                       static_cast<UINT>(body_.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
        *headers = make<RequestHeaders>(headers_).release();
        return S_OK;
    }

private:
    std::wstring uri_, method_;
    Headers headers_;
    std::string body_;
};

class ResponseHeaders final : public Object<ResponseHeadersDefaults, ICoreWebView2HttpResponseHeaders> {
public:
    explicit ResponseHeaders(std::shared_ptr<Headers> headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
        headers_->emplace_back(name ? name : L"", value ? value : L"");
        return S_OK;
    }

private:
    std::shared_ptr<Headers> headers_;
};

class Response final : public Object<ResponseDefaults, ICoreWebView2WebResourceResponse> {
public:
    Response(IStream* content, int status, LPCWSTR reason, LPCWSTR header_text)
        : content_(win32::ComPtr<IStream>::ref(content)), status_(status), reason_(reason ? reason : L"") {
        // "Name: value" lines.
        std::wstring_view text = header_text ? header_text : L"";
        while (!text.empty()) {
            const auto end = text.find(L'\n');
            std::wstring_view line = text.substr(0, end);
            if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
            if (const auto colon = line.find(L':'); colon != std::wstring_view::npos) {
                std::wstring_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
                headers_->emplace_back(std::wstring(line.substr(0, colon)), std::wstring(value));
            }
            text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
        }
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
        *headers = make<ResponseHeaders>(headers_).release();
        return S_OK;
    }

    json describe() const {
        json headers = json::array();
        for (const auto& [name, value] : *headers_) headers.push_back({narrow(name), narrow(value)});
        std::string body;
        if (content_) {
            char chunk[4096];
            ULONG read = 0;
            while (SUCCEEDED(content_->Read(chunk, sizeof chunk, &read)) && read > 0) body.append(chunk, read);
        }
        return {{"status", status_}, {"reason", narrow(reason_)}, {"headers", headers}, {"body", body}};
    }

private:
    win32::ComPtr<IStream> content_;
    int status_;
    std::wstring reason_;
    std::shared_ptr<Headers> headers_ = std::make_shared<Headers>();
};

class ResourceRequestedArgs;

class Deferral final : public Object<DeferralDefaults, ICoreWebView2Deferral> {
public:
    Deferral(std::function<void()> complete, std::function<void()> abandon)
        : complete_(std::move(complete)), abandon_(std::move(abandon)) {}
    ~Deferral() override {
        if (!completed_) abandon_();
    }
    HRESULT STDMETHODCALLTYPE Complete() override {
        if (completed_) return E_UNEXPECTED;
        completed_ = true;
        complete_();
        return S_OK;
    }

private:
    std::function<void()> complete_, abandon_;
    bool completed_ = false;
};

class ResourceRequestedArgs final
    : public Object<ResourceRequestedArgsDefaults, ICoreWebView2WebResourceRequestedEventArgs> {
public:
    ResourceRequestedArgs(std::string id, win32::ComPtr<Request> request, std::string uri)
        : id_(std::move(id)), request_(std::move(request)), uri_(std::move(uri)) {}

    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        *request = win32::ComPtr<Request>(request_).release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        response_ = win32::ComPtr<ICoreWebView2WebResourceResponse>::ref(response);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        deferred_ = true;
        auto self = win32::ComPtr<ResourceRequestedArgs>::ref(this);
        *deferral = make<Deferral>([self] { self->answered(); },
                                   [id = id_, uri = uri_] { note("unanswered", {{"id", id}, {"uri", uri}}); })
                        .release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
        *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
        return S_OK;
    }

    // Without a deferral the request is answered when the handler returns.
    void handled() {
        if (!deferred_) answered();
    }

private:
    void answered() {
        json answer = response_ ? static_cast<Response*>(response_.get())->describe() : json::object();
        answer["id"] = id_;
        answer["uri"] = uri_;
        note(response_ ? "answer" : "not intercepted", answer);
    }

    std::string id_;
    win32::ComPtr<Request> request_;
    std::string uri_;
    win32::ComPtr<ICoreWebView2WebResourceResponse> response_;
    bool deferred_ = false;
};

class MessageArgs final : public Object<MessageArgsDefaults, ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::wstring source, std::wstring text) : source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
        *value = copy(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
        *value = copy(widen(json(narrow(text_)).dump()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        *value = copy(text_);
        return S_OK;
    }

private:
    std::wstring source_, text_;
};

class NewWindowArgs final : public Object<NewWindowArgsDefaults, ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
        note("ICoreWebView2NewWindowRequestedEventArgs.put_NewWindow");
        return S_OK;
    }
    KABUK_RECORDED_FLAG(ICoreWebView2NewWindowRequestedEventArgs, put_Handled)

private:
    std::wstring uri_;
};

class NavigationStartingArgs final
    : public Object<NavigationStartingArgsDefaults, ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy(uri_);
        return S_OK;
    }
    KABUK_RECORDED_FLAG(ICoreWebView2NavigationStartingEventArgs, put_Cancel)

private:
    std::wstring uri_;
};

class DownloadArgs final : public Object<DownloadArgsDefaults, ICoreWebView2DownloadStartingEventArgs> {
public:
    explicit DownloadArgs(std::wstring path) : path_(std::move(path)) {}
    KABUK_RECORDED_FLAG(ICoreWebView2DownloadStartingEventArgs, put_Cancel)
    KABUK_RECORDED_FLAG(ICoreWebView2DownloadStartingEventArgs, put_Handled)
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override {
        *path = copy(path_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
        note("ICoreWebView2DownloadStartingEventArgs.put_ResultFilePath", {{"value", narrow(path)}});
        return S_OK;
    }

private:
    std::wstring path_;
};

// The engine's own drop target on its window, which the host replaces with its own.
class EngineDropTarget final : public win32::ComObject<IDropTarget> {
public:
    ~EngineDropTarget() override { note("engine drop target released"); }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
};

}  // namespace
}  // namespace kabuk::standin

template <>
inline const IID& kabuk::win32::interface_id<IDataObject>() {
    return IID_IDataObject;
}

namespace kabuk::standin {
namespace {

// Files dragged from elsewhere, as the system hands them to a drop target: CF_HDROP only.
class DraggedFiles final : public win32::ComObject<IDataObject> {
public:
    explicit DraggedFiles(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format == nullptr || medium == nullptr) return E_POINTER;
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        std::wstring list;
        for (const auto& path : paths_) list += path + L'\0';
        list += L'\0';
        const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        HGLOBAL memory = ::GlobalAlloc(GHND, size);
        if (memory == nullptr) return E_OUTOFMEMORY;
        auto* files = static_cast<DROPFILES*>(::GlobalLock(memory));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        std::memcpy(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (format == nullptr) return E_POINTER;
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> paths_;
};

// A drag of `paths` over the engine's window to the client point `at` and a drop there (or, with
// `away`, out of the window again), through whatever drop target is registered on the window now.
json drop_files(HWND window, std::vector<std::wstring> paths, POINT at, bool away = false) {
    // RegisterDragDrop keeps the target in this window property.
    auto* registered = static_cast<IDropTarget*>(::GetPropW(window, L"OleDropTargetInterface"));
    if (registered == nullptr) return {{"error", "no drop target"}};
    auto target = win32::ComPtr<IDropTarget>::ref(registered);
    auto data = win32::make_com<DraggedFiles>(std::move(paths));
    ::ClientToScreen(window, &at);
    const POINTL point{at.x, at.y};
    constexpr DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    DWORD enter = offered, over = offered, dropped = offered;
    target->DragEnter(data.get(), MK_LBUTTON, point, &enter);
    target->DragOver(MK_LBUTTON, point, &over);
    if (away) {
        target->DragLeave();
        return {{"enter", enter}, {"over", over}, {"left", true}};
    }
    target->Drop(data.get(), 0, point, &dropped);
    return {{"enter", enter}, {"over", over}, {"drop", dropped}};
}

// A glob of the filters: "*" any run of characters, "?" one.
bool glob_matches(std::wstring_view pattern, std::wstring_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern.front() == L'*')
        return glob_matches(pattern.substr(1), text) || (!text.empty() && glob_matches(pattern, text.substr(1)));
    if (text.empty()) return false;
    if (pattern.front() != L'?' && pattern.front() != text.front()) return false;
    return glob_matches(pattern.substr(1), text.substr(1));
}

// Every "$INVOKE_KEY" in the step's texts becomes `key`.
void put_key(json& value, const std::string& key) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (auto at = text.find("$INVOKE_KEY"); at != std::string::npos; at = text.find("$INVOKE_KEY", at))
            text.replace(at, 11, key);
        value = text;
    } else if (value.is_structured()) {
        for (auto& item : value) put_key(item, key);
    }
}

class WebView final : public Object<WebViewDefaults, ICoreWebView2, ICoreWebView2_2, ICoreWebView2_3,
                                    ICoreWebView2_4, ICoreWebView2_5, ICoreWebView2_6, ICoreWebView2_7,
                                    ICoreWebView2_8, ICoreWebView2_9, ICoreWebView2_10, ICoreWebView2_11,
                                    ICoreWebView2_12, ICoreWebView2_13> {
public:
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        *settings = win32::ComPtr<Settings>(settings_).release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        note("ICoreWebView2.Navigate", {{"uri", narrow(uri)}});
        auto self = win32::ComPtr<WebView>::ref(this);
        const std::wstring address = uri ? uri : L"";
        later([self, address] {
            if (self->navigation_starting_)
                self->navigation_starting_->Invoke(self.get(), make<NavigationStartingArgs>(address).get());
            self->play(0);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return add("ICoreWebView2.add_NavigationStarting", navigation_starting_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        const std::string text = narrow(script);
        note("ICoreWebView2.AddScriptToExecuteOnDocumentCreated", {{"script", text}});
        scripts_.push_back(text);
        const std::wstring id = std::to_wstring(scripts_.size());
        auto done = win32::ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::ref(handler);
        later([done, id] {
            if (done) done->Invoke(S_OK, id.c_str());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        note("ICoreWebView2.ExecuteScript", {{"script", narrow(script)}});
        auto done = win32::ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::ref(handler);
        later([done] {
            if (done) done->Invoke(S_OK, L"null");
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return add("ICoreWebView2.add_WebMessageReceived", message_received_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return add("ICoreWebView2.add_NewWindowRequested", new_window_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*,
                                                       EventRegistrationToken*) override {
        note("ICoreWebView2.add_DocumentTitleChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        return add("ICoreWebView2.add_WebResourceRequested", resource_requested_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        note("ICoreWebView2.AddWebResourceRequestedFilter",
             {{"uri", narrow(uri)}, {"context", static_cast<int>(context)}});
        filters_.emplace_back(uri ? uri : L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
        return add("ICoreWebView2.add_ContentLoading", content_loading_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        return add("ICoreWebView2.add_WindowCloseRequested", close_requested_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override {
        return add("ICoreWebView2_4.add_DownloadStarting", download_starting_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) override {
        *profile = win32::ComPtr<Profile>(profile_).release();
        return S_OK;
    }

    void shown_in(HWND window) { window_ = window; }

    // The engine lets go of every handler when its controller closes.
    void closed() {
        closed_ = true;
        navigation_starting_.reset();
        message_received_.reset();
        new_window_.reset();
        resource_requested_.reset();
        close_requested_.reset();
        download_starting_.reset();
        content_loading_.reset();
    }

private:
    template <typename Handler>
    HRESULT add(const char* call, win32::ComPtr<Handler>& slot, Handler* handler, EventRegistrationToken* token) {
        note(call);
        slot = win32::ComPtr<Handler>::ref(handler);
        if (token) token->value = ++tokens_;
        return S_OK;
    }

    static std::vector<json> page() {
        std::vector<json> steps;
        auto path = variable(L"KABUK_STANDIN_SCRIPT");
        if (!path) return steps;
        std::ifstream file{std::filesystem::path(*path)};
        for (std::string line; std::getline(file, line);)
            if (!line.empty()) steps.push_back(json::parse(line));
        return steps;
    }

    std::string invoke_key() const {
        static constexpr std::string_view marker = "__KABUK_INVOKE_KEY__ = JSON.parse('\"";
        for (const std::string& script : scripts_) {
            const auto at = script.find(marker);
            if (at == std::string::npos) continue;
            const auto start = at + marker.size();
            return script.substr(start, script.find('"', start) - start);
        }
        return {};
    }

    // One step per turn of the thread's messages, so that what the host does in between runs.
    void play(std::size_t index) {
        if (index == 0) steps_ = page();
        if (closed_ || index >= steps_.size()) {
            note("page played");
            return;
        }
        json step = steps_[index];
        put_key(step, invoke_key());
        const std::string kind = step.value("step", "");
        if (kind == "request") {
            request(step);
        } else if (kind == "message" && message_received_) {
            message_received_->Invoke(
                this, make<MessageArgs>(widen(step.value("source", "")), widen(step.value("text", ""))).get());
        } else if (kind == "new_window" && new_window_) {
            new_window_->Invoke(this, make<NewWindowArgs>(widen(step.value("uri", ""))).get());
        } else if (kind == "download" && download_starting_) {
            std::wstring folder = variable(L"USERPROFILE").value_or(L"C:\\") + L"\\Downloads\\";
            download_starting_->Invoke(this, make<DownloadArgs>(folder + widen(step.value("suggested", ""))).get());
        } else if (kind == "drop") {
            std::vector<std::wstring> paths;
            for (const auto& path : step.value("paths", json::array())) paths.push_back(widen(path.get<std::string>()));
            note("drop", drop_files(window_, std::move(paths), {step.value("x", 10), step.value("y", 10)},
                                    step.value("away", false)));
        } else if (kind == "new_document" && content_loading_) {
            content_loading_->Invoke(this, nullptr);
        } else if (kind == "close_request" && close_requested_) {
            close_requested_->Invoke(this, nullptr);
        } else if (kind == "wait_for_file") {
            note("waiting", {{"file", step.value("file", "")}});
            wait_for_file(widen(step.value("file", "")), index);
            return;
        }
        auto self = win32::ComPtr<WebView>::ref(this);
        later([self, index] { self->play(index + 1); });
    }

    // Checks for the file now and then, the thread's messages running meanwhile.
    void wait_for_file(std::wstring file, std::size_t index) {
        if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
            play(index + 1);
            return;
        }
        auto self = win32::ComPtr<WebView>::ref(this);
        later([self, file, index] {
            ::Sleep(20);
            self->wait_for_file(file, index);
        });
    }

    void request(const json& step) {
        const std::wstring uri = widen(step.value("uri", ""));
        bool filtered = false;
        for (const auto& filter : filters_) filtered = filtered || glob_matches(filter, uri);
        if (!filtered || !resource_requested_) {
            note("not intercepted", {{"id", step.value("id", "")}, {"uri", narrow(uri)}});
            return;
        }
        Headers headers;
        for (const auto& header : step.value("headers", json::array()))
            headers.emplace_back(widen(header[0].get<std::string>()), widen(header[1].get<std::string>()));
        auto request = make<Request>(uri, widen(step.value("method", "GET")), std::move(headers),
                                     step.value("body", ""));
        auto args = make<ResourceRequestedArgs>(step.value("id", ""), std::move(request), narrow(uri));
        resource_requested_->Invoke(this, args.get());
        args->handled();
    }

    win32::ComPtr<Settings> settings_ = make<Settings>();
    win32::ComPtr<Profile> profile_ = make<Profile>();
    win32::ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
    win32::ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message_received_;
    win32::ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window_;
    win32::ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_;
    win32::ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> close_requested_;
    win32::ComPtr<ICoreWebView2DownloadStartingEventHandler> download_starting_;
    win32::ComPtr<ICoreWebView2ContentLoadingEventHandler> content_loading_;
    std::vector<std::wstring> filters_;
    std::vector<std::string> scripts_;
    std::vector<json> steps_;
    HWND window_ = nullptr;
    INT64 tokens_ = 0;
    bool closed_ = false;
};

class Controller final : public Object<ControllerDefaults, ICoreWebView2Controller, ICoreWebView2Controller2> {
public:
    explicit Controller(HWND parent) {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = ::DefWindowProcW;
        window_class.hInstance = ::GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"KabukStandinWebView";
        ::RegisterClassExW(&window_class);
        window_ = ::CreateWindowExW(0, L"KabukStandinWebView", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                    nullptr, window_class.hInstance, nullptr);
        if (window_ && SUCCEEDED(::OleInitialize(nullptr))) {
            auto target = win32::make_com<EngineDropTarget>();
            ::RegisterDragDrop(window_, target.get());
        }
        view_->shown_in(window_);
    }

    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        note("ICoreWebView2Controller.put_IsVisible", {{"value", visible}});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        note("ICoreWebView2Controller.put_Bounds",
             {{"left", bounds.left}, {"top", bounds.top}, {"right", bounds.right}, {"bottom", bounds.bottom}});
        if (window_) ::MoveWindow(window_, bounds.left, bounds.top, bounds.right - bounds.left,
                                  bounds.bottom - bounds.top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        note("ICoreWebView2Controller.MoveFocus", {{"reason", static_cast<int>(reason)}});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        note("ICoreWebView2Controller.Close");
        view_->closed();
        if (window_) {
            ::RevokeDragDrop(window_);
            ::DestroyWindow(window_);
            window_ = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
        *view = win32::ComPtr<WebView>(view_).release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
        note("ICoreWebView2Controller2.put_DefaultBackgroundColor",
             {{"a", color.A}, {"r", color.R}, {"g", color.G}, {"b", color.B}});
        return S_OK;
    }

private:
    HWND window_ = nullptr;
    win32::ComPtr<WebView> view_ = make<WebView>();
};

class Environment final : public Object<EnvironmentDefaults, ICoreWebView2Environment> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        note("ICoreWebView2Environment.CreateCoreWebView2Controller");
        auto done = win32::ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::ref(handler);
        later([done, parent] {
            if (auto failed = failure(L"KABUK_STANDIN_FAIL_CONTROLLER")) {
                done->Invoke(*failed, nullptr);
                return;
            }
            done->Invoke(S_OK, make<Controller>(parent).get());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        note("ICoreWebView2Environment.CreateWebResourceResponse",
             {{"status", status}, {"reason", narrow(reason)}, {"headers", headers ? json(narrow(headers)) : json()}});
        *response = make<Response>(content, status, reason, headers).release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
        *version = copy(L"143.0.3650.58");
        return S_OK;
    }
};

// One option of the host's options object, read as the engine reads it: through the interface
// that has it, a string freed by the reader.
template <typename Options, typename Value>
void read_option(IUnknown* options, json& read, const char* name,
                 HRESULT (STDMETHODCALLTYPE Options::*getter)(Value*)) {
    auto typed = win32::ComPtr<IUnknown>::ref(options).query<Options>();
    if (!typed) return;
    Value value{};
    if (FAILED((typed.get()->*getter)(&value))) {
        read[name] = "failed";
    } else if constexpr (std::is_same_v<Value, LPWSTR>) {
        read[name] = value ? json(narrow(value)) : json();
        ::CoTaskMemFree(value);
    } else {
        read[name] = static_cast<int>(value);
    }
}

json read_options(IUnknown* options) {
    json read = json::object();
    read_option(options, read, "AdditionalBrowserArguments",
                &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
    read_option(options, read, "Language", &ICoreWebView2EnvironmentOptions::get_Language);
    read_option(options, read, "TargetCompatibleBrowserVersion",
                &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
    read_option(options, read, "AllowSingleSignOnUsingOSPrimaryAccount",
                &ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount);
    read_option(options, read, "ExclusiveUserDataFolderAccess",
                &ICoreWebView2EnvironmentOptions2::get_ExclusiveUserDataFolderAccess);
    read_option(options, read, "IsCustomCrashReportingEnabled",
                &ICoreWebView2EnvironmentOptions3::get_IsCustomCrashReportingEnabled);
    if (auto schemes = win32::ComPtr<IUnknown>::ref(options).query<ICoreWebView2EnvironmentOptions4>()) {
        UINT32 count = 99;
        ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
        schemes->GetCustomSchemeRegistrations(&count, &registrations);
        read["CustomSchemeRegistrations"] = count;
        ::CoTaskMemFree(registrations);
    }
    read_option(options, read, "EnableTrackingPrevention",
                &ICoreWebView2EnvironmentOptions5::get_EnableTrackingPrevention);
    read_option(options, read, "AreBrowserExtensionsEnabled",
                &ICoreWebView2EnvironmentOptions6::get_AreBrowserExtensionsEnabled);
    read_option(options, read, "ChannelSearchKind", &ICoreWebView2EnvironmentOptions7::get_ChannelSearchKind);
    read_option(options, read, "ReleaseChannels", &ICoreWebView2EnvironmentOptions7::get_ReleaseChannels);
    read_option(options, read, "ScrollBarStyle", &ICoreWebView2EnvironmentOptions8::get_ScrollBarStyle);
    return read;
}

}  // namespace

}  // namespace kabuk::standin

using namespace kabuk::standin;

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, INT32 runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    note("export", {{"runtime_type", runtime_type},
                    {"user_data_folder", user_data_folder ? json(narrow(user_data_folder)) : json()}});
    if (options) note("options", read_options(options));
    if (handler == nullptr) return E_POINTER;
    auto done = kabuk::win32::ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::ref(handler);
    later([done] {
        if (auto failed = failure(L"KABUK_STANDIN_FAIL_ENVIRONMENT")) {
            done->Invoke(*failed, nullptr);
            return;
        }
        done->Invoke(S_OK, make<Environment>().get());
    });
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return S_FALSE; }
