/*
 * Delivers channel messages from the host to a page callback. A small body is sent directly as a
 * callback script. A larger one is parked in the ChannelDataCache and the page is sent a fetch
 * script. That script invokes the channel group's "fetch" command with the data identifier in a
 * header, and the group takes the body out of the cache and answers with it. Indexed channels
 * number their messages from a per-channel counter and close with an end marker.
 */
#include "kabuk/bridge/channel.hpp"

#include "kabuk/bridge/callback_script.hpp"
#include "kabuk/bridge/ipc.hpp"
#include "kabuk/bridge/wire.hpp"

namespace kabuk::bridge {

namespace {

// Data identifiers come from one counter for the whole process.
std::atomic<std::uint32_t> next_data_id{0};

// Plain channels pass the value unchanged; with index 3, the value "42" becomes "{ message: 42,
// index: 3 }", a script object literal rather than JSON.
std::string with_index(std::string value, std::optional<std::uint64_t> index) {
    if (!index) return value;
    return "{ message: " + value + ", index: " + std::to_string(*index) + " }";
}

}  // namespace

std::uint32_t ChannelDataCache::insert(ChannelBody body) {
    // The identifier is drawn before the lock, and relaxed ordering suffices since only uniqueness
    // matters. After the 32-bit counter wraps, insert_or_assign overwrites an entry still cached
    // under a reused identifier.
    std::uint32_t id = next_data_id.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(id, std::move(body));
    return id;
}

// The entry is erased as it is taken, so a second fetch of the same identifier finds nothing and
// the group answers "data not found".
std::optional<ChannelBody> ChannelDataCache::take(std::uint32_t data_id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(data_id);
    if (it == entries_.end()) return std::nullopt;
    ChannelBody body = std::move(it->second);
    entries_.erase(it);
    return body;
}

std::size_t ChannelDataCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::expected<std::uint32_t, std::string> parse_channel_text(std::string_view text) {
    if (!text.starts_with(channel_text_prefix)) return std::unexpected("invalid channel string");
    // For "__CHANNEL__:17" the digits after the prefix give 17; text without the prefix fails
    // before any parsing.
    std::optional<std::uint32_t> id = wire::parse_u32(text.substr(channel_text_prefix.size()));
    if (!id) return std::unexpected("invalid channel ID");
    return *id;
}

// With callback 9, data 5 and no index, the page invokes the fetch command with the header set to
// "5", then calls runCallback(9, response). With an index, the response is wrapped as in
// with_index, and a failed fetch is only logged.
std::string channel_fetch_script(std::uint32_t callback, std::uint32_t data_id,
                                 std::optional<std::uint64_t> index) {
    std::string bridge = "window." + std::string(wire::bridge_object);
    std::string script = bridge + ".invoke(";
    script += wire::json_string_literal(acl::channel_fetch_command);
    script += ", null, { headers: { ";
    script += wire::json_string_literal(wire::channel_id_header);
    script += ": ";
    script += wire::json_string_literal(std::to_string(data_id));
    script += " } }).then((response) => " + bridge + ".runCallback(";
    script += std::to_string(callback);
    script += ", ";
    script += with_index("response", index);
    script += ")).catch(console.error)";
    return script;
}

void send_channel_message(Channel& channel, ChannelBody body) {
    std::shared_ptr<PageWebview> webview = channel.webview_.lock();
    if (!webview) return;
    std::optional<std::uint64_t> index;
    // fetch_add returns the old value, so the first message gets index 0. The index is taken
    // before the route is chosen, so cached messages are numbered like inline ones.
    if (channel.kind_ == Channel::Kind::indexed)
        index = channel.counter_.fetch_add(1, std::memory_order_relaxed);

    // The bounds differ: a JSON body of 8191 bytes goes inline and one of 8192 goes through the
    // cache, while a raw body of 1023 bytes goes inline and one of 1024 does not.
    if (const auto* json = std::get_if<acl::JsonResult>(&body);
        json != nullptr && json->json.size() <= json_inline_max) {
        webview->evaluate_script(format_callback_script(channel.callback_, with_index(json->json, index)));
        return;
    }
    if (const auto* raw = std::get_if<acl::RawResult>(&body);
        raw != nullptr && raw->bytes.size() < raw_inline_limit) {
        // The bytes become a JSON array of numbers, so the page receives an ArrayBuffer holding
        // the same bytes.
        std::string value = "new Uint8Array(" + wire::bytes_as_json_array(raw->bytes) + ").buffer";
        webview->evaluate_script(format_callback_script(channel.callback_, with_index(std::move(value), index)));
        return;
    }
    // The body stays in the cache until the page fetches it; a page that never runs the fetch
    // script leaves it there.
    std::uint32_t data_id = channel.cache_.insert(std::move(body));
    webview->evaluate_script(channel_fetch_script(channel.callback_, data_id, index));
}

void close_channel(Channel& channel) {
    if (channel.kind_ != Channel::Kind::indexed) return;
    std::shared_ptr<PageWebview> webview = channel.webview_.lock();
    if (!webview) return;
    // The counter equals the number of messages indexed so far: after three messages the end
    // marker is "{ end: true, index: 3 }".
    std::uint64_t index = channel.counter_.load(std::memory_order_relaxed);
    webview->evaluate_script(
        format_callback_script(channel.callback_, "{ end: true, index: " + std::to_string(index) + " }"));
}

namespace {

class ChannelGroup final : public acl::CommandGroup {
public:
    explicit ChannelGroup(ChannelDataCache& cache) : cache_(cache) {}

    std::string_view name() const override { return acl::channel_group_name; }

    bool handle(acl::CommandInvocation& call) override {
        // Any other command is declined. "fetch" is claimed even when the channel was already
        // taken, and nothing is answered then.
        if (call.command_name != "fetch") return false;
        std::unique_ptr<acl::AnswerChannel> channel = std::move(call.channel);
        if (channel) channel->answer(fetch_channel_data(call.request.headers));
        return true;
    }

private:
    acl::AnswerValue fetch_channel_data(const HeaderList& headers) {
        std::optional<std::string_view> header = find_header(headers, wire::channel_id_header);
        std::optional<std::uint32_t> data_id;
        // The header must pass is_header_text before its value is parsed; a missing, malformed or
        // unparsable header gives the same error.
        if (header && wire::is_header_text(*header)) data_id = wire::parse_u32(*header);
        if (!data_id) return acl::ErrorAnswer{"missing channel id header"};
        std::optional<ChannelBody> body = cache_.take(*data_id);
        if (!body) return acl::ErrorAnswer{"data not found"};
        // The visit moves whichever alternative the body holds, JSON or raw, into the answer.
        return std::visit([](auto&& b) -> acl::AnswerValue { return std::move(b); }, std::move(*body));
    }

    ChannelDataCache& cache_;
};

}  // namespace

std::unique_ptr<acl::CommandGroup> make_channel_group(ChannelDataCache& cache) {
    return std::make_unique<ChannelGroup>(cache);
}

}  // namespace kabuk::bridge
