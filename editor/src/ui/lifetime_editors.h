#pragma once
// The size curve and the colour gradient as the panel shows them: the graph (the strip), a row
// with Copy and Paste (and, for the size, the live particles toggle), then the rows of numbers.
// The graph and the rows edit one working list, so a key held in either keeps its identity
// when it passes a neighbour, and the selection is shared.

#include <span>
#include <string>

#include "editor/src/app/list_edit_state.h"
#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// Edits `curve`, rebuilt sorted with `Curve::from_keys` only when something changed, which is
// what it returns. `live` are the normalised ages and sizes of a few live particles. A paste
// that finds nothing to paste says so in `status`.
bool size_editor(brinmote::Curve& curve, ListEditState& state,
                 std::span<const brinmote::CurveKey> live, std::string& status);

// The same for the colour gradient, rebuilt with `Gradient::from_stops`.
bool color_editor(brinmote::Gradient& gradient, ListEditState& state, std::string& status);

}  // namespace brinmote_editor
