/*
 * Finds the web view engine's runtime library, starts its environment and runs the message loop
 * while it starts. find_engine_runtime reads each setting from its environment variable first,
 * then from machine policy and then user policy, keyed by the executable's file name or by "*". A
 * non-empty browser executable folder override selects a fixed-version runtime. Otherwise the
 * allowed release channels are searched in order of stability, each under the machine root and
 * then the user root, and a channel is accepted only when its folder's version is at least the
 * minimum and the library file exists. The chosen runtime then gets its user data folder and extra
 * arguments, and start_engine_environment loads its library and calls the creation export.
 */
#include "kabuk/host/windows/engine_loader.hpp"

#include <array>
#include <cstdint>
#include <cwctype>
#include <string_view>
#include <vector>

#include "kabuk/host/windows/host_internal.hpp"

namespace kabuk::win32 {

namespace {

#if defined(__aarch64__)
// Names the subfolder under EBWebView that holds the library built for this program's processor.
constexpr wchar_t architecture[] = L"arm64";
#elif defined(__x86_64__)
constexpr wchar_t architecture[] = L"x64";
#else
constexpr wchar_t architecture[] = L"x86";
#endif

// Under a registry root, client_state_key names the key whose EBWebView value is the runtime's
// version folder. name is copied into EngineRuntime::channel and is empty for the stable channel.
struct Channel {
    const wchar_t* client_state_key;
    const wchar_t* name;
};

// Most stable first; the index is the channel's number in a release-channel list.
constexpr std::array<Channel, 4> channels{{
    {L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L""},
    {L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", L"beta"},
    {L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", L"dev"},
    {L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}", L"canary"},
}};

// Bit i stands for channels[i]; this is the set used when no release-channel list is given.
constexpr unsigned all_channels = 0xF;

using Version = std::array<std::uint64_t, 4>;
constexpr Version minimum_version{86, 0, 616, 0};

using CreateEnvironmentExport = HRESULT(STDMETHODCALLTYPE*)(bool, INT32, PCWSTR, IUnknown*,
                                                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

HRESULT from_win32(DWORD code) { return HRESULT_FROM_WIN32(code); }

// A string value, read whole even if it grows between asking for its size and reading it.
std::optional<std::wstring> read_string(HKEY key, const wchar_t* name) {
    // If the value grows between the size query and the read, the read reports ERROR_MORE_DATA and
    // the loop asks again; after three such races the result is nullopt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD size = 0;
        if (::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        // size is in bytes, and one extra wchar_t leaves room for a terminator if the stored
        // string has none; for example, 10 bytes gives 6 characters.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::nullopt;
        // Cuts the string at its first null, which drops the terminator and any unused slack.
        value.resize(::wcsnlen(value.c_str(), value.size()));
        return value;
    }
    return std::nullopt;
}

class RegistryKey {
public:
    // A failed open leaves key_ null, so string and number return nullopt and a missing key reads
    // as a missing value. view can select a registry view.
    RegistryKey(HKEY root, const wchar_t* path, REGSAM view = 0) {
        if (::RegOpenKeyExW(root, path, 0, KEY_READ | view, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }

    std::optional<std::wstring> string(const wchar_t* name) const {
        return key_ != nullptr ? read_string(key_, name) : std::nullopt;
    }
    // Only a REG_DWORD value is accepted here; a value of any other type gives nullopt.
    std::optional<DWORD> number(const wchar_t* name) const {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (key_ == nullptr ||
            ::RegGetValueW(key_, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }

private:
    HKEY key_ = nullptr;
};

// Present with an empty value counts as present.
std::optional<std::wstring> environment_variable(const wchar_t* name) {
    // Loops when the variable grows between the two calls.
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (needed == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        std::wstring value(needed, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
        // On success the call returns the length without the terminator, which is below needed; a
        // return of at least needed means the buffer was too small, and the loop tries again.
        if (length < needed) {
            value.resize(length);
            return value;
        }
    }
}

std::wstring module_path(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is truncated and returns the buffer size, so the buffer doubles
        // and the call is retried; a return of 0 yields an empty path.
        const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Returns the text after the last backslash or slash, or the whole path if there is neither;
// "C:\\a\\b.exe" gives "b.exe".
std::wstring_view file_name_of(std::wstring_view path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// Returns an empty view when the path has no separator.
std::wstring_view directory_of(std::wstring_view path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? std::wstring_view() : path.substr(0, slash);
}

// The overrides of one setting: its environment variable if that exists, else the policy value
// for this program (by its executable's name, then for all programs), machine policy first.
class Overrides {
public:
    // The executable's file name is the value name that is looked up under each policy key.
    Overrides() : executable_(file_name_of(module_path(nullptr))) {}

    std::optional<std::wstring> text(const wchar_t* variable, const wchar_t* policy,
                                     bool all_programs_allowed = true) const {
        if (auto value = environment_variable(variable)) return value;
        // Machine policy is read before user policy, and within each root the executable's own
        // entry comes before "*".
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            const RegistryKey key(root, policy_key(policy).c_str());
            if (auto value = key.string(executable_.c_str())) return value;
            // The data folder passes false here, so only a per-executable policy entry applies to
            // it.
            if (all_programs_allowed) {
                if (auto value = key.string(L"*")) return value;
            }
        }
        return std::nullopt;
    }

    // A policy may give a number as a DWORD as well as in text.
    std::optional<std::wstring> number(const wchar_t* variable, const wchar_t* policy) const {
        if (auto value = environment_variable(variable)) return value;
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            const RegistryKey key(root, policy_key(policy).c_str());
            // For each name a DWORD comes before text, and it is turned into decimal text so
            // callers compare only text.
            for (const wchar_t* id : {executable_.c_str(), L"*"}) {
                if (auto value = key.number(id)) return std::to_wstring(*value);
                if (auto value = key.string(id)) return value;
            }
        }
        return std::nullopt;
    }

private:
    static std::wstring policy_key(const wchar_t* setting) {
        return std::wstring(L"Software\\Policies\\Microsoft\\Edge\\WebView2\\") + setting;
    }

    std::wstring executable_;
};

std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
    return text;
}

// Comma-separated channel numbers in any order; an entry that is no channel's number counts as
// the stable channel.
unsigned parse_release_channels(std::wstring_view list) {
    unsigned set = 0;
    for (;;) {
        const auto comma = list.find(L',');
        const std::wstring_view entry = trimmed(list.substr(0, comma));
        // For example, "2, 0,x" sets bit 2, then bit 0, and "x" sets bit 0 again, giving 5. An
        // empty list holds one empty entry, so it gives the stable channel only.
        if (entry.size() == 1 && entry[0] >= L'0' && entry[0] <= L'3')
            set |= 1u << (entry[0] - L'0');
        else
            set |= 1u;
        if (comma == std::wstring_view::npos) return set;
        list.remove_prefix(comma + 1);
    }
}

// Four dot-separated decimal numbers, nothing else.
std::optional<Version> parse_version(std::wstring_view text) {
    Version version{};
    for (std::size_t part = 0; part < version.size(); ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != L'.') return std::nullopt;
            text.remove_prefix(1);
        }
        if (text.empty() || text.front() < L'0' || text.front() > L'9') return std::nullopt;
        std::uint64_t number = 0;
        while (!text.empty() && text.front() >= L'0' && text.front() <= L'9') {
            number = number * 10 + static_cast<std::uint64_t>(text.front() - L'0');
            // The bound is checked after every digit, so the number never overflows and each part
            // stays within UINT32_MAX. Leading zeros are accepted.
            if (number > UINT32_MAX) return std::nullopt;
            text.remove_prefix(1);
        }
        version[part] = number;
    }
    // Trailing text is rejected, so "86.0.616.0.1" fails.
    if (!text.empty()) return std::nullopt;
    return version;
}

std::wstring without_trailing_separators(std::wstring_view path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    return std::wstring(path);
}

// For example, "C:\\rt\\" on x64 gives "C:\\rt\\EBWebView\\x64\\EmbeddedBrowserWebView.dll".
std::wstring runtime_dll_under(std::wstring_view folder) {
    return without_trailing_separators(folder) + L"\\EBWebView\\" + architecture + L"\\EmbeddedBrowserWebView.dll";
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A path with a drive letter, such as "C:x", or with a leading separator counts as not relative.
bool is_relative(std::wstring_view path) {
    const bool drive = path.size() >= 2 && path[1] == L':';
    const bool rooted = !path.empty() && (path[0] == L'\\' || path[0] == L'/');
    return !drive && !rooted;
}

// Reads the ProductVersion string from one fixed language table. Any failure gives an empty
// string, and the runtime is still returned.
std::wstring product_version(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<std::byte> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value, &length) ||
        value == nullptr || length == 0)
        return {};
    const auto* text = static_cast<const wchar_t*>(value);
    // The length from VerQueryValueW bounds the scan, so a missing terminator is not read past.
    return std::wstring(text, ::wcsnlen(text, length));
}

std::expected<EngineRuntime, HRESULT> fixed_version_runtime(std::wstring folder) {
    // Appending a separator lets a folder that ends in "Edge\\Application" match as well. Such
    // folders fail with ERROR_NOT_SUPPORTED.
    std::wstring lowered = without_trailing_separators(folder) + L"\\";
    for (auto& c : lowered) c = static_cast<wchar_t>(std::towlower(c));
    if (lowered.find(L"\\edge\\application\\") != std::wstring::npos) return std::unexpected(from_win32(ERROR_NOT_SUPPORTED));
    // A relative folder is taken from the executable's directory, not from the current directory.
    if (is_relative(folder)) folder = std::wstring(directory_of(module_path(nullptr))) + L"\\" + folder;

    EngineRuntime runtime;
    runtime.dll = runtime_dll_under(folder);
    if (!is_file(runtime.dll)) return std::unexpected(from_win32(ERROR_FILE_NOT_FOUND));
    runtime.version = product_version(runtime.dll);
    // The runtime type goes to the creation export as its second argument: 1 for a fixed-version
    // runtime, 0 for a registered one.
    runtime.runtime_type = 1;
    return runtime;
}

std::optional<EngineRuntime> registered_runtime(HKEY root, const Channel& channel) {
    // KEY_WOW64_32KEY reads the 32-bit registry view whatever the process's bitness.
    const auto folder = RegistryKey(root, channel.client_state_key, KEY_WOW64_32KEY).string(L"EBWebView");
    if (!folder) return std::nullopt;
    // The last part of the folder is the version; "...\\120.0.2210.91\\" gives "120.0.2210.91".
    const std::wstring version_folder = without_trailing_separators(*folder);
    const std::wstring_view version_text = file_name_of(version_folder);
    const auto version = parse_version(version_text);
    // A folder name that does not parse, or an older version, skips this root, and the search goes
    // on.
    if (!version || *version < minimum_version) return std::nullopt;

    EngineRuntime runtime;
    runtime.dll = runtime_dll_under(version_folder);
    if (!is_file(runtime.dll)) return std::nullopt;
    runtime.version = std::wstring(version_text);
    runtime.channel = channel.name;
    runtime.runtime_type = 0;
    return runtime;
}

}  // namespace

std::expected<EngineRuntime, HRESULT> find_engine_runtime() {
    const Overrides overrides;
    // The lambda gives every successful path one exit, so each of them gets the data folder and
    // the arguments attached below.
    auto runtime = [&]() -> std::expected<EngineRuntime, HRESULT> {
        const auto folder = overrides.text(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder");
        // An empty folder override counts as absent. A non-empty one decides the outcome even when
        // it fails, with no fallback to the channels.
        if (folder && !folder->empty()) return fixed_version_runtime(*folder);

        const auto listed = overrides.text(L"WEBVIEW2_RELEASE_CHANNELS", L"ReleaseChannels");
        const unsigned allowed = listed ? parse_release_channels(*listed) : all_channels;
        const auto kind = overrides.number(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"ChannelSearchKind");
        // Only a value that trims to "1" reverses the order; a DWORD policy of 1 becomes "1"
        // through to_wstring.
        const bool least_stable_first = kind && trimmed(*kind) == L"1";

        for (std::size_t step = 0; step < channels.size(); ++step) {
            // For example, with the least stable first, step 0 gives index 3, the last channel.
            const std::size_t index = least_stable_first ? channels.size() - 1 - step : step;
            if ((allowed & (1u << index)) == 0) continue;
            for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
                if (auto found = registered_runtime(root, channels[index])) return *found;
            }
        }
        return std::unexpected(from_win32(ERROR_FILE_NOT_FOUND));
    }();
    // A failure returns at once, and the two remaining overrides are not read.
    if (!runtime) return runtime;
    // No policy may name one data folder for every program.
    runtime->user_data_folder = overrides.text(L"WEBVIEW2_USER_DATA_FOLDER", L"UserDataFolder", false);
    runtime->additional_browser_arguments =
        overrides.text(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"AdditionalBrowserArguments");
    return runtime;
}

// Returns a load or lookup failure as an HRESULT made from the Win32 error; otherwise returns the
// export's own result.
HRESULT start_engine_environment(const EngineRuntime& runtime,
                                 const std::optional<std::wstring>& user_data_folder, IUnknown* options,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // The runtime's own dependencies are looked for beside it, not beside the program.
    HMODULE module = ::LoadLibraryExW(runtime.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) return from_win32(::GetLastError());
    const auto create = reinterpret_cast<CreateEnvironmentExport>(
        reinterpret_cast<void*>(::GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (create == nullptr) {
        const DWORD error = ::GetLastError();
        ::FreeLibrary(module);
        return from_win32(error);
    }
    // The runtime's own folder override wins over the caller's folder, and an empty folder is
    // passed as null.
    const std::optional<std::wstring>& folder = runtime.user_data_folder ? runtime.user_data_folder : user_data_folder;
    const HRESULT result =
        create(true, runtime.runtime_type, folder && !folder->empty() ? folder->c_str() : nullptr, options, handler);

    // The runtime says whether its objects still need its code.
    using CanUnloadExport = HRESULT(STDMETHODCALLTYPE*)();
    const auto can_unload =
        reinterpret_cast<CanUnloadExport>(reinterpret_cast<void*>(::GetProcAddress(module, "DllCanUnloadNow")));
    // The library is freed only when DllCanUnloadNow returns S_OK; otherwise it is left loaded
    // here.
    if (can_unload != nullptr && can_unload() == S_OK) ::FreeLibrary(module);
    return result;
}

// done is read by reference so that a handler dispatched here can set it. It is checked before
// each wait, so a flag that is already true returns at once, and a flag set later is seen only
// after a message has been dispatched.
void pump_messages_until(const bool& done) {
    MSG message;
    while (!done) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) exit_process(0);  // WM_QUIT
        if (got == -1) fatal("failed to read the main thread's messages: " + last_error().diagnostic());
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        // A fatal failure noted inside a dispatched handler ends the process with
        // fatal_exit_status after that message.
        if (fatal_failure_noted()) exit_process(fatal_exit_status);
    }
}

}  // namespace kabuk::win32
