/*
 * Gives each WebView2 interface that the host talks to a base struct in which every listed method
 * returns E_NOTIMPL and does nothing else. A test type derives from one of these structs and
 * overrides only the calls it means to answer, so every other host call fails with an HRESULT
 * instead of leaving a slot undefined. None of the structs holds state or calls another. The only
 * link between them is through parameter types: the environment makes controllers, a controller
 * yields a webview, the webview yields settings and a profile, and resource-request arguments lead
 * to requests, headers, iterators, responses and deferrals. Because every member is marked
 * override, any signature drift in webview2.hpp becomes a compile error here.
 */
#pragma once
// The engine's side of every interface the stand-in implements, each method unimplemented; the
// stand-in's objects override what the host calls.

#include "kabuk/host/windows/webview2.hpp"

namespace kabuk::standin {

using namespace kabuk::win32;

// Every method of ICoreWebView2Environment and its bases, unimplemented.
struct EnvironmentDefaults : ICoreWebView2Environment {
    // The completed handler is dropped without being invoked. A host that only proceeds from
    // inside that handler gets nothing back except the returned failure code. Overriding this slot
    // is the only way, through this type, for the host to receive a controller.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
        return E_NOTIMPL;
    }
    // The stream, status int, reason and headers strings are ignored. The response out-pointer is
    // never written, so the caller's pointer keeps whatever value it held before the call.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*,
        int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse**) override {
        return E_NOTIMPL;
    }
    // Nothing is allocated or written through the pointer, so there is no string for the caller to
    // free after this failure.
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
    // The handler is not stored and the token is not filled in. Nothing in this struct can ever
    // raise this event.
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    // Any token fails the same way, including one never handed out, because no registrations are
    // tracked.
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
};

// Every method of ICoreWebView2Controller2 and its bases, unimplemented.
struct ControllerDefaults : ICoreWebView2Controller2 {
    // Getters here leave their out-parameters untouched. Setters discard their argument and store
    // nothing. So a get/put pair round-trips only if a derived type overrides both halves.
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
    // The RECT is dropped. After put_Bounds, a following get_Bounds on the default still fails and
    // does not report that RECT.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
    // The handler is discarded. A later put_ZoomFactor, default or overridden, has no stored
    // handler to notify.
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    // This is its own slot, separate from put_Bounds and put_ZoomFactor. Overriding those two does
    // not make this combined call succeed.
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
    // The focus reason value is ignored.
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    // GotFocus and LostFocus both take ICoreWebView2FocusChangedEventHandler. They are still
    // separate slots, so overriding one leaves the other failing.
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    // The accelerator handler is discarded like every other event handler in this file.
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override { return E_NOTIMPL; }
    // The HWND out-parameter is not written. put_ParentWindow keeps nothing for this getter to
    // return.
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
    // Takes no arguments and performs no work. Its result is the same E_NOTIMPL regardless of any
    // earlier calls.
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
    // Closing has no effect on this object. After Close, every other method keeps returning
    // E_NOTIMPL just as before.
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    // This is the controller's route to an ICoreWebView2. The out-pointer is left as the caller
    // set it, so a derived controller must override this for the host to obtain a webview.
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { return E_NOTIMPL; }
    // The COREWEBVIEW2_COLOR out-value is not written. The put below discards its colour.
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2_13 and its bases, unimplemented.
struct WebViewDefaults : ICoreWebView2_13 {
    // This is the webview's route to its settings object. Leaving it unoverridden means the host
    // never reaches any ICoreWebView2Settings methods through this webview.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
    // The URI is discarded. Since no navigation handlers are stored, no NavigationStarting or
    // NavigationCompleted callback follows from this call.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return E_NOTIMPL; }
    // The HTML string is ignored in the same way as Navigate's URI.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
    // Like every add_ in this struct, the handler is not kept and the token stays unwritten.
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override { return E_NOTIMPL; }
    // The frame variants reuse the navigation handler types but are distinct slots from
    // add_NavigationStarting and add_NavigationCompleted.
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override { return E_NOTIMPL; }
    // The script text is not recorded and the completed handler is never invoked, so the host
    // never receives an id for later removal.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        return E_NOTIMPL;
    }
    // The id string is ignored; removal fails whether or not any script was added.
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override { return E_NOTIMPL; }
    // The script is not run and the completion handler is never called. A caller waiting for a
    // result through the handler sees no callback.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*) override {
        return E_NOTIMPL;
    }
    // Nothing is written to the stream, and the completion handler is never called.
    HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT,
        IStream*, ICoreWebView2CapturePreviewCompletedHandler*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
    // The JSON text is discarded. Since add_WebMessageReceived stores nothing, no handler receives
    // it.
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
    // Override this together with the post methods if a test needs messages to travel between host
    // and page.
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override { return E_NOTIMPL; }
    // Method name, parameter JSON and handler are all ignored. The handler is never invoked.
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR,
        LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
        return E_NOTIMPL;
    }
    // The UINT32 out-value is left untouched.
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
    // CanGoBack and CanGoForward leave their BOOLs unwritten. GoBack and GoForward do nothing.
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
    // The receiver out-pointer is not written for any event name.
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR,
        ICoreWebView2DevToolsProtocolEventReceiver**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
    // The VARIANT is not read or retained. A later RemoveHostObjectFromScript with the same name
    // still fails.
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
    // The handler is dropped. The filter methods below keep no record either, so nothing links a
    // filter to this event in the defaults.
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    // The URI pattern and COREWEBVIEW2_WEB_RESOURCE_CONTEXT value are discarded. Adding the same
    // filter twice fails both times.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR,
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    // These slots take no parameters. Because of override, a derived type must use the exact empty
    // parameter list that the base header declares.
    HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CookieManager() override { return E_NOTIMPL; }
    // Takes no out-parameter, so no environment can be reached back from the webview through this
    // slot.
    HRESULT STDMETHODCALLTYPE get_Environment() override { return E_NOTIMPL; }
    // TrySuspend and Resume change nothing. get_IsSuspended has no out-value to report.
    HRESULT STDMETHODCALLTYPE TrySuspend() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsSuspended() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping() override { return E_NOTIMPL; }
    // FrameCreated and DownloadStarting handlers are dropped like the others. DownloadArgsDefaults
    // below is never produced from here.
    HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler*,
        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() override { return E_NOTIMPL; }
    // Takes no arguments, so there is no path or completion handler to act on.
    HRESULT STDMETHODCALLTYPE PrintToPdf() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_IsMutedChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_IsMutedChanged() override { return E_NOTIMPL; }
    // The mute get and put slots take no arguments. A put does not change what the get returns.
    HRESULT STDMETHODCALLTYPE get_IsMuted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsMuted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusBarText() override { return E_NOTIMPL; }
    // This is the webview's route to an ICoreWebView2Profile. The out-pointer stays unwritten
    // unless a derived webview supplies a profile.
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile**) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2Settings9 and its bases, unimplemented.
struct SettingsDefaults : ICoreWebView2Settings9 {
    // Example: a derived type that overrides only put_IsScriptEnabled receives
    // put_IsScriptEnabled(TRUE). A later get_IsScriptEnabled(&b) lands here, returns E_NOTIMPL and
    // leaves b as the caller initialised it.
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) override { return E_NOTIMPL; }
    // The LPWSTR out-pointer is not written. put_UserAgent keeps nothing, so no agent string can
    // come back here.
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL) override { return E_NOTIMPL; }
    // The COREWEBVIEW2_PDF_TOOLBAR_ITEMS out-value is left unwritten. The put below discards its
    // flags.
    HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL) override { return E_NOTIMPL; }
    // Last of the settings pairs. Like the rest, the put stores nothing for the get to return.
    HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2Profile and its bases, unimplemented.
struct ProfileDefaults : ICoreWebView2Profile {
    // Each profile getter leaves its out-parameter untouched, so no name, path or mode flag
    // reaches the host.
    HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ProfilePath(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadFolderPath(LPWSTR*) override { return E_NOTIMPL; }
    // The path is ignored; a subsequent get_DefaultDownloadFolderPath still fails.
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadFolderPath(LPCWSTR) override { return E_NOTIMPL; }
    // The colour-scheme out-value is not written. put_PreferredColorScheme discards its argument.
    HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME) override {
        return E_NOTIMPL;
    }
};

// Every method of ICoreWebView2WebResourceRequestedEventArgs and its bases, unimplemented.
struct ResourceRequestedArgsDefaults : ICoreWebView2WebResourceRequestedEventArgs {
    // This is the first link in the chain from these event arguments to a request, then its
    // headers, then a header iterator. The chain is broken here unless overridden.
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse**) override { return E_NOTIMPL; }
    // The response pointer is not kept, so get_Response cannot hand it back afterwards.
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse*) override { return E_NOTIMPL; }
    // No deferral object is produced. A host expecting to complete one later gets only the failure
    // code.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
    // The context out-value is left as the caller set it.
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT*) override {
        return E_NOTIMPL;
    }
};

// Every method of ICoreWebView2WebResourceRequest and its bases, unimplemented.
struct RequestDefaults : ICoreWebView2WebResourceRequest {
    // URI, method and content getters write nothing. Their puts store nothing, so values set by
    // the host are not observable afterwards.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    // This is the request's route to RequestHeadersDefaults-style headers. The out-pointer is left
    // untouched.
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders**) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2HttpRequestHeaders and its bases, unimplemented.
struct RequestHeadersDefaults : ICoreWebView2HttpRequestHeaders {
    // The header name is ignored. A present header and a missing one give the same E_NOTIMPL, and
    // the out string is never allocated.
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
    // The BOOL out-value is not written, so it cannot signal presence or absence.
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    // SetHeader and RemoveHeader store nothing. Contains and GetHeader therefore never reflect
    // them.
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
    // No iterator is handed out. HeaderIteratorDefaults is only reached if a derived headers
    // object overrides this.
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
};

// Every method of ICoreWebView2HttpHeadersCollectionIterator and its bases, unimplemented.
struct HeaderIteratorDefaults : ICoreWebView2HttpHeadersCollectionIterator {
    // Neither the name nor the value out-pointer is written, so no strings are allocated for the
    // caller.
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR*, LPWSTR*) override { return E_NOTIMPL; }
    // The BOOL is left unwritten. A loop that reads only this flag and MoveNext's flag learns the
    // failure only from the returned HRESULT.
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL*) override { return E_NOTIMPL; }
    // The iterator does not advance, and its BOOL out-value is not set.
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL*) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2WebResourceResponse and its bases, unimplemented.
struct ResponseDefaults : ICoreWebView2WebResourceResponse {
    // Content, status code and reason phrase each come as an unlinked get/put pair. For example,
    // put_StatusCode(404) followed by get_StatusCode(&s) fails and leaves s unchanged.
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    // No response-headers object is returned, so ResponseHeadersDefaults is never reached from
    // here.
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2HttpResponseHeaders and its bases, unimplemented.
struct ResponseHeadersDefaults : ICoreWebView2HttpResponseHeaders {
    // The name and value are discarded. Contains and GetHeader below do not see the appended
    // header.
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    // These share names with RequestHeadersDefaults but belong to a different interface, so
    // overriding one struct's Contains does not affect the other's.
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
};

// Every method of ICoreWebView2Deferral and its bases, unimplemented.
struct DeferralDefaults : ICoreWebView2Deferral {
    // Completing does nothing. A host that waits on this deferral gets the failure code and no
    // further effect.
    HRESULT STDMETHODCALLTYPE Complete() override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2WebMessageReceivedEventArgs and its bases, unimplemented.
struct MessageArgsDefaults : ICoreWebView2WebMessageReceivedEventArgs {
    // The source URI, JSON text and string form are all left unwritten, so no message content
    // reaches a handler through these defaults.
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
    // Fails identically whether the message would have been a string or not.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2NewWindowRequestedEventArgs and its bases, unimplemented.
struct NewWindowArgsDefaults : ICoreWebView2NewWindowRequestedEventArgs {
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
    // The webview pointer is not retained, so get_NewWindow cannot return it afterwards.
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override { return E_NOTIMPL; }
    // Handled is discarded. get_Handled leaves its BOOL as the caller set it.
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
    // No deferral is produced for the new-window request.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
    // The window-features out-pointer is not written.
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2NavigationStartingEventArgs and its bases, unimplemented.
struct NavigationStartingArgsDefaults : ICoreWebView2NavigationStartingEventArgs {
    // The URI, user-initiated flag and redirect flag are all left unwritten.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) override { return E_NOTIMPL; }
    // No request-headers object is handed out from these navigation arguments.
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    // Cancel is not recorded. A host that sets it and reads it back through get_Cancel sees only
    // E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override { return E_NOTIMPL; }
    // The UINT64 navigation id out-value is left untouched.
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2DownloadStartingEventArgs and its bases, unimplemented.
struct DownloadArgsDefaults : ICoreWebView2DownloadStartingEventArgs {
    // No download operation object is returned.
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    // Cancel, ResultFilePath and Handled each discard their put argument. Their getters never
    // reflect earlier puts.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
    // No deferral is handed out, matching GetDeferral in the other argument structs.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
};
}  // namespace kabuk::standin
