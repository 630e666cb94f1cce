#pragma once
// The pointer and keys as the size graph and the colour strip read them: each is one ImGui item
// that takes the press of the primary button over it (becoming the active item until the
// button is let go), a right click, and Delete while the pointer is over it or it has the focus.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "editor/src/ui/graph_math.h"
#include "editor/src/app/list_edit_state.h"
#include "editor/src/ui/list_rows.h"

namespace brinmote_editor {

struct PointerInput {
    ScreenPoint pointer;
    bool hovered = false;         // the pointer is over the item
    bool pressed = false;         // the primary button went down over it in this frame
    bool double_clicked = false;  // that press is the second of a double click
    bool held = false;            // the item holds the primary button, which is still down
    bool right_clicked = false;   // the secondary button was clicked over it
    bool delete_pressed = false;  // Delete over the item or while it has the focus, no typing
};

// Reads this frame's input for the item `id` laid out over `frame`, taking the press (the item
// becomes active and focused) and letting go on release.
PointerInput pointer_input(const ImRect& frame, ImGuiID id);

// What a graph or strip did in one frame.
struct GraphEdit {
    bool changed = false;  // an entry was moved, added or removed
    bool held = false;     // a handle is held
    bool hovered = false;  // the pointer is over it (the clipboard keys apply)
};

// The entry a right click (on `under`) or Delete (on `under`, else on `selected`) removes;
// nothing while `count` is below 2, so the last entry stays, and nothing while a handle is held.
std::optional<std::size_t> removal(const PointerInput& input, std::optional<std::size_t> under,
                                   std::optional<std::size_t> selected, std::size_t count);

// Ends the frame's gesture on a graph or strip: lets go of the handle once the button is up and
// removes the entry a right click or Delete asks for. Returns the entry to mark: the one held,
// else the one under the pointer; none in the frame that removes one, whose index may be gone.
template <typename Entry>
std::optional<std::size_t> finish_gesture(const PointerInput& input,
                                          std::optional<std::size_t> under,
                                          std::vector<Entry>& entries, ListEdit<Entry>& state,
                                          GraphEdit& edit) {
    if (!input.held) {
        state.drag.reset();
    }
    edit.held = input.held;
    if (const auto removed = removal(input, under, state.selected, entries.size())) {
        remove_entry(entries, state.selected, *removed);
        edit.changed = true;
        return std::nullopt;
    }
    return state.drag ? std::optional(state.drag->index) : under;
}

}  // namespace brinmote_editor
