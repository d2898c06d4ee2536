/*
 * Drives serve_ipc_request through BridgeFixture with requests that differ from a good one in one
 * part, and checks the responder's answer. A method other than POST or OPTIONS gets 405. For POST,
 * a missing web view is reported before any header check; then the content type, invoke key,
 * origin, callback and error headers are checked in that order, then the body's media type and
 * JSON syntax, each failure a 500 with plain text. A request that passes reaches the ACL, which
 * answers 200 with Kabuk-Response set to ok or error, while a wrong invoke key gets no answer at
 * all.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixture.hpp"

namespace kabuk::bridge::testing {
namespace {

using nlohmann::json;

// Every answer in these tests, failures included, carries these two headers, which let a page on
// any origin read Kabuk-Response.
void expect_cross_origin_headers(const IpcResponse& response) {
    EXPECT_EQ(header(response, "access-control-allow-origin"), "*");
    EXPECT_EQ(header(response, "access-control-expose-headers"), "Kabuk-Response");
}

struct MethodCase {
    const char* name;
    const char* method;
    int status;
    const char* content_type;  // null: no content type
    const char* body;
};

class MethodTest : public ::testing::TestWithParam<MethodCase> {};

// The method is compared exactly, so lower-case post gets 405; OPTIONS gets 200 with no content
// type and an empty body, and neither answer carries Kabuk-Response.
TEST_P(MethodTest, AnswersByMethod) {
    BridgeFixture fixture;
    IpcRequest request = BridgeFixture::good_request();
    // Only the method changes; the rest of the request would pass every check.
    request.method = GetParam().method;
    ResponseSlot slot = fixture.serve(std::move(request));
    ASSERT_TRUE(slot.response);
    EXPECT_EQ(slot.response->status, GetParam().status);
    if (GetParam().content_type)
        EXPECT_EQ(header(*slot.response, "content-type"), GetParam().content_type);
    else
        EXPECT_EQ(header(*slot.response, "content-type"), std::nullopt);
    EXPECT_EQ(body_text(*slot.response), GetParam().body);
    expect_cross_origin_headers(*slot.response);
    EXPECT_EQ(header(*slot.response, "Kabuk-Response"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Ipc, MethodTest,
    ::testing::Values(MethodCase{"Get", "GET", 405, "text/plain", "only POST and OPTIONS are allowed"},
                      MethodCase{"Put", "PUT", 405, "text/plain", "only POST and OPTIONS are allowed"},
                      MethodCase{"LowerCasePost", "post", 405, "text/plain", "only POST and OPTIONS are allowed"},
                      MethodCase{"Options", "OPTIONS", 200, nullptr, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Ipc, OptionsAllowsEveryHeader) {
    BridgeFixture fixture;
    IpcRequest request = BridgeFixture::good_request();
    request.method = "OPTIONS";
    ResponseSlot slot = fixture.serve(std::move(request));
    ASSERT_TRUE(slot.response);
    // With allow-headers set to *, a preflight permits the custom Kabuk-* request headers.
    EXPECT_EQ(header(*slot.response, "access-control-allow-headers"), "*");
}

TEST(Ipc, GoneWebviewFailsBeforeTheChecks) {
    BridgeFixture fixture;
    IpcRequest request = BridgeFixture::good_request();
    // Every header is removed, yet the answer names the missing web view, so that check runs
    // first.
    request.headers.clear();
    ResponseSlot slot = fixture.serve(std::move(request), false);
    ASSERT_TRUE(slot.response);
    EXPECT_EQ(slot.response->status, 500);
    EXPECT_EQ(header(*slot.response, "content-type"), "text/plain");
    EXPECT_EQ(body_text(*slot.response), "failed to acquire webview reference");
    expect_cross_origin_headers(*slot.response);
}

// One change to a good request, and the text of the check that it fails.
struct CheckCase {
    const char* name;
    std::function<void(IpcRequest&)> change;
    const char* text;
};

// Replaces the first header with this exact name, case included, or appends a new one.
void set_header(IpcRequest& request, std::string_view name, std::string value) {
    for (Header& h : request.headers)
        if (h.name == name) {
            h.value = std::move(value);
            return;
        }
    request.headers.push_back({std::string(name), std::move(value)});
}

// Removes every header with this exact name.
void drop_header(IpcRequest& request, std::string_view name) {
    std::erase_if(request.headers, [&](const Header& h) { return h.name == name; });
}

void set_body(IpcRequest& request, std::string_view body) { request.body.assign(body.begin(), body.end()); }

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, FailsWithTheCheckText) {
    BridgeFixture fixture;
    IpcRequest request = BridgeFixture::good_request();
    // The row's change is applied to an otherwise good request, so the failure text names the one
    // check it breaks.
    GetParam().change(request);
    ResponseSlot slot = fixture.serve(std::move(request));
    ASSERT_TRUE(slot.response);
    EXPECT_EQ(slot.response->status, 500);
    EXPECT_EQ(header(*slot.response, "content-type"), "text/plain");
    EXPECT_EQ(body_text(*slot.response), GetParam().text);
    EXPECT_EQ(header(*slot.response, "Kabuk-Response"), std::nullopt);
    expect_cross_origin_headers(*slot.response);
}

// Each row breaks one check; the rows that break two show which comes first.
INSTANTIATE_TEST_SUITE_P(
    Ipc, CheckTest,
    ::testing::Values(
        CheckCase{"ContentTypeWithoutSubtype", [](auto& r) { set_header(r, "Content-Type", "application"); },
                  "unknown content type"},
        CheckCase{"ContentTypeEmpty", [](auto& r) { set_header(r, "Content-Type", ""); }, "unknown content type"},
        CheckCase{"ContentTypeBeforeInvokeKey",
                  [](auto& r) {
                      // "/json" has no type before the slash, so the content type check fails
                      // before the missing invoke key is seen.
                      set_header(r, "Content-Type", "/json");
                      drop_header(r, "Kabuk-Invoke-Key");
                  },
                  "unknown content type"},
        CheckCase{"MissingInvokeKey", [](auto& r) { drop_header(r, "Kabuk-Invoke-Key"); },
                  "missing Kabuk-Invoke-Key header"},
        CheckCase{"InvokeKeyNotText", [](auto& r) { set_header(r, "Kabuk-Invoke-Key", "k\x01y"); },
                  "invoke key header value must be a string"},
        CheckCase{"InvokeKeyBeforeOrigin",
                  [](auto& r) {
                      // With both missing, the invoke key is reported, so it is checked before the
                      // origin.
                      drop_header(r, "Kabuk-Invoke-Key");
                      drop_header(r, "Origin");
                  },
                  "missing Kabuk-Invoke-Key header"},
        CheckCase{"MissingOrigin", [](auto& r) { drop_header(r, "Origin"); }, "missing Origin header"},
        CheckCase{"OriginNotText", [](auto& r) { set_header(r, "Origin", "https://film.solvari.com\x7f"); },
                  "Origin header value must be a string"},
        CheckCase{"OriginOpaque", [](auto& r) { set_header(r, "Origin", "null"); }, "Origin header is not a valid URL"},
        CheckCase{"OriginRelative", [](auto& r) { set_header(r, "Origin", "/page"); },
                  "Origin header is not a valid URL"},
        CheckCase{"OriginBeforeCallback",
                  [](auto& r) {
                      // The opaque origin "null" is refused as a URL before the missing callback
                      // is seen.
                      set_header(r, "Origin", "null");
                      drop_header(r, "Kabuk-Callback");
                  },
                  "Origin header is not a valid URL"},
        CheckCase{"MissingCallback", [](auto& r) { drop_header(r, "Kabuk-Callback"); }, "missing Kabuk-Callback header"},
        CheckCase{"CallbackNotText", [](auto& r) { set_header(r, "Kabuk-Callback", "1\xc3\xa9"); },
                  "callback header value must be a string"},
        CheckCase{"CallbackEmpty", [](auto& r) { set_header(r, "Kabuk-Callback", ""); },
                  "callback header value must be a numeric string"},
        CheckCase{"CallbackOneAboveMax", [](auto& r) { set_header(r, "Kabuk-Callback", "4294967296"); },
                  "callback header value must be a numeric string"},
        CheckCase{"CallbackNegative", [](auto& r) { set_header(r, "Kabuk-Callback", "-1"); },
                  "callback header value must be a numeric string"},
        CheckCase{"CallbackPlusAlone", [](auto& r) { set_header(r, "Kabuk-Callback", "+"); },
                  "callback header value must be a numeric string"},
        CheckCase{"CallbackSpaced", [](auto& r) { set_header(r, "Kabuk-Callback", " 1"); },
                  "callback header value must be a numeric string"},
        CheckCase{"CallbackBeforeError",
                  [](auto& r) {
                      // The callback header is checked before the error header.
                      drop_header(r, "Kabuk-Callback");
                      drop_header(r, "Kabuk-Error");
                  },
                  "missing Kabuk-Callback header"},
        CheckCase{"MissingError", [](auto& r) { drop_header(r, "Kabuk-Error"); }, "missing Kabuk-Error header"},
        CheckCase{"ErrorNotText", [](auto& r) { set_header(r, "Kabuk-Error", "\t\n"); },
                  "error header value must be a string"},
        CheckCase{"ErrorEmpty", [](auto& r) { set_header(r, "Kabuk-Error", ""); },
                  "error header value must be a numeric string"},
        CheckCase{"ErrorHex", [](auto& r) { set_header(r, "Kabuk-Error", "0x1"); },
                  "error header value must be a numeric string"},
        CheckCase{"ErrorBeforeBody",
                  [](auto& r) {
                      // text/plain would itself be refused later; the missing error header wins,
                      // so the media type is judged only after every header.
                      drop_header(r, "Kabuk-Error");
                      set_header(r, "Content-Type", "text/plain");
                  },
                  "missing Kabuk-Error header"},
        CheckCase{"TextPlainBody", [](auto& r) { set_header(r, "Content-Type", "text/plain"); },
                  "content type text/plain is not implemented"},
        CheckCase{"OtherMediaTypeNamedByEssence",
                  [](auto& r) { set_header(r, "Content-Type", " Text/HTML ; charset=utf-8"); },
                  "content type text/html is not implemented"},
        CheckCase{"JsonUnclosedObject", [](auto& r) { set_body(r, "{"); },
                  "syntax error while parsing object key - unexpected end of input; expected string literal "
                  "at line 1 column 2"},
        CheckCase{"JsonErrorOnLaterLine", [](auto& r) { set_body(r, "{\"a\":\n  1,\n  x}"); },
                  "syntax error while parsing object key - invalid literal; last read: '1,<U+000A>  x'; "
                  "expected string literal at line 3 column 3"},
        CheckCase{"JsonTrailingText", [](auto& r) { set_body(r, "{} {}"); },
                  "syntax error while parsing value - unexpected '{'; expected end of input at line 1 column 4"},
        // A number beyond a double's range once ended the process with an uncaught exception.
        CheckCase{"JsonNumberOutOfRange", [](auto& r) { set_body(r, "{\"title\":\n 1e999}"); },
                  "number out of range at line 2 column 6"},
        CheckCase{"JsonNumberOutOfRangeAfterItsText", [](auto& r) { set_body(r, "[\"1e999\", 1e999]"); },
                  "number out of range at line 1 column 15"}),
    [](const auto& row) { return std::string(row.param.name); });

// The request as the granted probe command received it.
json probe_echo(BridgeFixture& fixture, IpcRequest request) {
    // A missing answer gives a null JSON value, so the caller's check fails without parsing an
    // empty body.
    ResponseSlot slot = fixture.serve(std::move(request));
    if (!slot.response) return nullptr;
    EXPECT_EQ(slot.response->status, 200);
    EXPECT_EQ(header(*slot.response, "Kabuk-Response"), "ok");
    EXPECT_EQ(header(*slot.response, "content-type"), "application/json");
    expect_cross_origin_headers(*slot.response);
    // The body is the probe's echo: the request's command, callback, error, page address and
    // either raw or json.
    return json::parse(body_text(*slot.response));
}

struct AcceptedCase {
    const char* name;
    std::function<void(IpcRequest&)> change;
    const char* member;  // of the probe's echo
    json expected;
};

class AcceptedTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedTest, ReachesTheCommandAs) {
    BridgeFixture fixture;
    // The path is the percent-encoded probe command, the one the fixture grants, so each row's
    // change reaches the command and is read back from the echo.
    IpcRequest request = BridgeFixture::good_request("/plugin%3Aprobe%7Cecho");
    GetParam().change(request);
    json echo = probe_echo(fixture, std::move(request));
    // The rows show the accepted forms: a leading plus and leading zeros in identifiers, header
    // names in any case, an empty JSON body read as an empty object, a JSON media type in any case
    // and with parameters, raw bytes when the content type is absent or not text, and a page
    // address built from the origin with its default port dropped and a slash added.
    EXPECT_EQ(echo[GetParam().member], GetParam().expected) << echo.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Ipc, AcceptedTest,
    ::testing::Values(
        AcceptedCase{"CallbackWithPlus", [](auto& r) { set_header(r, "Kabuk-Callback", "+12"); }, "callback", 12},
        AcceptedCase{"CallbackMax", [](auto& r) { set_header(r, "Kabuk-Callback", "4294967295"); }, "callback",
                     4294967295u},
        AcceptedCase{"CallbackLeadingZeros", [](auto& r) { set_header(r, "Kabuk-Callback", "007"); }, "callback", 7},
        AcceptedCase{"ErrorIdentifier", [](auto& r) { set_header(r, "Kabuk-Error", "+0"); }, "error", 0},
        AcceptedCase{"HeaderNamesIgnoreCase", [](auto& r) { for (auto& h : r.headers) if (h.name == "Kabuk-Error") h.name = "kabuk-error"; },
                     "error", 2},
        AcceptedCase{"JsonBody", [](auto&) {}, "json", json{{"title", "x"}}},
        AcceptedCase{"EmptyJsonBodyIsEmptyObject", [](auto& r) { set_body(r, ""); }, "json", json::object()},
        AcceptedCase{"JsonWithParameters",
                     [](auto& r) { set_header(r, "Content-Type", "Application/JSON; charset=utf-8"); }, "json",
                     json{{"title", "x"}}},
        AcceptedCase{"NoContentTypeIsRaw", [](auto& r) { drop_header(r, "Content-Type"); }, "raw",
                     json::parse(R"([123,34,116,105,116,108,101,34,58,34,120,34,125])")},
        AcceptedCase{"ContentTypeNotTextIsRaw",
                     [](auto& r) {
                         // A content type with a control byte counts as no content type, so the
                         // body reaches the command as raw bytes instead of failing the check.
                         set_header(r, "Content-Type", "text/plain\x01");
                         set_body(r, "\x01\x02");
                     },
                     "raw", json::array({1, 2})},
        AcceptedCase{"OctetStreamEmpty",
                     [](auto& r) {
                         // An empty octet-stream body arrives as an empty byte array, where an
                         // empty JSON body would be an empty object.
                         set_header(r, "Content-Type", "application/octet-stream");
                         set_body(r, "");
                     },
                     "raw", json::array()},
        AcceptedCase{"PageAddressFromOrigin", [](auto& r) { set_header(r, "Origin", "https://film.solvari.com:443"); },
                     "page", "https://film.solvari.com/"},
        AcceptedCase{"CommandKeyDecoded", [](auto&) {}, "command", "plugin:probe|echo"}),
    [](const auto& row) { return std::string(row.param.name); });

// A refused command, from the answer the page gets.
struct RefusalCase {
    const char* name;
    const char* path;
    const char* origin;
    const char* text;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, AnswersWithTheRefusalAsJsonString) {
    BridgeFixture fixture;
    // Refusals come back with status 200: Kabuk-Response is error and the body is the refusal text
    // as a JSON string.
    IpcRequest request = BridgeFixture::good_request(GetParam().path);
    set_header(request, "Origin", GetParam().origin);
    ResponseSlot slot = fixture.serve(std::move(request));
    ASSERT_TRUE(slot.response);
    EXPECT_EQ(slot.response->status, 200);
    EXPECT_EQ(header(*slot.response, "Kabuk-Response"), "error");
    EXPECT_EQ(header(*slot.response, "content-type"), "application/json");
    // The rows show that an unknown app command from the service's origin is not found, while from
    // another origin the ACL refuses it; a broken percent escape is kept as written; and a channel
    // fetch without its id header fails on the header even from another origin.
    EXPECT_EQ(body_text(*slot.response), json(GetParam().text).dump());
    expect_cross_origin_headers(*slot.response);
}

INSTANTIATE_TEST_SUITE_P(
    Ipc, RefusalTest,
    ::testing::Values(
        RefusalCase{"BuiltInCommand", "/plugin%3Awindow%7Cset_title", "https://film.solvari.com",
                    "Command plugin:window|set_title not allowed by ACL"},
        RefusalCase{"UnencodedPath", "/plugin:window|internal_toggle_maximize", "https://film.solvari.com",
                    "Command plugin:window|internal_toggle_maximize not allowed by ACL"},
        RefusalCase{"AppCommandFromService", "/set_title", "https://film.solvari.com", "Command set_title not found"},
        RefusalCase{"AppCommandFromOtherSite", "/set_title", "https://other.example",
                    "Command set_title not allowed by ACL"},
        RefusalCase{"ProbeFromOtherSite", "/plugin%3Aprobe%7Cecho", "https://other.example",
                    "Command plugin:probe|echo not allowed by ACL"},
        RefusalCase{"EmptyKey", "/", "https://film.solvari.com", "Command  not found"},
        RefusalCase{"InvalidUtf8Replaced", "/set%FF%C3", "https://film.solvari.com",
                    "Command set\xEF\xBF\xBD\xEF\xBF\xBD not found"},
        RefusalCase{"BrokenEscapeKept", "/a%2xb%", "https://film.solvari.com", "Command a%2xb% not found"},
        RefusalCase{"FetchWithoutChannelId", "/plugin%3A__KABUK_CHANNEL__%7Cfetch", "https://other.example",
                    "missing channel id header"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Ipc, WrongInvokeKeyGetsNoAnswer) {
    // Empty, a last character that differs only in case, and one extra character: the key must
    // match exactly.
    for (const char* key : {"", "0123456789abcdefghiJ", "0123456789abcdefghij0"}) {
        BridgeFixture fixture;
        IpcRequest request = BridgeFixture::good_request();
        set_header(request, "Kabuk-Invoke-Key", key);
        ResponseSlot slot = fixture.serve(std::move(request));
        // The request is dropped with no answer at all, and the responder is still destroyed.
        EXPECT_FALSE(slot.response) << key;
        EXPECT_TRUE(slot.destroyed) << key;
    }
}

TEST(Ipc, RawResultIsOctetStream) {
    BridgeFixture fixture;
    // next makes the probe answer once with these bytes; a raw result goes back as
    // application/octet-stream with the bytes unchanged.
    fixture.probe().next = acl::RawResult{{0, 255, 7}};
    ResponseSlot slot = fixture.serve(BridgeFixture::good_request("/plugin%3Aprobe%7Cecho"));
    ASSERT_TRUE(slot.response);
    EXPECT_EQ(header(*slot.response, "Kabuk-Response"), "ok");
    EXPECT_EQ(header(*slot.response, "content-type"), "application/octet-stream");
    EXPECT_EQ(slot.response->body, (std::vector<std::uint8_t>{0, 255, 7}));
    expect_cross_origin_headers(*slot.response);
}

TEST(Ipc, ChannelDataIsFetchedOnce) {
    BridgeFixture fixture;
    // insert hands back the identifier that the fetch must name in Kabuk-Channel-Id.
    std::uint32_t id = fixture.cache.insert(acl::JsonResult{"[1,2]"});
    auto fetch = [&](std::string channel_id) {
        IpcRequest request = BridgeFixture::good_request("/plugin%3A__KABUK_CHANNEL__%7Cfetch");
        set_header(request, "Kabuk-Channel-Id", std::move(channel_id));
        ResponseSlot slot = fixture.serve(std::move(request));
        EXPECT_TRUE(slot.response);
        return slot.response ? *slot.response : IpcResponse{};
    };
    // A leading plus is accepted in the channel id; the first fetch gives the cached JSON as it is
    // and removes the entry.
    IpcResponse first = fetch("+" + std::to_string(id));
    EXPECT_EQ(header(first, "Kabuk-Response"), "ok");
    EXPECT_EQ(header(first, "content-type"), "application/json");
    EXPECT_EQ(body_text(first), "[1,2]");
    // The same id again finds nothing and answers error, with "data not found" as a JSON string.
    IpcResponse second = fetch(std::to_string(id));
    EXPECT_EQ(header(second, "Kabuk-Response"), "error");
    EXPECT_EQ(body_text(second), "\"data not found\"");
    EXPECT_EQ(fixture.cache.size(), 0u);
}

// A channel-id header that is not exactly a decimal 32-bit number reads as no header, even
// when a lenient reading would name data that is there; the data stays for a proper fetch.
TEST(Ipc, MalformedChannelIdIsMissing) {
    BridgeFixture fixture;
    const std::string id = std::to_string(fixture.cache.insert(acl::JsonResult{"[1,2]"}));
    // Each value differs from the plain decimal id by whitespace, a sign, a suffix, a hex prefix,
    // a value past 32 bits or other bytes.
    const std::string malformed[] = {"",          " " + id,      id + " ",        id + "\t",
                                     "-" + id,    "++" + id,     id + ".0",       "0x" + id,
                                     id + "a",    "4294967296",  "99999999999999999999",
                                     "\x01" + id, id + "\x7f",  "\xd9\xa1"};
    auto fetch = [&](const std::string& channel_id) {
        IpcRequest request = BridgeFixture::good_request("/plugin%3A__KABUK_CHANNEL__%7Cfetch");
        set_header(request, "Kabuk-Channel-Id", channel_id);
        ResponseSlot slot = fixture.serve(std::move(request));
        // A missing response shows as (no answer), so a failure message tells a dropped request
        // from a wrong answer.
        return slot.response ? body_text(*slot.response) : std::string("(no answer)");
    };
    for (const std::string& value : malformed)
        EXPECT_EQ(fetch(value), "\"missing channel id header\"") << '"' << value << '"';
    // None of the malformed fetches took the entry, so the exact id still gets the data.
    EXPECT_EQ(fixture.cache.size(), 1u);
    EXPECT_EQ(fetch(id), "[1,2]");
}

}  // namespace
}  // namespace kabuk::bridge::testing
