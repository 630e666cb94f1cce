#include "editor/src/ui/file_section.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>

#include "editor/src/locale/locale.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

constexpr const char* k_close = "\xC3\x97";  // U+00D7 MULTIPLICATION SIGN

struct LanguageEntry {
    Language language;
    const char* name;  // never translated
};
constexpr std::array<LanguageEntry, 2> k_languages = {{
    {Language::English, "English"},
    {Language::German, "Deutsch"},
}};

const char* language_name(Language language) {
    return language == Language::German ? "Deutsch" : "English";
}

void heading_row(Editor& editor) {
    heading("file");
    // Right-aligned on the heading's line.
    const float width = ImGui::CalcTextSize(k_close).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - width);
    if (ImGui::Button(k_close)) {
        editor.show_controls = false;  // the rest of this frame is still drawn
    }
}

void language_row() {
    row_label("language");
    ImGui::SameLine();
    const Language current_language = current();
    if (ImGui::BeginCombo("##language", language_name(current_language))) {
        for (const LanguageEntry& entry : k_languages) {
            // Picking the current language sets it again.
            if (ImGui::Selectable(entry.name, entry.language == current_language)) {
                set(entry.language);
            }
        }
        ImGui::EndCombo();
    }
}

}  // namespace

void file_section(Editor& editor) {
    heading_row(editor);

    row_label("path");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText("##path", &editor.path);

    if (button("save")) {
        editor.save();
    }
    ImGui::SameLine();
    if (button("load")) {
        editor.load();
    }

    if (!editor.status.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(editor.status.c_str(), editor.status.c_str() + editor.status.size());
        ImGui::PopTextWrapPos();
    }

    language_row();
}

}  // namespace brinmote_editor
