/*
 * Derives, for one window definition, the scripts its web view gets and the first address it
 * loads, from the context's configuration.
 */
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kabuk/app/application.hpp"
#include "kabuk/bridge/scripts.hpp"
#include "kabuk/context/application_context.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk {

std::vector<std::string> page_scripts_for(const ApplicationContext& context, const WindowDefinition& window,
                                          std::string_view transport_script) {
    // Global API scripts go in as a pointer, null when the context has none.
    return bridge::assemble_page_scripts(bridge::PageScriptInputs{
        transport_script, window.label, window.label, context.configuration.security.freeze_prototype,
        window.use_https_scheme, context.global_api_scripts ? &*context.global_api_scripts : nullptr});
}

// An application page without a frontend address loads "about:blank". An empty path or
// "index.html" gives the frontend address itself. Any other path is parsed relative to the
// frontend address, and a path that does not parse falls back to the frontend address.
std::string page_address_for(const ApplicationContext& context, const WindowDefinition& window) {
    const url::Url* frontend = context.configuration.build.frontend_url();
    if (const auto* app_page = std::get_if<AppPage>(&window.page)) {
        if (!frontend) return "about:blank";
        if (app_page->path.empty() || app_page->path == "index.html") return std::string{frontend->href()};
        auto joined = url::parse(app_page->path, frontend);
        return joined ? std::string{joined->href()} : std::string{frontend->href()};
    }
    if (const auto* external = std::get_if<ExternalPage>(&window.page)) return external->address;
    // Any page that is neither an application page nor an external page is read as a custom-scheme
    // page; std::get throws if the variant holds something else.
    return std::get<CustomSchemePage>(window.page).address;
}

}  // namespace kabuk
