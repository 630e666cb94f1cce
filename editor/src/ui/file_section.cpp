#include "editor/src/ui/file_section.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <string>

#include "editor/src/app/recovery_session.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

constexpr const char* k_close = "\xC3\x97";             // U+00D7 MULTIPLICATION SIGN
constexpr const char* k_unsaved_mark = "\xE2\x80\xA2";  // U+2022 BULLET, as in the window title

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

void wrapped_text(const std::string& text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopTextWrapPos();
}

// Right of Save and Load, so that the first edit moves nothing in the panel: the words when they
// fit, otherwise the "•" alone with the words as its tooltip.
void unsaved_mark(const Editor& editor) {
    if (!unsaved(editor)) {
        return;
    }
    const std::string words = std::string(k_unsaved_mark) + " " + std::string(t("unsaved_changes"));
    ImGui::SameLine();
    const bool fits = ImGui::CalcTextSize(words.c_str()).x <= ImGui::GetContentRegionAvail().x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(fits ? words.c_str() : k_unsaved_mark);
    if (!fits && ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", words.c_str());
    }
}

// Stays until the user picks one of its buttons, or saves, or the file is loaded again.
void changed_on_disk_notice(Editor& editor) {
    wrapped_text(std::string(t("changed_on_disk")));
    if (button("reload")) {
        editor.reload();
    }
    ImGui::SameLine();
    if (button("keep_mine")) {
        editor.keep_mine();
    }
}

// Unsaved changes found for a file that changed since they were made: kept on disk until the user
// picks one of the buttons, or another document is shown.
void recovery_offer_notice(Editor& editor) {
    wrapped_text(offer_text(editor.recovery_offer->written_at));
    if (button("restore_mine")) {
        restore_offered(editor);
        return;
    }
    ImGui::SameLine();
    if (button("keep_the_file")) {
        keep_file(editor);
    }
}

// Stays until the user answers it, or saves again.
void overwrite_question(Editor& editor) {
    wrapped_text(std::string(t("overwrite_not_effect")));
    if (button("overwrite")) {
        editor.overwrite();
    }
    ImGui::SameLine();
    if (button("cancel")) {
        editor.cancel_overwrite();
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
    unsaved_mark(editor);

    if (editor.changed_on_disk) {
        changed_on_disk_notice(editor);
    }
    if (editor.recovery_offer) {
        recovery_offer_notice(editor);
    }
    if (!editor.overwrite_asked.empty()) {
        overwrite_question(editor);
    }

    restate_status(editor);
    if (!editor.status.empty()) {
        wrapped_text(editor.status);
    }

    language_row();
}

}  // namespace brinmote_editor
