// The layered effect: its seeds, its normal form and its text (the reader is
// particle_reader.cpp, which reads both kinds of file).

#include "src/effect/layered_effect.h"

#include <algorithm>
#include <cmath>

#include "header_parsing/unicode_space.h"
#include "src/effect/float_text.h"

namespace brinmote {
namespace {

// The finaliser of MurmurHash3: every input bit reaches every output bit; 0 stays 0.
std::uint32_t scramble(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}

// Negative zero counts as the origin and NaN does not, because these are float comparisons.
bool is_origin(simple_vectors::Vector v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Writes only settings that differ from what a layer has without them. It expects a layer from
// `normalised`, since a line break in the name would split the header line.
void append_layer(std::string& out, const EffectLayer& layer) {
    out += "# layer ";
    out += layer.name;
    out += '\n';
    if (!is_origin(layer.offset)) {
        out += "offset";
        for (const float value : {layer.offset.x, layer.offset.y, layer.offset.z}) {
            out += ' ';
            append_float(out, value);
        }
        out += '\n';
    }
    if (layer.delay != 0.0f) {
        out += "delay ";
        append_float(out, layer.delay);
        out += '\n';
    }
    if (!layer.enabled) {
        out += "enabled false\n";
    }
    if (layer.prewarm) {
        out += "prewarm true\n";
    }
    // The default is the hash of the name, not 0, so a named layer with seed 0 gets an explicit
    // "seed 0" line; without it the layer would read back with the hash.
    if (layer.seed != layer_name_seed(layer.name)) {
        out += "seed " + std::to_string(layer.seed) + '\n';
    }
    out += to_text(layer.emitter);
}

}  // namespace

std::uint32_t layer_name_seed(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

std::uint32_t layer_spawn_seed(std::uint32_t spawn_seed, std::uint32_t layer_seed) {
    if (layer_seed == 0) {
        return spawn_seed;
    }
    // The layer seed is scrambled before the XOR so that neighbouring seeds differ in many bits.
    // Each step of `scramble` can be undone, so for one layer different spawn seeds always give
    // different results.
    return scramble(spawn_seed ^ scramble(layer_seed ^ 0x9e3779b9u));
}

bool is_lone_layer(const LayeredEffect& effect) {
    if (effect.layers.size() != 1) {
        return false;
    }
    const EffectLayer& layer = effect.layers.front();
    return layer.name.empty() && is_origin(layer.offset) && layer.delay == 0.0f && layer.enabled &&
           layer.seed == 0 && !layer.prewarm;
}

LayeredEffect normalised(LayeredEffect effect) {
    if (effect.layers.empty()) {
        effect.layers.emplace_back();
    }
    // This must come before the naming loop, which would call the layer "layer 1" and so force a
    // header into its text.
    if (is_lone_layer(effect)) {
        return effect;
    }
    // Cutting comes before naming, so dropped layers cannot claim names from the kept ones.
    if (effect.layers.size() > max_layers) {
        effect.layers.resize(max_layers);
    }
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < effect.layers.size(); ++i) {
        EffectLayer& layer = effect.layers[i];
        // A name is the rest of its header line.
        std::ranges::replace_if(
            layer.name, [](char c) { return c == '\n' || c == '\r'; }, ' ');
        std::string name(header_parsing::trim(layer.name));
        if (name.empty()) {
            name = "layer " + std::to_string(i + 1);
        }
        // Earlier layers win: "smoke", "smoke", "smoke 2" become "smoke", "smoke 2", "smoke 2 2".
        // The seed is left as it was, so `append_layer` writes it out when it no longer matches
        // the new name's hash.
        name = unique_layer_name(name, [&](std::string_view candidate) {
            return std::ranges::find(taken, candidate) != taken.end();
        });
        layer.name = name;
        taken.push_back(std::move(name));
        // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
        if (!(std::isfinite(layer.delay) && layer.delay > 0.0f)) {
            layer.delay = 0.0f;
        }
    }
    return effect;
}

std::string to_text(const LayeredEffect& effect) {
    // Normalising first lets effects that differ only in such details share one text, and gives
    // `append_layer` the names it relies on.
    const LayeredEffect written = normalised(effect);
    if (is_lone_layer(written)) {
        return to_text(written.layers.front().emitter);
    }
    std::string out;
    for (std::size_t i = 0; i < written.layers.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        append_layer(out, written.layers[i]);
    }
    return out;
}

}  // namespace brinmote
