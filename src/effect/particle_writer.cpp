// The .particle writer: a fixed order of lines, single spaces, "\n" line ends. The same effect
// always gives the same bytes.

#include <cmath>
#include <string>

#include "src/effect/field_module_text.h"
#include "src/effect/float_text.h"
#include "src/effect/look_text.h"
#include "src/effect/particle_effect.h"

namespace brinmote {
namespace {

// Appends " " and the float.
void append_value(std::string& out, float value) {
    // The space goes before the value, never after it, so a line of several values has single
    // spaces between them and no trailing blank.
    out += ' ';
    append_float(out, value);
}

void append_line(std::string& out, std::string_view key, std::initializer_list<float> values) {
    out += key;
    for (float value : values) {
        append_value(out, value);
    }
    out += '\n';
}

// A channel clamped to 0..1, scaled to 0..255 and rounded half away from zero; NaN is 0.
unsigned channel_byte(float channel) {
    // Converting NaN to unsigned is undefined behaviour, so it is answered before any arithmetic.
    if (std::isnan(channel)) {
        return 0;
    }
    // A channel of 0.5 becomes 127.5 and rounds to 128; one of 1.7 is first clamped to 1 and gives
    // 255.
    const float scaled = std::round(std::fmin(1.0f, std::fmax(0.0f, channel)) * 255.0f);
    return static_cast<unsigned>(std::fmin(255.0f, std::fmax(0.0f, scaled)));
}

// Writes the shape's name line, then a line for each parameter that shape has. The branches are
// chosen at compile time because the alternatives have different fields. A shape without a branch,
// such as Point, still compiles and gets its name line alone, so a new shape with parameters needs
// a branch here.
void append_shape(std::string& out, const EmitterShape& shape) {
    out += "shape ";
    out += shape_name(shape);
    out += '\n';
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, EmitterShape::Sphere> ||
                          std::is_same_v<S, EmitterShape::Hemisphere> ||
                          std::is_same_v<S, EmitterShape::Disc> ||
                          std::is_same_v<S, EmitterShape::Ring>) {
                append_line(out, "radius", {s.radius});
            } else if constexpr (std::is_same_v<S, EmitterShape::Cone>) {
                append_line(out, "radius", {s.radius});
                append_line(out, "angle", {s.angle});
            } else if constexpr (std::is_same_v<S, EmitterShape::Box>) {
                append_line(out, "box_size", {s.size.x, s.size.y, s.size.z});
            } else if constexpr (std::is_same_v<S, EmitterShape::Line>) {
                append_line(out, "length", {s.length});
            } else if constexpr (std::is_same_v<S, EmitterShape::Rect>) {
                // Only x and z are written: a Rect is sampled flat across those two axes, with y
                // at 0.
                append_line(out, "rect_size", {s.size.x, s.size.z});
            }
        },
        shape.value);
}

// Writes the keys as x:y pairs in stored order. It adds no line end, so the same text serves
// inside an effect's "curve" line and on its own; a curve without keys adds nothing.
void append_curve(std::string& out, const Curve& curve) {
    for (std::size_t i = 0; i < curve.keys.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        append_float(out, curve.keys[i].x);
        out += ':';
        append_float(out, curve.keys[i].y);
    }
}

// Writes each stop as its t, ":#" and two hex digits per channel, in stored order and, like a
// curve, without a line end.
void append_gradient(std::string& out, const Gradient& gradient) {
    constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < gradient.stops.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        append_float(out, gradient.stops[i].t);
        out += ":#";
        for (float channel : gradient.stops[i].color) {
            const unsigned byte = channel_byte(channel);
            // High digit first: 128 gives 8 and 0, so "80". A byte below 16 keeps its leading
            // zero, which holds every channel to two digits. channel_byte stays within 0..255, so
            // both indices stay within the 16 digits.
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
}

}  // namespace

std::string to_text(const Curve& curve) {
    std::string out;
    append_curve(out, curve);
    return out;
}

std::string to_text(const Gradient& gradient) {
    std::string out;
    append_gradient(out, gradient);
    return out;
}

std::string to_text(const ParticleEffect& effect) {
    std::string out;
    out.reserve(256);
    out += "texture ";
    out += effect.texture;
    out += '\n';
    // One count other than 1 is enough for the line, and both are then written: 1 column and 4
    // rows give "sheet 1 4".
    if (effect.sheet_columns != 1 || effect.sheet_rows != 1) {
        out += "sheet " + std::to_string(effect.sheet_columns) + ' ' +
               std::to_string(effect.sheet_rows) + '\n';
    }
    // Any mode but Additive is written as alpha.
    out += effect.blend == BlendMode::Additive ? "blend additive\n" : "blend alpha\n";
    out += "max_particles " + std::to_string(effect.max_particles) + '\n';
    out += effect.looping ? "loop true\n" : "loop false\n";
    append_line(out, "duration", {effect.duration});

    out += "\n# emit\n";
    append_line(out, "rate", {effect.rate});
    // A rate of zero, a negative one and NaN all fail this test and leave the line out.
    if (effect.rate_distance > 0.0f) {
        append_line(out, "rate_distance", {effect.rate_distance});
    }
    if (effect.burst != 0) {
        out += "burst " + std::to_string(effect.burst) + '\n';
    }
    append_shape(out, effect.shape);

    out += "\n# life\n";
    append_line(out, "lifetime", {effect.lifetime_min, effect.lifetime_max});
    append_line(out, "speed", {effect.speed_min, effect.speed_max});
    append_line(out, "gravity", {effect.gravity.x, effect.gravity.y, effect.gravity.z});
    append_line(out, "drag", {effect.drag});
    out += look_lines("life", effect.look);

    // The curve follows its key on the same line, and the line end is added here because
    // append_curve writes none.
    out += "\n# size\ncurve ";
    append_curve(out, effect.size);
    out += '\n';
    out += look_lines("size", effect.look);
    out += "\n# color\ngradient ";
    append_gradient(out, effect.color);
    out += '\n';
    out += look_lines("color", effect.look);
    out += "\n# spin\n";
    // The same key as under "# emit", here with two values, the ends of the spin range.
    append_line(out, "rate", {effect.spin_min, effect.spin_max});
    out += look_lines("spin", effect.look);
    append_field_modules(out, effect);
    // The lines are built first so that the heading appears only when something stands under it.
    if (const std::string render = look_lines("render", effect.look); !render.empty()) {
        out += "\n# render\n" + render;
    }
    return out;
}

}  // namespace brinmote
