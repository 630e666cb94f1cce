#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "math/simple_vectors.h"
#include "src/effect/curve.h"
#include "src/effect/field_modules.h"
#include "src/effect/gradient.h"
#include "src/effect/look_modules.h"

namespace brinmote {

enum class BlendMode : std::uint8_t { Alpha, Additive };

// Where particles start and which way they fly. The alternatives keep a fixed order (the tag,
// `value.index()`): the text format and the spawner rely on it.
struct EmitterShape {
    struct Point {
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Sphere {
        float radius = 0.0f;
        friend bool operator==(const Sphere&, const Sphere&) = default;
    };
    struct Hemisphere {  // the upper (+Y) half ball
        float radius = 0.0f;
        friend bool operator==(const Hemisphere&, const Hemisphere&) = default;
    };
    struct Cone {  // a disc in XZ, directions within `angle` degrees of +Y
        float radius = 0.0f;
        float angle = 25.0f;
        friend bool operator==(const Cone&, const Cone&) = default;
    };
    struct Box {  // full extents along x, y and z
        simple_vectors::Vector size;
        friend bool operator==(const Box&, const Box&) = default;
    };
    struct Disc {
        float radius = 0.0f;
        friend bool operator==(const Disc&, const Disc&) = default;
    };
    struct Ring {
        float radius = 0.0f;
        friend bool operator==(const Ring&, const Ring&) = default;
    };
    struct Line {  // along X, centred on the emitter
        float length = 0.0f;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Rect {  // full extents along x and z, in the XZ plane
        struct Size {
            float x = 0.0f;
            float z = 0.0f;
            friend bool operator==(const Size&, const Size&) = default;
        };
        Size size;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    using Value = std::variant<Point, Sphere, Hemisphere, Cone, Box, Disc, Ring, Line, Rect>;

    Value value;

    std::size_t tag() const { return value.index(); }

    friend bool operator==(const EmitterShape&, const EmitterShape&) = default;
};

// The shape named `name` ("point", "sphere", "hemisphere", "cone", "box", "disc", "ring",
// "line", "rect") with zeroed parameters (a cone's angle is 25). Any other text is a point;
// the match is exact and case-sensitive.
EmitterShape parse_shape(std::string_view name);

// The text name of the shape's tag, e.g. "cone".
std::string_view shape_name(const EmitterShape& shape);

// The most particles one emitter keeps alive, whatever its `max_particles` says. The simulation
// stops there for every consumer (the editor's preview, `mote sim`, `mote render`), so a file
// that asks for billions cannot exhaust memory; `mote lint` reports such a file.
inline constexpr std::uint64_t particle_cap = 10'000'000;

// Every parameter of one particle emitter. A plain value with no validation: any number can be
// stored; consumers apply their own bounds. The member defaults are the default effect, the one
// that reading empty text gives.
struct ParticleEffect {
    std::string texture;
    std::uint32_t sheet_columns = 1;
    std::uint32_t sheet_rows = 1;
    BlendMode blend = BlendMode::Alpha;
    std::uint64_t max_particles = 256;
    bool looping = true;
    float duration = 1.0f;
    float rate = 0.0f;           // particles per second
    float rate_distance = 0.0f;  // particles per world unit travelled
    std::uint32_t burst = 0;
    EmitterShape shape;
    float lifetime_min = 1.0f;
    float lifetime_max = 1.0f;
    float speed_min = 0.0f;
    float speed_max = 0.0f;
    float spin_min = 0.0f;  // radians per second
    float spin_max = 0.0f;
    simple_vectors::Vector gravity;
    float drag = 0.0f;
    LookModules look;  // speed and spin over life, scale and tint ranges, alignment
    Curve size = {{{0.0f, 0.2f}}};
    Gradient color = {{{0.0f, opaque_white}}};
    NoiseModule noise;
    ForcesModule forces;
    CollisionModule collision;

    // Reads .particle text. Never fails: what it cannot understand it ignores, and an
    // unreadable value falls back to a fixed value.
    static ParticleEffect parse(std::string_view text);

    friend bool operator==(const ParticleEffect&, const ParticleEffect&) = default;
};

// The canonical .particle text of an effect; deterministic.
std::string to_text(const ParticleEffect& effect);

// Text forms used inside the effect's text: "x:y x:y ..." and "t:#rrggbbaa ...".
std::string to_text(const Curve& curve);
std::string to_text(const Gradient& gradient);

}  // namespace brinmote
