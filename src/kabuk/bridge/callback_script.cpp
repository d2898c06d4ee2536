#include "kabuk/bridge/callback_script.hpp"

#include <algorithm>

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

std::string json_parse_expression(std::string_view text) {
    std::string out(parse_open.size() + text.size() + count_escaped(text) + parse_close.size(), '\0');
    char* p = out.data();
    p = std::copy(parse_open.begin(), parse_open.end(), p);
    for (char c : text) {
        // A raw line break would end the single-quoted literal; JSON allows CR and LF as
        // whitespace, so a JSON text may hold them.
        if (needs_escape(c)) {
            *p++ = '\\';
            *p++ = c == '\n' ? 'n' : c == '\r' ? 'r' : c;
        } else {
            *p++ = c;
        }
    }
    std::copy(parse_close.begin(), parse_close.end(), p);
    return out;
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
