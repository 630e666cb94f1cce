#pragma once
// Copy and Paste of the size curve and the colour gradient as text in the file's own line
// syntax: "curve 0:0.3 1:0" and "gradient 0:#fff2ccff 1:#ff6619aa". Copy writes what the file
// writer writes; Paste reads what the file reader reads, so curves move between effects, text
// editors and `mote fmt` output.

#include <optional>
#include <string>
#include <string_view>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// The line the writer writes for the curve (the gradient), without a line break.
std::string curve_line(const brinmote::Curve& curve);
std::string gradient_line(const brinmote::Gradient& gradient);

// The curve (gradient) of the last "curve" ("gradient") line of `text`, read as the file reader
// reads that line: tokens it skips are skipped, the keys are sorted. Nothing when `text` has no
// such line or none of its tokens reads; unlike the file reader, which then falls back to a
// fixed value, a paste then changes nothing.
std::optional<brinmote::Curve> pasted_curve(std::string_view text);
std::optional<brinmote::Gradient> pasted_gradient(std::string_view text);

}  // namespace brinmote_editor
