/*
 * Builds and serves the state that the judging reads. This covers the command authority holding
 * the catalogue and grants, a mutex-guarded registry of command groups searched by name, and a
 * mutex-guarded map of custom schemes. JudgeState also parses both local asset addresses once at
 * construction, keeps the invoke key, and always holds some application handler.
 */
#include "kabuk/acl/state.hpp"

#include <cstddef>
#include <stdexcept>
#include <utility>

namespace kabuk::acl {
namespace {

url::Url parse_asset_address(LocalAddressForm form, std::string_view http_scheme) {
    std::string text(form == LocalAddressForm::uri_scheme ? local_asset_scheme : http_scheme);
    text += "://";
    text += form == LocalAddressForm::uri_scheme ? "localhost" : local_asset_host;
    auto parsed = url::parse(text);
    if (!parsed) throw std::logic_error("the local asset address does not parse");
    return *std::move(parsed);
}

}  // namespace

CommandAuthority::CommandAuthority(PermissionCatalogue catalogue, CommandGrantTable grants)
    : catalogue_(std::move(catalogue)), grants_(std::move(grants)) {}

void CommandGroupRegistry::register_group(std::unique_ptr<CommandGroup> group) {
    std::lock_guard lock(mutex_);
    groups_.push_back(std::move(group));
}

// Scans in registration order, so with two groups of the same name the first registered wins. The
// caller uses the pointer while still holding the registry lock, as judge_page_command does.
CommandGroup* CommandGroupRegistry::Locked::find(std::string_view name) const {
    for (const auto& group : registry_->groups_) {
        if (group->name() == name) return group.get();
    }
    return nullptr;
}

std::vector<std::string_view> CommandGroupRegistry::Locked::names() const {
    std::vector<std::string_view> out;
    out.reserve(registry_->groups_.size());
    for (const auto& group : registry_->groups_) out.push_back(group->name());
    return out;
}

void CustomSchemes::register_scheme(std::string name,
                                    std::shared_ptr<CustomSchemeHandler> handler) {
    std::lock_guard lock(mutex_);
    // Registering a name again replaces its handler instead of adding a second entry.
    schemes_.insert_or_assign(std::move(name), std::move(handler));
}

bool CustomSchemes::contains(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return schemes_.find(name) != schemes_.end();
}

JudgeState::JudgeState(std::string invoke_key, std::optional<url::Url> frontend_address,
                       PermissionCatalogue catalogue, CommandGrantTable grants,
                       LocalAddressForm local_address_form)
    : authority(std::move(catalogue), std::move(grants)),
      invoke_key_(std::move(invoke_key)),
      frontend_address_(std::move(frontend_address)),
      local_address_form_(local_address_form),
      asset_http_(parse_asset_address(local_address_form, "http")),
      asset_https_(parse_asset_address(local_address_form, "https")),
      application_handler_(std::make_unique<DecliningCommandHandler>()) {}

// A null handler falls back to the declining handler, so application_handler() always has an
// object to call.
void JudgeState::set_application_handler(std::unique_ptr<ApplicationCommandHandler> handler) {
    application_handler_ = handler ? std::move(handler)
                                   : std::make_unique<DecliningCommandHandler>();
}

bool JudgeState::invoke_key_matches(std::string_view received) const {
    // A length mismatch returns at once, so only guesses of the key's length reach the byte loop.
    if (received.size() != invoke_key_.size()) return false;
    // Fold every byte's difference in, so that the time taken does not tell how long a prefix
    // of the key a guess got right.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < received.size(); ++i) {
        // For example, key "abc" and guess "abd" differ only in their last bytes; 'c' ^ 'd' is
        // nonzero, so difference ends nonzero and the check fails.
        difference |= static_cast<unsigned char>(received[i] ^ invoke_key_[i]);
    }
    volatile unsigned char result = difference;
    return result == 0;
}

}  // namespace kabuk::acl
