#pragma once
// Channels: streams of messages from the host to one page callback, and the data cache from
// which pages fetch the messages too large to send inline.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "kabuk/acl/judge.hpp"

namespace kabuk::bridge {

class PageWebview;  // kabuk/bridge/ipc.hpp

// One message body: JSON text or raw bytes.
using ChannelBody = std::variant<acl::JsonResult, acl::RawResult>;

// Message bodies waiting to be fetched by their page, by data identifier. One per application;
// an entry lives until it is fetched.
class ChannelDataCache {
public:
    // Stores `body` under a new data identifier and gives that identifier.
    std::uint32_t insert(ChannelBody body);
    // Takes the entry out, so that each is fetched once.
    std::optional<ChannelBody> take(std::uint32_t data_id);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uint32_t, ChannelBody> entries_;
};

// The text by which a page names a channel: the prefix and the callback identifier in decimal.
inline constexpr std::string_view channel_text_prefix = "__CHANNEL__:";
// The callback identifier of a channel text, or "invalid channel string" / "invalid channel ID".
std::expected<std::uint32_t, std::string> parse_channel_text(std::string_view text);

// JSON bodies up to this size, and raw bodies below raw_inline_limit, are sent inline.
inline constexpr std::size_t json_inline_max = 8'191;
inline constexpr std::size_t raw_inline_limit = 1'024;

class Channel {
public:
    // Indexed: made from a page's channel text, its messages carry their index. Plain: made by
    // the host from a callback identifier to deliver one answer.
    enum class Kind : std::uint8_t { indexed, plain };

    Channel(Kind kind, std::uint32_t callback, std::weak_ptr<PageWebview> webview,
            ChannelDataCache& cache)
        : kind_(kind), callback_(callback), webview_(std::move(webview)), cache_(cache) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    Kind kind() const { return kind_; }
    std::uint32_t callback() const { return callback_; }

private:
    friend void send_channel_message(Channel& channel, ChannelBody body);
    friend void close_channel(Channel& channel);

    Kind kind_;
    std::uint32_t callback_;
    std::atomic<std::uint64_t> counter_{0};
    std::weak_ptr<PageWebview> webview_;
    ChannelDataCache& cache_;
};

// Delivers one message: inline as a callback script, or through the cache and a fetch script.
// Nothing happens when the channel's web view is gone.
void send_channel_message(Channel& channel, ChannelBody body);
// Sends the end marker of an indexed channel; a plain channel has none.
void close_channel(Channel& channel);

// The script that makes the page fetch data `data_id` and hand it to the channel's callback.
std::string channel_fetch_script(std::uint32_t callback, std::uint32_t data_id,
                                 std::optional<std::uint64_t> index);

// The channel group "__KABUK_CHANNEL__" with its one command "fetch".
std::unique_ptr<acl::CommandGroup> make_channel_group(ChannelDataCache& cache);

}  // namespace kabuk::bridge
