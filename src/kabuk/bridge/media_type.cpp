#include "kabuk/bridge/media_type.hpp"

#include <algorithm>

namespace kabuk::bridge {

namespace {

// https://fetch.spec.whatwg.org/#http-whitespace
bool is_http_whitespace(char c) { return c == '\n' || c == '\r' || c == '\t' || c == ' '; }

// https://mimesniff.spec.whatwg.org/#http-token-code-point
bool is_token_code_point(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), is_token_code_point);
}

std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

std::string_view trim_trailing_whitespace(std::string_view s) {
    while (!s.empty() && is_http_whitespace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// https://mimesniff.spec.whatwg.org/#parse-a-mime-type
std::optional<MediaType> parse_media_type(std::string_view input) {
    // 1. Remove any leading and trailing HTTP whitespace from input.
    while (!input.empty() && is_http_whitespace(input.front())) input.remove_prefix(1);
    input = trim_trailing_whitespace(input);

    // 2-3. Collect a sequence of code points that are not "/": the type.
    std::size_t slash = input.find('/');
    std::string_view type = input.substr(0, slash);

    // 4. If type is the empty string or does not solely contain HTTP token code points,
    //    then return failure.
    if (!is_token(type)) return std::nullopt;

    // 5. If position is past the end of input, then return failure.
    if (slash == std::string_view::npos) return std::nullopt;

    // 6-7. Advance past "/", collect a sequence of code points that are not ";": the subtype.
    std::string_view rest = input.substr(slash + 1);
    std::string_view subtype = rest.substr(0, rest.find(';'));

    // 8. Remove any trailing HTTP whitespace from subtype.
    subtype = trim_trailing_whitespace(subtype);

    // 9. If subtype is the empty string or does not solely contain HTTP token code points,
    //    then return failure.
    if (!is_token(subtype)) return std::nullopt;

    // 10. A new MIME type record whose type is type, in ASCII lowercase, and whose subtype is
    //     subtype, in ASCII lowercase.
    // NOTE: Steps 11 and 12 collect the parameters. No parameter can make parsing fail and
    //       the bridge reads only the essence, so they are not collected.
    return MediaType{ascii_lowercase(type), ascii_lowercase(subtype)};
}

}  // namespace kabuk::bridge
