/*
 * Works out which simulation steps a render shows as its frames, and mixes two rendered images.
 * until_end_schedule simulates the effect once to find the steps with live particles, while
 * loop_schedule computes its steps from the layers' delays, durations and lifetimes. Both return
 * three vectors with one entry per frame, index k being frame k in all of them. Where fade[k] is
 * above 0, fade_steps[k] names the second moment, and cross_fade holds the pixel arithmetic for
 * such a mix.
 */
#include "tools/render_schedule.h"

#include <algorithm>
#include <cmath>

#include "src/effect/fixed_step.h"
#include "src/effect/particle_system.h"

namespace mote_tool {
namespace {

// An effect that runs longer than this is no flipbook to bake to its end.
constexpr double k_longest_until_end = 600.0;  // seconds

// The larger of the two bounds, so a range given in reverse still yields its upper end.
float longest_lifetime(const brinmote::ParticleEffect& emitter) {
    return std::max(emitter.lifetime_min, emitter.lifetime_max);
}

// A disabled layer does not count, however it is set.
bool any_loops(const brinmote::LayeredEffect& effect) {
    return std::ranges::any_of(effect.layers, [](const brinmote::EffectLayer& layer) {
        return layer.enabled && layer.emitter.looping;
    });
}

}  // namespace

std::expected<FrameSchedule, std::string> until_end_schedule(const brinmote::LayeredEffect& effect,
                                                             std::uint32_t frames,
                                                             brinmote::ParticleThreads& threads) {
    if (any_loops(effect)) {
        return std::unexpected(std::string(
            "--until-end needs an effect that ends, and this one loops (try --loop SECONDS)"));
    }
    // Every particle is dead by its layer's delay, duration and longest lifetime.
    double end = 0.0;
    for (const brinmote::EffectLayer& layer : effect.layers) {
        if (layer.enabled) {
            end = std::max(end, static_cast<double>(layer.delay) + layer.emitter.duration +
                                    longest_lifetime(layer.emitter));
        }
    }
    // Tested before the conversion to steps, which keeps an infinite or huge end out of steps_at
    // and bounds the simulation below.
    if (!(end <= k_longest_until_end)) {
        return std::unexpected(std::string(
            "--until-end takes effects that end within ten minutes, and this one may not"));
    }
    const std::uint64_t bound = brinmote::steps_at(end) + 2;
    brinmote::ParticleSystem system;
    system.register_effect("preview", effect);
    system.spawn("preview", {});
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // Steps count from 1, the state after the first update, which leaves 0 free to mean that no
    // particle has been seen yet.
    for (std::uint64_t step = 1; step <= bound && !system.emitters.empty(); ++step) {
        system.update(brinmote::k_fixed_step, threads);
        if (system.live_particles() > 0) {
            first = first == 0 ? step : first;
            last = step;
        }
    }
    if (first == 0) {
        return std::unexpected(std::string("--until-end: the effect never shows a particle"));
    }
    FrameSchedule schedule;
    for (std::uint32_t k = 0; k < frames; ++k) {
        // One frame takes the first step and avoids 0 / 0. With first 3, last 63 and 4 frames the
        // steps are 3, 23, 43 and 63; more frames than steps repeat some.
        const double along = frames == 1 ? 0.0 : static_cast<double>(k) / (frames - 1);
        schedule.steps.push_back(first +
                                 static_cast<std::uint64_t>(std::llround(along * (last - first))));
    }
    schedule.fade_steps.assign(frames, 0);
    schedule.fade.assign(frames, 0.0f);
    return schedule;
}

std::uint64_t settled_steps(const brinmote::LayeredEffect& effect) {
    std::uint64_t settled = 0;
    for (const brinmote::EffectLayer& layer : effect.layers) {
        if (!layer.enabled) {
            continue;
        }
        // A looping layer with delay 0.5 and lifetimes up to 2 settles at 2.5 s, or 0.5 s if it
        // prewarms.
        double span = layer.prewarm ? 0.0 : longest_lifetime(layer.emitter);
        if (!layer.emitter.looping) {
            span += layer.emitter.duration;
        }
        settled = std::max(settled, brinmote::steps_at(layer.delay + span));
    }
    return settled;
}

std::expected<FrameSchedule, std::string> loop_schedule(const brinmote::LayeredEffect& effect,
                                                        float period, std::uint32_t frames) {
    if (!any_loops(effect)) {
        return std::unexpected(
            std::string("--loop needs a looping effect, and this one ends (try --until-end)"));
    }
    // At least one step, so that a frame and its fade partner are different moments.
    const std::uint64_t length = std::max<std::uint64_t>(1, brinmote::steps_at(period));
    // One period of room before the first frame, for the frames it fades with.
    const std::uint64_t start = settled_steps(effect) + length;
    // No frame lies past start + length, so this one check covers them all.
    if (start + length > brinmote::k_most_fixed_steps) {
        return std::unexpected(std::string("--loop: the effect takes too long to settle"));
    }
    const std::uint32_t fading = frames < 2 ? 0 : std::max<std::uint32_t>(1, frames / 4);
    FrameSchedule schedule;
    for (std::uint32_t k = 0; k < frames; ++k) {
        // Divided by frames, not frames - 1, because the moment at start + length would show the
        // first frame again. A length of 120 in 8 frames gives offsets 0, 15, up to 105.
        const std::uint64_t step =
            start +
            static_cast<std::uint64_t>(std::llround(static_cast<double>(k) * length / frames));
        schedule.steps.push_back(step);
        schedule.fade_steps.push_back(step - length);
        // With 8 frames, fading is 2: frame 6 gets 1/2 and frame 7 gets 2/2. The comparison comes
        // first because the unsigned subtraction would wrap for early frames.
        const std::uint32_t into = k + fading >= frames ? k + fading + 1 - frames : 0;
        schedule.fade.push_back(
            fading == 0 ? 0.0f : static_cast<float>(into) / static_cast<float>(fading));
    }
    return schedule;
}

void cross_fade(std::span<std::uint8_t> image, std::span<const std::uint8_t> other, float weight) {
    const float keep = 1.0f - weight;
    for (std::size_t i = 0; i + 3 < image.size() && i + 3 < other.size(); i += 4) {
        const float a = image[i + 3] / 255.0f;
        const float b = other[i + 3] / 255.0f;
        const float alpha = keep * a + weight * b;
        for (std::size_t c = 0; c < 3; ++c) {
            // At weight 0.5, a red of 200 at full alpha over a transparent pixel gives 100 / 0.5 =
            // 200: the colour stays and only alpha halves.
            const float mixed = keep * a * image[i + c] + weight * b * other[i + c];
            image[i + c] = static_cast<std::uint8_t>(
                std::lround(alpha > 0.0f ? std::clamp(mixed / alpha, 0.0f, 255.0f) : 0.0f));
        }
        image[i + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    }
}

}  // namespace mote_tool
