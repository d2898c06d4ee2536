#pragma once
// Where the main window goes and how large it is, from its definition and the target monitor.
// Pure arithmetic; the hosts gather the monitor facts and apply the result.

#include <cstdint>
#include <optional>

#include "kabuk/context/window_definition.hpp"

namespace kabuk::window {

// A rectangle in physical pixels.
struct PhysicalRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// How far the window manager's frame reaches beyond the client area, in physical pixels.
struct FrameInsets {
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t top = 0;
    std::int64_t bottom = 0;
};

struct MonitorInfo {
    PhysicalRect work_area;  // the monitor's area without docked bars
    double scale_factor = 1.0;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct WindowPlacement {
    double scale_factor = 1.0;
    PhysicalSize inner;  // the client area
    // Counted for centring only: the full frame width and only the frame's top.
    std::uint64_t outer_width = 0;
    std::uint64_t outer_height = 0;
    // Present when the window is centred.
    std::optional<PhysicalPosition> physical_position;
    // What the window is given: the centred position divided by the scale factor, or the
    // definition's own position.
    std::optional<LogicalPosition> logical_position;
};

// `monitor` is the target monitor (absent: none could be found, so no centring).
WindowPlacement compute_placement(const WindowDefinition& definition,
                                  const std::optional<MonitorInfo>& monitor, FrameInsets frame);

}  // namespace kabuk::window
