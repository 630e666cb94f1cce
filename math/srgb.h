#pragma once
// The sRGB transfer function for one colour channel in [0, 1]. Colours are stored, filtered and
// blended as linear light; images, PNG files and what a colour picker shows are encoded.

#include <cmath>

namespace srgb {

inline float decode(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

inline float encode(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

}  // namespace srgb
