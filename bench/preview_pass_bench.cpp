// The preview's render pass at many particles of the default look (additive soft dots), timed
// from recording to the GPU's completion, against a floor: the same instances drawn with a
// trivial shader (the same camera-facing quads, colour only, the same additive blending) into
// the same target. Wall time, not CPU time: a software GPU (llvmpipe) shades on threads of its
// own.
//
// Arguments: live particles and the target's divisor (1: full, 2: half, ...) of a 1000 x 800
// preview, what a 1280 x 800 window leaves beside the panel. The counters split the pass:
//   pass_ms            the editor's pass without wind: particles and axes
//   with_veil_ms       the same with the wind veil, drawn when there is wind
//   particles_only_ms  the particles alone
//   floor_ms           the trivial shader, same quads
//   ratio_to_floor     pass_ms / floor_ms
// At a divisor of 64 (16 x 13 pixels) fill is next to nothing: what remains is the vertex stage
// and the driver's own work, so comparing it with full shows vertex against fill.
//
// BM_PreviewFrame runs whole preview frames at a fixed resolution or Auto and reports frames per
// second.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/headless_gpu.h"
#include "editor/src/app/editor.h"
#include "editor/src/app/editor_app.h"
#include "editor/src/app/preview.h"
#include "editor/src/app/preview_math.h"
#include "editor/src/scene/preview_scene.h"
#include "gpu/clear_pass.h"
#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "gpu/uniform_binding.h"

namespace brinmote_editor {
namespace {

constexpr PixelSize k_preview{1000, 800};
constexpr WGPUTextureFormat k_format = WGPUTextureFormat_RGBA8UnormSrgb;

gpu::GpuContext& context() {
    return bench_support::headless_gpu();
}

// The default effect at about `live` particles: its rate raised so that its mean lifetime of
// 0.8 s holds that many.
brinmote::ParticleEffect steady_effect(std::int64_t live) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = static_cast<float>(live) / 0.8f;
    effect.max_particles = static_cast<std::uint64_t>(live) * 2;
    return effect;
}

// Fills the system's first emitter with `live` particles at ages spread over their lives,
// each moved along its velocity for its age: close to the steady state, without simulating
// into it (slow in the debug build of the smoke test).
void fill_steady(brinmote::ParticleSystem& system, std::int64_t live) {
    const brinmote::ParticleEffect& effect =
        system.effects.at(std::string(preview_effect_name)).layers[0].emitter;
    brinmote::Emitter& emitter = system.emitters.at(0).emitter;
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    while (emitter.particles.size() < static_cast<std::size_t>(live)) {
        emitter.spawn(effect, {});
        brinmote::Particle& particle = emitter.particles.back();
        particle.age = particle.lifetime * fraction(random);
        particle.position += particle.velocity * particle.age;
    }
}

std::vector<brinmote::EffectDraw> steady_draws(std::int64_t live) {
    brinmote::ParticleSystem system;
    system.register_effect(preview_effect_name, steady_effect(live));
    system.spawn(preview_effect_name, {});
    fill_steady(system, live);
    std::vector<brinmote::EffectDraw> draws;
    system.collect_into(draws);
    return draws;
}

constexpr const char* k_floor_wgsl = R"(
struct Camera { view_projection: mat4x4<f32>, right: vec4<f32>, up: vec4<f32> }
@group(0) @binding(0) var<uniform> camera: Camera;
struct Out { @builtin(position) position: vec4<f32>, @location(0) color: vec4<f32> }
const CORNERS = array<vec2<f32>, 6>(vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5),
                                    vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
@vertex
fn vertex_main(@builtin(vertex_index) index: u32, @location(0) position: vec3<f32>,
               @location(1) size: f32, @location(2) color: vec4<f32>) -> Out {
    let corner = CORNERS[index] * size;
    let world = position + camera.right.xyz * corner.x + camera.up.xyz * corner.y;
    return Out(camera.view_projection * vec4<f32>(world, 1.0), color);
}
@fragment
fn fragment_main(input: Out) -> @location(0) vec4<f32> { return input.color; }
)";

// The floor: the particle renderer's instance buffer drawn by the trivial shader.
struct FloorPass {
    gpu::RenderPipeline pipeline;
    gpu::Buffer uniform_buffer;
    gpu::BindGroup bind_group;

    FloorPass(WGPUDevice device, WGPUQueue queue, const matrix4::Matrix4& view_projection) {
        gpu::ShaderModule module = gpu::create_wgsl_module(device, "floor_shader", k_floor_wgsl);
        gpu::UniformBinding uniforms =
            gpu::create_uniform_binding(device, "floor", 96, WGPUShaderStage_Vertex);
        uniform_buffer = std::move(uniforms.buffer);
        bind_group = uniforms.bind_group;
        static constexpr WGPUVertexAttribute attributes[] = {
            {.format = WGPUVertexFormat_Float32x3, .offset = 0, .shaderLocation = 0},
            {.format = WGPUVertexFormat_Float32, .offset = 12, .shaderLocation = 1},
            {.format = WGPUVertexFormat_Float32x4, .offset = 16, .shaderLocation = 2},
        };
        const WGPUVertexBufferLayout layout{
            .stepMode = WGPUVertexStepMode_Instance,
            .arrayStride = sizeof(brinmote::InstanceRaw),
            .attributeCount = 3,
            .attributes = attributes,
        };
        static constexpr WGPUBlendState additive{
            .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_One},
            .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One},
        };
        pipeline = gpu::create_triangle_pipeline(device, {.label = "floor_pipeline",
                                                          .layout = uniforms.pipeline_layout.get(),
                                                          .module = module.get(),
                                                          .color_format = k_format,
                                                          .blend = &additive,
                                                          .vertex_buffers = {&layout, 1}});
        // The camera's right and up axes: the first two rows of the view-projection, unscaled.
        const auto& c = view_projection.columns();
        const auto unit = [](float x, float y, float z) {
            const float n = std::sqrt(x * x + y * y + z * z);
            return std::array<float, 4>{x / n, y / n, z / n, 0.0f};
        };
        std::array<float, 24> uniform{};
        std::memcpy(uniform.data(), c.data(), 64);
        const auto right = unit(c[0][0], c[1][0], c[2][0]);
        const auto up = unit(c[0][1], c[1][1], c[2][1]);
        std::copy(right.begin(), right.end(), uniform.begin() + 16);
        std::copy(up.begin(), up.end(), uniform.begin() + 20);
        wgpuQueueWriteBuffer(queue, uniform_buffer.get(), 0, uniform.data(), sizeof(uniform));
    }

    void record(WGPUQueue queue, WGPUDevice device, WGPUTextureView view,
                const brinmote::ParticleRenderer& particles) const {
        const gpu::CommandEncoder encoder =
            gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
        gpu::clear_pass_and_submit(
            queue, encoder.get(), view, {0.04, 0.05, 0.08, 1.0}, "floor_pass",
            [&](WGPURenderPassEncoder pass) {
                wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
                wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group.get(), 0, nullptr);
                wgpuRenderPassEncoderSetVertexBuffer(pass, 0, particles.instance_buffer.get(), 0,
                                                     particles.instance_capacity);
                wgpuRenderPassEncoderDraw(
                    pass, 6, static_cast<std::uint32_t>(particles.instances.size()), 0, 0);
            });
    }
};

// Milliseconds per run of `submit` until the GPU is done, over `runs` runs.
double timed_ms(int runs, const std::function<void()>& submit) {
    gpu::GpuContext& gpu = context();
    double total = 0.0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        submit();
        (void)gpu::wait_for_queue(gpu.instance.get(), gpu.queue.get());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    return total / runs;
}

void BM_PreviewPass(benchmark::State& state) {
    gpu::GpuContext& gpu = context();
    WGPUDevice device = gpu.device.get();
    WGPUQueue queue = gpu.queue.get();
    const float scale = 1.0f / static_cast<float>(state.range(1));
    const PixelSize target = scaled_size(k_preview, scale);
    {
        brinmote::ParticleRenderer particles = make_preview_renderer(device, queue, k_format);
        WindRenderer wind(device, k_format);
        AxisRenderer axes(device, k_format);
        const Vector eye = orbit_eye(initial_yaw, initial_pitch);
        const matrix4::Matrix4 camera = preview_view_projection(eye, k_preview);
        particles.set_camera(queue, camera);
        axes.set_camera(queue, axes_view_projection(
                                   axes_offset(PreviewMotion::Static, initial_yaw, initial_pitch)));
        wind.set_state(queue, {0.0f, 0.0f}, static_cast<float>(k_preview.width) / k_preview.height,
                       0.0f, {0.0f, 0.0f});
        const std::vector<brinmote::EffectDraw> draws = steady_draws(state.range(0));
        particles.prepare(device, queue, draws);
        const FloorPass floor(device, queue, camera);

        const WGPUTextureDescriptor descriptor{
            .label = gpu::to_wgpu("bench_target"),
            .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding,
            .dimension = WGPUTextureDimension_2D,
            .size = {target.width, target.height, 1},
            .format = k_format,
        };
        const gpu::Texture texture =
            gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &descriptor));
        const gpu::TextureView view =
            gpu::TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));

        // Without wind, as here, the editor leaves the veil out.
        PreviewOverlays bare;
        bare.axes = &axes;
        bare.pixel_scale = scale;
        PreviewOverlays veiled = bare;
        veiled.wind = &wind;
        const auto editor_pass = [&] {
            render_preview_pass(device, queue, view.get(), target, {0.04, 0.05, 0.08, 1.0},
                                "bench_preview_pass", particles, bare);
        };
        const auto veiled_pass = [&] {
            render_preview_pass(device, queue, view.get(), target, {0.04, 0.05, 0.08, 1.0},
                                "bench_veiled_pass", particles, veiled);
        };
        const auto particles_pass = [&] {
            render_preview_pass(device, queue, view.get(), target, {0.04, 0.05, 0.08, 1.0},
                                "bench_particles_pass", particles, {});
        };
        const auto floor_pass = [&] { floor.record(queue, device, view.get(), particles); };
        // Each pass once to warm up (shaders compiled, buffers resident), then all four in
        // turn every iteration, so a change in the machine's load weighs on each alike.
        const std::array<std::function<void()>, 4> passes = {editor_pass, veiled_pass,
                                                             particles_pass, floor_pass};
        std::array<double, 4> total_ms{};
        for (const auto& pass : passes) {
            timed_ms(1, pass);
        }
        for (auto _ : state) {
            for (std::size_t k = 0; k < passes.size(); ++k) {
                const double ms = timed_ms(1, passes[k]);
                total_ms[k] += ms;
                if (k == 0) {
                    state.SetIterationTime(ms / 1e3);
                }
            }
        }
        const double frames = static_cast<double>(state.iterations());
        const double pass_ms = total_ms[0] / frames;
        const double veiled_ms = total_ms[1] / frames;
        const double particles_ms = total_ms[2] / frames;
        const double floor_ms = total_ms[3] / frames;
        state.counters["live"] = static_cast<double>(particles.instances.size());
        state.counters["width"] = target.width;
        state.counters["height"] = target.height;
        state.counters["pass_ms"] = pass_ms;
        state.counters["particles_only_ms"] = particles_ms;
        state.counters["floor_ms"] = floor_ms;
        state.counters["with_veil_ms"] = veiled_ms;
        state.counters["ratio_to_floor"] = pass_ms / floor_ms;
    }
    gpu::process_events(gpu.instance.get());
    if (!gpu.errors->empty()) {
        state.SkipWithError(gpu.errors->describe().c_str());
    }
}
// A debug build (the smoke test) only checks that the benchmarks run, on a light load.
#ifdef NDEBUG
BENCHMARK(BM_PreviewPass)
    ->Args({100'000, 1})
    ->Args({100'000, 2})
    ->Args({100'000, 4})
    ->Args({100'000, 8})
    ->Args({100'000, 64})
    ->Args({10'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_PreviewPass)->Args({1'000, 8})->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// Whole preview frames as the editor runs them in a 1000 x 800 preview (the GUI pass aside):
// the simulation step, `collect` and `prepare`, the pass, and the wait for the GPU, which a
// window's present would do. Argument 1 is the resolution (0 full ... 3 an eighth, 4 Auto);
// Auto is fed each frame's time and first given a dozen frames to settle.
void BM_PreviewFrame(benchmark::State& state) {
    gpu::GpuContext& gpu = context();
    {
        EditorApp app(gpu.device.get(), gpu.queue.get(), k_format);
        app.seam().preview.system.register_effect(preview_effect_name,
                                                  steady_effect(state.range(0)));
        fill_steady(app.seam().preview.system, state.range(0));
        app.editor().resolution = static_cast<PreviewResolution>(state.range(1));
        PreviewInput input;
        input.size = k_preview;
        input.frame_time = 1.0f / 60.0f;

        auto previous = std::chrono::steady_clock::now();
        const auto frame = [&] {
            const auto now = std::chrono::steady_clock::now();
            app.seam().last_frame = now;
            app.preview().judge_resolution(app.editor(), seconds_between(previous, now),
                                           app.frame_start());
            previous = now;
            app.preview().advance(app.editor(), input);
            app.preview().render(app.editor(), input.size);
            (void)gpu::wait_for_queue(gpu.instance.get(), gpu.queue.get());
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count();
        };
        for (int k = 0; k < 12; ++k) {
            frame();
        }
        double seconds = 0.0;
        for (auto _ : state) {
            const double s = frame();
            seconds += s;
            state.SetIterationTime(s);
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["live"] = static_cast<double>(app.seam().preview.system.live_particles());
        state.counters["fps"] = frames / seconds;
        state.counters["scale"] = app.preview().scale(app.editor());
    }
    gpu::process_events(gpu.instance.get());
    if (!gpu.errors->empty()) {
        state.SkipWithError(gpu.errors->describe().c_str());
    }
}
#ifdef NDEBUG
BENCHMARK(BM_PreviewFrame)
    ->Args({10'000, 0})
    ->Args({10'000, 4})
    ->Args({100'000, 4})
    ->Args({100'000, 3})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_PreviewFrame)->Args({1'000, 4})->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace brinmote_editor
