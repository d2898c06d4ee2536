/*
 * Tests the path that carries command output back to a page over a channel. parse_channel_text
 * reads a channel reference. send_channel_message writes small values straight into a runCallback
 * script and puts larger ones into a ChannelDataCache, leaving the page a fetch script that names
 * the cache entry. close_channel ends an indexed channel. Each test gets a fresh fake web view and
 * cache, and the channel is given both; the cache hands out identifiers and gives each entry up
 * once through take.
 */
#include <algorithm>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "kabuk/bridge/channel.hpp"

namespace kabuk::bridge::testing {
namespace {

const std::string run = "window.__KABUK_INTERNALS__.runCallback(";

struct ChannelTextCase {
    const char* name;
    const char* text;
    std::expected<std::uint32_t, std::string> result;
};

class ChannelTextTest : public ::testing::TestWithParam<ChannelTextCase> {};

TEST_P(ChannelTextTest, Parses) { EXPECT_EQ(parse_channel_text(GetParam().text), GetParam().result); }

// Only the exact prefix __CHANNEL__: passes, else the text is an invalid channel string; the rest
// must be a decimal number within 32 bits, with an optional plus sign and nothing before or after
// it, else it is an invalid channel ID.
INSTANTIATE_TEST_SUITE_P(
    Channel, ChannelTextTest,
    ::testing::Values(ChannelTextCase{"Plain", "__CHANNEL__:42", 42u},
                      ChannelTextCase{"Plus", "__CHANNEL__:+7", 7u},
                      ChannelTextCase{"Max", "__CHANNEL__:4294967295", 4294967295u},
                      ChannelTextCase{"ShorterThanPrefix", "__CHANNEL_", std::unexpected("invalid channel string")},
                      ChannelTextCase{"Empty", "", std::unexpected("invalid channel string")},
                      ChannelTextCase{"OtherPrefix", "__channel__:1", std::unexpected("invalid channel string")},
                      ChannelTextCase{"PrefixOnly", "__CHANNEL__:", std::unexpected("invalid channel ID")},
                      ChannelTextCase{"TooLarge", "__CHANNEL__:4294967296", std::unexpected("invalid channel ID")},
                      ChannelTextCase{"Negative", "__CHANNEL__:-1", std::unexpected("invalid channel ID")},
                      ChannelTextCase{"Trailing", "__CHANNEL__:1 ", std::unexpected("invalid channel ID")}),
    [](const auto& row) { return std::string(row.param.name); });

class ChannelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeWebview> webview = std::make_shared<FakeWebview>();
    ChannelDataCache cache;
};

TEST_F(ChannelTest, InlineLimits) {
    Channel channel(Channel::Kind::plain, 5, webview, cache);
    // The quoted string is exactly json_inline_max bytes long (two quotes plus json_inline_max - 2
    // letters), the largest JSON text that still goes inline.
    std::string json_max = "\"" + std::string(json_inline_max - 2, 'x') + "\"";
    send_channel_message(channel, acl::JsonResult{json_max});
    // Raw bytes stay inline only below raw_inline_limit and are written as a Uint8Array literal
    // whose buffer is passed.
    send_channel_message(channel, acl::RawResult{acl::RawBytes(raw_inline_limit - 1, 9)});
    ASSERT_EQ(webview->scripts.size(), 2u);
    EXPECT_EQ(webview->scripts[0], run + "5, " + json_max + ")");
    EXPECT_TRUE(webview->scripts[1].starts_with(run + "5, new Uint8Array([9,9,")) << webview->scripts[1].substr(0, 60);
    EXPECT_TRUE(webview->scripts[1].ends_with(",9]).buffer)"));
    EXPECT_EQ(cache.size(), 0u);

    // One byte more on each side, json_inline_max + 1 bytes of JSON and exactly raw_inline_limit
    // raw bytes, sends both to the cache: JSON's limit is inclusive, raw's is not.
    send_channel_message(channel, acl::JsonResult{"\"" + std::string(json_inline_max - 1, 'x') + "\""});
    send_channel_message(channel, acl::RawResult{acl::RawBytes(raw_inline_limit, 9)});
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(ChannelTest, LargeMessageIsFetchedOnce) {
    Channel channel(Channel::Kind::indexed, 8, webview, cache);
    send_channel_message(channel, acl::JsonResult{"{}"});
    // 2,000 bytes is past the raw inline limit, so this message is cached, while the "{}" before
    // it went inline as index 0.
    acl::RawBytes big(2'000, 1);
    send_channel_message(channel, acl::RawResult{big});
    ASSERT_EQ(webview->scripts.size(), 2u);
    ASSERT_EQ(cache.size(), 1u);

    // The fetch script names the entry; fetching it through the channel group takes it out.
    const std::string& script = webview->scripts[1];
    std::string marker = "\"Kabuk-Channel-Id\": \"";
    auto at = script.find(marker);
    ASSERT_NE(at, std::string::npos) << script;
    // The identifier runs from the end of the marker to the next quote.
    std::string id = script.substr(at + marker.size(), script.find('"', at + marker.size()) - at - marker.size());
    EXPECT_EQ(script, channel_fetch_script(8, static_cast<std::uint32_t>(std::stoul(id)), 1));
    EXPECT_EQ(script, "window.__KABUK_INTERNALS__.invoke(\"plugin:__KABUK_CHANNEL__|fetch\", null, { headers: { "
                      "\"Kabuk-Channel-Id\": \"" + id + "\" } }).then((response) => "
                      "window.__KABUK_INTERNALS__.runCallback(8, { message: response, index: 1 })).catch(console.error)");

    std::uint32_t data_id = static_cast<std::uint32_t>(std::stoul(id));
    std::optional<ChannelBody> body = cache.take(data_id);
    ASSERT_TRUE(body);
    // take gives back the very bytes sent and removes the entry, so a second take finds nothing.
    EXPECT_EQ(std::get<acl::RawResult>(*body).bytes, big);
    EXPECT_FALSE(cache.take(data_id));
}

TEST_F(ChannelTest, IndexedMessagesCarryTheirIndexAndEnd) {
    Channel channel(Channel::Kind::indexed, 3, webview, cache);
    // The indices count messages in order, and closing adds the end marker with the next index,
    // here 2.
    send_channel_message(channel, acl::JsonResult{"\"a\""});
    send_channel_message(channel, acl::RawResult{{1}});
    close_channel(channel);
    EXPECT_EQ(webview->scripts,
              (std::vector<std::string>{run + "3, { message: \"a\", index: 0 })",
                                        run + "3, { message: new Uint8Array([1]).buffer, index: 1 })",
                                        run + "3, { end: true, index: 2 })"}));
}

TEST_F(ChannelTest, PlainChannelHasNoEndMarker) {
    // A plain channel writes nothing when closed.
    Channel channel(Channel::Kind::plain, 3, webview, cache);
    close_channel(channel);
    EXPECT_TRUE(webview->scripts.empty());
}

TEST_F(ChannelTest, GoneWebviewGetsNothingCached) {
    Channel channel(Channel::Kind::indexed, 3, webview, cache);
    // With the test's only handle gone, a 5,000-byte message, larger than the 2,000 bytes cached
    // above, leaves nothing in the cache.
    webview.reset();
    send_channel_message(channel, acl::RawResult{acl::RawBytes(5'000, 0)});
    close_channel(channel);
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(ChannelTest, DataIdentifiersAreUniqueAcrossThreads) {
    std::vector<std::uint32_t> ids(400);
    std::vector<std::thread> threads;
    // Four threads insert 100 entries each at once; each writes only its own slots t * 100 + i, so
    // the vector needs no lock.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) ids[static_cast<std::size_t>(t * 100 + i)] = cache.insert(acl::JsonResult{"1"});
        });
    for (auto& thread : threads) thread.join();
    // After sorting, adjacent_find finds no equal neighbours only if every identifier is unique,
    // and the size of 400 shows no insertion was lost.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(cache.size(), 400u);
}

}  // namespace
}  // namespace kabuk::bridge::testing
