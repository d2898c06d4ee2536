// The shell's built-in command groups. Each recognises exactly the commands it serves, by the
// names the catalogue spells; this shell serves none of them, so every recognised call is
// answered with an error that says so.

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kabuk/acl/command_lists.hpp"
#include "kabuk/acl/state.hpp"

namespace kabuk::acl {
namespace {

using namespace std::string_view_literals;

// Serves one catalogue group: commands_ holds the group's catalogue commands minus the declined
// ones, and handle claims only those, answering each with an error.
class BuiltinCommandGroup final : public CommandGroup {
public:
    BuiltinCommandGroup(std::string_view name, std::span<const std::string_view> declined,
                        std::span<const std::string_view> need_image_decoding)
        : name_(name), need_image_decoding_(need_image_decoding.begin(),
                                            need_image_decoding.end()) {
        // Catalogue order is kept; a declined command is left out, so handle returns false for it
        // and this group does not claim it.
        for (auto command : detail::catalogue_commands(name)) {
            if (std::find(declined.begin(), declined.end(), command) == declined.end()) {
                commands_.push_back(command);
            }
        }
    }

    std::string_view name() const override { return name_; }

    bool handle(CommandInvocation& call) override {
        const std::string_view command = call.command_name;
        // Lookup is a linear search over the group's commands.
        if (std::find(commands_.begin(), commands_.end(), command) == commands_.end()) {
            return false;
        }
        // The channel is taken out of the call; with no channel the command still counts as
        // handled, but nothing is answered.
        std::unique_ptr<AnswerChannel> channel = std::move(call.channel);
        if (!channel) return true;
        // For example "command from_path needs image decoding support, which is not built in", or
        // "command set_title is not available".
        std::string text = "command ";
        text += command;
        if (std::find(need_image_decoding_.begin(), need_image_decoding_.end(), command) !=
            need_image_decoding_.end()) {
            text += " needs image decoding support, which is not built in";
        } else {
            text += " is not available";
        }
        channel->answer(ErrorAnswer{nlohmann::json(std::move(text))});
        return true;
    }

private:
    // Only a view: the name must outlive the group, which holds for the string literals
    // register_builtin_groups passes.
    std::string_view name_;
    std::vector<std::string_view> commands_;
    std::vector<std::string_view> need_image_decoding_;
};

constexpr std::array<std::string_view, 0> none{};
constexpr std::array app_declined{"register_listener"sv, "remove_listener"sv};
constexpr std::array webview_declined{"internal_toggle_devtools"sv};
constexpr std::array window_declined{"activity_name"sv, "scene_identifier"sv,
                                     "set_badge_label"sv};
constexpr std::array image_decoding{"from_bytes"sv, "from_path"sv};

}  // namespace

// Registers eight groups in this order; only window, webview and app decline commands, and only
// image gives its own message, for from_bytes and from_path.
void register_builtin_groups(JudgeState& state) {
    auto add = [&state](std::string_view name, std::span<const std::string_view> declined,
                        std::span<const std::string_view> decoding) {
        state.register_group(std::make_unique<BuiltinCommandGroup>(name, declined, decoding));
    };
    add("path", none, none);
    add("event", none, none);
    add("window", window_declined, none);
    add("webview", webview_declined, none);
    add("app", app_declined, none);
    add("resources", none, none);
    add("image", none, image_decoding);
    add("menu", none, none);
}

}  // namespace kabuk::acl
