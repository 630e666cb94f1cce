/*
 * Draws the editors for a size curve and a colour gradient, each as a graph or strip, a copy and
 * paste row, and rows of numbers. Both take a working list from `begin_list`, let each widget
 * change it in turn, rebuild the model from it if anything changed, and hand it to `end_list`. The
 * list stays in the user's order while something is held, and only the model gets the sorted
 * entries. Selection, drag and paste message live in `ListEditState` between frames.
 */
#include "editor/src/ui/lifetime_editors.h"

#include <imgui.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/src/locale/locale.h"
#include "editor/src/ui/curve_clipboard.h"
#include "editor/src/ui/gradient_strip.h"
#include "editor/src/ui/list_editors.h"
#include "editor/src/ui/list_rows.h"
#include "editor/src/ui/size_graph.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

// Ctrl+`key` pressed while the pointer is over the graph and no text is being typed.
bool chord(const GraphEdit& graph, ImGuiKey key) {
    const ImGuiIO& io = ImGui::GetIO();
    // The `false` turns key repeat off, so holding the chord acts once.
    return graph.hovered && io.KeyCtrl && !io.KeyAlt && !io.WantTextInput &&
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

// The "Copy" and "Paste" buttons and their keys. Copy puts the text `line` gives on the
// clipboard; Paste returns the clipboard's text.
template <typename Line>
std::optional<std::string> clipboard_row(const GraphEdit& graph, Line line) {
    if (button("copy") || chord(graph, ImGuiKey_C)) {
        ImGui::SetClipboardText(line().c_str());
    }
    ImGui::SameLine();
    // The button is the left operand, so it is drawn whether or not the chord is pressed.
    const bool paste = button("paste") || chord(graph, ImGuiKey_V);
    // No paste while the graph is held: a drag refers to its entry by index, and a new list would
    // put another entry there.
    if (!paste || graph.held) {
        return std::nullopt;
    }
    const char* text = ImGui::GetClipboardText();
    // A null clipboard becomes an empty string, which still counts as a paste and goes to the
    // caller's parser.
    return std::string(text != nullptr ? text : "");
}

// Why the last Paste of the list changed nothing, below its buttons; gone once the list
// changes.
template <typename Entry>
void paste_message(ListEdit<Entry>& list, bool changed) {
    if (changed) {
        list.paste_message.clear();
    }
    if (list.paste_message.empty()) {
        return;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(list.paste_message.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

}  // namespace

bool size_editor(brinmote::Curve& curve, ListEditState& state,
                 std::span<const brinmote::CurveKey> live, std::string& status) {
    ImGui::PushID("size_graph");
    std::vector<brinmote::CurveKey> keys = begin_list(state.size, curve.keys);
    const GraphEdit graph = size_graph(
        keys, state.size, state.show_live_sizes ? live : std::span<const brinmote::CurveKey>{});
    bool changed = graph.changed;
    if (const auto text = clipboard_row(
            graph, [&] { return curve_line(brinmote::Curve{sorted_entries(keys)}); })) {
        if (auto pasted = pasted_curve(*text)) {
            keys = std::move(pasted->keys);
            // The index belonged to the replaced list.
            state.size.selected.reset();
            changed = true;
        } else {
            state.size.paste_message = paste_refusal_text(pasted.error(), false);
            status = state.size.paste_message;
        }
    }
    // Beside the buttons where it fits (in English it does), else below them.
    const std::string_view live_label = t("live_sizes");
    // A checkbox is a square of frame height, the inner spacing and its label: 19 + 4 + 70 needs
    // 93, so with 90 left it moves down.
    const float live_width =
        ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
        ImGui::CalcTextSize(live_label.data(), live_label.data() + live_label.size()).x;
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < live_width) {
        ImGui::NewLine();
    }
    checkbox("live_sizes", state.show_live_sizes);
    ImGui::PopID();
    paste_message(state.size, changed);

    const RowsEdit rows = curve_rows(keys, state.size.selected);
    changed |= rows.changed;
    if (rows.changed) {
        // The message is already drawn above, so this takes effect in the next frame.
        state.size.paste_message.clear();
    }
    if (changed) {
        curve = brinmote::Curve::from_keys(keys);
    }
    // After the rebuild, because the next `begin_list` keeps held rows only if they sort to the
    // model. With times 0, 0.5, 1 and the first dragged to 0.7, the rows stay 0.7, 0.5, 1; on
    // release the selection moves from 0 to 1.
    end_list(state.size, std::move(keys), graph.held || rows.held);
    return changed;
}

bool color_editor(brinmote::Gradient& gradient, ListEditState& state, std::string& status) {
    ImGui::PushID("color_strip");
    std::vector<brinmote::GradientStop> stops = begin_list(state.color, gradient.stops);
    // The rows below get the same `open_picker` and clear it, so a request made here is used in
    // this frame.
    const GraphEdit strip = gradient_strip(stops, state.color, state.open_picker);
    bool changed = strip.changed;
    // Copy sorts first, since the working list can be out of order during a drag.
    if (const auto text = clipboard_row(
            strip, [&] { return gradient_line(brinmote::Gradient{sorted_entries(stops)}); })) {
        if (auto pasted = pasted_gradient(*text)) {
            stops = std::move(pasted->stops);
            state.color.selected.reset();
            changed = true;
        } else {
            state.color.paste_message = paste_refusal_text(pasted.error(), true);
            status = state.color.paste_message;
        }
    }
    ImGui::PopID();
    paste_message(state.color, changed);

    const RowsEdit rows = gradient_rows(stops, state.color.selected, state.open_picker);
    changed |= rows.changed;
    if (rows.changed) {
        state.color.paste_message.clear();
    }
    if (changed) {
        gradient = brinmote::Gradient::from_stops(stops);
    }
    end_list(state.color, std::move(stops), strip.held || rows.held);
    return changed;
}

}  // namespace brinmote_editor
