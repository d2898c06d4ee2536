/*
 * Checks find_header: names match regardless of ASCII case, the first of duplicate headers wins, a
 * prefix does not match, and an empty list gives nullopt.
 */
#include "kabuk/support/headers.hpp"

#include <gtest/gtest.h>

namespace kabuk {
namespace {

TEST(FindHeader, IgnoresAsciiCaseAndTakesTheFirst) {
    HeaderList headers{{"Content-Type", "a"}, {"content-type", "b"}, {"Origin", "c"}};
    EXPECT_EQ(find_header(headers, "CONTENT-TYPE"), "a");
    EXPECT_EQ(find_header(headers, "origin"), "c");
    EXPECT_EQ(find_header(headers, "origi"), std::nullopt);
    EXPECT_EQ(find_header({}, "origin"), std::nullopt);
}

}  // namespace
}  // namespace kabuk
