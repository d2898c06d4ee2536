/*
 * Feeds posted message text to serve_posted_message through BridgeFixture and checks the exact
 * scripts written to the fixture's webview. good_message builds a well-formed message, and the
 * with, without and with_option helpers change one member of it. The tests check several paths:
 * ACL refusal, which depends on the source address; a wrong invoke key; malformed messages;
 * channel fetches; and the delivery of probe results. Probe results are delivered according to
 * customProtocolIpcBlocked and their size. Callback 11 marks the success path and 22 the error
 * path in every expected script.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "kabuk/bridge/callback_script.hpp"

namespace kabuk::bridge::testing {
namespace {

using nlohmann::json;

// Every shape check passes for this message, so any difference in output comes from the member a
// test changes. Note that customProtocolIpcBlocked starts as true.
json good_message(std::string cmd = "plugin:window|set_title") {
    return {{"cmd", std::move(cmd)},
            {"callback", 11},
            {"error", 22},
            {"options", {{"customProtocolIpcBlocked", true}}},
            {"payload", {{"title", "x"}}},
            {"__KABUK_INVOKE_KEY__", test_invoke_key}};
}

// Clearing the scripts first means each call returns only its own output, even when one fixture is
// posted to several times.
std::vector<std::string> post(BridgeFixture& fixture, std::string_view text,
                              std::string_view source = "https://film.solvari.com/films/1") {
    fixture.webview->scripts.clear();
    serve_posted_message(fixture.context(), fixture.webview, text, source);
    return fixture.webview->scripts;
}

// The default command from the default source is refused by the ACL, and the refusal text goes to
// error callback 22.
TEST(PostedMessage, RefusalRunsTheErrorCallback) {
    BridgeFixture fixture;
    EXPECT_EQ(post(fixture, good_message().dump()),
              std::vector<std::string>{
                  R"(window.__KABUK_INTERNALS__.runCallback(22, "Command plugin:window|set_title not allowed by ACL"))"});
}

// The same bare command gets "not found" from the default source but an ACL refusal from another
// host. This shows that the source address is checked before the command lookup.
TEST(PostedMessage, PageAddressIsTheSourceAddress) {
    BridgeFixture fixture;
    std::string text = good_message("set_title").dump();
    EXPECT_EQ(post(fixture, text),
              std::vector<std::string>{R"(window.__KABUK_INTERNALS__.runCallback(22, "Command set_title not found"))"});
    EXPECT_EQ(post(fixture, text, "https://other.example/"),
              std::vector<std::string>{
                  R"(window.__KABUK_INTERNALS__.runCallback(22, "Command set_title not allowed by ACL"))"});
    // An address that does not parse is no local page.
    EXPECT_EQ(post(fixture, text, ""),
              std::vector<std::string>{
                  R"(window.__KABUK_INTERNALS__.runCallback(22, "Command set_title not allowed by ACL"))"});
}

// A mismatched key produces no script at all, not even the error callback.
TEST(PostedMessage, WrongInvokeKeyRunsNothing) {
    BridgeFixture fixture;
    json message = good_message();
    message["__KABUK_INVOKE_KEY__"] = "wrong";
    EXPECT_TRUE(post(fixture, message.dump()).empty());
}

// console_text is the part expected after "JSON error: " inside the console.error call.
struct BadMessageCase {
    const char* name;
    std::string text;
    const char* console_text;
};

// Each helper starts from good_message, so a bad case differs from a good message in exactly one
// member.
std::string without(const char* member) {
    json message = good_message();
    message.erase(member);
    return message.dump();
}

std::string with(const char* member, json value) {
    json message = good_message();
    message[member] = std::move(value);
    return message.dump();
}

std::string with_option(const char* member, json value) {
    json message = good_message();
    message["options"][member] = std::move(value);
    return message.dump();
}

class BadMessageTest : public ::testing::TestWithParam<BadMessageCase> {};

// Building the expectation with json dump escapes quotes in the text just as a JavaScript string
// literal needs.
TEST_P(BadMessageTest, WritesTheConsoleErrorOnly) {
    BridgeFixture fixture;
    std::vector<std::string> scripts = post(fixture, GetParam().text);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "console.error(" + json(std::string("JSON error: ") + GetParam().console_text).dump() + ")");
}

// Parser rows expect nlohmann's parse_error wording; the rest expect the bridge's member checks,
// which name nested members by dotted path. In NumberOutOfRange, -2e400 exceeds the double range
// and fills columns 23 to 28. CallbackTooLarge uses 4294967296, one above the 32-bit maximum.
INSTANTIATE_TEST_SUITE_P(
    PostedMessage, BadMessageTest,
    ::testing::Values(
        BadMessageCase{"NotJson", "hello",
                       "syntax error while parsing value - invalid literal; last read: 'h' at line 1 column 1"},
        BadMessageCase{"Empty", "",
                       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal "
                       "at line 1 column 1"},
        BadMessageCase{"NotAnObject", "[1]", "the message must be a JSON object"},
        BadMessageCase{"NumberOutOfRange", "{\"cmd\":\"x\",\"callback\":-2e400}", "number out of range at line 1 column 28"},
        BadMessageCase{"MissingCmd", without("cmd"), "missing member \"cmd\""},
        BadMessageCase{"CmdNumber", with("cmd", 1), "member \"cmd\" must be a string"},
        BadMessageCase{"CallbackString", with("callback", "11"), "member \"callback\" must be an unsigned 32-bit number"},
        BadMessageCase{"CallbackNegative", with("callback", -1), "member \"callback\" must be an unsigned 32-bit number"},
        BadMessageCase{"CallbackTooLarge", with("callback", 4294967296u),
                       "member \"callback\" must be an unsigned 32-bit number"},
        BadMessageCase{"CallbackFraction", with("callback", 1.5), "member \"callback\" must be an unsigned 32-bit number"},
        BadMessageCase{"MissingError", without("error"), "missing member \"error\""},
        BadMessageCase{"OptionsArray", with("options", json::array()), "member \"options\" must be an object"},
        BadMessageCase{"HeadersArray", with_option("headers", json::array({"a", "b"})),
                       "member \"options.headers\" must be an object"},
        BadMessageCase{"HeaderNumber", with_option("headers", {{"Kabuk-Channel-Id", 1}}),
                       "member \"options.headers.Kabuk-Channel-Id\" must be a string"},
        BadMessageCase{"BlockedString", with_option("customProtocolIpcBlocked", "true"),
                       "member \"options.customProtocolIpcBlocked\" must be a boolean"},
        BadMessageCase{"MissingPayload", without("payload"), "missing member \"payload\""},
        BadMessageCase{"MissingInvokeKey", without("__KABUK_INVOKE_KEY__"), "missing member \"__KABUK_INVOKE_KEY__\""},
        BadMessageCase{"InvokeKeyNull", with("__KABUK_INVOKE_KEY__", nullptr),
                       "member \"__KABUK_INVOKE_KEY__\" must be a string"}),
    [](const auto& row) { return std::string(row.param.name); });

// The byte 0xFF is not valid UTF-8. The parser error quotes it, and the script must carry the
// replacement character's bytes instead.
TEST(PostedMessage, ParserMessageWithInvalidUtf8StaysValidScript) {
    BridgeFixture fixture;
    std::vector<std::string> scripts = post(fixture, "{\"cmd\":\"\xff\"}");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts[0].starts_with("console.error(\"JSON error: "));
    EXPECT_NE(scripts[0].find("\xEF\xBF\xBD"), std::string::npos) << scripts[0];
}

// Leaving out options still reaches the ACL refusal, so the member is optional.
TEST(PostedMessage, OptionsMayBeLeftOut) {
    BridgeFixture fixture;
    EXPECT_EQ(post(fixture, without("options")),
              std::vector<std::string>{
                  R"(window.__KABUK_INTERNALS__.runCallback(22, "Command plugin:window|set_title not allowed by ACL"))"});
}

// A result is stored in the cache and fetched through the channel command with its id in the
// Kabuk-Channel-Id header. The first fetch delivers it to callback 11. The second gets "data not
// found", showing that a fetch removes the entry.
TEST(PostedMessage, FetchReadsTheOptionHeaders) {
    BridgeFixture fixture;
    std::uint32_t id = fixture.cache.insert(acl::JsonResult{"{\"a\":1}"});
    json message = good_message(std::string(acl::channel_fetch_command));
    message["options"] = {{"headers", {{"Kabuk-Channel-Id", std::to_string(id)}}}, {"customProtocolIpcBlocked", false}};
    // The fetch command's own answer never goes through a channel.
    EXPECT_EQ(post(fixture, message.dump()),
              std::vector<std::string>{R"(window.__KABUK_INTERNALS__.runCallback(11, {"a":1}))"});
    EXPECT_EQ(post(fixture, message.dump()),
              std::vector<std::string>{R"(window.__KABUK_INTERNALS__.runCallback(22, "data not found"))"});
}

// Results of the probe command over the message channel, with and without channel delivery.
struct ResultCase {
    const char* name;
    acl::AnswerValue result;
    bool blocked;
    std::string script;
};

class ResultTest : public ::testing::TestWithParam<ResultCase> {};

// The cache must stay empty, because none of these small results is held for a later channel
// fetch.
TEST_P(ResultTest, IsDelivered) {
    BridgeFixture fixture;
    fixture.probe().next = GetParam().result;
    json message = good_message(std::string(probe_command));
    message["options"]["customProtocolIpcBlocked"] = GetParam().blocked;
    EXPECT_EQ(post(fixture, message.dump()), std::vector<std::string>{GetParam().script});
    EXPECT_EQ(fixture.cache.size(), 0u);
}

const std::string run = "window.__KABUK_INTERNALS__.runCallback(";

// JSON passes through unchanged, and an empty result leaves nothing after the comma. Raw bytes
// become a plain array when blocked and an ArrayBuffer otherwise. An error answer goes to callback
// 22.
INSTANTIATE_TEST_SUITE_P(
    PostedMessage, ResultTest,
    ::testing::Values(
        ResultCase{"ObjectBlocked", acl::JsonResult{"{\"a\":1}"}, true, run + "11, {\"a\":1})"},
        ResultCase{"ObjectThroughPlainChannel", acl::JsonResult{"{\"a\":1}"}, false, run + "11, {\"a\":1})"},
        ResultCase{"NumberNeverThroughChannel", acl::JsonResult{"5"}, false, run + "11, 5)"},
        ResultCase{"EmptyResult", acl::JsonResult{""}, false, run + "11, )"},
        ResultCase{"RawBlocked", acl::RawResult{{1, 2, 255}}, true, run + "11, [1,2,255])"},
        ResultCase{"RawThroughPlainChannel", acl::RawResult{{1, 2, 255}}, false,
                   run + "11, new Uint8Array([1,2,255]).buffer)"},
        ResultCase{"ErrorObject", acl::ErrorAnswer{json{{"code", 3}}}, false, run + "22, {\"code\":3})"}),
    [](const auto& row) { return std::string(row.param.name); });

// A 9002-byte result (9000 spaces inside brackets) sent with channel delivery allowed is held in
// the cache. The page is instead told to invoke the channel fetch command.
TEST(PostedMessage, LargeResultThroughChannelIsFetched) {
    BridgeFixture fixture;
    std::string big = "[" + std::string(9000, ' ') + "]";
    fixture.probe().next = acl::JsonResult{big};
    json message = good_message(std::string(probe_command));
    message["options"]["customProtocolIpcBlocked"] = false;
    std::vector<std::string> scripts = post(fixture, message.dump());
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts[0].starts_with(R"(window.__KABUK_INTERNALS__.invoke("plugin:__KABUK_CHANNEL__|fetch", null,)"))
        << scripts[0];
    EXPECT_EQ(fixture.cache.size(), 1u);
}

}  // namespace
}  // namespace kabuk::bridge::testing
