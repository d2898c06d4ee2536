#include "kabuk/window/engine_arguments.hpp"

#include <gtest/gtest.h>

namespace kabuk::window {
namespace {

constexpr std::string_view program_arguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";

TEST(EngineArguments, ThisProgramsTextExactly) {
    const auto arguments = compose_engine_arguments(WindowDefinition{});
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, program_arguments);
    EXPECT_EQ(arguments->size(), 62u + 43u);
}

struct ProxyCase {
    const char* name;
    const char* proxy_url;
    const char* proxy_part;  // null: "Invalid proxy url"
};

class ProxyArguments : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyArguments, AddsTheProxyPartOrFails) {
    const ProxyCase& c = GetParam();
    WindowDefinition definition;
    definition.proxy_url = c.proxy_url;
    const auto arguments = compose_engine_arguments(definition);
    if (c.proxy_part == nullptr) {
        ASSERT_FALSE(arguments.has_value()) << *arguments;
        EXPECT_EQ(arguments.error(), "Invalid proxy url");
    } else {
        ASSERT_TRUE(arguments.has_value()) << arguments.error();
        EXPECT_EQ(*arguments, std::string{program_arguments} + c.proxy_part);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyArguments,
    ::testing::Values(
        ProxyCase{"socks5_ipv4", "socks5://10.0.0.1:1080", " --proxy-server=socks5://10.0.0.1:1080"},
        ProxyCase{"http_ipv6", "http://[::1]:8080", " --proxy-server=http://[::1]:8080"},
        ProxyCase{"http_without_port", "http://proxy.example", " --proxy-server=http://proxy.example:"},
        ProxyCase{"http_default_port", "http://proxy.example:80/", " --proxy-server=http://proxy.example:"},
        ProxyCase{"http_domain_is_canonical", "http://PROXY.Example:3128", " --proxy-server=http://proxy.example:3128"},
        ProxyCase{"credentials_path_query_dropped", "http://user:secret@10.1.2.3:3128/p?q=1",
                  " --proxy-server=http://10.1.2.3:3128"},
        ProxyCase{"https_refused", "https://proxy.example:443", nullptr},
        ProxyCase{"socks4_refused", "socks4://10.0.0.1:1080", nullptr},
        ProxyCase{"unparsable_refused", "not a url", nullptr}),
    [](const auto& row) { return std::string{row.param.name}; });

TEST(EngineArguments, AdditionalArgumentsAlone) {
    WindowDefinition definition;
    definition.additional_browser_args = "--enable-features=Foo";
    definition.proxy_url = "https://would-fail.example";
    EXPECT_EQ(compose_engine_arguments(definition), "--enable-features=Foo");
}

struct SwitchCase {
    const char* name;
    const char* arguments;
    EngineSwitches switches;
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, WhatTheEngineCanUse) {
    EXPECT_EQ(interpret_engine_arguments(GetParam().arguments), GetParam().switches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Switches,
    ::testing::Values(
        SwitchCase{"program", "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                              "--autoplay-policy=no-user-gesture-required",
                   {true, std::nullopt}},
        SwitchCase{"with_proxy", "--a --autoplay-policy=no-user-gesture-required --proxy-server=socks5://10.0.0.1:1080",
                   {true, "socks5://10.0.0.1:1080"}},
        SwitchCase{"additional_only", "--enable-features=Foo", {false, std::nullopt}},
        SwitchCase{"empty_proxy_value", "--proxy-server=", {false, std::nullopt}},
        SwitchCase{"empty", "", {false, std::nullopt}}),
    [](const auto& row) { return std::string{row.param.name}; });

TEST(AutomationSwitch, OnlyExactlyTrueCounts) {
    EXPECT_TRUE(automation_requested("true"));
    EXPECT_FALSE(automation_requested("TRUE"));
    EXPECT_FALSE(automation_requested("1"));
    EXPECT_FALSE(automation_requested(""));
    EXPECT_FALSE(automation_requested(nullptr));
}

}  // namespace
}  // namespace kabuk::window
