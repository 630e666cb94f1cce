#pragma once

#include <array>
#include <cstddef>

#include "gpu/handles.h"
#include "gpu/uniform_binding.h"

namespace brinmote_editor {

// Mirror of struct `Uniform` in wind.wgsl (group 0, binding 0).
struct WindUniform {
    std::array<float, 2> offset;     // the streaks' drift, in noise cells
    std::array<float, 2> scale;      // (aspect, 1): square cells on screen
    float opacity;                   // of the brightest streak
    float reserved;                  // keeps `direction` 8-byte aligned, as WGSL does
    std::array<float, 2> direction;  // the wind on screen (right, up), unit length or zero
};
static_assert(sizeof(WindUniform) == 32);
static_assert(offsetof(WindUniform, scale) == 8);
static_assert(offsetof(WindUniform, opacity) == 16);
static_assert(offsetof(WindUniform, direction) == 24);

// The preview's wind indicator: thin streaks along the wind in a band at the target's edges,
// drifting with it. It never covers the middle of the view, where the effect plays.
struct WindRenderer {
    WindRenderer(WGPUDevice device, WGPUTextureFormat color_format);

    // `aspect` is the target's width over its height; `on_screen` the wind's parts along the
    // view's right and up (its direction is what is drawn).
    void set_state(WGPUQueue queue, std::array<float, 2> offset, float aspect, float opacity,
                   std::array<float, 2> on_screen) const;

    // One full-screen triangle.
    void draw(WGPURenderPassEncoder pass) const;

    gpu::UniformPipeline drawing;
};

}  // namespace brinmote_editor
