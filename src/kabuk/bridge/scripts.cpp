/*
 * Renders the bridge's page scripts from embedded templates by filling named placeholders, and
 * assembles the ordered list of scripts that one web view receives. render_template does all the
 * filling: it substitutes each TemplateValue's placeholder over the whole text, in list order,
 * wrapping JSON values with json_parse_expression and inserting raw values unchanged. host_values
 * picks the message-channel line, operating-system name and path separators for the host, and the
 * render functions pass them in as JSON string literals made by json_string. assemble_page_scripts
 * combines the fixed scripts, the caller's transport script, the rendered metadata and init
 * bundle, and the path, event and drag plugins, each wrapped by plugin_script.
 */
#include "kabuk/bridge/scripts.hpp"

#include <nlohmann/json.hpp>

#include "kabuk/bridge/js/embedded_scripts.hpp"

namespace kabuk::bridge {
namespace {

using Kind = TemplateValue::Kind;

// Copies the text between matches and puts the value in place of each match, in one pass from left
// to right; "x__RAW_a__y__RAW_a__" with value "1" gives "x1y1". The search runs over the input,
// never over the output, so a value that itself contains the placeholder is not replaced again
// within this call.
std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view value) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (auto found = text.find(placeholder); found != std::string_view::npos;
         found = text.find(placeholder, start)) {
        result.append(text.substr(start, found - start));
        result.append(value);
        // Resumes the search just past the match, so matches never overlap.
        start = found + placeholder.size();
    }
    // Appends the tail after the last match, or the whole text when nothing matched.
    result.append(text.substr(start));
    return result;
}

// A JSON string literal; invalid UTF-8 becomes U+FFFD and everything outside ASCII is escaped,
// so the literal is safe anywhere in a script.
std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

struct HostValues {
    std::string_view message_channel_line;
    std::string_view os_name;
    std::string_view sep;
    std::string_view delimiter;
};

// Any value other than windows_host takes the Linux values: "/" and ":" rather than "\\" and ";".
HostValues host_values(HostPlatform host) {
    if (host == HostPlatform::windows_host) {
        return {js::ipc_windows, "windows", "\\", ";"};
    }
    return {js::ipc_linux, "linux", "/", ":"};
}

// Wraps a plugin script in a function that runs at once, so the plugin's top-level declarations
// stay local to that function and cannot clash with another plugin's.
std::string plugin_script(std::string_view script) {
    std::string wrapped = "(function () { ";
    wrapped.append(script);
    wrapped.append(" })();");
    return wrapped;
}

}  // namespace

std::string json_parse_expression(std::string_view json_text) {
    // Backslash and apostrophe as the single-quoted literal needs; the two line breaks too,
    // since a raw one would end the literal (JSON allows both as whitespace).
    std::size_t escaped = 0;
    for (char c : json_text) escaped += (c == '\\' || c == '\'' || c == '\n' || c == '\r') ? 1 : 0;
    std::string expression;
    // This is the exact final size: 12 characters for JSON.parse(' and 2 for '), plus one extra
    // byte for each escaped character, since each becomes two. For {"k":"it's"} (12 bytes, one
    // apostrophe) that is 12 + 1 + 14 = 27, the length of JSON.parse('{"k":"it\'s"}').
    expression.reserve(json_text.size() + escaped + 14);
    expression.append("JSON.parse('");
    for (char c : json_text) {
        switch (c) {
        case '\\': expression.append("\\\\"); break;
        case '\'': expression.append("\\'"); break;
        case '\n': expression.append("\\n"); break;
        case '\r': expression.append("\\r"); break;
        default: expression.push_back(c);
        }
    }
    expression.append("')");
    return expression;
}

std::string render_template(std::string_view script_template, std::span<const TemplateValue> values) {
    std::string text(script_template);
    for (const auto& value : values) {
        // Picks the prefix by kind, so a json value named os_name fills __TEMPLATE_os_name__, and
        // only a raw one fills __RAW_os_name__.
        std::string placeholder = value.kind == Kind::json ? "__TEMPLATE_" : "__RAW_";
        placeholder.append(value.name);
        placeholder.append("__");
        if (value.kind == Kind::json) {
            // Each replacement runs over the text that the previous ones left, so a placeholder
            // that arrives inside an earlier inserted script is filled by a value later in the
            // list, but not by one earlier in it.
            text = replace_all(text, placeholder, json_parse_expression(value.text));
        } else {
            text = replace_all(text, placeholder, value.text);
        }
    }
    return text;
}

std::string render_transport_script(std::string_view invoke_key, HostPlatform host) {
    // Each value is made a JSON string literal first, and render_template then wraps it in
    // JSON.parse, so the page gets the plain string: linux becomes JSON.parse('"linux"').
    const auto os_name = json_string(host_values(host).os_name);
    const auto command = json_string(fetch_channel_data_command);
    const auto key = json_string(invoke_key);
    const TemplateValue values[] = {
        {Kind::raw, "process_ipc_message_fn", js::process_ipc_message},
        {Kind::json, "os_name", os_name},
        {Kind::json, "fetch_channel_data_command", command},
        {Kind::json, "invoke_key", key},
    };
    return render_template(js::transport, values);
}

std::string render_transport_script(std::string_view invoke_key) {
    return render_transport_script(invoke_key, compiled_host_platform);
}

std::string render_init_bundle(const PageScriptInputs& inputs, HostPlatform host) {
    const auto os_name = json_string(host_values(host).os_name);
    // The pattern name is fixed here and does not depend on any input.
    const auto pattern = json_string("brownfield");
    const auto scheme = json_string(inputs.use_https_scheme ? "https" : "http");
    const auto function_name = json_string(listeners_function_name);
    const auto object_name = json_string(listeners_object_name);
    const TemplateValue values[] = {
        {Kind::raw, "freeze_prototype", inputs.freeze_prototype ? js::freeze_prototype : std::string_view{}},
        {Kind::raw, "pattern_script", js::pattern},
        {Kind::raw, "ipc_script", js::dispatcher},
        {Kind::raw, "core_script", js::core},
        {Kind::raw, "event_initialization_script", js::event_init},
        {Kind::json, "pattern", pattern},
        {Kind::json, "os_name", os_name},
        {Kind::json, "protocol_scheme", scheme},
        {Kind::json, "listeners_function_name", function_name},
        {Kind::json, "listeners_object_name", object_name},
    };
    return render_template(js::init, values);
}

std::string render_init_bundle(const PageScriptInputs& inputs) {
    return render_init_bundle(inputs, compiled_host_platform);
}

std::string render_listen_script(std::string_view event, std::uint32_t event_id, std::string_view target_json,
                                 std::uint32_t handler_id) {
    const auto object_name = json_string(listeners_object_name);
    const auto event_name = json_string(event);
    // The identifiers go in as decimal text marked json, so the page reads them as numbers:
    // event_id 42 becomes JSON.parse('42').
    const auto id = std::to_string(event_id);
    const auto handler = std::to_string(handler_id);
    const TemplateValue values[] = {
        {Kind::json, "listeners_object_name", object_name},
        {Kind::json, "event", event_name},
        {Kind::json, "event_id", id},
        {Kind::json, "target", target_json},
        {Kind::json, "handler_id", handler},
    };
    return render_template(js::listen, values);
}

std::string render_unlisten_script(std::string_view event, std::uint32_t event_id) {
    const auto object_name = json_string(listeners_object_name);
    const auto event_name = json_string(event);
    const auto id = std::to_string(event_id);
    const TemplateValue values[] = {
        {Kind::raw, "unregister_listener_function", js::unregister_listener},
        {Kind::json, "listeners_object_name", object_name},
        {Kind::json, "event", event_name},
        {Kind::json, "event_id", id},
    };
    return render_template(js::unlisten, values);
}

std::vector<std::string> assemble_page_scripts(const PageScriptInputs& inputs, HostPlatform host) {
    const auto platform = host_values(host);
    const auto window_label = json_string(inputs.window_label);
    const auto webview_label = json_string(inputs.webview_label);
    // The labels are JSON string literals but are marked raw, so they enter the metadata script as
    // literals written into it, not through JSON.parse.
    const TemplateValue metadata_values[] = {
        {Kind::raw, "window_label", window_label},
        {Kind::raw, "webview_label", webview_label},
    };
    const auto sep = json_string(platform.sep);
    const auto delimiter = json_string(platform.delimiter);
    const TemplateValue path_values[] = {
        {Kind::json, "sep", sep},
        {Kind::json, "delimiter", delimiter},
    };
    const auto object_name = json_string(listeners_object_name);
    const TemplateValue event_values[] = {
        {Kind::raw, "unregister_listener_function", js::unregister_listener},
        {Kind::json, "listeners_object_name", object_name},
    };

    std::vector<std::string> scripts;
    // The order of these pushes is the order the engine receives the scripts, with the transport
    // script going in exactly as the caller rendered it.
    scripts.emplace_back(platform.message_channel_line);
    scripts.emplace_back(js::bootstrap);
    scripts.emplace_back(inputs.transport_script);
    scripts.push_back(render_template(js::metadata, metadata_values));
    scripts.push_back(render_init_bundle(inputs, host));
    scripts.push_back(plugin_script(render_template(js::path, path_values)));
    scripts.push_back(plugin_script(render_template(js::event, event_values)));
    scripts.push_back(plugin_script(js::drag));
    // A null pointer adds nothing; otherwise the strings are copied in after every built-in
    // script.
    if (inputs.global_api_scripts != nullptr) {
        scripts.insert(scripts.end(), inputs.global_api_scripts->begin(), inputs.global_api_scripts->end());
    }
    return scripts;
}

std::vector<std::string> assemble_page_scripts(const PageScriptInputs& inputs) {
    return assemble_page_scripts(inputs, compiled_host_platform);
}

}  // namespace kabuk::bridge
