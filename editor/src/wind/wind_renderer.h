#pragma once

#include <array>
#include <cstddef>

#include "gpu/handles.h"

namespace brinmote_editor {

// Mirror of struct `Uniform` in wind.wgsl (group 0, binding 0).
struct WindUniform {
    std::array<float, 2> offset;  // noise scroll, advanced with the wind
    std::array<float, 2> scale;   // (aspect, 1): square noise cells on screen
    float strength;               // opacity factor
    std::array<float, 3> reserved;
};
static_assert(sizeof(WindUniform) == 32);
static_assert(offsetof(WindUniform, scale) == 8);
static_assert(offsetof(WindUniform, strength) == 16);

// The preview's wind veil: full-screen grey value noise drawn behind the particles, its opacity
// growing with the wind's strength and its pattern drifting with the offset.
struct WindRenderer {
    WindRenderer(WGPUDevice device, WGPUTextureFormat color_format);

    // `aspect` is the target's width over its height.
    void set_state(WGPUQueue queue, std::array<float, 2> offset, float aspect,
                   float strength) const;

    // One full-screen triangle.
    void draw(WGPURenderPassEncoder pass) const;

    gpu::RenderPipeline pipeline;
    gpu::Buffer uniform_buffer;
    gpu::BindGroup bind_group;
};

}  // namespace brinmote_editor
