/*
 * Lets the judging tests run one command through judge_page_command and read back what happened to
 * it. judge builds a CommandRequest from a page address, a command and a key, and gives the judge
 * a RecordingChannel. It returns the ChannelRecord that the channel writes into, and because the
 * record is shared it outlives the channel. make_state builds a JudgeState from the test key, an
 * optional frontend address and a grant table. ProbeGroup acts as a registered group whose answer
 * shows the command name and how many grants it received.
 */
#pragma once
// Small fakes for judging tests: a web view with labels, an answer channel that records what
// happened to it, and a command group that records the calls it takes.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kabuk/acl/judge.hpp"
#include "kabuk/acl/state.hpp"
#include "kabuk/url/url.hpp"

namespace kabuk::acl::testing_support {

// Throws rather than returning an empty optional, so a mistyped address in a test table fails the
// test at once instead of being judged as some other page.
inline url::Url parse_or_die(std::string_view text) {
    auto parsed = url::parse(text);
    if (!parsed) throw std::runtime_error("test address does not parse: " + std::string(text));
    return *parsed;
}

class FakeWebview final : public WebviewIdentity {
public:
    explicit FakeWebview(std::string webview = "main", std::string window = "main")
        : webview_(std::move(webview)), window_(std::move(window)) {}
    std::string webview_label() const override { return webview_; }
    std::string window_label() const override { return window_; }

private:
    std::string webview_;
    std::string window_;
};

// A test and its RecordingChannel share this record through a shared_ptr. answers counts every
// answer call, so a test can check that no channel was answered twice.
struct ChannelRecord {
    int answers = 0;
    bool destroyed = false;
    std::optional<AnswerValue> value;

    // "dropped", the error text, or "json:<text>" for a JSON result.
    std::string outcome() const {
        // No answer and a destroyed channel means the request was dropped; no answer and a live
        // channel means it is still pending. Once answers is above zero, answer has set value, so
        // the dereferences below work on a filled optional.
        if (answers == 0) return destroyed ? "dropped" : "pending";
        if (const auto* error = std::get_if<ErrorAnswer>(&*value)) {
            return error->value.is_string() ? error->value.get<std::string>()
                                            : "non-string error " + error->value.dump();
        }
        if (const auto* json = std::get_if<JsonResult>(&*value)) return "json:" + json->json;
        return "raw";
    }
};

class RecordingChannel final : public AnswerChannel {
public:
    explicit RecordingChannel(std::shared_ptr<ChannelRecord> record)
        : record_(std::move(record)) {}
    // Marking the record when the channel dies is what makes a silently discarded request visible
    // to the test.
    ~RecordingChannel() override { record_->destroyed = true; }
    void answer(AnswerValue value) override {
        ++record_->answers;
        record_->value = std::move(value);
    }

private:
    std::shared_ptr<ChannelRecord> record_;
};

// A group that takes the calls it knows and answers "json:"<name>:<grant count>".
class ProbeGroup final : public CommandGroup {
public:
    ProbeGroup(std::string name, std::vector<std::string> commands)
        : name_(std::move(name)), commands_(std::move(commands)) {}
    std::string_view name() const override { return name_; }
    bool handle(CommandInvocation& call) override {
        bool known = false;
        // Each comparison is exact and case-sensitive, so a near miss such as fetcH is not taken.
        for (const auto& command : commands_) known = known || command == call.command_name;
        if (!known) return false;
        // Moving the channel out makes this group its owner. The channel is destroyed when handle
        // returns, after it has answered.
        auto channel = std::move(call.channel);
        // A call without grants reports none, so fetch answers the JSON string fetch:none, which
        // outcome reads as json:"fetch:none".
        std::string grants = call.grants ? std::to_string(call.grants->size()) : "none";
        channel->answer(JsonResult{"\"" + std::string(call.command_name) + ":" + grants + "\""});
        return true;
    }

private:
    std::string name_;
    std::vector<std::string> commands_;
};

// Twenty bytes long. The tests build wrong keys by changing, dropping or adding single bytes.
inline constexpr std::string_view test_key = "0123456789abcdefghij";
inline constexpr std::string_view frontend = "https://film.solvari.com/";

inline std::shared_ptr<ChannelRecord> judge(const JudgeState& state, std::string_view page,
                                            std::string_view command,
                                            std::string_view key = test_key,
                                            const WebviewIdentity& webview = FakeWebview()) {
    auto record = std::make_shared<ChannelRecord>();
    CommandRequest request;
    request.command = std::string(command);
    request.page_address = parse_or_die(page);
    request.invoke_key = std::string(key);
    // The judge takes the channel; only the shared record stays with the caller.
    judge_page_command(state, std::move(request), webview,
                       std::make_unique<RecordingChannel>(record));
    return record;
}

inline CommandGrant local_grant(std::vector<std::string> windows = {"main"},
                                std::vector<std::string> webviews = {}) {
    // Grants access to local pages in the listed windows, with the last field left empty.
    return CommandGrant{LocalContext{}, std::move(windows), std::move(webviews), std::nullopt};
}

inline std::unique_ptr<JudgeState> make_state(
    CommandGrantTable grants = {}, std::optional<std::string_view> front = frontend,
    LocalAddressForm form = LocalAddressForm::localhost_subdomain) {
    std::optional<url::Url> address;
    // Passing nullopt for front builds a state that has no frontend address.
    if (front) address = parse_or_die(*front);
    return std::make_unique<JudgeState>(std::string(test_key), std::move(address),
                                        build_permission_catalogue(), std::move(grants), form);
}

}  // namespace kabuk::acl::testing_support
