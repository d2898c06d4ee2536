/*
 * Builds the engine's argument text from a window definition and reads the same text back into the
 * switches an engine without a browser command line can honour. The reader looks only for the
 * exact autoplay switch and a proxy switch, matching what the composer writes.
 */
#include "kabuk/window/engine_arguments.hpp"

#include <cstring>

#include "kabuk/url/url.hpp"

namespace kabuk::window {
namespace {

constexpr std::string_view disabled_features =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
constexpr std::string_view autoplay_switch = "--autoplay-policy=no-user-gesture-required";
constexpr std::string_view proxy_switch = "--proxy-server=";

}  // namespace

std::expected<std::string, std::string> compose_engine_arguments(const WindowDefinition& definition) {
    // Explicit arguments replace the defaults entirely, so the proxy URL is then neither checked
    // nor added.
    if (definition.additional_browser_args) return *definition.additional_browser_args;

    std::string arguments{disabled_features};
    arguments += ' ';
    arguments += autoplay_switch;

    if (definition.proxy_url) {
        auto proxy = url::parse(*definition.proxy_url);
        if (!proxy) return std::unexpected(std::string{invalid_proxy_url});
        const std::string_view scheme = proxy->scheme();
        // Any other scheme, such as https, fails with the same message.
        if (scheme != "http" && scheme != "socks5") {
            return std::unexpected(std::string{invalid_proxy_url});
        }
        // Credentials, path and query are not passed. The port view is empty for no port and
        // for the scheme's default port, so the switch then ends with the colon.
        arguments += ' ';
        arguments += proxy_switch;
        arguments += scheme;
        arguments += "://";
        arguments += proxy->hostname();
        arguments += ':';
        arguments += proxy->port();
    }
    return arguments;
}

EngineSwitches interpret_engine_arguments(std::string_view arguments) {
    EngineSwitches switches;
    std::size_t at = 0;
    while (at < arguments.size()) {
        const std::size_t end = arguments.find(' ', at);
        const std::string_view word =
            arguments.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (word == autoplay_switch) {
            switches.autoplay_without_gesture = true;
        } else if (word.starts_with(proxy_switch) && word.size() > proxy_switch.size()) {
            switches.proxy_server = std::string{word.substr(proxy_switch.size())};
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return switches;
}

bool automation_requested(const char* value) {
    // A null value means unset; values such as "TRUE" or "1" do not count.
    return value != nullptr && std::strcmp(value, "true") == 0;
}

}  // namespace kabuk::window
