/*
 * Builds an AppBuilder from an invoke key and a transport script, with defaults for the rest, and
 * gives a build error its diagnostic text.
 */
#include "kabuk/app/application.hpp"

namespace kabuk {

AppBuilder AppBuilder::with_defaults(std::string invoke_key, std::string transport_script) {
    AppBuilder builder;
    builder.invoke_key = std::move(invoke_key);
    builder.transport_script = std::move(transport_script);
    builder.setup_hook = [](Application&) -> std::expected<void, std::string> { return {}; };
    builder.command_handler = std::make_unique<acl::DecliningCommandHandler>();
    return builder;
}

std::string BuildError::diagnostic() const { return "BuildError: " + message; }

}  // namespace kabuk
