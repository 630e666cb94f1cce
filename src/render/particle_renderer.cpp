/*
 * Creates the GPU objects shared by the particle passes and records their draw calls. The
 * constructor builds layouts first, then the pipelines, bind groups and buffers that depend on
 * them. The camera uniform is filled in two parts, the matrix by set_camera and the depth values
 * by set_soft_particles, so neither call disturbs the other's bytes. Both draw and draw_range end
 * in draw_batches, which chooses a texture and a pipeline for each batch. Batches are index ranges
 * into the instance buffer, so the two must come from the same prepare.
 */
#include "src/render/particle_renderer.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "gpu/buffer.h"
#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "src/render/camera_uniform.h"
#include "src/render/circle_texture.h"
#include "src/render/particle_batches.h"
#include "src/render/particle_shader.h"

namespace brinmote {

ParticleRenderer::ParticleRenderer(WGPUDevice device, WGPUQueue queue,
                                   WGPUTextureFormat color_format,
                                   std::optional<WGPUTextureFormat> depth_format) {
    const gpu::FeatureLevel level = device_feature_level(device);
    // Layouts and pipelines get the same level, because the depth binding's sample type has to
    // agree with the shader's declaration of scene_depth.
    layouts = create_particle_layouts(device, level);
    pipelines = create_particle_pipelines(device, level, layouts.pipeline.get(), color_format,
                                          depth_format);

    camera_buffer = gpu::create_buffer(device, "particle_camera_buffer",
                                       WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
                                       sizeof(CameraUniform));
    WGPUBindGroupEntry camera_binding{.binding = 0, .buffer = camera_buffer.get()};
    WGPUBindGroupDescriptor camera_group{
        .label = gpu::to_wgpu("particle_camera_bind_group"),
        .layout = layouts.camera.get(),
        .entryCount = 1,
        .entries = &camera_binding,
    };
    camera_bind_group = gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &camera_group));

    // The empty name is the fallback for unregistered names; "circle" names the dot itself.
    const std::vector<std::uint8_t> circle = circle_texture_pixels();
    const TextureLevel circle_level{circle, k_circle_texture_size, k_circle_texture_size};
    gpu::TextureView circle_view =
        create_srgb_texture(device, queue, "particle_circle_texture", {&circle_level, 1});
    sampler = gpu::create_linear_clamp_sampler(device);
    circle_group =
        create_texture_bind_group(device, layouts.texture.get(), circle_view.get(), sampler.get());
    // Both names share one bind group, and circle_group keeps it too, so draw_batches can
    // recognise the dot by comparing handles.
    textures.emplace("", circle_group);
    textures.emplace("circle", circle_group);
    // The shared pipeline layout includes group 2, so a depth texture has to be bound even while
    // nothing reads it.
    depth_bind_group = create_placeholder_depth_bind_group(device, layouts.depth.get());

    instance_capacity = k_initial_instance_capacity;
    instance_buffer = create_instance_buffer(device, instance_capacity);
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
        depth_bind_group = create_depth_bind_group(device, layouts.depth.get(), *scene_depth);
    }
    // The shader divides by the fade distance; NaN, zero and negative values become tiny.
    if (!(fade_distance >= 0.0001f)) {
        // The negated comparison is what catches NaN, since comparing with NaN gives false; a
        // plain less-than would let it through.
        fade_distance = 0.0001f;
    }
    // One write covers all four values, so they must lie in this order and without gaps in
    // CameraUniform, starting at near.
    const std::array<float, 4> values{near, far, fade_distance, soft ? 1.0f : 0.0f};
    wgpuQueueWriteBuffer(queue, camera_buffer.get(), offsetof(CameraUniform, near), values.data(),
                         sizeof(values));
}

void ParticleRenderer::draw(WGPURenderPassEncoder pass) const {
    draw_batches(pass, batches);
}

void ParticleRenderer::draw_range(WGPURenderPassEncoder pass, std::uint32_t first,
                                  std::uint32_t end) const {
    // A batch crossing a bound is cut there: with a batch of instances 4 to 6, the ranges 0 to 6
    // and 6 to 12 draw 4 and 5 first, then 6.
    draw_batches(pass, batches_within(batches, first, end));
}

std::uint32_t batched_instances(const ParticleRenderer& renderer) {
    return batched_instances(renderer.batches);
}

void ParticleRenderer::draw_batches(WGPURenderPassEncoder pass, std::span<const Batch> list) const {
    if (list.empty() || textures.empty()) {
        return;
    }
    // Without the fallback entry nothing is drawn at all, which is why forget_texture refuses to
    // remove it.
    auto fallback = textures.find("");
    if (fallback == textures.end()) {
        return;
    }
    // These bindings hold for the whole list: the pipelines share one layout, so switching between
    // them leaves the groups valid.
    wgpuRenderPassEncoderSetBindGroup(pass, 0, camera_bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetBindGroup(pass, 2, depth_bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, instance_buffer.get(), 0, instance_capacity);
    for (const Batch& batch : list) {
        // Names are resolved while recording, so a texture registered or forgotten after prepare
        // already counts here.
        auto texture = textures.find(batch.texture);
        const gpu::BindGroup& group =
            texture != textures.end() ? texture->second : fallback->second;
        // The test compares handles, not names. An unknown name that falls back to the dot gets
        // the circle test too, while "circle" registered anew with another image is sampled like
        // other textures.
        wgpuRenderPassEncoderSetPipeline(
            pass,
            pipeline_for(pipelines, soft, batch.additive, group.get() == circle_group.get()).get());
        wgpuRenderPassEncoderSetBindGroup(pass, 1, group.get(), 0, nullptr);
        // Six vertices make one quad, and the batch's start is the first instance: start 4 and
        // count 3 draw instances 4, 5 and 6.
        wgpuRenderPassEncoderDraw(pass, 6, batch.count, 0, batch.start);
    }
}

}  // namespace brinmote
