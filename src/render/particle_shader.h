#pragma once

#include <string>

#include "gpu/device.h"
#include "gpu/webgpu.h"

namespace brinmote {

// The particle shader's WGSL text for a device of `level`. At the compatibility feature level
// (Dawn's OpenGL backends) `textureLoad` on depth textures is forbidden, so there `scene_depth`
// is a float texture (a depth32float view may be bound as unfilterable float) read through `.r`.
// Without `soft` the depth fade is left out: a software GPU pays for its test in every fragment
// even while it is switched off, and a pass of many large particles is mostly fragments.
std::string particle_shader_source(gpu::FeatureLevel level, bool soft = true);

// The sample type `particle_depth_layout` declares for `scene_depth` at `level`.
WGPUTextureSampleType scene_depth_sample_type(gpu::FeatureLevel level);

// Core when the device has the core features and limits, compatibility otherwise.
gpu::FeatureLevel device_feature_level(WGPUDevice device);

}  // namespace brinmote
