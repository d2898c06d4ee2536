// What the context tests need of the URL parser beyond the bridge tests' stand-in, built only
// while kabuk_url has no sources of its own.

#include "kabuk/url/url.hpp"

namespace kabuk::url {

std::string_view Url::pathname() const {
    return std::string_view(href_).substr(port_end_, pathname_end_ - port_end_);
}

std::string_view ParseError::message() const { return "invalid URL"; }

}  // namespace kabuk::url
