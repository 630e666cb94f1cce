/*
 * Turns two effects into entries and lists what differs, as lines of text. Layers are paired by
 * name and walked in one merged order; a pair is checked first for a change of place, then key by
 * key, while a layer on one side alone gives a single line without its keys. Two effects without
 * layer headers skip the layer walk and are compared directly, with no prefix.
 */
#include "src/effect_changes/effect_diff.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace effect_changes {
namespace {

std::string shown(std::string_view value) {
    return value.empty() ? std::string("\"\"") : std::string(value);
}

// The names of the layers that both effects have, in `effect`'s order.
std::vector<std::string> common_names(const EffectEntries& effect, const EffectEntries& other) {
    // Called once with each effect first, this gives the same names in two orders, which is what
    // unmoved_names compares.
    std::vector<std::string> names;
    for (const LayerEntries& layer : effect.layers) {
        if (find_layer(other, layer.name)) {
            names.push_back(layer.name);
        }
    }
    return names;
}

// The layers that keep their order: a longest sequence common to both orders. The others count
// as moved, so one layer dragged elsewhere is one move, not a shift of all between.
std::vector<std::string> unmoved_names(const std::vector<std::string>& a,
                                       const std::vector<std::string>& b) {
    // length[i][j] is the length of the longest common sequence of a from i on and b from j on.
    // The extra row and column stand for an empty rest and stay 0, so the i + 1 and j + 1 lookups
    // need no bounds test.
    std::vector<std::vector<std::size_t>> length(a.size() + 1,
                                                 std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            length[i][j] = a[i] == b[j] ? length[i + 1][j + 1] + 1
                                        : std::max(length[i + 1][j], length[i][j + 1]);
        }
    }
    std::vector<std::string> kept;
    // Walks forward along one longest sequence; on a tie the name in `a` is skipped and so counts
    // as moved. For flames, smoke, sparks against smoke, flames, sparks both choices leave 2, so
    // flames is skipped, smoke and sparks are kept, and flames is reported as moved 1 -> 2.
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            kept.push_back(a[i]);
            ++i;
            ++j;
        } else if (length[i + 1][j] >= length[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return kept;
}

std::size_t position(const EffectEntries& effect, std::string_view name) {
    // find_layer points into effect.layers, so the distance from its first element is the index.
    // The name must be in the effect: a null result would make the subtraction meaningless.
    return static_cast<std::size_t>(find_layer(effect, name) - effect.layers.data()) + 1;
}

void describe_layer(std::vector<std::string>& out, const std::string& prefix, const LayerEntries& a,
                    const LayerEntries& b) {
    // Holds each key of either side once, so at least one of the two lookups below succeeds and
    // `before` is set in the last branch.
    const std::vector<Entry> keys = merged_order(
        a.entries, b.entries, [](const Entry& x, const Entry& y) { return x.same_key(y); });
    for (const Entry& key : keys) {
        const Entry* before = find_entry(a, key);
        const Entry* after = find_entry(b, key);
        const std::string name = entry_name(key);
        if (before && after) {
            if (before->value != after->value) {
                out.push_back(prefix + name + ": " + shown(before->value) + " -> " +
                              shown(after->value));
            }
        } else if (after) {
            out.push_back("+ " + prefix + name + ": " + shown(after->value));
        } else {
            out.push_back("- " + prefix + name + ": " + shown(before->value));
        }
    }
}

}  // namespace

std::vector<std::string> describe_differences(EffectEntries a, EffectEntries b) {
    // This renames layers, which is why both effects are taken by value. Afterwards the two `lone`
    // flags agree, so testing a.lone speaks for both; a lone effect must hold its one layer for
    // front() to be valid.
    name_lone_layers(a, b);
    std::vector<std::string> out;
    if (a.lone) {
        describe_layer(out, "", a.layers.front(), b.layers.front());
        return out;
    }
    const std::vector<std::string> unmoved = unmoved_names(common_names(a, b), common_names(b, a));
    const std::vector<LayerEntries> layers =
        merged_order(a.layers, b.layers,
                     [](const LayerEntries& x, const LayerEntries& y) { return x.name == y.name; });
    for (const LayerEntries& layer : layers) {
        const LayerEntries* before = find_layer(a, layer.name);
        const LayerEntries* after = find_layer(b, layer.name);
        if (!before) {
            out.push_back("+ layer " + layer.name);
        } else if (!after) {
            out.push_back("- layer " + layer.name);
        } else {
            // Order is judged among the shared layers alone. Adding sparks ahead of smoke and
            // flames shifts both positions, yet neither is reported as moved.
            if (std::ranges::find(unmoved, layer.name) == unmoved.end()) {
                out.push_back("layer " + layer.name + ": moved " +
                              std::to_string(position(a, layer.name)) + " -> " +
                              std::to_string(position(b, layer.name)));
            }
            // A moved layer is still compared key by key, so a move and its value changes both
            // show.
            describe_layer(out, layer.name + ": ", *before, *after);
        }
    }
    return out;
}

std::vector<std::string> describe_differences(const brinmote::LayeredEffect& a,
                                              const brinmote::LayeredEffect& b) {
    return describe_differences(effect_entries(a), effect_entries(b));
}

}  // namespace effect_changes
