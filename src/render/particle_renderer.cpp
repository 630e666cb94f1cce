#include "src/render/particle_renderer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "gpu/buffer.h"
#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "src/render/camera_uniform.h"
#include "src/render/circle_texture.h"
#include "src/render/instance_writer.h"
#include "src/render/particle_batches.h"
#include "src/render/particle_shader.h"

namespace brinmote {
namespace {

using gpu::to_wgpu;

// A 2D rgba8unorm-srgb texture holding `levels` as its mip chain, and its default view.
gpu::TextureView create_srgb_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                                     std::span<const TextureLevel> levels) {
    WGPUTextureDescriptor descriptor{
        .label = to_wgpu(label),
        .usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst,
        .dimension = WGPUTextureDimension_2D,
        .size = {levels[0].width, levels[0].height, 1},
        .format = WGPUTextureFormat_RGBA8UnormSrgb,
        .mipLevelCount = static_cast<std::uint32_t>(levels.size()),
    };
    gpu::Texture texture = gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &descriptor));
    for (std::uint32_t level = 0; level < levels.size(); ++level) {
        const TextureLevel& pixels = levels[level];
        WGPUTexelCopyTextureInfo destination{
            .texture = texture.get(), .mipLevel = level, .aspect = WGPUTextureAspect_All};
        WGPUTexelCopyBufferLayout layout{.bytesPerRow = pixels.width * 4,
                                         .rowsPerImage = pixels.height};
        WGPUExtent3D extent{pixels.width, pixels.height, 1};
        wgpuQueueWriteTexture(queue, &destination, pixels.rgba.data(), pixels.rgba.size(), &layout,
                              &extent);
    }
    return gpu::TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));
}

gpu::BindGroup create_texture_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                         WGPUTextureView view, WGPUSampler sampler) {
    std::array<WGPUBindGroupEntry, 2> entries{{
        {.binding = 0, .textureView = view},
        {.binding = 1, .sampler = sampler},
    }};
    WGPUBindGroupDescriptor descriptor{
        .label = to_wgpu("particle_texture_bind_group"),
        .layout = layout,
        .entryCount = entries.size(),
        .entries = entries.data(),
    };
    return gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &descriptor));
}

gpu::BindGroup create_depth_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                       WGPUTextureView view) {
    WGPUBindGroupEntry entry{.binding = 0, .textureView = view};
    WGPUBindGroupDescriptor descriptor{
        .label = to_wgpu("particle_depth_bind_group"),
        .layout = layout,
        .entryCount = 1,
        .entries = &entry,
    };
    return gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &descriptor));
}

gpu::BindGroupLayout create_layout(WGPUDevice device, std::string_view label,
                                   std::span<const WGPUBindGroupLayoutEntry> entries) {
    WGPUBindGroupLayoutDescriptor descriptor{
        .label = to_wgpu(label),
        .entryCount = entries.size(),
        .entries = entries.data(),
    };
    return gpu::BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

// The six per-instance attributes of `InstanceRaw`, locations 0 to 5.
constexpr std::array<WGPUVertexAttribute, 6> k_instance_attributes{{
    {.format = WGPUVertexFormat_Float32x3, .offset = 0, .shaderLocation = 0},
    {.format = WGPUVertexFormat_Float32, .offset = 12, .shaderLocation = 1},
    {.format = WGPUVertexFormat_Float32x4, .offset = 16, .shaderLocation = 2},
    {.format = WGPUVertexFormat_Float32, .offset = 32, .shaderLocation = 3},
    {.format = WGPUVertexFormat_Float32, .offset = 36, .shaderLocation = 4},
    {.format = WGPUVertexFormat_Float32x2, .offset = 40, .shaderLocation = 5},
}};

constexpr WGPUBlendState k_additive_blend{
    .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_One},
    .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One},
};

gpu::RenderPipeline create_pipeline(WGPUDevice device, std::string_view label,
                                    WGPUPipelineLayout layout, WGPUShaderModule module,
                                    WGPUTextureFormat color_format,
                                    std::optional<WGPUTextureFormat> depth_format,
                                    const WGPUBlendState& blend) {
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
    WGPUDepthStencilState depth_stencil{
        .format = depth_format.value_or(WGPUTextureFormat_Undefined),
        .depthWriteEnabled = WGPUOptionalBool_False,
        .depthCompare = WGPUCompareFunction_Less,
        .stencilFront = ignore_stencil,
        .stencilBack = ignore_stencil,
        .stencilReadMask = 0,
        .stencilWriteMask = 0,
    };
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

// Copies out of the instance buffer let its contents be compared with what was written.
constexpr WGPUBufferUsage k_instance_usage =
    WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst | WGPUBufferUsage_CopySrc;

// Grows the instance buffer to hold `needed` bytes.
void grow_instance_buffer(ParticleRenderer& renderer, WGPUDevice device, std::uint64_t needed) {
    const std::uint64_t capacity = grown_instance_capacity(renderer.instance_capacity, needed);
    if (capacity != renderer.instance_capacity) {
        renderer.instance_buffer =
            gpu::create_buffer(device, "particle_instance_buffer", k_instance_usage, capacity);
        renderer.instance_capacity = capacity;
    }
}

// Grows the instance buffer when needed and uploads the renderer's instances.
void upload_instances(ParticleRenderer& renderer, WGPUDevice device, WGPUQueue queue) {
    if (renderer.instances.empty()) {
        return;
    }
    const std::uint64_t needed = renderer.instances.size() * sizeof(InstanceRaw);
    grow_instance_buffer(renderer, device, needed);
    wgpuQueueWriteBuffer(queue, renderer.instance_buffer.get(), 0, renderer.instances.data(),
                         needed);
}

}  // namespace

ParticleRenderer::ParticleRenderer(WGPUDevice device, WGPUQueue queue,
                                   WGPUTextureFormat color_format,
                                   std::optional<WGPUTextureFormat> depth_format) {
    const gpu::FeatureLevel level = device_feature_level(device);
    const std::string source = particle_shader_source(level);
    gpu::ShaderModule module = gpu::create_wgsl_module(device, "particle_shader", source);

    WGPUBindGroupLayoutEntry camera_entry{
        .binding = 0,
        .visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment,
        .buffer = {.type = WGPUBufferBindingType_Uniform},
    };
    gpu::BindGroupLayout camera_layout =
        create_layout(device, "particle_camera_layout", {&camera_entry, 1});

    camera_buffer = gpu::create_buffer(device, "particle_camera_buffer",
                                       WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
                                       sizeof(CameraUniform));
    WGPUBindGroupEntry camera_binding{.binding = 0, .buffer = camera_buffer.get()};
    WGPUBindGroupDescriptor camera_group{
        .label = to_wgpu("particle_camera_bind_group"),
        .layout = camera_layout.get(),
        .entryCount = 1,
        .entries = &camera_binding,
    };
    camera_bind_group = gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &camera_group));

    std::array<WGPUBindGroupLayoutEntry, 2> texture_entries{{
        {.binding = 0,
         .visibility = WGPUShaderStage_Fragment,
         .texture = {.sampleType = WGPUTextureSampleType_Float,
                     .viewDimension = WGPUTextureViewDimension_2D}},
        {.binding = 1,
         .visibility = WGPUShaderStage_Fragment,
         .sampler = {.type = WGPUSamplerBindingType_Filtering}},
    }};
    texture_layout = create_layout(device, "particle_texture_layout", texture_entries);

    const std::vector<std::uint8_t> circle = circle_texture_pixels();
    const TextureLevel circle_level{circle, k_circle_texture_size, k_circle_texture_size};
    gpu::TextureView circle_view =
        create_srgb_texture(device, queue, "particle_circle_texture", {&circle_level, 1});

    sampler = gpu::create_linear_clamp_sampler(device);

    // The empty name is the fallback for unregistered names; "circle" names the dot itself.
    circle_group =
        create_texture_bind_group(device, texture_layout.get(), circle_view.get(), sampler.get());
    textures.emplace("", circle_group);
    textures.emplace("circle", circle_group);

    WGPUBindGroupLayoutEntry depth_entry{
        .binding = 0,
        .visibility = WGPUShaderStage_Fragment,
        .texture = {.sampleType = scene_depth_sample_type(level),
                    .viewDimension = WGPUTextureViewDimension_2D},
    };
    depth_layout = create_layout(device, "particle_depth_layout", {&depth_entry, 1});

    WGPUTextureDescriptor placeholder_descriptor{
        .label = to_wgpu("particle_placeholder_depth"),
        .usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment,
        .dimension = WGPUTextureDimension_2D,
        .size = {1, 1, 1},
        .format = WGPUTextureFormat_Depth32Float,
    };
    gpu::Texture placeholder =
        gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &placeholder_descriptor));
    gpu::TextureView placeholder_view =
        gpu::TextureView::adopt(wgpuTextureCreateView(placeholder.get(), nullptr));
    depth_bind_group = create_depth_bind_group(device, depth_layout.get(), placeholder_view.get());

    std::array<WGPUBindGroupLayout, 3> group_layouts{camera_layout.get(), texture_layout.get(),
                                                     depth_layout.get()};
    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{
        .label = to_wgpu("particle_pipeline_layout"),
        .bindGroupLayoutCount = group_layouts.size(),
        .bindGroupLayouts = group_layouts.data(),
        .immediateSize = 0,
    };
    gpu::PipelineLayout pipeline_layout = gpu::PipelineLayout::adopt(
        wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_descriptor));

    alpha_pipeline = create_pipeline(device, "particle_alpha_pipeline", pipeline_layout.get(),
                                     module.get(), color_format, depth_format, gpu::k_alpha_blend);
    additive_pipeline = create_pipeline(device, "particle_additive_pipeline", pipeline_layout.get(),
                                        module.get(), color_format, depth_format, k_additive_blend);
    const gpu::ShaderModule hard_module = gpu::create_wgsl_module(
        device, "particle_hard_shader", particle_shader_source(level, {.soft = false}));
    hard_alpha_pipeline =
        create_pipeline(device, "particle_hard_alpha_pipeline", pipeline_layout.get(),
                        hard_module.get(), color_format, depth_format, gpu::k_alpha_blend);
    hard_additive_pipeline =
        create_pipeline(device, "particle_hard_additive_pipeline", pipeline_layout.get(),
                        hard_module.get(), color_format, depth_format, k_additive_blend);
    const gpu::ShaderModule circle_module =
        gpu::create_wgsl_module(device, "particle_circle_shader",
                                particle_shader_source(level, {.soft = false, .circle = true}));
    circle_alpha_pipeline =
        create_pipeline(device, "particle_circle_alpha_pipeline", pipeline_layout.get(),
                        circle_module.get(), color_format, depth_format, gpu::k_alpha_blend);
    circle_additive_pipeline =
        create_pipeline(device, "particle_circle_additive_pipeline", pipeline_layout.get(),
                        circle_module.get(), color_format, depth_format, k_additive_blend);

    instance_capacity = k_initial_instance_capacity;
    instance_buffer =
        gpu::create_buffer(device, "particle_instance_buffer", k_instance_usage, instance_capacity);
}

void ParticleRenderer::register_texture(WGPUDevice device, WGPUQueue queue, std::string_view name,
                                        std::span<const std::uint8_t> rgba, std::uint32_t width,
                                        std::uint32_t height) {
    const TextureLevel level{rgba, width, height};
    register_texture(device, queue, name, {&level, 1});
}

void ParticleRenderer::register_texture(WGPUDevice device, WGPUQueue queue, std::string_view name,
                                        std::span<const TextureLevel> levels) {
    assert(!levels.empty() && "register_texture needs at least one level");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        [[maybe_unused]] const std::uint32_t width =
            i == 0 ? levels[0].width : std::max(1u, levels[i - 1].width / 2);
        [[maybe_unused]] const std::uint32_t height =
            i == 0 ? levels[0].height : std::max(1u, levels[i - 1].height / 2);
        assert(levels[i].width == width && levels[i].height == height &&
               "each mip level is half the size of the one before");
        assert(levels[i].rgba.size() == std::size_t{width} * height * 4 &&
               "register_texture needs exactly width * height * 4 bytes of RGBA per level");
    }
    gpu::TextureView view = create_srgb_texture(device, queue, "particle_texture", levels);
    textures.insert_or_assign(
        std::string(name),
        create_texture_bind_group(device, texture_layout.get(), view.get(), sampler.get()));
}

void ParticleRenderer::forget_texture(std::string_view name) {
    if (name.empty() || name == "circle") {
        return;
    }
    if (auto found = textures.find(std::string(name)); found != textures.end()) {
        textures.erase(found);
    }
}

void ParticleRenderer::set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection) {
    static_assert(sizeof(view_projection.columns()) == 64);
    wgpuQueueWriteBuffer(queue, camera_buffer.get(), offsetof(CameraUniform, view_projection),
                         view_projection.columns().data(), 64);
}

void ParticleRenderer::set_soft_particles(WGPUDevice device, WGPUQueue queue,
                                          std::optional<WGPUTextureView> scene_depth, float near,
                                          float far, float fade_distance) {
    soft = scene_depth.has_value();
    if (scene_depth) {
        depth_bind_group = create_depth_bind_group(device, depth_layout.get(), *scene_depth);
    }
    // The shader divides by the fade distance; NaN, zero and negative values become tiny.
    if (!(fade_distance >= 0.0001f)) {
        fade_distance = 0.0001f;
    }
    const std::array<float, 4> values{near, far, fade_distance, soft ? 1.0f : 0.0f};
    wgpuQueueWriteBuffer(queue, camera_buffer.get(), offsetof(CameraUniform, near), values.data(),
                         sizeof(values));
}

void ParticleRenderer::prepare(WGPUDevice device, WGPUQueue queue,
                               std::span<const EffectDraw> draws) {
    build_batches(draws, instances, batches);
    upload_instances(*this, device, queue);
}

void ParticleRenderer::prepare(WGPUDevice device, WGPUQueue queue,
                               std::span<const EffectDraw> draws, ParticleThreads& threads) {
    build_batches(draws, instances, batches, threads);
    upload_instances(*this, device, queue);
}

void ParticleRenderer::prepare(WGPUDevice device, WGPUQueue queue, const ParticleSystem& system,
                               ParticleThreads& threads) {
    const std::size_t total = system.plan_draws(threads);
    // One batch per group with particles, as `build_batches` makes them from the draw list;
    // the group sizes become the groups' first instances.
    batches.clear();
    std::vector<std::size_t>& starts = threads.group_sizes;
    std::uint32_t start = 0;
    for (std::size_t g = 0; g < starts.size(); ++g) {
        const auto count = static_cast<std::uint32_t>(starts[g]);
        if (count > 0) {
            const ParticleEffect& effect = *threads.group_effects[g];
            batches.push_back(Batch{
                .texture = effect.texture,
                .start = start,
                .count = count,
                .additive = effect.blend == BlendMode::Additive,
            });
        }
        starts[g] = start;
        start += count;
    }
    instances.clear();
    if (total == 0) {
        return;
    }
    const std::uint64_t needed = total * sizeof(InstanceRaw);
    grow_instance_buffer(*this, device, needed);
    UploadSlot* slot = mapped_upload_slot(uploads, device, needed);
    InstanceRaw* output = nullptr;
    if (slot != nullptr) {
        output =
            static_cast<InstanceRaw*>(wgpuBufferGetMappedRange(slot->buffer.get(), 0, slot->size));
    }
    if (output == nullptr) {
        slot = nullptr;
        instances.resize(total);
        output = instances.data();
    }

    const std::size_t n = total < threads.parallel_from ? 1 : threads.pool.size();
    auto job = [&](std::size_t k) {
        for_each_part(threads.ranges, slice_of(total, k, n),
                      [&](const EmitterRange& range, std::size_t begin, std::size_t end) {
                          const Emitter& emitter = system.emitters[range.emitter].emitter;
                          const ParticleEffect& effect = *range.effect;
                          write_instances(emitter.particles.data() + begin, end - begin,
                                          effect.size, effect.color, emitter.tint,
                                          instance_sheet(effect.sheet_columns, effect.sheet_rows),
                                          output + starts[range.group] + range.offset + begin);
                      });
    };
    if (n == 1) {
        job(0);
    } else {
        threads.pool.run(job);
    }

    if (slot != nullptr) {
        copy_from_slot(*slot, device, queue, instance_buffer.get(), needed);
    } else {
        wgpuQueueWriteBuffer(queue, instance_buffer.get(), 0, instances.data(), needed);
    }
}

namespace {

// The cheapest pipeline that draws a batch as the full shader would.
const gpu::RenderPipeline& pipeline_for(const ParticleRenderer& renderer, bool additive,
                                        bool circle) {
    if (renderer.soft) {
        return additive ? renderer.additive_pipeline : renderer.alpha_pipeline;
    }
    if (circle) {
        return additive ? renderer.circle_additive_pipeline : renderer.circle_alpha_pipeline;
    }
    return additive ? renderer.hard_additive_pipeline : renderer.hard_alpha_pipeline;
}

}  // namespace

void ParticleRenderer::draw(WGPURenderPassEncoder pass) const {
    if (batches.empty() || textures.empty()) {
        return;
    }
    auto fallback = textures.find("");
    if (fallback == textures.end()) {
        return;
    }
    wgpuRenderPassEncoderSetBindGroup(pass, 0, camera_bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetBindGroup(pass, 2, depth_bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, instance_buffer.get(), 0, instance_capacity);
    for (const Batch& batch : batches) {
        auto texture = textures.find(batch.texture);
        const gpu::BindGroup& group =
            texture != textures.end() ? texture->second : fallback->second;
        wgpuRenderPassEncoderSetPipeline(
            pass, pipeline_for(*this, batch.additive, group.get() == circle_group.get()).get());
        wgpuRenderPassEncoderSetBindGroup(pass, 1, group.get(), 0, nullptr);
        wgpuRenderPassEncoderDraw(pass, 6, batch.count, 0, batch.start);
    }
}

}  // namespace brinmote
