#pragma once

#include <vector>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// The size keys of an effect as rows of two drag-value fields ("t" and "size") and a "−" button
// (only while there are at least two keys), then "+ key". The rows edit a copy; the curve is
// rebuilt with `Curve::from_keys` (sorted) only when something changed, which is what it
// returns. A removal skips "+ key" for that frame.
// While a field of the list is held, the rows keep their order across frames in `held_rows` so
// that each row keeps its key; the curve still gets the sorted keys every frame, and the rows
// follow its order again once the field is let go.
bool curve_editor(brinmote::Curve& curve, std::vector<brinmote::CurveKey>& held_rows);

// The same for colour stops: a "t" field, a colour button with an alpha channel and "−" per row,
// then "+ stop"; rebuilt with `Gradient::from_stops`.
bool gradient_editor(brinmote::Gradient& gradient, std::vector<brinmote::GradientStop>& held_rows);

}  // namespace brinmote_editor
