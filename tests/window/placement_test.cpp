#include "kabuk/window/placement.hpp"

#include <gtest/gtest.h>

namespace kabuk::window {
namespace {

WindowDefinition main_window() {
    WindowDefinition definition;
    definition.title = "SOLVARI Film — Aile Dostu İzleme";
    definition.width = 1280;
    definition.height = 800;
    definition.min_width = 900;
    definition.min_height = 600;
    definition.centered = true;
    return definition;
}

struct CentringCase {
    const char* name;
    MonitorInfo monitor;
    FrameInsets frame;
    PhysicalSize inner;
    std::uint64_t outer_width, outer_height;
    PhysicalPosition physical;
    double logical_x, logical_y;
};

class Centring : public ::testing::TestWithParam<CentringCase> {};

TEST_P(Centring, PlacesTheMainWindow) {
    const CentringCase& c = GetParam();
    const WindowPlacement placement = compute_placement(main_window(), c.monitor, c.frame);
    EXPECT_EQ(placement.inner, c.inner);
    EXPECT_EQ(placement.outer_width, c.outer_width);
    EXPECT_EQ(placement.outer_height, c.outer_height);
    ASSERT_TRUE(placement.physical_position.has_value());
    EXPECT_EQ(*placement.physical_position, c.physical);
    ASSERT_TRUE(placement.logical_position.has_value());
    EXPECT_DOUBLE_EQ(placement.logical_position->x, c.logical_x);
    EXPECT_DOUBLE_EQ(placement.logical_position->y, c.logical_y);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Centring,
    ::testing::Values(
        CentringCase{"scale_1_full_hd", {{0, 0, 1920, 1040}, 1.0}, {8, 8, 31, 8}, {1280, 800}, 1296,
                     831, {312, 104}, 312, 104},
        CentringCase{"scale_1_5", {{0, 0, 2560, 1392}, 1.5}, {11, 11, 45, 11}, {1920, 1200}, 1942,
                     1245, {309, 73}, 206, 73 / 1.5},
        // Narrower than the window: a negative offset, truncated toward zero, and the bottom
        // border is never counted.
        CentringCase{"narrow_work_area", {{100, 50, 1200, 700}, 1.0}, {8, 8, 31, 500}, {1280, 800},
                     1296, 831, {100 - 48, 50 - 65}, 52, -15},
        // A second monitor to the left of the primary one.
        CentringCase{"work_area_left_of_origin", {{-1920, 0, 1920, 1080}, 1.0}, {0, 0, 0, 0},
                     {1280, 800}, 1280, 800, {-1920 + 320, 140}, -1600, 140}),
    [](const auto& row) { return std::string{row.param.name}; });

struct SizeCase {
    const char* name;
    double width, height, scale;
    std::optional<double> min_width, min_height, max_width, max_height;
    PhysicalSize inner;
};

class InnerSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(InnerSize, ScalesClampsAndRounds) {
    const SizeCase& c = GetParam();
    WindowDefinition definition;
    definition.width = c.width;
    definition.height = c.height;
    definition.min_width = c.min_width;
    definition.min_height = c.min_height;
    definition.max_width = c.max_width;
    definition.max_height = c.max_height;
    definition.centered = true;
    const auto placement = compute_placement(definition, MonitorInfo{{0, 0, 1920, 1080}, c.scale}, {});
    EXPECT_EQ(placement.inner, c.inner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InnerSize,
    ::testing::Values(
        SizeCase{"defaults", 800, 600, 1.0, {}, {}, {}, {}, {800, 600}},
        SizeCase{"below_minimum", 500, 300, 1.0, 900, 600, {}, {}, {900, 600}},
        SizeCase{"minimum_is_scaled", 500, 300, 2.0, 900, 600, {}, {}, {1800, 1200}},
        SizeCase{"above_maximum", 3000, 2000, 1.25, {}, {}, 1000, 800, {1250, 1000}},
        SizeCase{"half_rounds_away_from_zero", 101, 51, 1.25, {}, {}, {}, {}, {126, 64}},
        SizeCase{"just_below_half", 100.3, 50, 1.0, {}, {}, {}, {}, {100, 50}},
        SizeCase{"negative_becomes_zero", -10, -0.4, 1.0, {}, {}, {}, {}, {0, 0}},
        SizeCase{"huge_is_clamped", 1e12, 4294967295.4, 1.0, {}, {}, {}, {}, {4294967295u, 4294967295u}}),
    [](const auto& row) { return std::string{row.param.name}; });

TEST(Placement, WithoutMonitorOrCentringThereIsNoComputedPosition) {
    WindowDefinition definition = main_window();
    const auto no_monitor = compute_placement(definition, std::nullopt, {8, 8, 31, 8});
    EXPECT_FALSE(no_monitor.physical_position.has_value());
    EXPECT_FALSE(no_monitor.logical_position.has_value());
    EXPECT_EQ(no_monitor.inner, (PhysicalSize{1280, 800}));

    definition.centered = false;
    definition.x = 10;
    definition.y = 20;
    const auto placed = compute_placement(definition, MonitorInfo{{0, 0, 1920, 1040}, 1.0}, {});
    EXPECT_FALSE(placed.physical_position.has_value());
    ASSERT_TRUE(placed.logical_position.has_value());
    EXPECT_EQ(*placed.logical_position, (LogicalPosition{10, 20}));
}

TEST(Placement, UndecoratedWindowCountsNoFrame) {
    WindowDefinition definition = main_window();
    definition.decorations = false;
    const auto placement = compute_placement(definition, MonitorInfo{{0, 0, 1920, 1040}, 1.0}, {8, 8, 31, 8});
    EXPECT_EQ(placement.outer_width, 1280u);
    EXPECT_EQ(placement.outer_height, 800u);
    EXPECT_EQ(*placement.physical_position, (PhysicalPosition{320, 120}));
}

}  // namespace
}  // namespace kabuk::window
