#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// A key of the size graph or a stop of the colour strip held by the pointer, for the length of
// the drag. Values are the entry's own (x and y of a key; t of a stop in `start_x`).
struct HandleDrag {
    std::size_t index = 0;  // in the held rows, which keep their order while the drag lasts
    float start_x = 0.0f;   // the entry's values when it was grabbed
    float start_y = 0.0f;
    float press_x = 0.0f;  // where the pointer went down, in screen points
    float press_y = 0.0f;
    float y_max = 1.0f;  // the graph's scale when grabbed, kept for the whole drag
};

// What the editors of one list (the size keys, the colour stops) keep between frames.
template <typename Entry>
struct ListEdit {
    // The list in the order the user sees it while one of its widgets is held (a row's field,
    // a handle of the graph or strip). The model keeps its entries sorted; if the widgets
    // followed it on every step, a time dragged or typed past a neighbour would go on to edit
    // the neighbour. Empty while nothing of the list is held.
    std::vector<Entry> held_rows;
    // The entry shown as selected in the rows and in the graph, in the shown order.
    std::optional<std::size_t> selected;
    std::optional<HandleDrag> drag;
    // Why the last Paste changed nothing, shown beside its button (the status line may be out of
    // view) until the list is edited or pasted into.
    std::string paste_message;
};

struct ListEditState {
    ListEdit<brinmote::CurveKey> size;
    ListEdit<brinmote::GradientStop> color;
    // A stop whose colour picker opens in this frame (a double click on its marker).
    std::optional<std::size_t> open_picker;
    // The size graph shows where live particles are on the curve.
    bool show_live_sizes = true;
};

}  // namespace brinmote_editor
