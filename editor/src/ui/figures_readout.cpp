/*
 * Turns the preview's figures into localised lines of text and draws them over its corner.
 * figure_lines decides which lines appear and in what order, formats numbers through decimals,
 * ratio and ordinal, and sets them into messages with filled; figures_overlay puts the result in a
 * small window. Scales equal to 1 get no line, so the window's height changes with the figures.
 */
#include "editor/src/ui/figures_readout.h"

#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "editor/src/locale/locale.h"

namespace brinmote_editor {
namespace {

constexpr float k_overlay_inset = 8.0f;

// The text of `key` with each "{}" replaced by the next of `values`, in order.
std::string filled(std::string_view key, std::initializer_list<std::string> values) {
    std::string text(t(key));
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("{}", from);
        // Values left over are dropped here, while placeholders left over stay in the text as
        // "{}".
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so a layer named "a{}" keeps its braces
        // instead of receiving the live count.
        from = at + value.size();
    }
    return text;
}

std::string decimals(float value, int places) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", places, static_cast<double>(value));
    return text;
}

// Ratios of real time: one decimal, two below a tenth so that a crawl does not read "0.0".
std::string ratio(float value) {
    // The limit lies where one decimal starts to round up to 0.1: 0.094 reads "0.09" and 0.096
    // reads "0.1".
    return decimals(value, value < 0.095f ? 2 : 1);
}

// "4th" ("4." in German): the language's ordinal of a whole number, by the English endings.
std::string ordinal(int n) {
    const int last = n % 10;
    // 11, 12 and 13 take the general ending despite their last digit: 12 and 112 use
    // ordinal_other, while 22 uses ordinal_two.
    const bool teen = n % 100 >= 11 && n % 100 <= 13;
    const std::string_view key = teen        ? "ordinal_other"
                                 : last == 1 ? "ordinal_one"
                                 : last == 2 ? "ordinal_two"
                                 : last == 3 ? "ordinal_few"
                                             : "ordinal_other";
    return filled(key, {std::to_string(n)});
}

}  // namespace

std::vector<std::string> figure_lines(const PreviewFigures& figures) {
    std::vector<std::string> lines;
    // The ended state hides the paused one, so at most one state line stands at the top.
    if (figures.ended) {
        lines.emplace_back(t("playback_ended"));
    } else if (figures.paused) {
        lines.emplace_back(t("paused"));
    }
    for (std::size_t i = 0; i < figures.layers.size() && i < readout_layers; ++i) {
        lines.push_back(filled("figures_layer",
                               {figures.layers[i].name, std::to_string(figures.layers[i].live)}));
    }
    lines.push_back(filled("figures_particles",
                           {std::to_string(figures.live), std::to_string(figures.max_particles)}));
    const TimingFigures& timing = figures.timing;
    // A rate keeps one decimal until it would round to 10: 9.94 gives "9.9", 9.96 gives "10".
    lines.push_back(filled("figures_frame", {decimals(timing.frame_ms, 1),
                                             decimals(timing.fps, timing.fps < 9.95f ? 1 : 0)}));
    lines.push_back(filled("figures_costs",
                           {decimals(timing.simulation_ms, 1), decimals(timing.render_ms, 1)}));
    if (figures.time_scale != 1.0f) {
        lines.push_back(filled("figures_time_scale", {decimals(figures.time_scale, 2)}));
    }
    if (figures.resolution_scale != 1.0f) {
        char scale[32];  // halves: "0.5", "0.125"
        std::snprintf(scale, sizeof scale, "%g", static_cast<double>(figures.resolution_scale));
        lines.push_back(filled("figures_scale", {scale}));
    }
    if (figures.preview_every > 1) {
        lines.push_back(filled("figures_preview_every", {ordinal(figures.preview_every)}));
    }
    if (timing.slow && !figures.paused) {
        lines.push_back(filled("figures_slow", {ratio(*timing.slow)}));
    }
    return lines;
}

void figures_overlay(const PreviewFigures& figures, ImVec2 max) {
    // The pivot (1, 1) places the window's bottom-right corner at this point, so the window grows
    // up and to the left as lines come and go.
    ImGui::SetNextWindowPos(ImVec2(max.x - k_overlay_inset, max.y - k_overlay_inset),
                            ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("##figures", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    for (const std::string& line : figure_lines(figures)) {
        ImGui::TextUnformatted(line.c_str());
    }
    ImGui::End();
}

}  // namespace brinmote_editor
