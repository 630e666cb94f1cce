/*
 * Merges two changed effects against their common base. Each effect becomes layers of key and
 * value entries, layers are paired by name, and a pair that base also has is merged key by key
 * while conflicts are collected aside. The merged entries then go through the parser and writer,
 * and only that text is searched for the lines to mark, because positions in the inputs no longer
 * apply. Lone layers must be named before any lookup by name.
 */
#include "src/effect_changes/effect_merge.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace effect_changes {
namespace {

constexpr std::string_view ours_marker = "<<<<<<< ours";
constexpr std::string_view between_marker = "=======";
constexpr std::string_view theirs_marker = ">>>>>>> theirs";

// A key the three-way comparison could not settle. An empty optional means that side has no such
// key; the layer is the merged layer's name, since it is looked up in the merged text.
struct KeyConflict {
    std::string layer;
    Entry key;
    std::optional<std::string> ours;
    std::optional<std::string> theirs;
};

// A layer removed on one side and changed on the other; kept as the other side has it.
struct LayerConflict {
    std::string layer;
    bool kept_by_ours = true;
};

// Absence takes part in the comparison: nullopt equals nullopt, so merge_layer handles added and
// removed keys without extra cases. A null layer reads as one without the key.
std::optional<std::string> value_of(const LayerEntries* layer, const Entry& key) {
    const Entry* found = layer ? find_entry(*layer, key) : nullptr;
    return found ? std::optional(found->value) : std::nullopt;
}

// Compares pairwise in order, so the same entries in another order count as a change. The layer's
// name and the entries' line numbers are left out.
bool same_entries(const LayerEntries& a, const LayerEntries& b) {
    return std::ranges::equal(a.entries, b.entries, [](const Entry& x, const Entry& y) {
        return x.same_key(y) && x.value == y.value;
    });
}

// The lone layer under the name the reader gives it among layers, when any version has them.
void name_lone_layers(std::initializer_list<EffectEntries*> versions) {
    // After this function either all versions are lone or none is, which lets merge_effects take
    // the flag from ours alone.
    if (std::ranges::all_of(versions, [](const EffectEntries* v) { return v->lone; })) {
        return;
    }
    for (EffectEntries* version : versions) {
        if (version->lone) {
            version->lone = false;
            for (LayerEntries& layer : version->layers) {
                layer.name = "layer 1";
            }
        }
    }
}

LayerEntries merge_layer(const LayerEntries& base, const LayerEntries& ours,
                         const LayerEntries& theirs, std::vector<KeyConflict>& conflicts) {
    LayerEntries merged;
    merged.name = ours.name;
    // Keys found only in base are not visited, which drops what both sides removed.
    const std::vector<Entry> keys = merged_order(
        ours.entries, theirs.entries, [](const Entry& x, const Entry& y) { return x.same_key(y); });
    for (const Entry& key : keys) {
        const auto b = value_of(&base, key);
        const auto o = value_of(&ours, key);
        const auto t = value_of(&theirs, key);
        std::optional<std::string> value;
        // With base 1, ours 5 and theirs 1, theirs equals base and 5 wins. With base 1, ours 1 and
        // theirs missing, the next branch takes the missing value and the key is dropped. Base 1,
        // ours 80 and theirs 120 agree in no pair and conflict.
        if (o == t || t == b) {
            value = o;
        } else if (o == b) {
            value = t;
        } else {
            conflicts.push_back({merged.name, key, o, t});
            value = o ? o : t;  // a line to put the markers around
        }
        if (value) {
            Entry entry = key;
            entry.value = *value;
            merged.entries.push_back(std::move(entry));
        }
    }
    return merged;
}

// Whether `side` puts the layers it shares with `base` in another order.
bool reordered(const EffectEntries& base, const EffectEntries& side) {
    // Only shared layers are listed, so adding or removing one is no reorder: base a b against a b
    // n compares a b with a b. Base a b c against c a b does differ.
    std::vector<std::string> in_base;
    std::vector<std::string> in_side;
    for (const LayerEntries& layer : base.layers) {
        if (find_layer(side, layer.name)) {
            in_base.push_back(layer.name);
        }
    }
    for (const LayerEntries& layer : side.layers) {
        if (find_layer(base, layer.name)) {
            in_side.push_back(layer.name);
        }
    }
    return in_base != in_side;
}

std::vector<std::string> layer_names(const EffectEntries& effect) {
    std::vector<std::string> names;
    for (const LayerEntries& layer : effect.layers) {
        names.push_back(layer.name);
    }
    return names;
}

// A final newline adds no empty line, but blank lines inside stay: "a\n\nb\n" gives "a", "" and
// "b". Indexes therefore match the line numbers mark_conflicts uses.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Writes the conflicts' markers into the canonical text of the merged effect.
std::string mark_conflicts(const std::string& text, const std::vector<KeyConflict>& keys,
                           const std::vector<LayerConflict>& layers) {
    const EffectEntries written = text_entries(text);
    std::vector<std::string> lines = split_lines(text);
    struct Edit {
        std::vector<std::string> before;
        std::optional<std::vector<std::string>> replacement;
        std::vector<std::string> after;
    };
    // One edit per line, applied only at the end: inserting markers straight away would shift the
    // line numbers text_entries gave for later conflicts.
    std::vector<Edit> edits(lines.size());
    for (const KeyConflict& conflict : keys) {
        const LayerEntries* layer = find_layer(written, conflict.layer);
        if (!layer || lines.empty()) {
            continue;
        }
        std::vector<std::string> block{std::string(ours_marker)};
        Entry line_of = conflict.key;
        if (conflict.ours) {
            line_of.value = *conflict.ours;
            block.push_back(entry_line(line_of));
        }
        block.emplace_back(between_marker);
        if (conflict.theirs) {
            line_of.value = *conflict.theirs;
            block.push_back(entry_line(line_of));
        }
        block.emplace_back(theirs_marker);
        if (const Entry* entry = find_entry(*layer, conflict.key)) {
            edits[entry->line].replacement = std::move(block);
            continue;
        }
        // The merged effect does not write the key (another key it depends on changed): the
        // markers go after the last line of its section, else at the end of the layer.
        std::size_t at = std::max(layer->end_line, std::size_t{1}) - 1;
        // Say base has shape sphere and radius 1, ours shape point, and theirs radius 2: radius
        // conflicts, but the merged shape is point, for which the writer leaves radius out. The
        // block then follows the last written line of emit.
        for (const Entry& entry : layer->entries) {
            if (entry.section == conflict.key.section) {
                at = entry.line;
            }
        }
        // Several unwritten keys can share a line, so each block is appended behind the earlier
        // ones.
        auto& after = edits[std::min(at, lines.size() - 1)].after;
        after.insert(after.end(), block.begin(), block.end());
    }
    for (const LayerConflict& conflict : layers) {
        const LayerEntries* layer = find_layer(written, conflict.layer);
        // end_line is one past the layer's last line, so zero would wrap around in the subtraction
        // below.
        if (!layer || layer->end_line == 0) {
            continue;
        }
        Edit& first = edits[layer->first_line];
        first.before.emplace_back(ours_marker);
        if (!conflict.kept_by_ours) {
            first.before.emplace_back(between_marker);
        }
        Edit& last = edits[layer->end_line - 1];
        if (conflict.kept_by_ours) {
            last.after.emplace_back(between_marker);
        }
        last.after.emplace_back(theirs_marker);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const std::string& line : edits[i].before) {
            out += line + '\n';
        }
        if (edits[i].replacement) {
            for (const std::string& line : *edits[i].replacement) {
                out += line + '\n';
            }
        } else {
            out += lines[i] + '\n';
        }
        for (const std::string& line : edits[i].after) {
            out += line + '\n';
        }
    }
    return out;
}

}  // namespace

MergeResult merge_effects(const brinmote::LayeredEffect& base_effect,
                          const brinmote::LayeredEffect& ours_effect,
                          const brinmote::LayeredEffect& theirs_effect) {
    EffectEntries base = effect_entries(base_effect);
    EffectEntries ours = effect_entries(ours_effect);
    EffectEntries theirs = effect_entries(theirs_effect);
    name_lone_layers({&base, &ours, &theirs});

    // The order of the side that changed it; ours when both did.
    const bool take_theirs_order = reordered(base, theirs) && !reordered(base, ours);
    // With base a b, ours a b n and theirs b a, only theirs reorders: it leads, n is added from
    // ours, and the result is b a n.
    const EffectEntries& first = take_theirs_order ? theirs : ours;
    const EffectEntries& second = take_theirs_order ? ours : theirs;
    const std::vector<std::string> order =
        merged_order(layer_names(first), layer_names(second),
                     [](const std::string& x, const std::string& y) { return x == y; });

    // Names in base count as taken even when both sides removed the layer, so a renamed layer
    // cannot be mistaken for an old one.
    std::vector<std::string> taken = order;
    for (const LayerEntries& layer : base.layers) {
        taken.push_back(layer.name);
    }
    EffectEntries merged;
    merged.lone = ours.lone;
    std::vector<KeyConflict> key_conflicts;
    std::vector<LayerConflict> layer_conflicts;
    for (const std::string& name : order) {
        const LayerEntries* b = find_layer(base, name);
        const LayerEntries* o = find_layer(ours, name);
        const LayerEntries* t = find_layer(theirs, name);
        if (o && t) {
            if (b) {
                merged.layers.push_back(merge_layer(*b, *o, *t, key_conflicts));
            } else {
                merged.layers.push_back(*o);
                if (!same_entries(*o, *t)) {
                    // Added on both sides: both are kept. Theirs gets a name of its own and
                    // keeps the seed its name gave it, so it still looks as it did.
                    LayerEntries copy = *t;
                    copy.name = brinmote::unique_layer_name(name, [&](std::string_view candidate) {
                        return std::ranges::find(taken, candidate) != taken.end();
                    });
                    taken.push_back(copy.name);
                    Entry seed;
                    seed.key = "seed";
                    seed.value = std::to_string(brinmote::layer_name_seed(name));
                    if (!find_entry(copy, seed)) {
                        copy.entries.insert(copy.entries.begin(), std::move(seed));
                    }
                    merged.layers.push_back(std::move(copy));
                }
            }
        } else if (const LayerEntries* kept = o ? o : t) {
            // On one side only: added there, or removed on the other side.
            if (!b) {
                merged.layers.push_back(*kept);
            } else if (!same_entries(*b, *kept)) {
                // Kept whole so that the markers have a layer to surround. When the remaining side
                // left it as in base, neither branch runs and the removal stands.
                merged.layers.push_back(*kept);
                layer_conflicts.push_back({name, o != nullptr});
            }
        }
    }
    // No side has to be empty for this: with base a b, ours a and theirs b, both unchanged, each
    // layer is dropped as removed by the other side.
    if (merged.layers.empty()) {
        merged.lone = true;
        merged.layers.emplace_back();  // every layer removed: the default effect
    }

    MergeResult result;
    // Marking has to wait for this round trip, because only the writer's output tells which keys
    // have a line and where.
    result.text = brinmote::to_text(brinmote::LayeredEffect::parse(entries_text(merged)));
    result.conflicts = key_conflicts.size() + layer_conflicts.size();
    if (result.conflicts > 0) {
        result.text = mark_conflicts(result.text, key_conflicts, layer_conflicts);
    }
    return result;
}

}  // namespace effect_changes
