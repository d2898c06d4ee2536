#include "kabuk/bridge/callback_script.hpp"

#include <algorithm>

#include "kabuk/bridge/scripts.hpp"
#include "kabuk/bridge/wire.hpp"

namespace kabuk::bridge {

namespace {

constexpr std::string_view parse_open = "JSON.parse('";
constexpr std::string_view parse_close = "')";

bool needs_escape(char c) { return c == '\\' || c == '\'' || c == '\n' || c == '\r'; }

std::size_t count_escaped(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += needs_escape(c) ? 1 : 0;
    return n;
}

}  // namespace

bool uses_json_parse_form(std::size_t size, std::size_t escaped) {
    if (size <= json_parse_form_threshold) return false;
    std::size_t form = parse_open.size() + size + escaped + parse_close.size();
    return form < json_parse_form_limit;
}

std::string format_callback_script(std::uint32_t callback, std::string_view json) {
    std::string script = "window.";
    script += wire::bridge_object;
    script += ".runCallback(";
    script += std::to_string(callback);
    script += ", ";
    bool object_or_array = !json.empty() && (json.front() == '{' || json.front() == '[');
    if (object_or_array && json.size() > json_parse_form_threshold &&
        uses_json_parse_form(json.size(), count_escaped(json))) {
        script += json_parse_expression(json);
    } else {
        script += json;
    }
    script += ')';
    return script;
}

}  // namespace kabuk::bridge
