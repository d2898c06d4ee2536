#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "kabuk/support/invoke_key.hpp"
#include "kabuk/support/platform.hpp"
#include "kabuk/support/z85.hpp"

namespace {

TEST(Z85, EncodesTheReferenceVector) {
    const std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(kabuk::z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesTheExtremes) {
    EXPECT_EQ(kabuk::z85_encode(std::array<std::uint8_t, 4>{0, 0, 0, 0}), "00000");
    EXPECT_EQ(kabuk::z85_encode(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
    EXPECT_EQ(kabuk::z85_encode(std::span<const std::uint8_t>{}), "");
}

TEST(Z85, AlphabetHas85DistinctCharacters) {
    std::set<char> distinct(kabuk::z85_alphabet.begin(), kabuk::z85_alphabet.end());
    EXPECT_EQ(kabuk::z85_alphabet.size(), 85u);
    EXPECT_EQ(distinct.size(), 85u);
}

TEST(InvokeKey, TwentyCharactersOfTheAlphabetAndFreshEachDraw) {
    const std::string first = kabuk::draw_invoke_key();
    const std::string second = kabuk::draw_invoke_key();
    for (const std::string& key : {first, second}) {
        EXPECT_EQ(key.size(), 20u);
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) {
            return kabuk::z85_alphabet.find(c) != std::string_view::npos;
        })) << key;
    }
    EXPECT_NE(first, second);
}

TEST(FillRandom, FillsLargeBuffers) {
    // More than one getrandom call may be needed for a buffer this size.
    std::vector<std::uint8_t> bytes(1 << 20, 0);
    kabuk::fill_random(bytes);
    const auto zeros = std::count(bytes.begin(), bytes.end(), 0);
    EXPECT_LT(zeros, 1 << 14);  // about 4,096 expected
}

}  // namespace
