/*
 * Holds the default icon's pixels, filled from an included table, and hands them out as a square
 * icon record of default_window_icon_size per side.
 */
#include "app/default_window_icon.hpp"

namespace solvari {

const std::array<std::uint8_t, default_window_icon_size * default_window_icon_size * 4>
    default_window_icon_pixels = {
#include "default_window_icon.inc"
};

kabuk::WindowIcon default_window_icon() {
    return kabuk::WindowIcon{default_window_icon_pixels, default_window_icon_size,
                             default_window_icon_size};
}

}  // namespace solvari
