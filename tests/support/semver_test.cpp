#include <ostream>

#include <gtest/gtest.h>

#include "kabuk/support/semver.hpp"

namespace {

using kabuk::SemanticVersion;
using kabuk::SemverErrorKind;

struct ValidCase {
    const char* name;
    const char* text;
    SemanticVersion expected;
};

void PrintTo(const ValidCase& row, std::ostream* out) { *out << row.text; }

class SemverValid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(SemverValid, Parses) {
    const auto parsed = kabuk::parse_semver(GetParam().text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().diagnostic();
    EXPECT_EQ(parsed->major, GetParam().expected.major);
    EXPECT_EQ(parsed->minor, GetParam().expected.minor);
    EXPECT_EQ(parsed->patch, GetParam().expected.patch);
    EXPECT_EQ(parsed->pre_release, GetParam().expected.pre_release);
    EXPECT_EQ(parsed->build, GetParam().expected.build);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SemverValid,
    ::testing::Values(
        ValidCase{"plain", "1.0.0", {1, 0, 0, {}, {}}},
        ValidCase{"zeros", "0.0.0", {0, 0, 0, {}, {}}},
        ValidCase{"multi_digit", "10.20.30", {10, 20, 30, {}, {}}},
        ValidCase{"pre_release", "1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
        ValidCase{"pre_release_hyphens", "1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
        ValidCase{"pre_release_zero", "1.0.0-0", {1, 0, 0, {"0"}, {}}},
        ValidCase{"pre_release_alnum_leading_zero", "1.0.0-0a.01b", {1, 0, 0, {"0a", "01b"}, {}}},
        ValidCase{"build", "1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
        ValidCase{"build_leading_zero", "1.0.0+001.exp-sha", {1, 0, 0, {}, {"001", "exp-sha"}}},
        ValidCase{"both", "1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
        ValidCase{"max_u64", "18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, {}, {}}}),
    [](const auto& row) { return std::string(row.param.name); });

struct InvalidCase {
    const char* name;
    const char* text;
    SemverErrorKind kind;
    std::size_t position;
};

void PrintTo(const InvalidCase& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class SemverInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(SemverInvalid, Fails) {
    const auto parsed = kabuk::parse_semver(GetParam().text);
    ASSERT_FALSE(parsed.has_value()) << GetParam().text;
    EXPECT_EQ(parsed.error().kind, GetParam().kind) << parsed.error().diagnostic();
    EXPECT_EQ(parsed.error().position, GetParam().position) << parsed.error().diagnostic();
    EXPECT_FALSE(parsed.error().diagnostic().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SemverInvalid,
    ::testing::Values(
        InvalidCase{"empty", "", SemverErrorKind::empty, 0},
        InvalidCase{"two_parts", "1.0", SemverErrorKind::unexpected_end, 3},
        InvalidCase{"one_part", "1", SemverErrorKind::unexpected_end, 1},
        InvalidCase{"trailing_dot", "1.0.", SemverErrorKind::unexpected_end, 4},
        InvalidCase{"four_parts", "1.0.0.0", SemverErrorKind::unexpected_character, 5},
        InvalidCase{"prefix_v", "v1.0.0", SemverErrorKind::expected_number, 0},
        InvalidCase{"leading_zero_major", "01.0.0", SemverErrorKind::leading_zero, 0},
        InvalidCase{"leading_zero_minor", "1.00.0", SemverErrorKind::leading_zero, 2},
        InvalidCase{"leading_zero_patch", "1.0.01", SemverErrorKind::leading_zero, 4},
        InvalidCase{"leading_zero_pre_release", "1.0.0-01", SemverErrorKind::leading_zero, 6},
        InvalidCase{"overflow", "18446744073709551616.0.0", SemverErrorKind::overflow, 0},
        InvalidCase{"negative", "1.-1.0", SemverErrorKind::expected_number, 2},
        InvalidCase{"empty_pre_release", "1.0.0-", SemverErrorKind::empty_identifier, 6},
        InvalidCase{"empty_pre_release_identifier", "1.0.0-a..b", SemverErrorKind::empty_identifier, 8},
        InvalidCase{"empty_build", "1.0.0+", SemverErrorKind::empty_identifier, 6},
        InvalidCase{"pre_release_then_empty_build", "1.0.0-a+", SemverErrorKind::empty_identifier, 8},
        InvalidCase{"bad_character_pre_release", "1.0.0-a_b", SemverErrorKind::invalid_character, 7},
        InvalidCase{"bad_character_build", "1.0.0+a!b", SemverErrorKind::invalid_character, 7},
        InvalidCase{"second_plus", "1.0.0+a+b", SemverErrorKind::invalid_character, 7},
        InvalidCase{"space_after", "1.0.0 ", SemverErrorKind::unexpected_character, 5},
        InvalidCase{"space_before", " 1.0.0", SemverErrorKind::expected_number, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SemverDiagnostic, NamesTheFaultAndWhere) {
    EXPECT_EQ(kabuk::parse_semver("1.0").error().diagnostic(),
              "unexpected end of input at byte 3 while parsing the patch number");
    EXPECT_EQ(kabuk::parse_semver("1.0.0-01").error().diagnostic(),
              "invalid leading zero at byte 6 while parsing the pre-release identifiers");
}

}  // namespace
