// Reads the look keys. Values out of their range fall back to the default with a note, as the
// reader does for every other key, so that what lint reports is what the effect gets.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "header_parsing/unicode_space.h"
#include "src/effect/float_text.h"
#include "src/effect/list_values.h"
#include "src/effect/look_text.h"

namespace brinmote {
namespace {

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Carries the key being read and the note callback, so that each message can name its key. It
// holds a view and a reference, so it must not outlive the call to `read_look_key` that builds it.
struct LookReader {
    std::string_view key;
    const LookNote& note;

    // A float that must satisfy `fits` (described by `range`), else `fallback`.
    template <typename Fits>
    float number(std::string_view text, float fallback, Fits fits, std::string_view range) const {
        const auto value = read_float(text);
        if (!value) {
            note("invalid number " + quoted(text) + " for " + quoted(key) + ", using " +
                 float_text(fallback));
            return fallback;
        }
        // `read_float` accepts "inf" and "nan", so refusing them is up to `fits`. Unreadable text
        // and a readable value out of range get different notes but the same fallback.
        if (!fits(*value)) {
            note(std::string(key) + " " + quoted(text) + " is not " + std::string(range) +
                 ", using " + float_text(fallback));
            return fallback;
        }
        return *value;
    }

    Curve curve(std::string_view value) const {
        std::vector<CurveKey> keys = read_curve_keys(value, [&](std::string_view token) {
            note("curve key " + quoted(token) + " skipped");
        });
        // This note comes on top of the one for each skipped token, and it also covers a value
        // with no tokens at all, which would otherwise pass without a note.
        if (keys.empty()) {
            note("no readable curve key for " + quoted(key) + ", using 0:1");
        }
        return Curve::from_keys(std::move(keys));
    }

    Color color(std::string_view value) const {
        std::vector<std::string_view> tokens;
        header_parsing::for_each_token(value, [&](std::string_view t) { tokens.push_back(t); });
        // Exactly one token is allowed, so "#ff0000 #00ff00" is invalid as a whole rather than
        // read as its first colour.
        if (tokens.size() == 1) {
            // A colour reads as the colour of a gradient stop does.
            const auto stops = read_gradient_stops("0:" + std::string(tokens[0]));
            // The "0:" put in front supplies a readable position, so the stop is missing only when
            // the colour is bad. An extra colon, as in "1:#ffffff", lands in the colour half and
            // is refused.
            if (stops.size() == 1) {
                return stops[0].color;
            }
        }
        note("invalid colour " + quoted(value) + " for " + quoted(key) + ", using #ffffffff");
        return opaque_white;
    }
};

// The finite test is what stops infinity; NaN would fail the comparison as well.
bool finite_at_least_zero(float v) {
    return std::isfinite(v) && v >= 0.0f;
}

bool finite_above_zero(float v) {
    return std::isfinite(v) && v > 0.0f;
}

// The result tells whether the key is known, not whether its value was good: a bad value has been
// noted and replaced by its default, and still gives true.
bool read_render_key(const LookReader& read, std::string_view value, LookModules& look) {
    const std::string_view key = read.key;
    if (key == "align") {
        // Set before the value is examined, so an unknown word ends as billboard even when an
        // earlier align line had chosen something else.
        look.align = Align::Billboard;
        if (value == "velocity") {
            look.align = Align::Velocity;
        } else if (value == "stretch") {
            look.align = Align::Stretch;
        } else if (value != "billboard") {
            read.note("unknown align " + quoted(value) + ", using billboard");
        }
    } else if (key == "stretch_factor") {
        look.stretch_factor =
            read.number(value, 0.0f, finite_at_least_zero, "finite and 0 or more");
    } else if (key == "stretch_min") {
        look.stretch_min = read.number(value, 1.0f, finite_at_least_zero, "finite and 0 or more");
    } else if (key == "aspect") {
        look.aspect = read.number(value, 1.0f, finite_above_zero, "finite and more than 0");
    } else {
        return false;
    }
    return true;
}

// "scale MIN [MAX]": the maximum is the minimum when it is missing, as for the other ranges.
void read_scale(const LookReader& read, std::string_view value, LookModules& look) {
    std::vector<std::string_view> tokens;
    header_parsing::for_each_token(value, [&](std::string_view t) { tokens.push_back(t); });
    // An empty value resets both ends, so no range from an earlier scale line survives.
    if (tokens.empty()) {
        read.note("missing value 1 for 'scale', using 1");
        look.scale_min = look.scale_max = 1.0f;
        return;
    }
    look.scale_min = read.number(tokens[0], 1.0f, finite_at_least_zero, "finite and 0 or more");
    // The fallback for a bad maximum is the minimum just read, not 1: "scale 2 x" gives 2 and 2,
    // which `draws_scale` treats as no range, so no random number is drawn for it.
    look.scale_max = tokens.size() >= 2 ? read.number(tokens[1], look.scale_min,
                                                      finite_at_least_zero, "finite and 0 or more")
                                        : look.scale_min;
    // Extra values are only noted; the first two still count.
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        read.note("surplus value " + quoted(tokens[i]) + " for 'scale' ignored");
    }
}

}  // namespace

std::string_view align_name(Align align) {
    switch (align) {
        case Align::Velocity:
            return "velocity";
        case Align::Stretch:
            return "stretch";
        // Billboard leaves the switch and shares the final return, which also answers for a value
        // outside the enumeration.
        case Align::Billboard:
            break;
    }
    return "billboard";
}

// A key counts only in its own section, so "tint_min" under "size" gives false and leaves `look`
// unchanged. True means the key was recognised, even if its value fell back to a default, so a
// caller should not report it again as unknown.
bool read_look_key(std::string_view section, std::string_view key, std::string_view value,
                   LookModules& look, const LookNote& note) {
    const LookReader read{key, note};
    if (section == "life" && key == "speed_curve") {
        look.speed_curve = read.curve(value);
    } else if (section == "spin" && key == "spin_curve") {
        look.spin_curve = read.curve(value);
    } else if (section == "size" && key == "scale") {
        read_scale(read, value, look);
    } else if (section == "color" && key == "tint_min") {
        look.tint_min = read.color(value);
    } else if (section == "color" && key == "tint_max") {
        look.tint_max = read.color(value);
    } else if (section == "render") {
        // The render section has several keys of its own, so the answer for an unknown one comes
        // from the helper.
        return read_render_key(read, value, look);
    } else {
        return false;
    }
    return true;
}

}  // namespace brinmote
