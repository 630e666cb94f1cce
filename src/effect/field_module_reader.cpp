// The keys of the field modules. Unlike most keys of the format, their values have ranges: the
// reader brings a value into its range and says so, so that the simulation and the editor see
// only values that mean something.

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "header_parsing/unicode_space.h"
#include "src/effect/field_module_text.h"
#include "src/effect/float_text.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// Turns one key and its value text into one field of a noise, forces or collision module. Each
// public function matches the key against its section's names and hands the text to the helper for
// that kind of value, which returns something usable and reports any replacement through `note`.
// The boolean result speaks only of the key: it is true even when the value was replaced. Nothing
// is kept between calls, so keys may come in any order and a repeated key overwrites the earlier
// value.
constexpr float unbounded = std::numeric_limits<float>::infinity();

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// One float value in [low, high]; an unreadable or non-finite one gives `fallback`.
float bounded(std::string_view key, std::string_view text, float fallback, float low, float high,
              const ValueNote& note) {
    const std::optional<float> number = read_float(text);
    if (!number) {
        note("invalid number " + quoted(text) + " for " + quoted(key) + ", using " +
             float_text(fallback));
        return fallback;
    }
    // This test has to come before the range tests. A NaN compares false with both bounds and
    // would fall through as a good value, and an infinity is not greater than an `unbounded`
    // limit.
    if (!std::isfinite(*number)) {
        note(quoted(key) + " " + quoted(text) + " is not finite, using " + float_text(fallback));
        return fallback;
    }
    // The bounds themselves are accepted. For `bounce`, with 0 to 1, -0.2 becomes 0 and 1.5
    // becomes 1, each with a note. An infinite bound never triggers for a finite number, so
    // passing `unbounded` switches that side off.
    if (*number < low) {
        note(quoted(key) + " " + quoted(text) + " is below " + float_text(low) + ", using " +
             float_text(low));
        return low;
    }
    if (*number > high) {
        note(quoted(key) + " " + quoted(text) + " is above " + float_text(high) + ", using " +
             float_text(high));
        return high;
    }
    return *number;
}

// The match is exact and case-sensitive: "True", "1" and an empty text are noted and read as
// false. There is no fallback parameter, so false is used whatever the field's default is.
bool boolean(std::string_view key, std::string_view text, const ValueNote& note) {
    if (text != "true" && text != "false") {
        note(quoted(key) + " value " + quoted(text) + " is neither true nor false, using false");
    }
    return text == "true";
}

// Three finite floats; a missing or unreadable one is 0.
Vector vector(std::string_view key, std::string_view text, const ValueNote& note) {
    std::vector<std::string_view> tokens;
    header_parsing::for_each_token(text, [&](std::string_view token) { tokens.push_back(token); });
    Vector v;
    // Tokens are assigned by position to x, y, z. The loop goes on after a missing one, so "1"
    // gives separate notes for values 2 and 3. A skipped component keeps what `Vector v` was
    // constructed with, which is what the noted 0 relies on.
    for (std::size_t i = 0; i < 3; ++i) {
        if (i >= tokens.size()) {
            note("missing value " + std::to_string(i + 1) + " for " + quoted(key) + ", using 0");
            continue;
        }
        v[i] = bounded(key, tokens[i], 0.0f, -unbounded, unbounded, note);
    }
    for (std::size_t i = 3; i < tokens.size(); ++i) {
        note("surplus value " + quoted(tokens[i]) + " for " + quoted(key) + " ignored");
    }
    return v;
}

// A direction: three floats not all zero; none gives `fallback`.
Vector direction(std::string_view key, std::string_view text, Vector fallback,
                 const ValueNote& note) {
    // Unreadable components are already 0 here, so "a b c" gets three notes from `vector`, a
    // fourth below, and the fallback. The length stays as written: "0 2 0" is returned unscaled,
    // so a user that needs a unit vector must scale it.
    const Vector v = vector(key, text, note);
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        note(quoted(key) + " " + quoted(text) + " has no direction, using " +
             float_text(fallback.x) + " " + float_text(fallback.y) + " " + float_text(fallback.z));
        return fallback;
    }
    return v;
}

// The integer counterpart of `bounded`: unreadable text gives the fallback, while a readable
// number outside the range gives the nearer end. For `octaves`, 0 becomes 1 and 9 becomes 3.
std::uint32_t whole(std::string_view key, std::string_view text, std::uint32_t fallback,
                    std::uint32_t low, std::uint32_t high, const ValueNote& note) {
    const std::optional<std::uint32_t> number = read_u32(text);
    if (!number) {
        note("invalid unsigned integer " + quoted(text) + " for " + quoted(key) + ", using " +
             std::to_string(fallback));
        return fallback;
    }
    if (*number < low || *number > high) {
        const std::uint32_t used = *number < low ? low : high;
        note(quoted(key) + " " + quoted(text) + " is outside " + std::to_string(low) + " to " +
             std::to_string(high) + ", using " + std::to_string(used));
        return used;
    }
    return *number;
}

}  // namespace

bool read_noise_key(NoiseModule& noise, std::string_view key, std::string_view value,
                    const ValueNote& note) {
    // Fallbacks come from a fresh module, not from the one being filled, so the defaults are
    // stated only in the struct. An unreadable repeat of a key therefore resets the field to its
    // default instead of keeping the earlier value.
    const NoiseModule defaults;
    if (key == "enabled") {
        noise.enabled = boolean(key, value, note);
    } else if (key == "strength") {
        noise.strength = bounded(key, value, defaults.strength, -unbounded, unbounded, note);
    } else if (key == "frequency") {
        noise.frequency = bounded(key, value, defaults.frequency, 0.0f, unbounded, note);
    } else if (key == "scroll") {
        noise.scroll = bounded(key, value, defaults.scroll, -unbounded, unbounded, note);
    } else if (key == "octaves") {
        noise.octaves = whole(key, value, defaults.octaves, 1, 3, note);
    } else if (key == "seed") {
        // The range is that of the type, so only unreadable text can cause a note here.
        noise.seed = whole(key, value, defaults.seed, 0, UINT32_MAX, note);
    } else {
        // An unknown key leaves the module untouched and sends no note; reporting it is left to
        // the caller.
        return false;
    }
    return true;
}

bool read_forces_key(ForcesModule& forces, std::string_view key, std::string_view value,
                     const ValueNote& note) {
    const ForcesModule defaults;
    if (key == "enabled") {
        forces.enabled = boolean(key, value, note);
    } else if (key == "attractor") {
        // A zero vector is a valid point, so this uses `vector`; `vortex_axis` below uses
        // `direction` because an axis cannot be zero.
        forces.attractor = vector(key, value, note);
    } else if (key == "attractor_strength") {
        forces.attractor_strength =
            bounded(key, value, defaults.attractor_strength, -unbounded, unbounded, note);
    } else if (key == "attractor_radius") {
        forces.attractor_radius =
            bounded(key, value, defaults.attractor_radius, 0.0f, unbounded, note);
    } else if (key == "vortex_strength") {
        forces.vortex_strength =
            bounded(key, value, defaults.vortex_strength, -unbounded, unbounded, note);
    } else if (key == "vortex_axis") {
        forces.vortex_axis = direction(key, value, defaults.vortex_axis, note);
    } else if (key == "speed_limit") {
        // The lower bound 0 means no limit, so a negative value ends up as no limit, with a note.
        forces.speed_limit = bounded(key, value, defaults.speed_limit, 0.0f, unbounded, note);
    } else if (key == "limit_dampen") {
        forces.limit_dampen = bounded(key, value, defaults.limit_dampen, 0.0f, 1.0f, note);
    } else {
        return false;
    }
    return true;
}

bool read_collision_key(CollisionModule& collision, std::string_view key, std::string_view value,
                        const ValueNote& note) {
    const CollisionModule defaults;
    if (key == "enabled") {
        collision.enabled = boolean(key, value, note);
    } else if (key == "height") {
        collision.height = bounded(key, value, defaults.height, -unbounded, unbounded, note);
    } else if (key == "normal") {
        // A zero normal would define no plane, so it is replaced by the default normal.
        collision.normal = direction(key, value, defaults.normal, note);
    } else if (key == "bounce") {
        collision.bounce = bounded(key, value, defaults.bounce, 0.0f, 1.0f, note);
    } else if (key == "friction") {
        collision.friction = bounded(key, value, defaults.friction, 0.0f, 1.0f, note);
    } else if (key == "life_loss") {
        collision.life_loss = bounded(key, value, defaults.life_loss, 0.0f, 1.0f, note);
    } else if (key == "die_on_hit") {
        collision.die_on_hit = boolean(key, value, note);
    } else {
        return false;
    }
    return true;
}

}  // namespace brinmote
