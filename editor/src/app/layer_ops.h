#pragma once
// The operations of the layer list: each is one undo step (solo and selection are none), and
// each leaves the layer it concerns selected.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "editor/src/app/editor.h"
#include "src/effect/layered_effect.h"

namespace brinmote_editor {

// Shows layer `index`'s parameters; an edit not yet recorded is recorded first, as the step of
// the layer it was made on.
void select_layer(Editor& editor, std::size_t index);

// A new layer with the default effect's parameters, a fresh seed and the name "layer N", after
// the selected one.
void add_layer(Editor& editor);
// A copy of the selected layer with a fresh seed, named after it with " copy", after it.
void duplicate_layer(Editor& editor);
// Removes the selected layer; never the last one.
void remove_layer(Editor& editor);
// Moves layer `from` to position `to` (Up, Down, a dragged row); the moved layer is selected.
void move_layer(Editor& editor, std::size_t from, std::size_t to);
// Renames layer `index`. An empty name or one another layer has is refused with a message on
// the status line, and the old name stays. Says whether it was renamed.
bool rename_layer(Editor& editor, std::size_t index, std::string_view name);
// The eye toggle: whether layer `index` plays and is drawn (saved).
void set_layer_enabled(Editor& editor, std::size_t index, bool enabled);
// A new seed for the selected layer.
void reroll_seed(Editor& editor);

// Solo (preview only, never saved, no undo step): while any layer is soloed only those play.
bool soloed(const Editor& editor, std::size_t index);
void toggle_solo(Editor& editor, std::size_t index);

// Adds the layers of the `.particle` file at `path` after the selected one, seeds kept, names
// made unique; reports on the status line.
void import_layers(Editor& editor, const std::filesystem::path& path);

// The selected layer in file syntax: a `# layer` block.
std::string copied_layer(const Editor& editor);
// Inserts the first layer of `text` (a `# layer` block) after the selected one under a unique
// name; text without a layer header is refused with a message on the status line.
bool paste_layer(Editor& editor, std::string_view text);

// `wanted` itself when no layer of `effect` has that name, else with " 2", " 3"... appended.
std::string unique_layer_name(const brinmote::LayeredEffect& effect, std::string_view wanted);

// A seed no layer of `effect` uses, not 0 (which would take the spawn's own).
std::uint32_t fresh_seed(const brinmote::LayeredEffect& effect);

}  // namespace brinmote_editor
