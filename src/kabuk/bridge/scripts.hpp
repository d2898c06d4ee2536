#pragma once
// The bridge scripts that every page receives, and their rendering from templates.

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

// The transport script with the run's invocation key, for this host. Rendered once per run.
std::string render_transport_script(std::string_view invoke_key);

struct PageScriptInputs {
    std::string_view transport_script;  // rendered once per run
    std::string_view window_label;
    std::string_view webview_label;
    bool freeze_prototype = false;
    bool use_https_scheme = false;
    const std::vector<std::string>* global_api_scripts = nullptr;  // absent: null
};

// The scripts in the order the engine receives them, for one web view.
std::vector<std::string> assemble_page_scripts(const PageScriptInputs& inputs);

}  // namespace kabuk::bridge
