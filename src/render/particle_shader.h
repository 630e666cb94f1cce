#pragma once

#include <string>

#include "gpu/device.h"
#include "gpu/webgpu.h"

namespace brinmote {

// The particle shader's WGSL text for a device of `level`. At the compatibility feature level
// (Dawn's OpenGL backends) `textureLoad` on depth textures is forbidden, so there `scene_depth`
// is a float texture (a depth32float view may be bound as unfilterable float) read through `.r`.
// The fragment work a particle pipeline does. A software GPU pays for every instruction of the
// fragment shader in each of a pass's many fragments, also for a test that is switched off.
struct ShaderVariant {
    bool soft = true;     // the depth fade, as the camera uniform switches it; else left out
    bool circle = false;  // the built-in dot computed, not sampled (same values within 1/255)
};

std::string particle_shader_source(gpu::FeatureLevel level, ShaderVariant variant = {});

// The sample type `particle_depth_layout` declares for `scene_depth` at `level`.
WGPUTextureSampleType scene_depth_sample_type(gpu::FeatureLevel level);

// Core when the device has the core features and limits, compatibility otherwise.
gpu::FeatureLevel device_feature_level(WGPUDevice device);

}  // namespace brinmote
