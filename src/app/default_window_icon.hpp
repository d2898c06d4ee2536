#pragma once

#include <array>
#include <cstdint>

#include "kabuk/context/window_icon.hpp"

namespace solvari {

inline constexpr std::uint32_t default_window_icon_size = 16;

// 16 x 16 pixels, RGBA with straight alpha, rows top to bottom.
extern const std::array<std::uint8_t, default_window_icon_size * default_window_icon_size * 4>
    default_window_icon_pixels;

// The record refers to the constant pixels; they are never copied or freed.
kabuk::WindowIcon default_window_icon();

}  // namespace solvari
