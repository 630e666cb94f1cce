/*
 * Times how quickly one backend's adapter draws many tiny triangles into a small offscreen
 * texture. probe_backend requests an adapter and device of its own, pushes error scopes, creates
 * the resources, and then repeats upload, draw and wait. The first pass is run but not counted,
 * and the fastest of the others is the result. Errors raised on the way are collected when the
 * scopes are popped at the end, so every path after the push has to reach pop_errors.
 */
#include "gpu/adapter_probe.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "embedded/adapter_probe_wgsl.h"
#include "gpu/clear_pass.h"
#include "gpu/gpu.h"

namespace gpu {
namespace {

using Clock = std::chrono::steady_clock;

// A small target keeps pixel work low next to the 60,000 vertices each pass draws. The pass count
// leaves out the warm-up, so up to three passes run.
constexpr uint32_t k_target_size = 64;
constexpr uint32_t k_triangles = 20'000;
constexpr int k_timed_passes = 2;

// The layout is repeated by hand in probe_pipeline: `centre` at offset 0, `corner` at offset 8,
// stride 16. Change them together.
struct Vertex {
    float centre[2];
    float corner[2];
};
static_assert(sizeof(Vertex) == 16);

// Triangles a pixel or two wide spread over the target in a fixed pattern.
std::vector<Vertex> probe_vertices() {
    constexpr std::array<std::array<float, 2>, 3> corners{
        {{0.0f, 0.04f}, {-0.03f, -0.02f}, {0.03f, -0.02f}}};
    std::vector<Vertex> vertices;
    vertices.reserve(size_t{k_triangles} * 3);
    // A fixed seed gives the same triangles on every run and every adapter, so that the times can
    // be compared.
    uint32_t state = 1;
    auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on each
        // platform.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 gives
        // [0, 1), which is then stretched to [-1, 1). The first state, 1015568748, becomes
        // 3967065, then about 0.236, and ends as about -0.527.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    };
    for (uint32_t i = 0; i < k_triangles; ++i) {
        const float x = next();
        const float y = next();
        // The three vertices share one centre and differ only in their corner offset. No index
        // buffer is used, so each triangle takes three entries of its own.
        for (const auto& corner : corners) {
            vertices.push_back({{x, y}, {corner[0], corner[1]}});
        }
    }
    return vertices;
}

// The descriptors point at one another and at these local arrays, so all of them must stay alive
// until the create call returns. The RGBA8Unorm target format has to equal that of the texture
// made in probe_backend, or the pipeline cannot be used in its pass.
RenderPipeline probe_pipeline(WGPUDevice device, WGPUShaderModule module) {
    const std::array<WGPUVertexAttribute, 2> attributes{{
        {.format = WGPUVertexFormat_Float32x2, .offset = 0, .shaderLocation = 0},
        {.format = WGPUVertexFormat_Float32x2, .offset = 8, .shaderLocation = 1},
    }};
    const WGPUVertexBufferLayout layout{
        .stepMode = WGPUVertexStepMode_Vertex,
        .arrayStride = sizeof(Vertex),
        .attributeCount = attributes.size(),
        .attributes = attributes.data(),
    };
    const WGPUColorTargetState target{.format = WGPUTextureFormat_RGBA8Unorm};
    const WGPUFragmentState fragment{
        .module = module,
        .entryPoint = to_wgpu("probe_fragment"),
        .targetCount = 1,
        .targets = &target,
    };
    const WGPURenderPipelineDescriptor descriptor{
        .label = to_wgpu("adapter_probe_pipeline"),
        .vertex = {.module = module,
                   .entryPoint = to_wgpu("probe_vertex"),
                   .bufferCount = 1,
                   .buffers = &layout},
        .primitive = {.topology = WGPUPrimitiveTopology_TriangleList},
        .fragment = &fragment,
    };
    return RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

// The first error any of the scopes pushed around the work caught.
std::optional<std::string> pop_errors(WGPUInstance instance, WGPUDevice device, int scopes) {
    std::optional<std::string> first;
    // Scopes form a stack, so they pop in reverse order of pushing: internal, out of memory,
    // validation. The loop goes on after an error so that every scope is popped, while value_or
    // keeps the error found earliest.
    for (int i = 0; i < scopes; ++i) {
        auto popped = pop_error_scope(instance, device, k_probe_timeout);
        if (!popped) {
            first = first.value_or(popped.error());
        } else if (*popped) {
            first =
                first.value_or(std::string(to_string((*popped)->kind)) + ": " + (*popped)->message);
        }
    }
    return first;
}

}  // namespace

std::expected<std::chrono::microseconds, std::string> probe_backend(WGPUInstance instance,
                                                                    WGPUBackendType backend,
                                                                    WGPUFeatureLevel level) {
    const WGPURequestAdapterOptions options{
        .featureLevel = level,
        .powerPreference = WGPUPowerPreference_HighPerformance,
        .backendType = backend,
    };
    auto adapter = request_adapter(instance, options, k_probe_timeout);
    if (!adapter) {
        return std::unexpected(adapter.error());
    }
    WGPUDeviceDescriptor device_descriptor{.label = to_wgpu("adapter_probe_device")};
    auto device = request_device(instance, adapter->get(), device_descriptor, k_probe_timeout);
    if (!device) {
        return std::unexpected(device.error());
    }
    // A borrowed handle, valid while `device` lives. The resources below are declared later and so
    // are released before it.
    WGPUDevice raw_device = device->get();
    const Queue queue = Queue::adopt(wgpuDeviceGetQueue(raw_device));
    // Must equal the number of filters in the loop below, since pop_errors pops exactly this many
    // scopes. They are pushed before any resource is created so that creation errors are caught as
    // well.
    constexpr int k_scopes = 3;
    for (WGPUErrorFilter filter :
         {WGPUErrorFilter_Validation, WGPUErrorFilter_OutOfMemory, WGPUErrorFilter_Internal}) {
        wgpuDevicePushErrorScope(raw_device, filter);
    }

    const std::vector<Vertex> vertices = probe_vertices();
    // 60,000 vertices of 16 bytes make 960,000 bytes. The same figure sizes the buffer, the upload
    // and the vertex binding.
    const uint64_t bytes = vertices.size() * sizeof(Vertex);
    const WGPUBufferDescriptor buffer_descriptor{
        .label = to_wgpu("adapter_probe_vertices"),
        .usage = WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst,
        .size = bytes,
    };
    const Buffer buffer = Buffer::adopt(wgpuDeviceCreateBuffer(raw_device, &buffer_descriptor));
    const WGPUTextureDescriptor texture_descriptor{
        .label = to_wgpu("adapter_probe_target"),
        .usage = WGPUTextureUsage_RenderAttachment,
        .dimension = WGPUTextureDimension_2D,
        .size = {k_target_size, k_target_size, 1},
        .format = WGPUTextureFormat_RGBA8Unorm,
    };
    const Texture texture =
        Texture::adopt(wgpuDeviceCreateTexture(raw_device, &texture_descriptor));
    const TextureView view = TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));
    const ShaderModule module = create_wgsl_module(raw_device, "adapter_probe", adapter_probe_wgsl);
    const RenderPipeline pipeline = probe_pipeline(raw_device, module.get());

    std::optional<Clock::duration> fastest;
    std::string failure;
    const Clock::time_point timing_starts = Clock::now();
    for (int pass = 0; pass <= k_timed_passes; ++pass) {
        // One timed pass is enough once the probe has taken its allowance.
        if (fastest && Clock::now() - timing_starts > k_probe_timeout) {
            break;
        }
        // The clock starts before the upload and stops when the queue reports its work done, so a
        // time covers copying, encoding, submission and drawing.
        const Clock::time_point start = Clock::now();
        wgpuQueueWriteBuffer(queue.get(), buffer.get(), 0, vertices.data(), bytes);
        const CommandEncoder encoder =
            CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(raw_device, nullptr));
        {
            const RenderPassEncoder render = begin_clear_pass(
                encoder.get(), view.get(), {0.0, 0.0, 0.0, 1.0}, "adapter_probe_pass");
            wgpuRenderPassEncoderSetPipeline(render.get(), pipeline.get());
            wgpuRenderPassEncoderSetVertexBuffer(render.get(), 0, buffer.get(), 0, bytes);
            wgpuRenderPassEncoderDraw(render.get(), static_cast<uint32_t>(vertices.size()), 1, 0,
                                      0);
            // The pass must be ended before the encoder is finished, or finishing is a validation
            // error.
            wgpuRenderPassEncoderEnd(render.get());
        }
        finish_and_submit(queue.get(), encoder.get());
        if (auto done = wait_for_queue(instance, queue.get(), k_probe_timeout); !done) {
            // Leaves the loop instead of returning, so that the error scopes are still popped
            // below.
            failure = done.error();
            break;
        }
        const Clock::duration took = Clock::now() - start;
        // The first pass builds the pipeline's code; only the passes after it are timed.
        if (pass > 0 && (!fastest || took < *fastest)) {
            fastest = took;
        }
    }
    // GPU errors take precedence over a failed wait, and they also discard a time that was
    // measured, since a pass with errors may have drawn nothing.
    if (std::optional<std::string> error = pop_errors(instance, raw_device, k_scopes)) {
        return std::unexpected("the probe pass failed: " + *error);
    }
    if (!failure.empty()) {
        return std::unexpected(failure);
    }
    // `fastest` holds a value here: the loop stops early only after a timed pass or with a
    // failure, and failures have already returned.
    return std::chrono::duration_cast<std::chrono::microseconds>(*fastest);
}

}  // namespace gpu
