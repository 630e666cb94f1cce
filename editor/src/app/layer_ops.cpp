/*
 * Carries out the layer list's commands on the editor's document. An edit first checks its
 * arguments, then commits whatever is pending, changes the layers through value_mut, sets the
 * selection and effect_changed, and commits again, so that the change is a step of its own.
 * Adding, duplicating, importing and pasting all end in insert_layers, which places and names the
 * new layers. Solo is kept as a list of layer names beside the document, so renaming has to update
 * it.
 */
#include "editor/src/app/layer_ops.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "document_state/file_io.h"
#include "editor/src/locale/locale.h"
#include "header_parsing/unicode_space.h"
#include "text/utf8.h"

namespace brinmote_editor {
namespace {

using brinmote::EffectLayer;
using brinmote::LayeredEffect;

bool name_taken(const LayeredEffect& effect, std::string_view name) {
    return std::ranges::find(effect.layers, name, &EffectLayer::name) != effect.layers.end();
}

// Once there is more than one layer each needs a name. The seed stays, so a lone layer that
// gets a name draws what it drew before.
void name_layers(LayeredEffect& effect) {
    for (std::size_t i = 0; i < effect.layers.size(); ++i) {
        if (effect.layers[i].name.empty()) {
            // Each name is stored before the next is chosen, so two unnamed layers cannot end up
            // with the same one. Numbers count from 1: an unnamed layer at index 1 asks for "layer
            // 2".
            effect.layers[i].name = unique_layer_name(effect, "layer " + std::to_string(i + 1));
        }
    }
}

// Callers ask before changing anything, so a refusal leaves the document and the history as they
// were. Reaching max_layers exactly is still allowed.
bool room_for(Editor& editor, std::size_t more) {
    if (editor.document.value().layers.size() + more <= brinmote::max_layers) {
        return true;
    }
    say(editor, "status_layer_limit", std::to_string(brinmote::max_layers));
    return false;
}

// Inserts `layers` after the selected layer as one step and selects the first of them.
void insert_layers(Editor& editor, std::vector<EffectLayer> layers) {
    // Records a pending edit by itself; otherwise undoing the insertion would take that edit back
    // too.
    editor.commit();
    const std::size_t before = editor.layer;
    LayeredEffect& effect = editor.document.value_mut();
    // The layers already there are named first, so that the new names are checked against their
    // final names.
    name_layers(effect);
    // With layer 1 of four selected, three new layers land at 2, 3 and 4 in their given order, and
    // the old layers 2 and 3 move to 5 and 6.
    const std::size_t at = std::min(editor.layer + 1, effect.layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EffectLayer& layer = layers[i];
        // Layers inserted earlier in this loop are already in the effect, so duplicates within the
        // batch are told apart as well.
        layer.name = unique_layer_name(effect, layer.name.empty() ? "layer" : layer.name);
        effect.layers.insert(effect.layers.begin() + std::ptrdiff_t(at + i), std::move(layer));
    }
    editor.layer = at;
    editor.effect_changed = true;
    editor.commit_from(before);
}

}  // namespace

std::string unique_layer_name(const LayeredEffect& effect, std::string_view wanted) {
    return brinmote::unique_layer_name(
        wanted, [&](std::string_view candidate) { return name_taken(effect, candidate); });
}

// Draws again on 0 or on a seed in use. The layer about to be reseeded counts too, so a reroll
// always gives a different seed.
std::uint32_t fresh_seed(const LayeredEffect& effect) {
    std::random_device device;
    for (;;) {
        const std::uint32_t seed = device();
        if (seed != 0 &&
            std::ranges::find(effect.layers, seed, &EffectLayer::seed) == effect.layers.end()) {
            return seed;
        }
    }
}

void select_layer(Editor& editor, std::size_t index) {
    if (index >= editor.document.value().layers.size() || index == editor.layer) {
        return;
    }
    // Must run while editor.layer still names the layer that was edited, or the pending edit would
    // be recorded under the newly selected one.
    editor.commit();
    editor.layer = index;
}

void add_layer(Editor& editor) {
    if (!room_for(editor, 1)) {
        return;
    }
    const LayeredEffect& effect = editor.document.value();
    EffectLayer layer;
    layer.emitter = default_effect();
    layer.seed = fresh_seed(effect);
    std::string name;
    // Counts upwards instead of adding a suffix: with "layer 1" and "layer 3" present it starts at
    // 3, finds that taken and settles on "layer 4". Beside a lone unnamed layer the new one is
    // "layer 2", and insert_layers then names the old one "layer 1".
    for (std::size_t n = effect.layers.size() + 1;; ++n) {
        name = "layer " + std::to_string(n);
        if (!name_taken(effect, name)) {
            break;
        }
    }
    layer.name = std::move(name);
    insert_layers(editor, {std::move(layer)});
}

void duplicate_layer(Editor& editor) {
    if (!room_for(editor, 1)) {
        return;
    }
    keep_selection(editor);
    EffectLayer copy = selected_layer(editor);
    if (copy.name.empty()) {
        copy.name = "layer 1";
    }
    // insert_layers settles clashes: if "smoke copy" exists already, another copy of "smoke"
    // becomes "smoke copy 2".
    copy.name += " copy";
    copy.seed = fresh_seed(editor.document.value());
    insert_layers(editor, {std::move(copy)});
}

void remove_layer(Editor& editor) {
    keep_selection(editor);
    if (editor.document.value().layers.size() <= 1) {
        return;
    }
    editor.commit();
    const std::size_t before = editor.layer;
    auto& layers = editor.document.value_mut().layers;
    layers.erase(layers.begin() + std::ptrdiff_t(editor.layer));
    // The layer after the removed one takes over its index and so the selection. Removing the last
    // of three steps back from 2 to 1. The check for a single layer above keeps size() - 1 from
    // wrapping.
    editor.layer = std::min(editor.layer, layers.size() - 1);
    keep_selection(editor);
    editor.effect_changed = true;
    editor.commit_from(before);
}

void move_layer(Editor& editor, std::size_t from, std::size_t to) {
    const std::size_t count = editor.document.value().layers.size();
    if (from >= count || to >= count || from == to) {
        return;
    }
    editor.commit();
    // Undo should land on the row the layer came from, which need not be the selected row.
    const std::size_t before = from;
    auto& layers = editor.document.value_mut().layers;
    EffectLayer moved = std::move(layers[from]);
    // Erasing first makes `to` the index in the finished list: moving A from 0 to 2 in A B C D
    // gives B C D, then B C A D. It also lets `to` be the last row, where the insertion is at the
    // end.
    layers.erase(layers.begin() + std::ptrdiff_t(from));
    layers.insert(layers.begin() + std::ptrdiff_t(to), std::move(moved));
    name_layers(editor.document.value_mut());
    editor.layer = to;
    editor.effect_changed = true;
    editor.commit_from(before);
}

bool rename_layer(Editor& editor, std::size_t index, std::string_view wanted) {
    const LayeredEffect& effect = editor.document.value();
    if (index >= effect.layers.size()) {
        return false;
    }
    std::string name(header_parsing::trim(wanted));
    // A name is the rest of its header line.
    std::ranges::replace_if(
        name, [](char c) { return c == '\n' || c == '\r'; }, ' ');
    // Has to come before the name_taken check, which would find the layer itself and report its
    // own name as taken.
    if (name == effect.layers[index].name) {
        return false;
    }
    if (name.empty()) {
        say(editor, [] { return std::string(t("status_layer_name_empty")); });
        return false;
    }
    if (name_taken(effect, name)) {
        say(editor, "status_layer_name_taken", name);
        return false;
    }
    editor.commit();
    const std::size_t before = editor.layer;
    // A copy, because the next line overwrites the name and the solo list still holds the old one.
    const std::string old = effect.layers[index].name;
    editor.document.value_mut().layers[index].name = name;
    name_layers(editor.document.value_mut());
    // The solo follows its layer.
    std::ranges::replace(editor.soloed, old, name);
    editor.layer = index;
    editor.effect_changed = true;
    editor.commit_from(before);
    return true;
}

void set_layer_enabled(Editor& editor, std::size_t index, bool enabled) {
    if (index >= editor.document.value().layers.size() ||
        editor.document.value().layers[index].enabled == enabled) {
        return;
    }
    editor.commit();
    const std::size_t before = editor.layer;
    editor.document.value_mut().layers[index].enabled = enabled;
    name_layers(editor.document.value_mut());
    editor.layer = index;
    editor.effect_changed = true;
    editor.commit_from(before);
}

void reroll_seed(Editor& editor) {
    keep_selection(editor);
    editor.commit();
    const std::uint32_t seed = fresh_seed(editor.document.value());
    LayeredEffect& effect = editor.document.value_mut();
    effect.layers[editor.layer].seed = seed;
    name_layers(effect);
    editor.effect_changed = true;
    // The selection does not move here, so there is no earlier one to pass on as the other edits
    // do.
    editor.commit();
}

// Looks the layer up by name, so a solo stays with its layer when rows are moved or inserted.
bool soloed(const Editor& editor, std::size_t index) {
    const auto& layers = editor.document.value().layers;
    return index < layers.size() &&
           std::ranges::find(editor.soloed, layers[index].name) != editor.soloed.end();
}

void toggle_solo(Editor& editor, std::size_t index) {
    const auto& layers = editor.document.value().layers;
    if (index >= layers.size()) {
        return;
    }
    const std::string& name = layers[index].name;
    if (const auto found = std::ranges::find(editor.soloed, name); found != editor.soloed.end()) {
        editor.soloed.erase(found);
    } else {
        editor.soloed.push_back(name);
    }
    // The preview has to follow the change, but nothing is committed since the document is
    // untouched.
    editor.effect_changed = true;
}

void import_layers(Editor& editor, const std::filesystem::path& path) {
    const auto bytes = document_state::read_file(path);
    if (!bytes) {
        say(editor, "status_load_failed", path.string() + ": " + bytes.error().message());
        return;
    }
    LayeredEffect imported = LayeredEffect::parse(
        text::is_valid_utf8(*bytes) ? std::string_view(*bytes) : std::string_view{});
    // All or nothing: if the whole file does not fit, none of its layers is added.
    if (!room_for(editor, imported.layers.size())) {
        return;
    }
    if (brinmote::is_lone_layer(imported)) {
        // A lone layer is named after its file, so "sparks.particle" arrives as "sparks".
        imported.layers.front().name = path.stem().string();
    }
    // Read before the move below, which leaves the vector without its layers.
    const std::size_t count = imported.layers.size();
    insert_layers(editor, std::move(imported.layers));
    say(editor, "status_layers_imported", std::to_string(count) + " (" + path.string() + ")");
}

std::string copied_layer(const Editor& editor) {
    LayeredEffect alone;
    alone.layers = {selected_layer(editor)};
    EffectLayer& layer = alone.layers.front();
    if (layer.name.empty()) {
        // paste_layer refuses a nameless layer, so an unnamed one gets a name here to be pasted
        // back.
        layer.name = "layer 1";
    }
    return brinmote::to_text(alone);
}

bool paste_layer(Editor& editor, std::string_view text) {
    const LayeredEffect pasted =
        LayeredEffect::parse(text::is_valid_utf8(text) ? text : std::string_view{});
    if (brinmote::is_lone_layer(pasted) || pasted.layers.front().name.empty()) {
        say(editor, [] { return std::string(t("status_paste_no_layer")); });
        return false;
    }
    if (!room_for(editor, 1)) {
        return false;
    }
    // Further layers in the text are ignored, which is why room for one is enough.
    insert_layers(editor, {pasted.layers.front()});
    return true;
}

}  // namespace brinmote_editor
