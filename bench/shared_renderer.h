#pragma once
// A headless GPU device with a particle renderer for sRGB targets, made once per process and
// shared by the benchmarks of one executable. A benchmark without a device cannot run: it exits
// saying why.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "gpu/gpu.h"
#include "src/render/particle_renderer.h"

namespace bench_support {

struct SharedRenderer {
    gpu::GpuContext context;
    brinmote::ParticleRenderer renderer;
};

inline SharedRenderer& shared_renderer() {
    static SharedRenderer* shared = [] {
        auto context = gpu::create_headless_context();
        if (!context) {
            std::fprintf(stderr, "no GPU device: %s\n", context.error().c_str());
            std::exit(1);
        }
        brinmote::ParticleRenderer renderer(context->device.get(), context->queue.get(),
                                            WGPUTextureFormat_RGBA8UnormSrgb, std::nullopt);
        return new SharedRenderer{std::move(*context), std::move(renderer)};
    }();
    return *shared;
}

// Ends the frame as the editor does, so Dawn recycles its upload memory and answers pending
// mappings; not timed.
inline void submit_frame(const gpu::GpuContext& context) {
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(context.device.get(), nullptr));
    gpu::CommandBuffer commands =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(context.queue.get(), 1, &raw);
    (void)gpu::wait_for_queue(context.instance.get(), context.queue.get());
    gpu::process_events(context.instance.get());
}

}  // namespace bench_support
