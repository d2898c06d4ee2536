#pragma once
// What the judging of page commands reads: the invocation key, the frontend address, the
// command authority (catalogue and grant tables behind one lock), the command group registry,
// the registered custom schemes and the application command handler.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kabuk/acl/catalogue.hpp"
#include "kabuk/acl/grants.hpp"
#include "kabuk/acl/judge.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::acl {

// The catalogue and the grant tables, fixed once the application is built.
class CommandAuthority {
public:
    CommandAuthority(PermissionCatalogue catalogue, CommandGrantTable grants);

    // Holds the authority's lock for its lifetime.
    class Locked {
    public:
        const CommandGrantTable& grants() const { return authority_->grants_; }
        const PermissionCatalogue& catalogue() const { return authority_->catalogue_; }

    private:
        friend class CommandAuthority;
        explicit Locked(const CommandAuthority& authority)
            : authority_(&authority), lock_(authority.mutex_) {}
        const CommandAuthority* authority_;
        std::unique_lock<std::mutex> lock_;
    };

    Locked lock() const { return Locked(*this); }

private:
    mutable std::mutex mutex_;
    PermissionCatalogue catalogue_;
    CommandGrantTable grants_;
};

// The command groups in registration order.
class CommandGroupRegistry {
public:
    void register_group(std::unique_ptr<CommandGroup> group);

    class Locked {
    public:
        // The first group, in registration order, whose name equals `name` exactly.
        CommandGroup* find(std::string_view name) const;
        std::vector<std::string_view> names() const;

    private:
        friend class CommandGroupRegistry;
        explicit Locked(const CommandGroupRegistry& registry)
            : registry_(&registry), lock_(registry.mutex_) {}
        const CommandGroupRegistry* registry_;
        std::unique_lock<std::mutex> lock_;
    };

    Locked lock() const { return Locked(*this); }

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<CommandGroup>> groups_;
};

// The handler behind a custom URI scheme that the application registers. Serving requests is
// the host side's business; the judging only asks whether a scheme of a name exists.
class CustomSchemeHandler {
public:
    virtual ~CustomSchemeHandler() = default;
};

class CustomSchemes {
public:
    void register_scheme(std::string name, std::shared_ptr<CustomSchemeHandler> handler);
    bool contains(std::string_view name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<CustomSchemeHandler>, std::less<>> schemes_;
};

// Serves command keys without the "plugin:" prefix.
class ApplicationCommandHandler {
public:
    virtual ~ApplicationCommandHandler() = default;
    // False: the handler does not know the command (declined); the channel stays with the
    // caller.
    virtual bool handle(CommandInvocation& call) = 0;
};

// The shell's default: knows no command.
class DecliningCommandHandler final : public ApplicationCommandHandler {
public:
    bool handle(CommandInvocation&) override { return false; }
};

struct JudgeState {
    JudgeState(std::string invoke_key, std::optional<url::Url> frontend_address,
               PermissionCatalogue catalogue, CommandGrantTable grants,
               LocalAddressForm local_address_form = compiled_local_address_form);

    JudgeState(const JudgeState&) = delete;
    JudgeState& operator=(const JudgeState&) = delete;

    void register_group(std::unique_ptr<CommandGroup> group) {
        groups.register_group(std::move(group));
    }
    void set_application_handler(std::unique_ptr<ApplicationCommandHandler> handler);

    // Same length and same bytes, compared in time that does not depend on where they differ.
    bool invoke_key_matches(std::string_view received) const;

    const std::optional<url::Url>& frontend_address() const { return frontend_address_; }
    LocalAddressForm local_address_form() const { return local_address_form_; }
    // "http://kabuk.localhost" or, with `https`, "https://kabuk.localhost"; "kabuk://localhost"
    // for either in the URI-scheme form.
    const url::Url& local_asset_address(bool https) const {
        return https ? asset_https_ : asset_http_;
    }
    ApplicationCommandHandler& application_handler() const { return *application_handler_; }

    CommandAuthority authority;
    CommandGroupRegistry groups;
    CustomSchemes schemes;

private:
    std::string invoke_key_;
    std::optional<url::Url> frontend_address_;
    LocalAddressForm local_address_form_;
    url::Url asset_http_;
    url::Url asset_https_;
    std::unique_ptr<ApplicationCommandHandler> application_handler_;
};

// Registers the shell's built-in command groups, in this order: path, event, window, webview,
// app, resources, image, menu. The channel group is registered after them by the application.
void register_builtin_groups(JudgeState& state);

}  // namespace kabuk::acl
