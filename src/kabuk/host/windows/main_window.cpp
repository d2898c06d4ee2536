// The main window: its placement on the target monitor, its minimum size, its small icon, the
// data folder and the web view, and the window events it reports to listening pages.
#include "kabuk/host/windows/win32.hpp"

#include <shlobj.h>
#include <knownfolders.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kabuk/app/application.hpp"
#include "kabuk/app/host.hpp"
#include "kabuk/app/window_events.hpp"
#include "kabuk/bridge/events.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/context/window_definition.hpp"
#include "kabuk/host/windows/host_internal.hpp"
#include "kabuk/window/data_folder.hpp"
#include "kabuk/window/placement.hpp"

namespace kabuk::win32 {

namespace {

// Used when the definition names no class. Registration accepts an existing class, so windows can
// share it.
constexpr wchar_t default_window_class[] = L"KabukWindow";

// Windows 8.1 and later (shcore.dll).
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR monitor, int dpi_type, UINT* x, UINT* y);
// MDT_EFFECTIVE_DPI, the DPI that already includes the user's scaling setting.
constexpr int effective_dpi = 0;

// For example, 144 DPI gives 1.5. With no export, a failed call or a DPI of 0, the factor is 1.0.
// The export is looked up once per process.
double monitor_scale_factor(HMONITOR monitor) {
    static const auto get_dpi =
        system_function<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
    UINT dpi_x = 96, dpi_y = 96;
    if (get_dpi == nullptr || FAILED(get_dpi(monitor, effective_dpi, &dpi_x, &dpi_y)) || dpi_x == 0)
        dpi_x = 96;
    return dpi_x / 96.0;
}

// Passed to the enumeration callback through its LPARAM.
struct FirstMonitorAt {
    POINT point;
    HMONITOR found = nullptr;
};

// With a null device context, the area is the monitor's full rectangle in virtual-screen
// coordinates. Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK find_monitor_at(HMONITOR monitor, HDC, RECT* area, LPARAM data) {
    auto* search = reinterpret_cast<FirstMonitorAt*>(data);
    if (::PtInRect(area, search->point)) {
        search->found = monitor;
        return FALSE;
    }
    return TRUE;
}

// The monitor the window is centred on: the primary one (the monitor that holds 0, 0), or with
// a position of the definition the first monitor whose area holds it.
std::optional<window::MonitorInfo> target_monitor(const WindowDefinition& definition) {
    HMONITOR monitor = nullptr;
    // Both coordinates are needed. A point outside every monitor leaves found null, and the
    // placement is computed without a monitor.
    if (definition.x && definition.y) {
        FirstMonitorAt search{{static_cast<LONG>(*definition.x), static_cast<LONG>(*definition.y)}};
        ::EnumDisplayMonitors(nullptr, nullptr, find_monitor_at, reinterpret_cast<LPARAM>(&search));
        monitor = search.found;
    } else {
        monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    }
    if (monitor == nullptr) return std::nullopt;

    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return std::nullopt;
    RECT work = info.rcWork;
    // An empty work area falls back to the whole monitor.
    if (::IsRectEmpty(&work)) work = info.rcMonitor;
    // The rectangle becomes a left, top, width and height. For example, a work area of 0, 0, 1920,
    // 1040 gives 0, 0, 1920, 1040 at the monitor's factor.
    return window::MonitorInfo{
        window::PhysicalRect{work.left, work.top, work.right - work.left, work.bottom - work.top},
        monitor_scale_factor(monitor)};
}

struct WindowStyle {
    DWORD style = 0;
    DWORD extended = 0;
};

WindowStyle window_style(const WindowDefinition& definition) {
    WindowStyle style;
    // Without decorations there is no caption or sizing border. WS_THICKFRAME is absent, so
    // resizable changes nothing there.
    style.style = definition.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
    // The removals are independent. A window that is not resizable also loses its maximize box,
    // even when maximizable is set.
    if (!definition.resizable) style.style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (!definition.maximizable) style.style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!definition.minimizable) style.style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    if (definition.always_on_top) style.extended |= WS_EX_TOPMOST;
    return style;
}

// The frame around an empty client area under the overlapped-window style without a menu.
window::FrameInsets overlapped_frame() {
    // The adjusted rectangle of an empty client area has a negative left and top and a positive
    // right and bottom. Those are negated so each inset is positive; for example, -8, -31, 8, 8
    // gives 8, 8, 31, 8 in the order passed.
    RECT rect{0, 0, 0, 0};
    // On failure the insets are default, with no frame assumed.
    if (!::AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE)) return {};
    return window::FrameInsets{-rect.left, rect.right, -rect.top, rect.bottom};
}

// Outer size of a window with the given client size and style.
SIZE outer_size(LONG width, LONG height, const WindowStyle& style) {
    // The result is not checked; on failure the outer size equals the client size.
    RECT rect{0, 0, width, height};
    ::AdjustWindowRectEx(&rect, style.style, FALSE, style.extended);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Rounds half away from zero, so 2.5 gives 3. NaN, zero and negatives give 0, and anything at or
// above the LONG maximum is clamped to it.
LONG to_pixels(double value) {
    const double rounded = std::round(value);
    if (!(rounded > 0)) return 0;
    return rounded >= 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(rounded);
}

// A 32-bit icon of the icon's size: the system's pixel order is blue, green, red, alpha, and
// the transparency comes from the alpha bytes.
std::expected<UniqueIcon, std::string> make_icon(const WindowIcon& icon) {
    if (!icon.valid()) return std::unexpected(std::string("invalid icon"));
    // The limit keeps the conversion to LONG and the mask's size arithmetic in range.
    if (icon.width > 0x7FFF || icon.height > 0x7FFF) return std::unexpected(std::string("invalid icon"));
    const LONG width = static_cast<LONG>(icon.width), height = static_cast<LONG>(icon.height);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    // A DIB section gives a pointer to its pixels, which are written directly below.
    UniqueGdiObject colour(::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ::ReleaseDC(nullptr, screen);
    if (!colour || bits == nullptr) return std::unexpected("failed to create the icon: " + last_error().diagnostic());
    auto* out = static_cast<std::uint8_t*>(bits);
    // Bytes 0 and 2 of each pixel are swapped; for example, RGBA 255, 0, 0, 128 becomes 0, 0, 255,
    // 128.
    for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
        out[i] = icon.rgba[i + 2];
        out[i + 1] = icon.rgba[i + 1];
        out[i + 2] = icon.rgba[i];
        out[i + 3] = icon.rgba[i + 3];
    }
    // A mask of zeros: every pixel is drawn, with the colour bitmap's alpha.
    const std::vector<std::uint8_t> mask_bits(static_cast<std::size_t>((width + 15) / 16 * 2 * height), 0);
    UniqueGdiObject mask(::CreateBitmap(width, height, 1, 1, mask_bits.data()));
    if (!mask) return std::unexpected("failed to create the icon: " + last_error().diagnostic());

    ICONINFO parts{};
    parts.fIcon = TRUE;
    parts.hbmMask = static_cast<HBITMAP>(mask.get());
    parts.hbmColor = static_cast<HBITMAP>(colour.get());
    // The system copies both bitmaps into the icon, so the owned bitmaps can be freed when this
    // returns.
    HICON made = ::CreateIconIndirect(&parts);
    if (made == nullptr) return std::unexpected("failed to create the icon: " + last_error().diagnostic());
    return UniqueIcon(made);
}

class Win32MainWindow final : public MainWindow {
public:
    static std::expected<std::unique_ptr<Win32MainWindow>, std::string> create(const WindowDefinition& definition,
                                                                              Application& app) {
        // The constructor is private, so windows come only through here. If make fails, the object
        // is dropped, and its destructor destroys any native window already created.
        auto window = std::unique_ptr<Win32MainWindow>(new Win32MainWindow(definition, app));
        if (auto made = window->make(definition, app.context()); !made) return std::unexpected(made.error());
        return window;
    }

    ~Win32MainWindow() override {
        // handle_ is null after WM_NCDESTROY, so a window the system already destroyed is not
        // destroyed again.
        if (handle_ != nullptr) {
            HWND handle = handle_;
            // Detached first, so the destruction's messages no longer reach the object that is
            // being deleted, and window_destroyed is not called for it.
            detach();
            ::DestroyWindow(handle);
        }
    }

    HWND handle() const override { return handle_; }

private:
    // dark_ starts at the current mode, so a theme event is sent only on a later change.
    Win32MainWindow(const WindowDefinition& definition, Application& app)
        : app_(&app),
          label_(definition.label),
          dark_(system_theme_is_dark()),
          min_width_(definition.min_width),
          min_height_(definition.min_height),
          max_width_(definition.max_width),
          max_height_(definition.max_height),
          style_(window_style(definition)) {}

    std::expected<void, std::string> make(const WindowDefinition& definition, const ApplicationContext& context) {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        const std::wstring class_name =
            definition.window_class_name ? widen(*definition.window_class_name) : default_window_class;

        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = instance;
        window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = class_name.c_str();
        // An existing class of that name is reused as it is.
        if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return std::unexpected("failed to register the window class: " + last_error().diagnostic());

        // 1-4. The placement, centred in the target monitor's work area.
        const std::optional<window::MonitorInfo> monitor =
            definition.centered ? target_monitor(definition) : std::nullopt;
        // When the window is not centred, the placement is computed without a monitor.
        const window::WindowPlacement placement =
            window::compute_placement(definition, monitor, overlapped_frame());

        // 5. The window: the logical position at the window's scale factor, the inner size
        // within the frame of its own style.
        const SIZE outer = outer_size(static_cast<LONG>(placement.inner.width),
                                      static_cast<LONG>(placement.inner.height), style_);
        // Without a logical position, the system chooses where to place the window.
        int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
        if (placement.logical_position) {
            // For example, logical 100, 50 at a factor of 1.5 gives 150, 75 physical pixels.
            x = static_cast<int>(std::llround(placement.logical_position->x * placement.scale_factor));
            y = static_cast<int>(std::llround(placement.logical_position->y * placement.scale_factor));
        }
        // The object's address is the creation parameter, picked up at WM_NCCREATE. Messages sent
        // earlier, such as the first WM_GETMINMAXINFO, go to the default procedure.
        const HWND handle = ::CreateWindowExW(style_.extended, class_name.c_str(), widen(definition.title).c_str(),
                                              style_.style, x, y, outer.cx, outer.cy, nullptr, nullptr,
                                              instance, this);
        if (handle == nullptr) return std::unexpected("failed to create the window: " + last_error().diagnostic());

        // 6. The small icon in the title bar; no large icon.
        if (context.default_window_icon) {
            auto icon = make_icon(*context.default_window_icon);
            // The native window already exists here. It is destroyed with the object when create
            // drops it.
            if (!icon) return std::unexpected(icon.error());
            // Kept for the window's lifetime, because WM_SETICON does not take ownership of the
            // icon.
            small_icon_ = std::move(*icon);
            ::SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_.get()));
        }
        ::SendMessageW(handle, WM_SETICON, ICON_BIG, 0);

        // A window that is not visible stays hidden until something shows it.
        if (definition.visible) {
            ::ShowWindow(handle, definition.maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
            ::UpdateWindow(handle);
        }
        return {};
    }

    void detach() {
        ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        handle_ = nullptr;
    }

    // The system keeps the client area within the limits, in logical pixels at the window's
    // current scale factor.
    void limit_size(MINMAXINFO& limits) const {
        // The monitor the window is on now. For example, a minimum width of 400 at 1.5 gives a
        // client width of 600, plus the frame of this window's style.
        const double scale = monitor_scale_factor(::MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST));
        if (min_width_ || min_height_) {
            // A dimension that has no limit is computed as 0 and not written, so the system's
            // default track size stays.
            const SIZE outer = outer_size(to_pixels(min_width_.value_or(0) * scale),
                                          to_pixels(min_height_.value_or(0) * scale), style_);
            if (min_width_) limits.ptMinTrackSize.x = outer.cx;
            if (min_height_) limits.ptMinTrackSize.y = outer.cy;
        }
        if (max_width_ || max_height_) {
            const SIZE outer = outer_size(to_pixels(max_width_.value_or(0) * scale),
                                          to_pixels(max_height_.value_or(0) * scale), style_);
            if (max_width_) limits.ptMaxTrackSize.x = outer.cx;
            if (max_height_) limits.ptMaxTrackSize.y = outer.cy;
        }
    }

    // Window events go to the pages that listen for them; without a listener nothing is
    // evaluated. Sizes and positions are physical pixels; a minimized window reports neither.
    void report(bridge::WindowEvent event, const nlohmann::json& payload = nullptr) {
        deliver_window_event(*app_, label_, event, payload);
    }

    // size_ starts empty, so the first size is always reported; after that, only changes are.
    void report_size(std::uint32_t width, std::uint32_t height) {
        const std::pair size{width, height};
        if (size_ == size) return;
        size_ = size;
        report(bridge::WindowEvent::resize, bridge::resize_payload(width, height));
    }

    // The outer position, as the window's own position is given.
    void report_position() {
        RECT frame;
        // A minimized window, or a failure to read the rectangle, reports nothing and leaves
        // position_ as it is.
        if (::IsIconic(handle_) || !::GetWindowRect(handle_, &frame)) return;
        const std::pair position{static_cast<std::int32_t>(frame.left), static_cast<std::int32_t>(frame.top)};
        if (position_ == position) return;
        position_ = position;
        report(bridge::WindowEvent::move, bridge::move_payload(position.first, position.second));
    }

    // For example, 120 DPI gives a factor of 1.25. The client size is sent in physical pixels, and
    // it stays 0 if it cannot be read.
    void report_scale(UINT dpi) {
        RECT client{};
        ::GetClientRect(handle_, &client);
        report(bridge::WindowEvent::scale_change,
               bridge::scale_change_payload(dpi / 96.0, static_cast<std::uint32_t>(client.right),
                                            static_cast<std::uint32_t>(client.bottom)));
    }

    // Any colour setting of the system changes under this name; only a change of the light or
    // dark choice is reported.
    void report_theme() {
        const bool dark = system_theme_is_dark();
        if (dark == dark_) return;
        dark_ = dark;
        report(bridge::WindowEvent::theme_changed, dark ? "dark" : "light");
    }

    template <typename Report>
    static LRESULT reported(Report&& step) {
        return guarded([&] {
            step();
            return LRESULT{0};
        });
    }

    static LRESULT CALLBACK procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
        // From WM_NCCREATE on, the object is found through the window's user data.
        if (message == WM_NCCREATE) {
            auto* window = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            window->handle_ = handle;
            ::SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
        auto* window = reinterpret_cast<Win32MainWindow*>(::GetWindowLongPtrW(handle, GWLP_USERDATA));
        // Before WM_NCCREATE and after detach, the window has no object.
        if (window == nullptr) return ::DefWindowProcW(handle, message, wparam, lparam);

        switch (message) {
            case WM_GETMINMAXINFO:
                return guarded([&] {
                    window->limit_size(*reinterpret_cast<MINMAXINFO*>(lparam));
                    return LRESULT{0};
                });
            case WM_SIZE:
                // The child is the web view's container, resized to fill the client area even when
                // the window is minimized.
                if (HWND container = ::GetWindow(handle, GW_CHILD)) {
                    RECT client;
                    ::GetClientRect(handle, &client);
                    ::MoveWindow(container, 0, 0, client.right, client.bottom, TRUE);
                }
                // Minimizing reports nothing and keeps size_, so restoring to the same size
                // reports nothing either.
                if (wparam == SIZE_MINIMIZED) return 0;
                // lParam carries the new client width and height.
                return reported([&] { window->report_size(LOWORD(lparam), HIWORD(lparam)); });
            case WM_MOVE:
                return reported([&] { window->report_position(); });
            case WM_SETFOCUS:
                // Keyboard focus is passed on to the web view's container.
                if (HWND container = ::GetWindow(handle, GW_CHILD)) ::SetFocus(container);
                return 0;
            case WM_ACTIVATE:
                // The step's result is discarded; the default procedure still performs the
                // activation.
                reported([&] {
                    window->report(LOWORD(wparam) == WA_INACTIVE ? bridge::WindowEvent::blur
                                                                 : bridge::WindowEvent::focus);
                });
                return ::DefWindowProcW(handle, message, wparam, lparam);
            case WM_DPICHANGED:
                // The system suggests the window's rectangle at the new scale factor.
                if (const auto* suggested = reinterpret_cast<const RECT*>(lparam))
                    ::SetWindowPos(handle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
                // LOWORD(wparam) is the new DPI on the x axis.
                return reported([&] { window->report_scale(LOWORD(wparam)); });
            case WM_SETTINGCHANGE:
                // The web view follows the system's light or dark mode.
                if (HWND container = ::GetWindow(handle, GW_CHILD)) ::SendMessageW(container, message, wparam, lparam);
                // lParam names the area of settings that changed; it may be null.
                if (lparam && std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet")
                    reported([&] { window->report_theme(); });
                return ::DefWindowProcW(handle, message, wparam, lparam);
            case WM_CLOSE:
                // The close goes on as before; the page is only told.
                reported([&] { window->report(bridge::WindowEvent::close_requested); });
                return ::DefWindowProcW(handle, message, wparam, lparam);
            case WM_DESTROY:
                reported([&] { window->report(bridge::WindowEvent::destroyed); });
                return ::DefWindowProcW(handle, message, wparam, lparam);
            case WM_NCDESTROY: {
                // Detached before window_destroyed, which can release the object; nothing after it
                // touches the object.
                window->detach();
                // Last use of the object: a registered window is released here.
                window_destroyed(*window);
                return ::DefWindowProcW(handle, message, wparam, lparam);
            }
            default:
                return ::DefWindowProcW(handle, message, wparam, lparam);
        }
    }

    HWND handle_ = nullptr;
    Application* app_;
    std::string label_;
    // What was last reported, to report changes only.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size_;
    std::optional<std::pair<std::int32_t, std::int32_t>> position_;
    bool dark_;
    UniqueIcon small_icon_;
    std::optional<double> min_width_, min_height_, max_width_, max_height_;
    WindowStyle style_;
};

}  // namespace

std::optional<std::filesystem::path> local_app_data_folder() {
    PWSTR path = nullptr;
    std::optional<std::filesystem::path> folder;
    // The path is freed even on failure; CoTaskMemFree accepts null.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path != nullptr)
        folder = std::filesystem::path(path);
    ::CoTaskMemFree(path);
    return folder;
}

bool system_theme_is_dark() {
    DWORD light = 1;
    DWORD size = sizeof light;
    // A missing or unreadable value counts as light mode.
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return false;
    // AppsUseLightTheme of 0 means dark mode; any other value means light.
    return light == 0;
}

}  // namespace kabuk::win32

namespace kabuk {

std::expected<void, std::string> create_main_window(const WindowDefinition& definition, Application& app) {
    // The window is not registered until everything below succeeds. An early return releases it,
    // and its destructor destroys the native window.
    auto window = win32::Win32MainWindow::create(definition, app);
    if (!window) return std::unexpected(window.error());

    // 7. The data folder, created before anything of the engine is touched; then the web view.
    // On a failure the window is destroyed again with its object.
    auto data_folder = window::prepare_data_folder(definition.data_directory,
                                                   app.context().configuration.identifier,
                                                   win32::local_app_data_folder());
    if (!data_folder) return std::unexpected(data_folder.error());
    if (auto web_view = win32::create_web_view(**window, definition, *data_folder, app); !web_view)
        return std::unexpected(web_view.error());

    // From here on the loop owns the window; an existing window under the same label is replaced.
    win32::register_window(definition.label, std::move(*window));
    return {};
}

}  // namespace kabuk
