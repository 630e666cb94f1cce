// mote render: renders an effect headlessly, as the editor's preview shows it, into PNG files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/src/scene/orbit_camera.h"
#include "editor/src/scene/preview_scene.h"
#include "editor/src/scene/projected_framing.h"
#include "editor/src/textures/image_texture.h"
#include "gpu/gpu.h"
#include "image/image_error.h"
#include "image/texture_path.h"
#include "math/matrix4.h"
#include "src/effect/fixed_step.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/effect/timeline.h"
#include "src/effect_documents/particle_file_format.h"
#include "src/render/particle_renderer.h"
#include "tools/file_text.h"
#include "tools/png_output.h"
#include "tools/render_at_times.h"
#include "tools/render_comparison.h"
#include "tools/render_options.h"
#include "tools/render_schedule.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

// The preview's colour format: PNGs show what the editor shows.
constexpr WGPUTextureFormat k_format = WGPUTextureFormat_RGBA8UnormSrgb;

void report(std::string_view problem) {
    std::fprintf(stderr, "mote render: %.*s\n", static_cast<int>(problem.size()), problem.data());
}

// The preview's simulation: the effect spawned at the origin (every enabled layer), restarted
// when every layer has ended.
// Steps longer than the preview's longest are split, so every frame is simulated in full.
struct Simulation {
    brinmote::ParticleSystem system;
    brinmote::ParticleThreads threads;
    std::uint64_t emitter = 0;

    Simulation(const brinmote::LayeredEffect& effect, std::size_t thread_count)
        : threads(thread_count) {
        system.register_effect(brinmote_editor::preview_effect_name, effect);
        emitter = brinmote_editor::start_preview_emitter(system, {});
    }

    void step(float dt) {
        const int parts = std::max(1, static_cast<int>(std::ceil(dt / brinmote_editor::max_step)));
        const float part = dt / static_cast<float>(parts);
        for (int i = 0; i < parts; ++i) {
            system.set_emitter_motion(emitter, {}, {});
            system.update(part, threads);
            brinmote_editor::restart_ended_preview(system, emitter, {});
        }
    }
};

// The threads the options ask for; 0 means one per core.
std::size_t thread_count(const RenderOptions& options) {
    return options.threads == 0 ? brinmote::hardware_threads() : options.threads;
}

// Brings the simulation to the first frame's moment: exactly the fixed steps of `--time`, as
// `mote sim` takes them (an effect that has ended by then is not started again before the frame).
void warm_up(Simulation& simulation, const RenderOptions& options) {
    const std::uint64_t steps = brinmote::steps_at(options.time);
    for (std::uint64_t i = 0; i < steps; ++i) {
        simulation.system.update(brinmote::k_fixed_step, simulation.threads);
    }
}

// The effect spawned once and brought to exact moments, for `--until-end` and `--loop`.
struct ExactRun {
    brinmote::ParticleSystem system;
    brinmote::ParticleThreads threads;
    brinmote::Timeline timeline;

    ExactRun(const brinmote::LayeredEffect& effect, std::size_t thread_count)
        : threads(thread_count) {
        system.register_effect(brinmote_editor::preview_effect_name, effect);
        brinmote_editor::start_preview_emitter(system, {});
        timeline = brinmote::start_timeline(system);
    }

    void seek(std::uint64_t step) { brinmote::seek(timeline, system, threads, step); }
};

// Every moment a schedule draws, once each, in order.
std::vector<std::uint64_t> drawn_steps(const FrameSchedule& schedule) {
    std::vector<std::uint64_t> steps = schedule.steps;
    for (std::size_t k = 0; k < schedule.fade.size(); ++k) {
        if (schedule.fade[k] > 0.0f) {
            steps.push_back(schedule.fade_steps[k]);
        }
    }
    std::ranges::sort(steps);
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

// The box of the enabled layers' emitter shapes, each at its offset from the origin.
brinmote_editor::Bounds shapes_bounds(const brinmote::LayeredEffect& effect) {
    std::optional<brinmote_editor::Bounds> bounds;
    for (const brinmote::EffectLayer& layer : effect.layers) {
        if (layer.enabled) {
            const auto shape = brinmote_editor::shape_bounds(layer.emitter.shape, layer.offset);
            brinmote_editor::include(bounds, shape.min);
            brinmote_editor::include(bounds, shape.max);
        }
    }
    return bounds ? *bounds
                  : brinmote_editor::shape_bounds(effect.layers.front().emitter.shape, {});
}

// The particles as the camera sees them over every frame the render draws, all layers together:
// the same simulation run ahead once. The emitters' shapes when no particle is ever alive.
brinmote_editor::ProjectedExtents seen_extents(const brinmote::LayeredEffect& effect,
                                               const RenderOptions& options,
                                               const FrameSchedule* schedule) {
    brinmote_editor::ProjectedExtents extents = brinmote_editor::projected_extents(
        options.yaw, options.pitch,
        static_cast<float>(options.width) / static_cast<float>(options.height));
    std::vector<brinmote::EffectDraw> draws;
    if (schedule != nullptr) {
        ExactRun run(effect, thread_count(options));
        for (const std::uint64_t step : drawn_steps(*schedule)) {
            run.seek(step);
            run.system.collect_into(draws, run.threads);
            brinmote_editor::include_draws(extents, draws);
        }
    } else {
        Simulation simulation(effect, thread_count(options));
        warm_up(simulation, options);
        for (std::uint32_t frame = 0; frame < options.frames; ++frame) {
            if (frame > 0) {
                simulation.step(options.dt);
            }
            simulation.system.collect_into(draws, simulation.threads);
            brinmote_editor::include_draws(extents, draws);
        }
    }
    if (extents.empty()) {
        brinmote_editor::include_box(extents, shapes_bounds(effect));
    }
    return extents;
}

// The camera the frames are drawn through, with where it stands and how far from its target.
struct RenderCamera {
    matrix4::Matrix4 view_projection;
    simple_vectors::Vector eye;
    float distance = 0.0f;
};

// The editor's orbit camera as the options place it, or fitted to what the frames show.
RenderCamera render_camera(const brinmote::LayeredEffect& effect, const RenderOptions& options,
                           const FrameSchedule* schedule) {
    simple_vectors::Vector target{options.target[0], options.target[1], options.target[2]};
    float distance = options.distance;
    if (options.frame_effect) {
        const std::optional<brinmote_editor::Framing> framing =
            brinmote_editor::fit_projected(seen_extents(effect, options, schedule));
        target = framing ? framing->target : brinmote_editor::camera_target;
        distance = framing ? framing->distance : brinmote_editor::camera_distance;
    }
    const simple_vectors::Vector eye =
        brinmote_editor::orbit_eye(options.yaw, options.pitch, distance, target);
    return {brinmote_editor::preview_view_projection(eye, {options.width, options.height}, target),
            eye, distance};
}

struct Renderer {
    gpu::GpuContext context;
    brinmote::ParticleRenderer particles;
    gpu::Texture target;
    gpu::TextureView view;
    std::optional<brinmote_editor::GroundGridRenderer> grid;
    std::optional<brinmote_editor::ShapeOutlineRenderer> outline;
};

std::expected<Renderer, std::string> create_renderer(std::uint32_t width, std::uint32_t height) {
    auto context = gpu::create_headless_context();
    if (!context) {
        return std::unexpected("no GPU device: " + context.error());
    }
    context->errors->echo = false;
    WGPUDevice device = context->device.get();
    // The options allow what any device must; this one may allow less.
    WGPULimits limits{};
    if (wgpuDeviceGetLimits(device, &limits) == WGPUStatus_Success &&
        std::max(width, height) > limits.maxTextureDimension2D) {
        return std::unexpected("--size " + std::to_string(width) + "x" + std::to_string(height) +
                               " is too large: at most " +
                               std::to_string(limits.maxTextureDimension2D) + " on this GPU");
    }
    WGPUQueue queue = context->queue.get();
    brinmote::ParticleRenderer particles =
        brinmote_editor::make_preview_renderer(device, queue, k_format);

    WGPUTextureDescriptor descriptor{
        .label = gpu::to_wgpu("mote_render_target"),
        .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc,
        .dimension = WGPUTextureDimension_2D,
        .size = {width, height, 1},
        .format = k_format,
    };
    gpu::Texture target = gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &descriptor));
    gpu::TextureView view = gpu::TextureView::adopt(wgpuTextureCreateView(target.get(), nullptr));
    return Renderer{std::move(*context), std::move(particles), std::move(target),
                    std::move(view),     std::nullopt,         std::nullopt};
}

// The overlays asked for, aimed through the frames' camera at the emitter at the origin.
void add_overlays(Renderer& renderer, const RenderOptions& options, const RenderCamera& camera,
                  const brinmote::EmitterShape& shape) {
    using namespace brinmote_editor;
    WGPUDevice device = renderer.context.device.get();
    WGPUQueue queue = renderer.context.queue.get();
    if (options.grid) {
        renderer.grid.emplace(device, k_format);
        renderer.grid->set_camera(queue, camera.view_projection, camera.eye,
                                  k_grid_fade_factor * camera.distance);
    }
    if (options.outline) {
        renderer.outline.emplace(device, queue, k_format);
        renderer.outline->set_shape(queue, shape);
        renderer.outline->set_camera(queue, camera.view_projection, {},
                                     static_cast<float>(options.width),
                                     static_cast<float>(options.height));
    }
}

// Loads the image file the effect's texture names, if it names one. A file that cannot be used is
// a warning, not a failure: the frames show "circle" in its place, as the editor's preview does.
void load_texture_file(Renderer& renderer, const std::string& input, const std::string& texture) {
    if (image_files::is_builtin_texture(texture)) {
        return;
    }
    const std::filesystem::path path =
        image_files::texture_file_path(texture, std::filesystem::path(input));
    if (auto error =
            brinmote_editor::load_image_texture(renderer.particles, renderer.context.device.get(),
                                                renderer.context.queue.get(), texture, path)) {
        const std::string message = image_files::error_message(*error, texture);
        std::fprintf(stderr, "mote render: warning: %s: %s; drawing \"circle\" in its place\n",
                     input.c_str(), message.c_str());
    }
}

// Draws the current particles over the background and reads the frame back with straight alpha.
std::expected<std::vector<std::uint8_t>, std::string> render_frame(
    Renderer& renderer, const brinmote::ParticleSystem& system, brinmote::ParticleThreads& threads,
    std::vector<brinmote::EffectDraw>& draws, const std::array<float, 4>& background) {
    WGPUDevice device = renderer.context.device.get();
    WGPUQueue queue = renderer.context.queue.get();
    system.collect_into(draws, threads);
    renderer.particles.prepare(device, queue, draws, threads);

    // The target holds premultiplied colour; so must the clear value. Only the overlays asked
    // for: by default the frames show the effect alone.
    const float a = background[3];
    brinmote_editor::PreviewOverlays overlays;
    overlays.grid = renderer.grid ? &*renderer.grid : nullptr;
    overlays.outline = renderer.outline ? &*renderer.outline : nullptr;
    brinmote_editor::render_preview_pass(
        device, queue, renderer.view.get(),
        {wgpuTextureGetWidth(renderer.target.get()), wgpuTextureGetHeight(renderer.target.get())},
        {background[0] * a, background[1] * a, background[2] * a, a}, "mote_render_pass",
        renderer.particles, overlays);

    auto image = gpu::read_rgba8(renderer.context, renderer.target.get());
    if (!image) {
        return std::unexpected("could not read the frame back: " + image.error());
    }
    gpu::process_events(renderer.context.instance.get());
    if (!renderer.context.errors->empty()) {
        return std::unexpected("GPU error: " + renderer.context.errors->errors().front().message);
    }
    unpremultiply_srgb(image->pixels);
    return std::move(image->pixels);
}

int render(const RenderOptions& options) {
    auto text = read_file_text(options.input);
    if (!text) {
        report_file_error(options.input, "read", text.error());
        return 2;
    }
    // Loading an effect never fails: bytes that are not UTF-8 give the default effect, as in the
    // editor.
    const brinmote::LayeredEffect effect =
        *document_state::FileFormat<brinmote::LayeredEffect>::load(*text, options.input);

    // The moments of an effect baked to its end or as a loop, found before anything is drawn.
    std::optional<FrameSchedule> schedule;
    if (options.until_end || options.loop > 0.0f) {
        brinmote::ParticleThreads threads(thread_count(options));
        auto planned = options.until_end ? until_end_schedule(effect, options.frames, threads)
                                         : loop_schedule(effect, options.loop, options.frames);
        if (!planned) {
            report(options.input + ": " + planned.error());
            return 2;
        }
        schedule = std::move(*planned);
    }

    // A target that cannot take an image is found before any rendering.
    for (std::uint32_t frame = 0; frame < (options.sheet ? 1 : options.frames); ++frame) {
        const std::string target =
            options.sheet ? options.output : frame_path(options.output, frame);
        if (const auto problem = check_output(target)) {
            report_file_error(problem->path, "write", problem->reason);
            return 2;
        }
    }
    std::optional<Golden> golden;
    if (options.compare) {
        auto prepared = prepare_comparison(options);
        if (!prepared) {
            report(prepared.error());
            return 2;
        }
        golden = std::move(*prepared);
    }
    auto writer = PngWriter::create(options.output);
    if (!writer) {
        report_file_error(writer.error().path, "write", writer.error().reason);
        return 2;
    }

    auto renderer = create_renderer(options.width, options.height);
    if (!renderer) {
        report(renderer.error());
        return 2;
    }
    std::vector<std::string> loaded;
    for (const brinmote::EffectLayer& layer : effect.layers) {
        if (layer.enabled && std::ranges::find(loaded, layer.emitter.texture) == loaded.end()) {
            load_texture_file(*renderer, options.input, layer.emitter.texture);
            loaded.push_back(layer.emitter.texture);
        }
    }
    const RenderCamera camera = render_camera(effect, options, schedule ? &*schedule : nullptr);
    renderer->particles.set_camera(renderer->context.queue.get(), camera.view_projection);
    add_overlays(*renderer, options, camera, effect.layers.front().emitter.shape);

    std::vector<std::vector<std::uint8_t>> sheet_frames;
    std::vector<std::uint8_t> compared;  // the one image written, kept for --compare
    std::vector<brinmote::EffectDraw> draws;
    // Hands a finished frame to the sheet or stages its file; false after reporting a failure.
    const auto emit = [&](std::uint32_t frame, std::vector<std::uint8_t>&& pixels) {
        if (options.sheet) {
            sheet_frames.push_back(std::move(pixels));
            return true;
        }
        if (golden) {
            compared = pixels;
        }
        auto staged =
            writer->stage(frame_path(options.output, frame), pixels, options.width, options.height);
        if (!staged) {
            report_file_error(staged.error().path, "write", staged.error().reason);
        }
        return staged.has_value();
    };
    if (schedule) {
        ExactRun run(effect, thread_count(options));
        // The moments a loop's last frames fade with come first: they lie before its first frame.
        std::vector<std::vector<std::uint8_t>> fades(options.frames);
        for (std::uint32_t frame = 0; frame < options.frames; ++frame) {
            if (schedule->fade[frame] > 0.0f) {
                run.seek(schedule->fade_steps[frame]);
                auto pixels =
                    render_frame(*renderer, run.system, run.threads, draws, options.background);
                if (!pixels) {
                    report(pixels.error());
                    return 2;
                }
                fades[frame] = std::move(*pixels);
            }
        }
        for (std::uint32_t frame = 0; frame < options.frames; ++frame) {
            run.seek(schedule->steps[frame]);
            auto pixels =
                render_frame(*renderer, run.system, run.threads, draws, options.background);
            if (!pixels) {
                report(pixels.error());
                return 2;
            }
            if (schedule->fade[frame] > 0.0f) {
                cross_fade(*pixels, fades[frame], schedule->fade[frame]);
                fades[frame] = {};
            }
            if (!emit(frame, std::move(*pixels))) {
                return 2;
            }
        }
    } else {
        Simulation simulation(effect, thread_count(options));
        warm_up(simulation, options);
        for (std::uint32_t frame = 0; frame < options.frames; ++frame) {
            if (frame > 0) {
                simulation.step(options.dt);
            }
            auto pixels = render_frame(*renderer, simulation.system, simulation.threads, draws,
                                       options.background);
            if (!pixels) {
                report(pixels.error());
                return 2;
            }
            if (!emit(frame, std::move(*pixels))) {
                return 2;
            }
        }
    }

    if (options.sheet) {
        const auto [columns, rows] = *options.sheet;
        const std::vector<std::uint8_t> sheet =
            tile_frames(sheet_frames, options.width, options.height, columns, rows);
        auto staged =
            writer->stage(options.output, sheet, options.width * columns, options.height * rows);
        if (!staged) {
            report_file_error(staged.error().path, "write", staged.error().reason);
            return 2;
        }
        if (golden) {
            compared = sheet;
        }
    }
    std::optional<ImageComparison> comparison;
    if (golden) {
        auto compared_staged = compare_with_golden(*golden, compared, options.tolerance, *writer);
        if (!compared_staged) {
            report_file_error(compared_staged.error().path, "write",
                              compared_staged.error().reason);
            return 2;
        }
        comparison = std::move(*compared_staged);
    }
    auto committed = writer->commit();
    if (!committed) {
        report_file_error(committed.error().path, "write", committed.error().reason);
        return 2;
    }
    return golden ? finish_comparison(*golden, *comparison, options.tolerance) : 0;
}

}  // namespace

int run_render(std::span<char* const> args) {
    const std::vector<std::string_view> arguments(args.begin(), args.end());
    auto options = parse_render_options(arguments);
    if (!options) {
        report(options.error() + " (see 'mote render --help')");
        return 2;
    }
    if (!*options) {
        std::fputs(std::string(k_render_usage).c_str(), stdout);
        return 0;
    }
    return render(**options);
}

std::expected<std::vector<std::vector<std::uint8_t>>, std::string> render_at_times(
    const brinmote::LayeredEffect& effect, const std::string& input, const RenderOptions& options,
    std::span<const float> times) {
    auto renderer = create_renderer(options.width, options.height);
    if (!renderer) {
        return std::unexpected(renderer.error());
    }
    std::vector<std::string> loaded;
    for (const brinmote::EffectLayer& layer : effect.layers) {
        if (layer.enabled && std::ranges::find(loaded, layer.emitter.texture) == loaded.end()) {
            load_texture_file(*renderer, input, layer.emitter.texture);
            loaded.push_back(layer.emitter.texture);
        }
    }
    const RenderCamera camera = render_camera(effect, options, nullptr);
    renderer->particles.set_camera(renderer->context.queue.get(), camera.view_projection);
    add_overlays(*renderer, options, camera, effect.layers.front().emitter.shape);

    // One run of the simulation, drawn at the times in increasing order, each exactly: the
    // state after round(T x 60) fixed steps, as --time draws it.
    ExactRun run(effect, thread_count(options));
    std::vector<std::size_t> order(times.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return times[i]; });
    std::vector<std::vector<std::uint8_t>> images(times.size());
    std::vector<brinmote::EffectDraw> draws;
    for (const std::size_t i : order) {
        run.seek(brinmote::steps_at(times[i]));
        auto pixels = render_frame(*renderer, run.system, run.threads, draws, options.background);
        if (!pixels) {
            return std::unexpected(pixels.error());
        }
        images[i] = std::move(*pixels);
    }
    return images;
}

}  // namespace mote_tool
