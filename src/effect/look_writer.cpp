// Writes the look keys, each only when it differs from its default, so that an effect that does
// not use them writes the same bytes as before they existed.

#include <bit>
#include <cstdint>
#include <string>

#include "src/effect/float_text.h"
#include "src/effect/look_text.h"
#include "src/effect/particle_effect.h"

namespace brinmote {
namespace {

void append_floats(std::string& out, std::string_view key, std::initializer_list<float> values) {
    out += key;
    for (float value : values) {
        out += ' ';
        append_float(out, value);
    }
    out += '\n';
}

// "#rrggbbaa", rounded as a gradient stop's colour is.
std::string color_text(const Color& color) {
    const std::string stop = to_text(Gradient{{{0.0f, color}}});
    return stop.substr(stop.find(':') + 1);
}

// Differs, bit for bit: a NaN or a -0 that a file holds is written back too.
bool differs(float value, float fallback) {
    return std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(fallback);
}

}  // namespace

std::string look_lines(std::string_view section, const LookModules& look) {
    const LookModules defaults;
    std::string out;
    if (section == "life" && !look.speed_curve.keys.empty()) {
        out += "speed_curve " + to_text(look.speed_curve) + '\n';
    } else if (section == "spin" && !look.spin_curve.keys.empty()) {
        out += "spin_curve " + to_text(look.spin_curve) + '\n';
    } else if (section == "size" && (differs(look.scale_min, defaults.scale_min) ||
                                     differs(look.scale_max, defaults.scale_max))) {
        append_floats(out, "scale", {look.scale_min, look.scale_max});
    } else if (section == "color") {
        if (look.tint_min != defaults.tint_min || look.tint_max != defaults.tint_max) {
            out += "tint_min " + color_text(look.tint_min) + '\n';
            out += "tint_max " + color_text(look.tint_max) + '\n';
        }
    } else if (section == "render") {
        if (look.align != defaults.align) {
            out += "align " + std::string(align_name(look.align)) + '\n';
        }
        if (differs(look.stretch_factor, defaults.stretch_factor)) {
            append_floats(out, "stretch_factor", {look.stretch_factor});
        }
        if (differs(look.stretch_min, defaults.stretch_min)) {
            append_floats(out, "stretch_min", {look.stretch_min});
        }
        if (differs(look.aspect, defaults.aspect)) {
            append_floats(out, "aspect", {look.aspect});
        }
    }
    return out;
}

}  // namespace brinmote
