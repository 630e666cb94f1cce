#pragma once
// Copy and Paste of the size curve and the colour gradient as text in the file's own line
// syntax: "curve 0:0.3 1:0" and "gradient 0:#fff2ccff 1:#ff6619aa". Copy writes what the file
// writer writes; Paste reads what the file reader reads, so curves move between effects, text
// editors and `mote fmt` output.

#include <expected>
#include <string>
#include <string_view>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// The line the writer writes for the curve (the gradient), without a line break.
std::string curve_line(const brinmote::Curve& curve);
std::string gradient_line(const brinmote::Gradient& gradient);

// Why a paste changed nothing: the text holds no "curve" ("gradient") line with a value, or the
// first token of that line that does not read.
struct PasteRefusal {
    std::string token;  // empty when there is no such line

    friend bool operator==(const PasteRefusal&, const PasteRefusal&) = default;
};

// The curve (gradient) of the last "curve" ("gradient") line of `text`, read as the file reader
// reads that line, keys sorted. Unlike the file reader, which skips a token it cannot read, a
// paste takes a line only when every token reads: a curve half read would silently replace the
// whole one the user has.
std::expected<brinmote::Curve, PasteRefusal> pasted_curve(std::string_view text);
std::expected<brinmote::Gradient, PasteRefusal> pasted_gradient(std::string_view text);

// The status line of a refused paste of a curve (`gradient` false) or a gradient, localised.
std::string paste_refusal_text(const PasteRefusal& refusal, bool gradient);

}  // namespace brinmote_editor
