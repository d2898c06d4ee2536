#include "kabuk/bridge/callback_script.hpp"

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

// "JSON.parse('<text>')", with backslash, apostrophe and the two line breaks escaped so that
// the literal holds `text` unchanged.
std::string json_parse_literal(std::string_view text) {
    std::string out;
    out.reserve(parse_open.size() + text.size() + count_escaped(text) + parse_close.size());
    out += parse_open;
    for (char c : text) {
        // A raw line break would end the single-quoted literal; JSON allows CR and LF as
        // whitespace, so a JSON text may hold them.
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '\\' || c == '\'') out.push_back('\\');
            out.push_back(c);
        }
    }
    out += parse_close;
    return out;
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
        script += json_parse_literal(json);
    } else {
        script += json;
    }
    script += ')';
    return script;
}

}  // namespace kabuk::bridge
