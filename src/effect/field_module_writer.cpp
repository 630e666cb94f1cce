// The sections of the field modules, each written whole after the other sections, or not at
// all while the module is at its defaults.

#include <string>

#include "src/effect/field_module_text.h"
#include "src/effect/float_text.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// Appends the noise, forces and collision modules to a text as sections of one key per line, the
// key followed by its values separated by spaces. A module is compared as a whole with a
// default-constructed one, and if they differ every key is written, even those still at their
// defaults. The `line` overloads pick the format from the value's type. The key names must stay
// the same as those the reader's functions match, or a written value is not recognised when read
// back.
void line(std::string& out, std::string_view key, std::initializer_list<float> values) {
    out += key;
    for (const float value : values) {
        out += ' ';
        append_float(out, value);
    }
    out += '\n';
}

void line(std::string& out, std::string_view key, Vector v) {
    line(out, key, {v.x, v.y, v.z});
}

// These are the only two spellings that the reader's `boolean` takes without a note.
void line(std::string& out, std::string_view key, bool value) {
    out += key;
    out += value ? " true\n" : " false\n";
}

// Kept apart from the float overload so that large seeds stay exact: as a float, 16777217 would
// become 16777216.
void line(std::string& out, std::string_view key, std::uint32_t value) {
    out += key;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

}  // namespace

void append_field_modules(std::string& out, const ParticleEffect& effect) {
    // The comparison includes `enabled` and every setting, so a module that is off but has a
    // strength of 2 is still written and keeps that setting.
    if (const NoiseModule& noise = effect.noise; noise != NoiseModule{}) {
        out += "\n# noise\n";
        line(out, "enabled", noise.enabled);
        // The braces select the float list overload; a bare float would be ambiguous between the
        // bool and integer ones.
        line(out, "strength", {noise.strength});
        line(out, "frequency", {noise.frequency});
        line(out, "scroll", {noise.scroll});
        line(out, "octaves", noise.octaves);
        line(out, "seed", noise.seed);
    }
    if (const ForcesModule& forces = effect.forces; forces != ForcesModule{}) {
        out += "\n# forces\n";
        line(out, "enabled", forces.enabled);
        line(out, "attractor", forces.attractor);
        line(out, "attractor_strength", {forces.attractor_strength});
        line(out, "attractor_radius", {forces.attractor_radius});
        line(out, "vortex_strength", {forces.vortex_strength});
        line(out, "vortex_axis", forces.vortex_axis);
        line(out, "speed_limit", {forces.speed_limit});
        line(out, "limit_dampen", {forces.limit_dampen});
    }
    if (const CollisionModule& collision = effect.collision; collision != CollisionModule{}) {
        out += "\n# collision\n";
        line(out, "enabled", collision.enabled);
        line(out, "height", {collision.height});
        line(out, "normal", collision.normal);
        line(out, "bounce", {collision.bounce});
        line(out, "friction", {collision.friction});
        line(out, "life_loss", {collision.life_loss});
        line(out, "die_on_hit", collision.die_on_hit);
    }
}

}  // namespace brinmote
