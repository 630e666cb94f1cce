#pragma once

#include <vector>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// The rows of the size and colour lists in the order the user sees them while one of a list's
// fields is held (a drag or a typed value in progress). The model keeps its entries sorted; if
// the rows followed it on every step, a time typed or dragged past a neighbour would go on to
// edit the neighbour. Empty while nothing of that list is held.
struct ListEditState {
    std::vector<brinmote::CurveKey> size_rows;
    std::vector<brinmote::GradientStop> color_rows;
};

}  // namespace brinmote_editor
