#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// What the rows of a list did in one frame.
struct RowsEdit {
    bool changed = false;  // an entry was edited, added or removed
    bool held = false;     // one of the rows' fields is held (dragged or typed into)
};

// The size keys as rows of two drag-value fields ("t" and "size") and a "−" button (only while
// there are at least two keys), then "+ key", editing `keys` in place in the order given. A
// removal skips "+ key" for that frame. The `selected` row is outlined; pressing a row's field
// selects it.
RowsEdit curve_rows(std::vector<brinmote::CurveKey>& keys, std::optional<std::size_t>& selected);

// The same for colour stops: a "t" field, a colour button with an alpha channel and "−" per row,
// then "+ stop". The picker of row `open_picker` opens in this frame (and the request is used).
RowsEdit gradient_rows(std::vector<brinmote::GradientStop>& stops,
                       std::optional<std::size_t>& selected,
                       std::optional<std::size_t>& open_picker);

// The rows alone on a curve: they edit a copy, and the curve is rebuilt with `Curve::from_keys`
// (sorted) only when something changed, which is what it returns. While a field of the list is
// held, the rows keep their order across frames in `held_rows` so that each row keeps its key;
// the curve still gets the sorted keys every frame, and the rows follow its order again once
// the field is let go.
bool curve_editor(brinmote::Curve& curve, std::vector<brinmote::CurveKey>& held_rows);

// The same for colour stops, rebuilt with `Gradient::from_stops`.
bool gradient_editor(brinmote::Gradient& gradient, std::vector<brinmote::GradientStop>& held_rows);

}  // namespace brinmote_editor
