#pragma once

#include <cstdint>
#include <span>

namespace kabuk {

// Pixels in 8-bit RGBA order (straight alpha), rows top to bottom. The bytes are borrowed
// from constant data of the program and never copied or freed.
struct WindowIcon {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // Width and height not 0, and rgba.size() == width * height * 4.
    bool valid() const {
        return width != 0 && height != 0 &&
               rgba.size() == static_cast<std::uint64_t>(width) * height * 4;
    }
};

}  // namespace kabuk
