#pragma once

#include <cstdint>
#include <vector>

namespace brinmote {

inline constexpr std::uint32_t k_circle_texture_size = 64;

// The built-in particle texture: a white 64 x 64 RGBA dot whose alpha falls off quadratically
// from the centre to zero at a radius of 32 pixels. Rows top to bottom.
std::vector<std::uint8_t> circle_texture_pixels();

}  // namespace brinmote
