#pragma once
// Media types as the bridge reads a request's "content-type".

#include <optional>
#include <string>
#include <string_view>

namespace kabuk::bridge {

struct MediaType {
    std::string type;     // lower case
    std::string subtype;  // lower case
    // https://mimesniff.spec.whatwg.org/#mime-type-essence
    std::string essence() const { return type + "/" + subtype; }
};

// https://mimesniff.spec.whatwg.org/#parse-a-mime-type; nullopt is failure.
std::optional<MediaType> parse_media_type(std::string_view input);

}  // namespace kabuk::bridge
