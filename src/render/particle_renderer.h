#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gpu/handles.h"
#include "math/matrix4.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/render/instance_raw.h"
#include "src/render/instance_uploads.h"
#include "src/render/particle_pipelines.h"
#include "src/render/particle_textures.h"

namespace brinmote {

// Draws the simulation's draw groups as instanced camera-facing quads: one 64-byte instance per
// particle in one instance buffer, one draw call per batch, alpha or additive blending.
// Textures are registered by name; "" (the fallback for unknown names) and "circle" start out
// as a generated soft dot.
//
// Per frame: `set_camera` and `prepare` (both write buffers through the queue), then `draw`
// inside a render pass whose colour attachment has the format given at construction (and a
// depth attachment of the depth format, if one was given).
//
// The pipelines are made in particle_pipelines.cpp, the textures in particle_textures.cpp, and
// the per-frame instances in particle_instances.cpp.
struct ParticleRenderer {
    // Creates every GPU object. The shader variant follows the device's feature level.
    ParticleRenderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat color_format,
                     std::optional<WGPUTextureFormat> depth_format);

    // Uploads `rgba` (width * height * 4 bytes, top row first) as an sRGB texture and stores its
    // bind group under `name`, replacing an earlier texture of that name.
    void register_texture(WGPUDevice device, WGPUQueue queue, std::string_view name,
                          std::span<const std::uint8_t> rgba, std::uint32_t width,
                          std::uint32_t height);

    // The same with a mip chain: `levels` starts with the full image, each level after it half
    // the size of the one before (rounded down, at least 1).
    void register_texture(WGPUDevice device, WGPUQueue queue, std::string_view name,
                          std::span<const TextureLevel> levels);

    // Drops the texture registered under `name`; the name then draws with the fallback. The
    // fallback itself ("") and "circle" stay.
    void forget_texture(std::string_view name);

    void set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection);

    // With a depth view (a non-multisampled 2D depth texture matching the colour target's
    // pixels) particles fade out over `fade_distance` in front of the scene; without one soft
    // particles are switched off and the bound depth texture stays.
    void set_soft_particles(WGPUDevice device, WGPUQueue queue,
                            std::optional<WGPUTextureView> scene_depth, float near, float far,
                            float fade_distance);

    // Rebuilds instances and batches from `draws`, grows the instance buffer when needed and
    // uploads the instances.
    void prepare(WGPUDevice device, WGPUQueue queue, std::span<const EffectDraw> draws);
    // The same, with the instances written by `threads`.
    void prepare(WGPUDevice device, WGPUQueue queue, std::span<const EffectDraw> draws,
                 ParticleThreads& threads);

    // The same as the threaded `collect_into` of `system` followed by the `prepare` above,
    // without the draw records in between: the threads write each particle's instance straight
    // into upload memory, which the GPU copies into the instance buffer. The same batches and
    // instance bytes. `instances` holds them only when no upload memory was free (every slot
    // still in flight); otherwise it is left empty.
    void prepare(WGPUDevice device, WGPUQueue queue, const ParticleSystem& system,
                 ParticleThreads& threads);

    // Records the last `prepare`'s batches into `pass`.
    void draw(WGPURenderPassEncoder pass) const;
    // Records the last `prepare`'s instances from `first` up to `end` into `pass`: drawing
    // consecutive ranges in turn draws what `draw` does, in the same order, so that a heavy
    // pass can be spread over several passes into the same target.
    void draw_range(WGPURenderPassEncoder pass, std::uint32_t first, std::uint32_t end) const;
    // Records `list`, batches of the last `prepare`'s instances, into `pass`.
    void draw_batches(WGPURenderPassEncoder pass, std::span<const Batch> list) const;

    std::vector<InstanceRaw> instances;
    std::vector<Batch> batches;
    ParticleLayouts layouts;
    ParticlePipelines pipelines;
    bool soft = false;
    gpu::BindGroup circle_group;  // what "" and "circle" start out as
    gpu::Buffer camera_buffer;
    gpu::BindGroup camera_bind_group;
    gpu::BindGroup depth_bind_group;
    gpu::Sampler sampler;
    std::unordered_map<std::string, gpu::BindGroup> textures;
    gpu::Buffer instance_buffer;
    std::uint64_t instance_capacity = 0;
    UploadSlots uploads;
};

// The instances the last `prepare` gave `renderer` to draw.
std::uint32_t batched_instances(const ParticleRenderer& renderer);

// The instance buffer, of `capacity` bytes.
gpu::Buffer create_instance_buffer(WGPUDevice device, std::uint64_t capacity);

}  // namespace brinmote
