#pragma once
// The bridge scripts that every page receives, and their rendering from templates.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kabuk::bridge {

// A placeholder's value: "__TEMPLATE_<name>__" takes a JSON text (rendered as
// JSON.parse('...')), "__RAW_<name>__" takes a script text inserted unchanged.
struct TemplateValue {
    enum class Kind { json, raw } kind;
    std::string_view name;
    std::string_view text;
};

// Replacements are made one after another over the whole text.
std::string render_template(std::string_view script_template, std::span<const TemplateValue> values);

// The script expression that yields the value of `json_text` at run time:
// JSON.parse('<json_text with a backslash before every backslash and apostrophe, and the
// line breaks written as \n and \r>').
std::string json_parse_expression(std::string_view json_text);

// The host whose values the scripts are rendered with (message channel, operating-system name,
// path separators, local addresses).
enum class HostPlatform { linux_host, windows_host };

#ifdef _WIN32
inline constexpr HostPlatform compiled_host_platform = HostPlatform::windows_host;
#else
inline constexpr HostPlatform compiled_host_platform = HostPlatform::linux_host;
#endif

// Names the host side uses to reach the page's bridge.
inline constexpr std::string_view bridge_object_name = "__KABUK_INTERNALS__";
inline constexpr std::string_view listeners_function_name = "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view listeners_object_name = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view event_internals_name = "__KABUK_EVENT_PLUGIN_INTERNALS__";
inline constexpr std::string_view fetch_channel_data_command = "plugin:__KABUK_CHANNEL__|fetch";

// The transport script with the run's invocation key, for this host. Rendered once per run.
std::string render_transport_script(std::string_view invoke_key);
std::string render_transport_script(std::string_view invoke_key, HostPlatform host);

struct PageScriptInputs {
    std::string_view transport_script;  // rendered once per run
    std::string_view window_label;
    std::string_view webview_label;
    bool freeze_prototype = false;
    bool use_https_scheme = false;
    const std::vector<std::string>* global_api_scripts = nullptr;  // absent: null
};

// The init bundle: the prototype-freeze line (when asked for), the pattern, the dispatcher, the
// core and the event initialisation, run inside one function.
std::string render_init_bundle(const PageScriptInputs& inputs);
std::string render_init_bundle(const PageScriptInputs& inputs, HostPlatform host);

// The script the host evaluates in a page to register one listener of `event` there: under
// its event identifier, the listener's target (a JSON value) and its handler's callback
// identifier.
std::string render_listen_script(std::string_view event, std::uint32_t event_id, std::string_view target_json,
                                 std::uint32_t handler_id);

// The script that unregisters it: the lookup of the event internals' unregisterListener, which
// removes the listener's handler from the callback registry.
std::string render_unlisten_script(std::string_view event, std::uint32_t event_id);

// The scripts in the order the engine receives them, for one web view.
std::vector<std::string> assemble_page_scripts(const PageScriptInputs& inputs);
std::vector<std::string> assemble_page_scripts(const PageScriptInputs& inputs, HostPlatform host);

}  // namespace kabuk::bridge
