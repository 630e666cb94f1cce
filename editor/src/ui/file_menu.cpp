#include "editor/src/ui/file_menu.h"

#include <imgui.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/src/app/file_commands.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

bool pressed(int key) {
    return key >= 0 && ImGui::IsKeyPressed(key, false);
}

void file_shortcuts(EditorApp& app) {
    const ImGuiIO& io = ImGui::GetIO();
    // Alt held as well is another chord (AltGr on some layouts).
    if (!io.KeyCtrl || io.KeyAlt || io.KeyShift) {
        return;
    }
    if (pressed(key_code_n)) {
        app.new_effect();
    } else if (pressed(key_code_o)) {
        ask_for_file(app.editor(), ChooserPurpose::open);
    } else if (pressed(key_code_q)) {
        app.quit();
    }
}

// The last files, newest first; a file that is gone shows greyed and a click takes it off.
void recent_menu(EditorApp& app) {
    Editor& editor = app.editor();
    if (!ImGui::BeginMenu(localised_label("menu_open_recent").c_str(),
                          !editor.recent.paths.empty())) {
        return;
    }
    std::optional<std::filesystem::path> chosen;
    for (const std::filesystem::path& path : editor.recent.paths) {
        std::error_code error;
        const bool there = std::filesystem::exists(path, error);
        if (!there) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        }
        if (ImGui::MenuItem(path.string().c_str())) {
            chosen = path;
        }
        if (!there) {
            ImGui::PopStyleColor();
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip("%s", std::string(t("recent_missing")).c_str());
            }
        }
    }
    ImGui::EndMenu();
    if (chosen) {
        app.open_recent(*chosen);  // a file that is gone leaves the list
    }
}

void menu_items(EditorApp& app) {
    Editor& editor = app.editor();
    if (ImGui::MenuItem(localised_label("menu_new").c_str(), "Ctrl+N")) {
        app.new_effect();
    }
    if (ImGui::MenuItem(localised_label("menu_open").c_str(), "Ctrl+O")) {
        ask_for_file(editor, ChooserPurpose::open);
    }
    recent_menu(app);
    ImGui::Separator();
    if (ImGui::MenuItem(localised_label("menu_save").c_str(), "Ctrl+S")) {
        save_or_ask(editor);
    }
    if (ImGui::MenuItem(localised_label("menu_save_as").c_str(), "Ctrl+Shift+S")) {
        ask_for_file(editor, ChooserPurpose::save_as);
    }
    ImGui::Separator();
    if (ImGui::MenuItem(localised_label("menu_import_layers").c_str())) {
        ask_for_file(editor, ChooserPurpose::import_layers);
    }
    ImGui::Separator();
    if (ImGui::MenuItem(localised_label("menu_quit").c_str(), "Ctrl+Q")) {
        app.quit();
    }
}

}  // namespace

void file_menu(EditorApp& app) {
    file_shortcuts(app);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetFrameHeight();
    // A child window of the region's width holds the bar, so the bar sits in the region (above
    // the panel and the preview) rather than over it.
    ImGui::BeginChild("##file_menu_bar", ImVec2(0.0f, height), false,
                      ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    if (ImGui::BeginMenuBar()) {
        if (ImGui::BeginMenu(localised_label("menu_file").c_str())) {
            menu_items(app);
            ImGui::EndMenu();
        }
        ImGui::EndMenuBar();
    }
    ImGui::EndChild();
    ImGui::SetCursorScreenPos(ImVec2(corner.x, corner.y + height));
}

}  // namespace brinmote_editor
