#include "kabuk/window/placement.hpp"

#include <algorithm>
#include <cmath>

namespace kabuk::window {
namespace {

// std::round rounds halves away from zero; the result is kept within the unsigned 32-bit range.
std::uint32_t to_physical_side(double value) {
    double rounded = std::round(value);
    if (!(rounded > 0)) return 0;  // also NaN
    if (rounded >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(rounded);
}

double clamp_side(double physical, const std::optional<double>& min, const std::optional<double>& max,
                  double scale) {
    if (max) physical = std::min(physical, *max * scale);
    if (min) physical = std::max(physical, *min * scale);
    return physical;
}

}  // namespace

WindowPlacement compute_placement(const WindowDefinition& definition,
                                  const std::optional<MonitorInfo>& monitor, FrameInsets frame) {
    WindowPlacement placement;
    const double scale = monitor && monitor->scale_factor > 0 ? monitor->scale_factor : 1.0;
    placement.scale_factor = scale;

    // The limits are logical like the size, so both are compared in physical pixels.
    placement.inner.width = to_physical_side(
        clamp_side(definition.width * scale, definition.min_width, definition.max_width, scale));
    placement.inner.height = to_physical_side(
        clamp_side(definition.height * scale, definition.min_height, definition.max_height, scale));

    placement.outer_width = placement.inner.width;
    placement.outer_height = placement.inner.height;
    if (definition.decorations) {
        placement.outer_width += static_cast<std::uint64_t>(std::max<std::int64_t>(0, frame.left + frame.right));
        placement.outer_height += static_cast<std::uint64_t>(std::max<std::int64_t>(0, frame.top));
    }

    if (definition.centered && monitor) {
        const PhysicalRect& work = monitor->work_area;
        // Signed division, truncating toward zero: a work area narrower than the window gives a
        // negative offset.
        const std::int64_t x =
            work.left + (work.width - static_cast<std::int64_t>(placement.outer_width)) / 2;
        const std::int64_t y =
            work.top + (work.height - static_cast<std::int64_t>(placement.outer_height)) / 2;
        placement.physical_position = PhysicalPosition{x, y};
        placement.logical_position =
            LogicalPosition{static_cast<double>(x) / scale, static_cast<double>(y) / scale};
    } else if (definition.x && definition.y) {
        placement.logical_position = LogicalPosition{*definition.x, *definition.y};
    }
    return placement;
}

}  // namespace kabuk::window
