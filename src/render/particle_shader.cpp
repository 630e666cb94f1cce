/*
 * Builds each WGSL variant by editing one embedded source text. The edits touch separate pieces of
 * it, so they combine freely, but every searched string must match the shader exactly. The feature
 * level decides both the declared depth texture and the layout's sample type, and these two must
 * change together.
 */
#include "src/render/particle_shader.h"

#include <cassert>
#include <string_view>

#include "embedded/particle_wgsl.h"

namespace brinmote {
namespace {

// Replaces the first match only. If there is none, debug builds stop, and builds without asserts
// keep the text unchanged.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    assert(at != std::string::npos && "particle.wgsl no longer holds the replaced text");
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string particle_shader_source(gpu::FeatureLevel level, ShaderVariant variant) {
    std::string source(particle_wgsl);
    if (!variant.soft) {
        // The block stays in the text and still has to compile, but it never runs.
        replace_once(source, "if camera.soft_enabled > 0.5 {", "if false {");
    }
    if (variant.circle) {
        replace_once(source, "textureSample(particle_texture, particle_sampler, input.uv);",
                     "circle_texel(input.uv);");
    }
    if (level == gpu::FeatureLevel::compatibility) {
        // Both edits belong together: loading from a float texture gives four components, from a
        // depth texture a single float.
        replace_once(source, "var scene_depth: texture_depth_2d;",
                     "var scene_depth: texture_2d<f32>;");
        replace_once(source, "textureLoad(scene_depth, pixel, 0);",
                     "textureLoad(scene_depth, pixel, 0).r;");
    }
    return source;
}

WGPUTextureSampleType scene_depth_sample_type(gpu::FeatureLevel level) {
    return level == gpu::FeatureLevel::compatibility ? WGPUTextureSampleType_UnfilterableFloat
                                                     : WGPUTextureSampleType_Depth;
}

gpu::FeatureLevel device_feature_level(WGPUDevice device) {
    return wgpuDeviceHasFeature(device, WGPUFeatureName_CoreFeaturesAndLimits)
               ? gpu::FeatureLevel::core
               : gpu::FeatureLevel::compatibility;
}

}  // namespace brinmote
