#pragma once
// Request and answer headers as the bridge passes them around: in order, names as received.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kabuk {

struct Header {
    std::string name;
    std::string value;
};

using HeaderList = std::vector<Header>;

// The value of the first header whose name equals `name` ignoring ASCII case.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

}  // namespace kabuk
