/*
 * Finds the first header in list order whose name matches, ignoring ASCII case.
 */
#include "kabuk/support/headers.hpp"

#include <algorithm>

namespace kabuk {

namespace {
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
    for (const Header& h : headers) {
        // The size test comes first so that std::equal never reads past `name`; "Content-Type"
        // matches "content-type", and bytes outside A–Z must match exactly.
        if (h.name.size() == name.size() &&
            std::equal(h.name.begin(), h.name.end(), name.begin(),
                       [](char a, char b) { return ascii_lower(a) == ascii_lower(b); }))
            return std::string_view(h.value);
    }
    return std::nullopt;
}

}  // namespace kabuk
