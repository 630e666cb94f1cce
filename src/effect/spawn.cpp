/*
 * Creates an emitter's particles one at a time: the shape gives a start offset and a direction,
 * further draws give speed, lifetime, spin and look, and the result is appended to the emitter.
 * All draws come from one random state, handed by reference through the shape sampler and stored
 * back in the emitter. Their number and order therefore shape every later particle, and adding,
 * dropping or swapping a draw changes what a given seed produces.
 */
#include "src/effect/spawn.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "src/effect/emitter.h"
#include "src/effect/fused_multiply_add.h"
#include "src/effect/random.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

constexpr Vector up = {0.0f, 1.0f, 0.0f};
// Below this length a direction is not divided by its length.
constexpr float min_direction_length = 0.000001f;

// A direction out of the ball through a point of height y and azimuth theta; `y` in [-1, 1].
Vector ball_direction(float y, float theta) {
    // The radius of the unit ball's circle at height y: 0.8 for y = 0.6. The max keeps the root
    // from becoming NaN should y exceed 1 in size.
    const float s = std::sqrt(std::max(0.0f, 1.0f - y * y));
    return {s * std::cos(theta), y, s * std::sin(theta)};
}

// A uniform height and a uniform azimuth spread the directions evenly over the sphere. The
// distance is linear in u3, so starts lie denser towards the centre.
ShapeSample sample_ball(float radius, bool upper_half, std::uint32_t& rng) {
    const float u1 = draw_unit(rng);
    const float u2 = draw_unit(rng);
    const float u3 = draw_unit(rng);
    float y = fused_multiply_add(2.0f, u1, -1.0f);
    if (upper_half) {
        // Folds the lower half onto the upper, -0.4 to 0.4, with the same three draws as a full
        // ball.
        y = std::abs(y);
    }
    const Vector direction = ball_direction(y, u2 * full_turn);
    return {direction * (u3 * radius), direction};
}

// One overload per shape; each makes its own draws, in order.
struct ShapeSampler {
    // A reference, so the draws advance the caller's state although the operators are const.
    std::uint32_t& rng;

    ShapeSample operator()(const EmitterShape::Point&) const { return {{0.0f, 0.0f, 0.0f}, up}; }

    ShapeSample operator()(const EmitterShape::Sphere& sphere) const {
        return sample_ball(sphere.radius, false, rng);
    }

    ShapeSample operator()(const EmitterShape::Hemisphere& hemisphere) const {
        return sample_ball(hemisphere.radius, true, rng);
    }

    // The start lies on the disc at azimuth theta and the direction tilts towards the same
    // azimuth, so the spray opens outwards.
    ShapeSample operator()(const EmitterShape::Cone& cone) const {
        const float u1 = draw_unit(rng);
        const float u2 = draw_unit(rng);
        const float u3 = draw_unit(rng);
        // The cone's angle is the largest tilt away from up, not the full opening: with 30
        // degrees, u1 = 0.25 tilts by 15.
        const float phi = std::sqrt(u1) * (cone.angle * radians_per_degree);
        const float theta = u2 * full_turn;
        // The root spreads starts evenly by area: a quarter of the draws fall within half the
        // radius, which holds a quarter of the disc.
        const float rho = std::sqrt(u3) * cone.radius;
        const float cos_theta = std::cos(theta);
        const float sin_theta = std::sin(theta);
        const float sin_phi = std::sin(phi);
        Vector direction = {sin_phi * cos_theta, std::cos(phi), sin_phi * sin_theta};
        const float length = simple_vectors::length(direction);
        if (length > min_direction_length) {
            direction = direction / length;
        }
        return {{rho * cos_theta, 0.0f, rho * sin_theta}, direction};
    }

    ShapeSample operator()(const EmitterShape::Box& box) const {
        const float u1 = draw_unit(rng);
        const float u2 = draw_unit(rng);
        const float u3 = draw_unit(rng);
        // Subtracting 0.5 centres the box on the emitter: with a width of 4, u1 = 0.75 gives x =
        // 1.
        return {{(u1 - 0.5f) * box.size.x, (u2 - 0.5f) * box.size.y, (u3 - 0.5f) * box.size.z}, up};
    }

    ShapeSample operator()(const EmitterShape::Disc& disc) const {
        // The azimuth is drawn before the radius, and that order is part of the sequence.
        const float theta = draw_unit(rng) * full_turn;
        const float rho = std::sqrt(draw_unit(rng)) * disc.radius;
        return {{rho * std::cos(theta), 0.0f, rho * std::sin(theta)}, up};
    }

    ShapeSample operator()(const EmitterShape::Ring& ring) const {
        const float theta = draw_unit(rng) * full_turn;
        return {{ring.radius * std::cos(theta), 0.0f, ring.radius * std::sin(theta)}, up};
    }

    ShapeSample operator()(const EmitterShape::Line& line) const {
        return {{(draw_unit(rng) - 0.5f) * line.length, 0.0f, 0.0f}, up};
    }

    ShapeSample operator()(const EmitterShape::Rect& rect) const {
        const float u1 = draw_unit(rng);
        const float u2 = draw_unit(rng);
        return {{(u1 - 0.5f) * rect.size.x, 0.0f, (u2 - 0.5f) * rect.size.z}, up};
    }
};

}  // namespace

ShapeSample sample_shape(const EmitterShape& shape, std::uint32_t& rng) {
    return std::visit(ShapeSampler{rng}, shape.value);
}

// Adds one particle at `origin` plus the shape's offset. When the emitter is full it returns false
// before any draw, so a refused spawn leaves the random sequence where it was.
bool Emitter::spawn(const ParticleEffect& effect, Vector origin) {
    if (particles.size() >= std::min(effect.max_particles, particle_cap)) {
        return false;
    }
    std::uint32_t state = rng;
    const ShapeSample placed = sample_shape(effect.shape, state);
    // The minimum plus a fraction of the range: 2 to 6 with a draw of 0.25 gives 3. The draw is
    // made even when both ends are equal.
    const float speed =
        fused_multiply_add(effect.speed_max - effect.speed_min, draw_unit(state), effect.speed_min);
    float lifetime = fused_multiply_add(effect.lifetime_max - effect.lifetime_min, draw_unit(state),
                                        effect.lifetime_min);
    // NaN fails the comparison and so takes the minimum; std::max(lifetime, min_lifetime) would
    // return the NaN.
    lifetime = lifetime > min_lifetime ? lifetime : min_lifetime;  // NaN too
    const float spin =
        fused_multiply_add(effect.spin_max - effect.spin_min, draw_unit(state), effect.spin_min);
    // The look's draws come after all others, and only for a range that is one, so that a layer
    // without them draws what it drew before they existed.
    const LookModules& look = effect.look;
    const float scale = draws_scale(look) ? fused_multiply_add(look.scale_max - look.scale_min,
                                                               draw_unit(state), look.scale_min)
                                          : look.scale_min;
    const float tint = draws_tint(look) ? draw_unit(state) : 0.0f;
    // The draws ran on a local copy; this makes the next spawn continue after them.
    rng = state;
    particles.push_back(Particle{
        .position = origin + placed.offset,
        .velocity = placed.direction * speed,
        .age = 0.0f,
        .lifetime = lifetime,
        .rotation = 0.0f,
        .spin = spin,
        .scale = scale,
        .tint = tint,
    });
    return true;
}

}  // namespace brinmote
