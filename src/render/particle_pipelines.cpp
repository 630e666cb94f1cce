/*
 * Builds the GPU state that particle drawing needs: three bind group layouts joined in one
 * pipeline layout, and six render pipelines made from three shader variants, each with alpha and
 * additive blending. The layouts are created first, because every pipeline is built against the
 * shared pipeline layout. At draw time pipeline_for picks one of the six from the wanted softness,
 * blending and circle shader. The vertex attributes must stay in step with InstanceRaw, whose
 * bytes they describe.
 */
#include "src/render/particle_pipelines.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "src/render/instance_raw.h"
#include "src/render/particle_shader.h"

namespace brinmote {
namespace {

using gpu::to_wgpu;

// The entries are read during the call, so callers may pass arrays that live on their own stack.
gpu::BindGroupLayout create_layout(WGPUDevice device, std::string_view label,
                                   std::span<const WGPUBindGroupLayoutEntry> entries) {
    WGPUBindGroupLayoutDescriptor descriptor{
        .label = to_wgpu(label),
        .entryCount = entries.size(),
        .entries = entries.data(),
    };
    return gpu::BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

// The eight per-instance attributes of `InstanceRaw`, locations 0 to 7.
constexpr std::array<WGPUVertexAttribute, 8> k_instance_attributes{{
    {.format = WGPUVertexFormat_Float32x3, .offset = 0, .shaderLocation = 0},
    {.format = WGPUVertexFormat_Float32, .offset = 12, .shaderLocation = 1},
    {.format = WGPUVertexFormat_Float32x4, .offset = 16, .shaderLocation = 2},
    {.format = WGPUVertexFormat_Float32, .offset = 32, .shaderLocation = 3},
    {.format = WGPUVertexFormat_Float32, .offset = 36, .shaderLocation = 4},
    {.format = WGPUVertexFormat_Float32x2, .offset = 40, .shaderLocation = 5},
    {.format = WGPUVertexFormat_Float32x3, .offset = 48, .shaderLocation = 6},
    {.format = WGPUVertexFormat_Float32, .offset = 60, .shaderLocation = 7},
}};

// Adds the source colour scaled by its alpha to what is already there: a source of 0.5 with alpha
// 0.4 over 0.3 gives 0.2 + 0.3 = 0.5. The result does not depend on draw order, apart from
// clamping and rounding in the target.
constexpr WGPUBlendState k_additive_blend{
    .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_One},
    .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One},
};

// The descriptors below point at one another and at the blend argument, so all of them must stay
// alive until the pipeline is created at the end.
gpu::RenderPipeline create_pipeline(WGPUDevice device, std::string_view label,
                                    WGPUPipelineLayout layout, WGPUShaderModule module,
                                    WGPUTextureFormat color_format,
                                    std::optional<WGPUTextureFormat> depth_format,
                                    const WGPUBlendState& blend) {
    // The one vertex buffer advances per instance, so every vertex of a quad reads the same 64
    // bytes. The stride comes from the struct, while the attribute offsets are written out by hand
    // and must follow any change to its fields.
    WGPUVertexBufferLayout instance_layout{
        .stepMode = WGPUVertexStepMode_Instance,
        .arrayStride = sizeof(InstanceRaw),
        .attributeCount = k_instance_attributes.size(),
        .attributes = k_instance_attributes.data(),
    };
    WGPUColorTargetState target{
        .format = color_format,
        .blend = &blend,
        .writeMask = WGPUColorWriteMask_All,
    };
    // Both entry point names must exist in the WGSL source of every variant, since all pipelines
    // are created here.
    WGPUFragmentState fragment{
        .module = module,
        .entryPoint = to_wgpu("fragment_main"),
        .targetCount = 1,
        .targets = &target,
    };
    // Particles are tested against the scene's depth but never write it.
    WGPUStencilFaceState ignore_stencil{
        .compare = WGPUCompareFunction_Always,
        .failOp = WGPUStencilOperation_Keep,
        .depthFailOp = WGPUStencilOperation_Keep,
        .passOp = WGPUStencilOperation_Keep,
    };
    // Less rejects a particle fragment at exactly the scene's depth. Because depth is not written,
    // particles do not hide one another and overlapping ones all blend. Without a depth format
    // this block is filled in but not attached to the pipeline.
    WGPUDepthStencilState depth_stencil{
        .format = depth_format.value_or(WGPUTextureFormat_Undefined),
        .depthWriteEnabled = WGPUOptionalBool_False,
        .depthCompare = WGPUCompareFunction_Less,
        .stencilFront = ignore_stencil,
        .stencilBack = ignore_stencil,
        .stencilReadMask = 0,
        .stencilWriteMask = 0,
    };
    // Culling is off, so a quad shows whichever way its corners wind. The sample count of 1 and
    // the colour and depth formats must match the render pass in which the pipeline is used.
    WGPURenderPipelineDescriptor descriptor{
        .label = to_wgpu(label),
        .layout = layout,
        .vertex =
            {
                .module = module,
                .entryPoint = to_wgpu("vertex_main"),
                .bufferCount = 1,
                .buffers = &instance_layout,
            },
        .primitive =
            {
                .topology = WGPUPrimitiveTopology_TriangleList,
                .stripIndexFormat = WGPUIndexFormat_Undefined,
                .frontFace = WGPUFrontFace_CCW,
                .cullMode = WGPUCullMode_None,
                .unclippedDepth = 0,
            },
        .depthStencil = depth_format ? &depth_stencil : nullptr,
        .multisample = {.count = 1, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
        .fragment = &fragment,
    };
    return gpu::RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

}  // namespace

// The feature level affects the depth texture's sample type alone; the camera and texture layouts
// are the same at every level. The shader source must be generated for the same level, or its
// depth binding may not fit the layout.
ParticleLayouts create_particle_layouts(WGPUDevice device, gpu::FeatureLevel level) {
    ParticleLayouts layouts;
    WGPUBindGroupLayoutEntry camera_entry{
        .binding = 0,
        .visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment,
        .buffer = {.type = WGPUBufferBindingType_Uniform},
    };
    layouts.camera = create_layout(device, "particle_camera_layout", {&camera_entry, 1});

    // A filtering sampler needs a filterable texture, which the Float sample type declares;
    // textures bound here must therefore have a filterable format.
    std::array<WGPUBindGroupLayoutEntry, 2> texture_entries{{
        {.binding = 0,
         .visibility = WGPUShaderStage_Fragment,
         .texture = {.sampleType = WGPUTextureSampleType_Float,
                     .viewDimension = WGPUTextureViewDimension_2D}},
        {.binding = 1,
         .visibility = WGPUShaderStage_Fragment,
         .sampler = {.type = WGPUSamplerBindingType_Filtering}},
    }};
    layouts.texture = create_layout(device, "particle_texture_layout", texture_entries);

    // The group holds no sampler, just the texture.
    WGPUBindGroupLayoutEntry depth_entry{
        .binding = 0,
        .visibility = WGPUShaderStage_Fragment,
        .texture = {.sampleType = scene_depth_sample_type(level),
                    .viewDimension = WGPUTextureViewDimension_2D},
    };
    layouts.depth = create_layout(device, "particle_depth_layout", {&depth_entry, 1});

    // Position in this array is the group number in the shader: camera 0, texture 1, depth 2. A
    // draw needs all three groups bound, whichever pipeline it uses. The array borrows the
    // handles, which the returned struct keeps owning.
    std::array<WGPUBindGroupLayout, 3> group_layouts{layouts.camera.get(), layouts.texture.get(),
                                                     layouts.depth.get()};
    WGPUPipelineLayoutDescriptor descriptor{
        .label = to_wgpu("particle_pipeline_layout"),
        .bindGroupLayoutCount = group_layouts.size(),
        .bindGroupLayouts = group_layouts.data(),
        .immediateSize = 0,
    };
    layouts.pipeline =
        gpu::PipelineLayout::adopt(wgpuDeviceCreatePipelineLayout(device, &descriptor));
    return layouts;
}

// The layout must be the one made for the same feature level. The formats are fixed in all six
// pipelines, so a target with another colour or depth format needs a new set.
ParticlePipelines create_particle_pipelines(WGPUDevice device, gpu::FeatureLevel level,
                                            WGPUPipelineLayout layout,
                                            WGPUTextureFormat color_format,
                                            std::optional<WGPUTextureFormat> depth_format) {
    // Compiles one variant once and builds both of its blend modes from it. The module handle can
    // go when the lambda returns, because the pipelines keep what they need of it.
    const auto pair = [&](std::string_view shader, ShaderVariant variant,
                          std::string_view alpha_label, std::string_view additive_label) {
        const gpu::ShaderModule module =
            gpu::create_wgsl_module(device, shader, particle_shader_source(level, variant));
        // Alpha comes first and additive second; the bindings that unpack each pair below rely on
        // that order.
        return std::array<gpu::RenderPipeline, 2>{
            create_pipeline(device, alpha_label, layout, module.get(), color_format, depth_format,
                            gpu::k_alpha_blend),
            create_pipeline(device, additive_label, layout, module.get(), color_format,
                            depth_format, k_additive_blend)};
    };
    // Default variant options give the pair that pipeline_for returns for soft particles.
    auto [alpha, additive] =
        pair("particle_shader", {}, "particle_alpha_pipeline", "particle_additive_pipeline");
    auto [hard_alpha, hard_additive] =
        pair("particle_hard_shader", {.soft = false}, "particle_hard_alpha_pipeline",
             "particle_hard_additive_pipeline");
    // Turns softness off as well as selecting the circle, so there is no soft circle pipeline.
    auto [circle_alpha, circle_additive] =
        pair("particle_circle_shader", {.soft = false, .circle = true},
             "particle_circle_alpha_pipeline", "particle_circle_additive_pipeline");
    // Filled by position, so this order must match the member order of ParticlePipelines. The
    // moves are needed because names from a structured binding are not moved implicitly.
    return {std::move(alpha),         std::move(additive),     std::move(hard_alpha),
            std::move(hard_additive), std::move(circle_alpha), std::move(circle_additive)};
}

// Softness takes precedence: asking for soft and circle together gives the soft pipeline and the
// circle flag is ignored. The result refers into the given set, which must outlive its use.
const gpu::RenderPipeline& pipeline_for(const ParticlePipelines& pipelines, bool soft,
                                        bool additive, bool circle) {
    if (soft) {
        return additive ? pipelines.additive : pipelines.alpha;
    }
    if (circle) {
        return additive ? pipelines.circle_additive : pipelines.circle_alpha;
    }
    // Reached when neither soft nor circle is asked for.
    return additive ? pipelines.hard_additive : pipelines.hard_alpha;
}

}  // namespace brinmote
