#pragma once

// The widgets of the control panel, each rule written once:
// - a slider or drag-value field first pulls an out-of-range stored value into its range and
//   reports that as a change, exactly like an edit by the user;
// - whole-number fields show no decimals and move one unit per four points of drag;
// - a widget's identity is its localisation key, never the translated text, so a language switch
//   keeps ImGui's state of the widget (open pop-ups, active drags).
// Every visible text is looked up with `t` when the widget is drawn.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brinmote_editor {

// Pulls `value` into [min, max] and says whether that altered it. NaN lies in no range: it
// becomes `min`.
bool clamp_into_range(float& value, float min, float max);
bool clamp_into_range(std::uint32_t& value, std::uint32_t min, std::uint32_t max);
bool clamp_into_range(std::uint64_t& value, std::uint64_t min, std::uint64_t max);

// ImGui's "visible###stable" label: shows `visible`, keyed on `key`.
std::string stable_label(std::string_view visible, std::string_view key);

// The localised text of `key` shown, keyed on `key`.
std::string localised_label(std::string_view key);

// A slider labelled with the text of `key`, range [min, max] inclusive, no step. Returns true
// when the value changed, by a clamp or by the user.
bool slider(std::string_view key, float& value, float min, float max);

// A drag-value field whose caption is the text of `key` and a space, shown left of the number.
// `speed` is the change per point of pointer drag. Typed text takes effect while it is typed.
// Returns true when the value changed, by a clamp or by the user.
bool drag_value(std::string_view key, float& value, float speed, float min, float max);

// Whole-number drag-value fields: no decimals, one unit per four points of drag.
bool drag_whole(std::string_view key, std::uint32_t& value, std::uint32_t min, std::uint32_t max);
bool drag_whole(std::string_view key, std::uint64_t& value, std::uint64_t min, std::uint64_t max);

// A checkbox labelled with the text of `key`; true when the user toggled it.
bool checkbox(std::string_view key, bool& value);

// Colours of the effect and the preview are linear: the preview draws into an sRGB-encoded target,
// which encodes them on the way out. ImGui's colour button and picker show and edit the numbers
// they are given as sRGB-encoded, so these convert on the way in and out; the swatch then shows
// the colour the preview draws. Alpha is never converted.
float linear_to_srgb(float linear);
float srgb_to_linear(float encoded);

// A colour button keyed on `id` (no visible label) editing linear red, green, blue in place,
// opening an opaque RGB picker. True when the user changed the colour.
bool linear_color_button(const char* id, std::array<float, 3>& rgb);
// The same with straight (not premultiplied) alpha, edited in the picker's alpha bar.
bool linear_color_button(const char* id, std::array<float, 4>& rgba);

// A button showing the text of `key`; true when clicked (or activated from the keyboard).
bool button(std::string_view key);

// A heading (the larger face) showing the text of `key`.
void heading(std::string_view key);

// A plain label showing the text of `key`, aligned to sit beside framed widgets in a row.
void row_label(std::string_view key);

// A plain label showing the text of `key`.
void label(std::string_view key);

}  // namespace brinmote_editor
