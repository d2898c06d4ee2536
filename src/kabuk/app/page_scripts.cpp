#include <string>
#include <string_view>
#include <vector>

#include "kabuk/app/application.hpp"
#include "kabuk/bridge/scripts.hpp"
#include "kabuk/context/application_context.hpp"

namespace kabuk {

std::vector<std::string> page_scripts_for(const ApplicationContext& context, const WindowDefinition& window,
                                          std::string_view transport_script) {
    return bridge::assemble_page_scripts(bridge::PageScriptInputs{
        transport_script, window.label, window.label, context.configuration.security.freeze_prototype,
        window.use_https_scheme, context.global_api_scripts ? &*context.global_api_scripts : nullptr});
}

}  // namespace kabuk
