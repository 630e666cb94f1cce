#pragma once

// The widgets of the control panel, each rule written once:
// - a widget never alters a stored value on its own: a value outside the field's drag range is
//   shown as it is, tinted, with the range in a tooltip, and changes only when the user edits it;
// - every numeric field is edited the same way: drag to change, double-click (or Ctrl+click) to
//   type; a click that does not drag never changes the value, and a tooltip after a short hover
//   says so and shows the drag range;
// - the pointer moves a value within the drag range; a typed value may go as far as the field's
//   valid bounds and is pulled to them beyond;
// - a widget reports a change only when the stored value's bits changed;
// - whole-number fields show no decimals and move one unit per four points of drag;
// - a widget's identity is its localisation key, never the translated text, so a language switch
//   keeps ImGui's state of the widget (open pop-ups, active drags).
// Every visible text is looked up with `t` when the widget is drawn.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brinmote_editor {

// Where a field's widget moves its value under the pointer (the drag range, also a slider's
// ends) and how far a typed value may go (the valid bounds). Whole numbers use the same record.
struct FieldRange {
    double drag_min = 0.0;
    double drag_max = 0.0;
    double valid_min = 0.0;
    double valid_max = 0.0;
};

// Pulls `value` into [min, max] and says whether that altered it. NaN lies in no range: it
// becomes `min`. For settings that are the editor's own, never for the effect.
bool clamp_into_range(float& value, float min, float max);
bool clamp_into_range(std::uint32_t& value, std::uint32_t min, std::uint32_t max);
bool clamp_into_range(std::uint64_t& value, std::uint64_t min, std::uint64_t max);

// ImGui's "visible###stable" label: shows `visible`, keyed on `key`.
std::string stable_label(std::string_view visible, std::string_view key);

// The localised text of `key` shown, keyed on `key`.
std::string localised_label(std::string_view key);

// The tooltip of a value outside `range`'s drag range, e.g. "Range 0 – 400".
std::string range_text(const FieldRange& range);

// The tooltip of a numeric field: how to edit it, then its range.
std::string field_hint(const FieldRange& range);

// A slider labelled with the text of `key` over the drag range, no step; a double click or
// Ctrl+click types a value. Returns true when the user changed the value.
bool slider(std::string_view key, float& value, const FieldRange& range);

// A drag-value field whose caption is the text of `key` and a space, shown left of the number.
// `speed` is the change per point of pointer drag; a double click or Ctrl+click types a value,
// which takes effect while it is typed. Returns true when the user changed the value.
bool drag_value(std::string_view key, float& value, float speed, const FieldRange& range);

// Whole-number drag-value fields: no decimals, one unit per four points of drag.
bool drag_whole(std::string_view key, std::uint32_t& value, const FieldRange& range);
bool drag_whole(std::string_view key, std::uint64_t& value, const FieldRange& range);

// A checkbox labelled with the text of `key`; true when the user toggled it.
bool checkbox(std::string_view key, bool& value);

// Colours of the effect and the preview are linear: the preview draws into an sRGB-encoded target,
// which encodes them on the way out. ImGui's colour button and picker show and edit the numbers
// they are given as sRGB-encoded, so these convert on the way in and out; the swatch then shows
// the colour the preview draws (math/srgb.h). Alpha is never converted.
//
// A colour button keyed on `id` (no visible label) editing linear red, green, blue in place,
// opening an opaque RGB picker. True when the user changed the colour. Only the channels the
// user changed are written back; the others keep their exact numbers.
bool linear_color_button(const char* id, std::array<float, 3>& rgb);
// The same with straight (not premultiplied) alpha, edited in the picker's alpha bar.
bool linear_color_button(const char* id, std::array<float, 4>& rgba);

// A button showing the text of `key`; true when clicked (or activated from the keyboard).
bool button(std::string_view key);

// A heading (the larger face) showing the text of `key`.
void heading(std::string_view key);

// A plain label showing the text of `key`, aligned to sit beside framed widgets in a row.
void row_label(std::string_view key);

// A plain label showing the text of `key`, wrapped at the edge of the window.
void label(std::string_view key);

}  // namespace brinmote_editor
