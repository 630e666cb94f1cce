// The .particle reader. It never fails: unknown sections and keys, lines without a space,
// headers that are too deep and unreadable values are ignored or replaced by fixed fallbacks.
// When asked, it also notes each of those lines for `lint_particle`; what it reads is the same
// either way.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "header_parsing/header_parsing.h"
#include "header_parsing/unicode_space.h"
#include "src/effect/field_module_text.h"
#include "src/effect/float_text.h"
#include "src/effect/layered_effect.h"
#include "src/effect/list_values.h"
#include "src/effect/look_text.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_lint.h"
#include "text/utf8.h"

namespace brinmote {
namespace {

using header_parsing::trim;

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += text;
    out += '\'';
    return out;
}

std::vector<std::string_view> tokens_of(std::string_view value) {
    std::vector<std::string_view> tokens;
    header_parsing::for_each_token(value, [&](std::string_view token) { tokens.push_back(token); });
    return tokens;
}

struct Reader {
    ParticleEffect effect;                         // the emitter of the layer being read
    std::vector<LintFinding>* findings = nullptr;  // null when nobody is listening
    std::size_t finding_limit = SIZE_MAX;          // kept at most; the rest are counted
    std::size_t findings_past_limit = 0;
    std::size_t line_number = 0;
    bool key_ignored = false;                // the current line's key is not one of the reader's
    std::size_t texture_line = 0;            // the line of the last texture setting read
    std::vector<std::size_t> texture_lines;  // the same for each finished layer
    bool shape_chosen = false;  // a "shape" line or a shape-choosing key was read in this layer

    // Layers: a file with a layer header has them all under headers; without one, the whole
    // file is one unnamed layer.
    bool layered = false;
    bool in_layer = false;  // a layer header has been read
    EffectLayer layer;      // the layer being read, but for its emitter
    bool seed_given = false;
    std::vector<EffectLayer> layers;  // the finished ones

    void note(std::string message) {
        if (findings != nullptr && findings->size() >= finding_limit) {
            ++findings_past_limit;  // a file of millions of bad lines must not cost gigabytes
        } else if (findings != nullptr) {
            std::string prefix = in_layer ? "layer " + quoted(layer.name) + ": " : std::string();
            findings->push_back({line_number, std::move(prefix) + std::move(message)});
        }
    }

    void finish_layer() {
        if (!seed_given) {
            layer.seed = layer_name_seed(layer.name);
        }
        layer.emitter = std::move(effect);
        layers.push_back(std::move(layer));
        texture_lines.push_back(texture_line);
        effect = ParticleEffect{};
        layer = EffectLayer{};
        seed_given = false;
        texture_line = 0;
        shape_chosen = false;
    }

    // Takes `chosen`, the shape that a key which names its shape itself gives (`length`,
    // `box_size`, `rect_size`). A stray one among the lines of another shape turns that shape
    // into its own, which the reader does as it always has; lint says so.
    void choose_shape(std::string_view key, EmitterShape chosen) {
        if (shape_chosen && chosen.tag() != effect.shape.tag()) {
            note(std::string(key) + " turns the " + std::string(shape_name(effect.shape)) +
                 " into a " + std::string(shape_name(chosen)));
        }
        effect.shape = chosen;
        shape_chosen = true;
    }

    // Starts the layer of the header named `name`; false past the last layer a file holds.
    bool start_layer(std::string_view name);
    bool layer_key(std::string_view key, std::string_view value);

    void ignore_key(std::string message) {
        key_ignored = true;
        note(std::move(message));
    }

    // A float setting that takes the whole value text.
    float float_value(std::string_view key, std::string_view value, float fallback) {
        if (const auto number = read_float(value)) {
            return *number;
        }
        note("invalid number " + quoted(value) + " for " + quoted(key) + ", using " +
             float_text(fallback));
        return fallback;
    }

    // One float token of a multi-value setting; a missing token also falls back.
    float float_token(std::string_view key, const std::vector<std::string_view>& tokens,
                      std::size_t index, float fallback) {
        if (index >= tokens.size()) {
            note("missing value " + std::to_string(index + 1) + " for " + quoted(key) + ", using " +
                 float_text(fallback));
            return fallback;
        }
        if (const auto number = read_float(tokens[index])) {
            return *number;
        }
        note("invalid number " + quoted(tokens[index]) + " for " + quoted(key) + ", using " +
             float_text(fallback));
        return fallback;
    }

    void surplus_tokens(std::string_view key, const std::vector<std::string_view>& tokens,
                        std::size_t used) {
        for (std::size_t i = used; i < tokens.size(); ++i) {
            note("surplus value " + quoted(tokens[i]) + " for " + quoted(key) + " ignored");
        }
    }

    // "min [max]": the maximum equals the minimum when it is missing or invalid.
    std::array<float, 2> range(std::string_view key, std::string_view value) {
        const auto tokens = tokens_of(value);
        const float min = float_token(key, tokens, 0, 0.0f);
        float max = min;
        if (tokens.size() >= 2) {
            if (const auto number = read_float(tokens[1])) {
                max = *number;
            } else {
                note("invalid number " + quoted(tokens[1]) + " for " + quoted(key) +
                     ", using the minimum " + float_text(min));
            }
        }
        surplus_tokens(key, tokens, 2);
        return {min, max};
    }

    template <typename Unsigned>
    Unsigned unsigned_value(std::string_view key, std::optional<Unsigned> number,
                            std::string_view text, Unsigned fallback) {
        if (number) {
            return *number;
        }
        note("invalid unsigned integer " + quoted(text) + " for " + quoted(key) + ", using " +
             std::to_string(fallback));
        return fallback;
    }

    // Each reads one key line of its section; false when the key is not one of the section's.
    bool top_level(std::string_view key, std::string_view value);
    bool emit(std::string_view key, std::string_view value);
    bool life(std::string_view key, std::string_view value);
    bool size(std::string_view key, std::string_view value);
    bool color(std::string_view key, std::string_view value);
    bool spin(std::string_view key, std::string_view value);
    void radius_or_angle(std::string_view key, std::string_view value);
    bool noise(std::string_view key, std::string_view value) {
        return read_noise_key(effect.noise, key, value, [this](std::string m) { note(m); });
    }
    bool forces(std::string_view key, std::string_view value) {
        return read_forces_key(effect.forces, key, value, [this](std::string m) { note(m); });
    }
    bool collision(std::string_view key, std::string_view value) {
        return read_collision_key(effect.collision, key, value, [this](std::string m) { note(m); });
    }
    // The look keys of `section`, read in look_reader.cpp.
    bool look(std::string_view section, std::string_view key, std::string_view value) {
        return read_look_key(section, key, value, effect.look,
                             [this](std::string message) { note(std::move(message)); });
    }
    // A section whose keys are all look keys.
    bool look_only(std::string_view, std::string_view) { return false; }
};

bool is_top_level_key(std::string_view key) {
    return key == "texture" || key == "sheet" || key == "blend" || key == "max_particles" ||
           key == "loop" || key == "duration";
}

bool is_layer_key(std::string_view key) {
    return key == "offset" || key == "delay" || key == "enabled" || key == "seed" ||
           key == "prewarm";
}

// The name of a layer header ("# layer NAME", one "#"), or nothing for any other line. The
// line is trimmed already; so is the name.
std::optional<std::string_view> layer_header_name(std::string_view line) {
    if (line.size() < 2 || line[0] != '#' || line[1] == '#') {
        return std::nullopt;
    }
    const std::string_view rest = trim(line.substr(1));
    constexpr std::string_view word = "layer";
    if (!rest.starts_with(word)) {
        return std::nullopt;
    }
    const std::string_view after = rest.substr(word.size());
    const std::string_view name = trim(after);
    if (!after.empty() && name.size() == after.size()) {
        return std::nullopt;  // "# layers", "# layered"...: a section of another name
    }
    return name;
}

bool Reader::start_layer(std::string_view name) {
    if (in_layer) {
        finish_layer();
    }
    if (layers.size() == max_layers) {
        in_layer = false;
        note("more than " + std::to_string(max_layers) + " layers: layer " + quoted(name) +
             " and every line after it ignored");
        return false;
    }
    in_layer = false;  // the findings of the header itself are not the layer's own
    std::string chosen(name);
    if (chosen.empty()) {
        chosen = "layer " + std::to_string(layers.size() + 1);
        note("layer without a name, named " + quoted(chosen));
    }
    const auto taken = [&](std::string_view candidate) {
        return std::ranges::find(layers, candidate, &EffectLayer::name) != layers.end();
    };
    if (taken(chosen)) {
        std::string unique = unique_layer_name(chosen, taken);
        note("layer name " + quoted(chosen) + " is taken, named " + quoted(unique));
        chosen = std::move(unique);
    }
    layer.name = std::move(chosen);
    in_layer = true;
    return true;
}

bool Reader::layer_key(std::string_view key, std::string_view value) {
    if (key == "offset") {
        const auto tokens = tokens_of(value);
        for (std::size_t i = 0; i < 3; ++i) {
            layer.offset[i] = float_token(key, tokens, i, 0.0f);
        }
        surplus_tokens(key, tokens, 3);
    } else if (key == "delay") {
        const float delay = float_value(key, value, 0.0f);
        layer.delay = 0.0f;
        if (!std::isfinite(delay)) {
            note("delay " + quoted(value) + " is not finite, using 0");
        } else if (delay < 0.0f) {
            note("negative delay " + quoted(value) + ", using 0");
        } else if (delay > 0.0f) {
            layer.delay = delay;
        }
    } else if (key == "enabled") {
        layer.enabled = value != "false";
        if (value != "true" && value != "false") {
            note("enabled value " + quoted(value) + " is neither true nor false, using true");
        }
    } else if (key == "prewarm") {
        layer.prewarm = value == "true";
        if (value != "true" && value != "false") {
            note("prewarm value " + quoted(value) + " is neither true nor false, using false");
        }
    } else if (key == "seed") {
        if (const auto seed = read_u32(value)) {
            layer.seed = *seed;
            seed_given = true;
        } else {
            note("invalid unsigned integer " + quoted(value) +
                 " for 'seed', using the seed of the name");
        }
    } else {
        return false;
    }
    return true;
}

bool Reader::top_level(std::string_view key, std::string_view value) {
    if (in_layer && layer_key(key, value)) {
        return true;
    }
    if (key == "texture") {
        effect.texture = std::string(value);
        texture_line = line_number;
    } else if (key == "sheet") {
        const auto tokens = tokens_of(value);
        std::array<std::uint32_t, 2> counts = {1, 1};
        for (std::size_t i = 0; i < 2; ++i) {
            if (i >= tokens.size()) {
                note("missing value " + std::to_string(i + 1) + " for 'sheet', using 1");
                continue;
            }
            counts[i] = unsigned_value<std::uint32_t>(key, read_u32(tokens[i]), tokens[i], 1);
            if (counts[i] < 2) {
                if (counts[i] == 0) {
                    note("sheet count 0 becomes 1");
                }
                counts[i] = 1;
            }
        }
        surplus_tokens(key, tokens, 2);
        effect.sheet_columns = counts[0];
        effect.sheet_rows = counts[1];
    } else if (key == "blend") {
        effect.blend = value == "additive" ? BlendMode::Additive : BlendMode::Alpha;
        if (value != "additive" && value != "alpha") {
            note("unknown blend mode " + quoted(value) + ", using alpha");
        }
    } else if (key == "max_particles") {
        effect.max_particles = unsigned_value<std::uint64_t>(key, read_u64(value), value, 256);
        if (effect.max_particles > particle_cap) {
            note("max_particles " + std::to_string(effect.max_particles) +
                 " is more than an emitter keeps alive; it stops at " +
                 std::to_string(particle_cap));
        }
    } else if (key == "loop") {
        effect.looping = value == "true";
        if (value != "true" && value != "false") {
            note("loop value " + quoted(value) + " is neither true nor false, using false");
        }
    } else if (key == "duration") {
        effect.duration = float_value(key, value, 1.0f);
    } else {
        return false;
    }
    return true;
}

void Reader::radius_or_angle(std::string_view key, std::string_view value) {
    const float number = float_value(key, value, 0.0f);
    auto& shape = effect.shape.value;
    if (key == "angle") {
        if (auto* cone = std::get_if<EmitterShape::Cone>(&shape)) {
            cone->angle = number;
            return;
        }
    } else if (auto* sphere = std::get_if<EmitterShape::Sphere>(&shape)) {
        sphere->radius = number;
        return;
    } else if (auto* hemisphere = std::get_if<EmitterShape::Hemisphere>(&shape)) {
        hemisphere->radius = number;
        return;
    } else if (auto* cone = std::get_if<EmitterShape::Cone>(&shape)) {
        cone->radius = number;
        return;
    } else if (auto* disc = std::get_if<EmitterShape::Disc>(&shape)) {
        disc->radius = number;
        return;
    } else if (auto* ring = std::get_if<EmitterShape::Ring>(&shape)) {
        ring->radius = number;
        return;
    }
    note(quoted(key) + " does not apply to shape " + quoted(shape_name(effect.shape)) +
         ", ignored");
}

bool Reader::emit(std::string_view key, std::string_view value) {
    if (key == "rate") {
        effect.rate = float_value(key, value, 0.0f);
    } else if (key == "rate_distance") {
        effect.rate_distance = float_value(key, value, 0.0f);
    } else if (key == "burst") {
        effect.burst = unsigned_value<std::uint32_t>(key, read_u32(value), value, 0);
    } else if (key == "shape") {
        effect.shape = parse_shape(value);
        shape_chosen = true;
        if (value != "point" && effect.shape.tag() == 0) {
            note("unknown shape " + quoted(value) + ", using point");
        }
    } else if (key == "radius" || key == "angle") {
        radius_or_angle(key, value);
    } else if (key == "length") {
        choose_shape(key, {EmitterShape::Line{float_value(key, value, 0.0f)}});
    } else if (key == "box_size") {
        const auto tokens = tokens_of(value);
        EmitterShape::Box box;
        for (std::size_t i = 0; i < 3; ++i) {
            box.size[i] = float_token(key, tokens, i, 0.0f);
        }
        surplus_tokens(key, tokens, 3);
        choose_shape(key, {box});
    } else if (key == "rect_size") {
        const auto tokens = tokens_of(value);
        EmitterShape::Rect rect;
        rect.size.x = float_token(key, tokens, 0, 0.0f);
        rect.size.z = float_token(key, tokens, 1, 0.0f);
        surplus_tokens(key, tokens, 2);
        choose_shape(key, {rect});
    } else {
        return false;
    }
    return true;
}

bool Reader::life(std::string_view key, std::string_view value) {
    if (key == "lifetime") {
        const auto [min, max] = range(key, value);
        effect.lifetime_min = min;
        effect.lifetime_max = max;
    } else if (key == "speed") {
        const auto [min, max] = range(key, value);
        effect.speed_min = min;
        effect.speed_max = max;
    } else if (key == "gravity") {
        const auto tokens = tokens_of(value);
        for (std::size_t i = 0; i < 3; ++i) {
            effect.gravity[i] = float_token(key, tokens, i, 0.0f);
        }
        surplus_tokens(key, tokens, 3);
    } else if (key == "drag") {
        effect.drag = float_value(key, value, 0.0f);
    } else {
        return false;
    }
    return true;
}

bool Reader::size(std::string_view key, std::string_view value) {
    if (key != "curve") {
        return false;
    }
    std::vector<CurveKey> keys = read_curve_keys(
        value, [&](std::string_view token) { note("curve key " + quoted(token) + " skipped"); });
    if (keys.empty()) {
        note("no readable curve key, using 0:1");
    }
    effect.size = Curve::from_keys(std::move(keys));
    return true;
}

bool Reader::color(std::string_view key, std::string_view value) {
    if (key != "gradient") {
        return false;
    }
    std::vector<GradientStop> stops = read_gradient_stops(value, [&](std::string_view token) {
        note("gradient stop " + quoted(token) + " skipped");
    });
    if (stops.empty()) {
        note("no readable gradient stop, using 0:#ffffffff");
    }
    effect.color = Gradient::from_stops(std::move(stops));
    return true;
}

bool Reader::spin(std::string_view key, std::string_view value) {
    if (key != "rate") {
        return false;
    }
    const auto [min, max] = range(key, value);
    effect.spin_min = min;
    effect.spin_max = max;
    return true;
}

struct Section {
    std::string_view name;
    bool (Reader::*read)(std::string_view key, std::string_view value);
};

// The sections the reader knows, each with the reader of its keys.
constexpr std::array<Section, 6> sections = {{
    {"emit", &Reader::emit},
    {"life", &Reader::life},
    {"size", &Reader::size},
    {"color", &Reader::color},
    {"spin", &Reader::spin},
    {"render", &Reader::look_only},
}};

// The field modules' sections, read by field_module_reader.cpp.
constexpr std::array<Section, 3> field_sections = {{
    {"noise", &Reader::noise},
    {"forces", &Reader::forces},
    {"collision", &Reader::collision},
}};

const Section* find_section(std::string_view name) {
    const auto found = std::ranges::find(sections, name, &Section::name);
    if (found != sections.end()) {
        return &*found;
    }
    const auto field = std::ranges::find(field_sections, name, &Section::name);
    return field == field_sections.end() ? nullptr : &*field;
}

// Hands one key line to the reader of its section, and notes the key when no reader takes it.
void dispatch(Reader& reader, const header_parsing::SectionPath& path, std::string_view key,
              std::string_view value) {
    if (path.empty()) {
        if (!reader.top_level(key, value)) {
            reader.ignore_key("unknown key " + quoted(key) + " at the top level");
        }
        return;
    }
    const Section* section = find_section(path.front());
    if (section == nullptr) {
        reader.ignore_key("key " + quoted(key) + " in unknown section " + quoted(path.front()) +
                          ", ignored");
        return;
    }
    if (!(reader.*section->read)(key, value) && !reader.look(section->name, key, value)) {
        reader.ignore_key(is_top_level_key(key) || (reader.in_layer && is_layer_key(key))
                              ? "top-level key " + quoted(key) + " after a section header, ignored"
                              : "unknown key " + quoted(key) + " in section " +
                                    quoted(section->name));
    }
}

// Calls `visit(line)` for each line of `text`, trimmed, empty ones included. Lines end at
// "\n"; a "\r" before it is white space and goes with the trimming.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        visit(trim(text.substr(start, end - start)));
        start = end + 1;
    }
}

bool has_layer_header(std::string_view text) {
    bool found = false;
    for_each_line(
        text, [&](std::string_view line) { found = found || layer_header_name(line).has_value(); });
    return found;
}

// What the reader found besides the effect, for whoever asks.
struct ReadNotes {
    std::vector<LintFinding>* findings = nullptr;  // what it ignores
    std::size_t finding_limit = SIZE_MAX;          // how many of them to keep
    std::size_t findings_past_limit = 0;           // how many more there were
    std::size_t keys = 0;                          // lines taken as keys, whatever their values
    std::size_t ignored = 0;                       // lines ignored whole
    std::vector<std::size_t> texture_lines;        // per layer
};

// Reads `text`, noting in `notes` what it ignores and what it recognises.
LayeredEffect read(std::string_view text, ReadNotes& notes) {
    std::size_t keys = 0;
    std::size_t ignored = 0;
    Reader reader;
    reader.findings = notes.findings;
    reader.finding_limit = notes.finding_limit;
    reader.layered = has_layer_header(text);
    bool past_last_layer = false;
    header_parsing::SectionPath path;
    for_each_line(text, [&](std::string_view line) {
        ++reader.line_number;
        if (line.empty() || past_last_layer) {
            return;
        }
        if (reader.layered) {
            if (const auto name = layer_header_name(line)) {
                path.clear();  // the layer's own top-level keys follow
                past_last_layer = !reader.start_layer(*name);
                return;
            }
            if (!reader.in_layer) {
                const auto header = header_parsing::parse_header(path, line);
                const auto* changes = std::get_if<header_parsing::PathChanges>(&header);
                const auto key_line = split_key_line(line);
                reader.note(changes != nullptr ? "section " + quoted(changes->name) +
                                                     " before the first layer header belongs "
                                                     "to no layer, ignored"
                            : key_line ? "key " + quoted(key_line->key) +
                                             " before the first layer header belongs to no "
                                             "layer, ignored"
                                       : "line before the first layer header ignored");
                ++ignored;
                return;
            }
        }

        const header_parsing::HeaderLine header = header_parsing::parse_header(path, line);
        if (std::holds_alternative<header_parsing::TooDeep>(header)) {
            reader.note("header " + quoted(line) + " is nested too deep, ignored");
            ++ignored;
            return;
        }
        if (const auto* changes = std::get_if<header_parsing::PathChanges>(&header)) {
            changes->apply(path);
            if (path.size() == 1 && find_section(path.front()) == nullptr) {
                reader.note("unknown section " + quoted(path.front()) + ", ignored");
                ++ignored;
            }
            return;
        }

        const std::optional<KeyLine> key_line = split_key_line(line);
        if (!key_line) {
            // A bare "texture" is how an empty texture is written; ignoring it keeps the
            // empty texture, so it is not worth a finding.
            if (!(path.empty() && line == "texture")) {
                reader.note(line.find('\t') != line.npos
                                ? "key and value separated by a tab only, line ignored"
                                : "line without a space between key and value, ignored");
                ++ignored;
            }
            return;
        }
        reader.key_ignored = false;
        dispatch(reader, path, key_line->key, key_line->value);
        ++(reader.key_ignored ? ignored : keys);
    });
    if (!reader.layered || reader.in_layer) {
        reader.finish_layer();
    }
    if (reader.layers.empty()) {  // a layered file whose every layer is past the last
        reader.layers.emplace_back();
        reader.texture_lines.push_back(0);
    }
    notes.findings_past_limit = reader.findings_past_limit;
    notes.keys = keys;
    notes.ignored = ignored;
    notes.texture_lines = std::move(reader.texture_lines);
    LayeredEffect effect;
    effect.layers = std::move(reader.layers);
    return effect;
}

}  // namespace

ParticleEffect ParticleEffect::parse(std::string_view text) {
    ReadNotes notes;
    return std::move(read(text, notes).layers.front().emitter);
}

LayeredEffect LayeredEffect::parse(std::string_view text) {
    ReadNotes notes;
    return read(text, notes);
}

std::vector<LintFinding> lint_particle(std::string_view text) {
    std::vector<LintFinding> findings;
    ReadNotes notes;
    notes.findings = &findings;
    read(text, notes);
    return findings;
}

LintReport lint_particle(std::string_view text, std::size_t limit) {
    LintReport report;
    ReadNotes notes;
    notes.findings = &report.findings;
    notes.finding_limit = limit;
    read(text, notes);
    report.more = notes.findings_past_limit;
    return report;
}

std::size_t texture_line(std::string_view text) {
    ReadNotes notes;
    read(text, notes);
    return notes.texture_lines.front();
}

std::vector<std::size_t> layer_texture_lines(std::string_view text) {
    ReadNotes notes;
    read(text, notes);
    return std::move(notes.texture_lines);
}

std::optional<std::string> not_an_effect(std::string_view bytes) {
    if (!text::is_valid_utf8(bytes)) {
        return "not valid UTF-8";
    }
    ReadNotes notes;
    read(bytes, notes);
    if (notes.keys < notes.ignored) {
        return "fewer effect keys (" + std::to_string(notes.keys) +
               ") than lines the effect reader ignores (" + std::to_string(notes.ignored) + ")";
    }
    return std::nullopt;
}

}  // namespace brinmote
