/*
 * Draws the file dialog for one frame and turns clicks and keys into calls on the FileDialogState,
 * which holds what has to last between frames. From top to bottom come the parent folders, the
 * entry list, and then either the replace question or the name field with its buttons. A choice in
 * the folder row, the list or the name part is noted while drawing and acted on once that part is
 * finished, so the state does not change under half-drawn widgets.
 */
#include "editor/src/ui/file_dialog_view.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

// "YYYY-MM-DD HH:MM" in local time.
std::string modified_text(std::filesystem::file_time_type time) {
    // The file clock and the system clock may count from different epochs, so the time is carried
    // over by its distance from now: a file changed an hour ago becomes the system time an hour
    // ago.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        time - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&seconds, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    }
    return text;
}

void parent_buttons(FileDialogState& dialog) {
    const std::vector<std::filesystem::path> chain = folder_chain(dialog.folder);
    std::optional<std::filesystem::path> entered;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::filesystem::path& folder = chain[i];
        // A root such as "/" has no file name and is shown whole.
        const std::string name =
            folder.has_filename() ? folder.filename().string() : folder.string();
        // The index serves as the ID because names can repeat: in /a/a two buttons read "a".
        ImGui::PushID(int(i));
        if (i > 0) {
            ImGui::SameLine(0.0f, 2.0f);
        }
        if (ImGui::Button(name.c_str())) {
            entered = folder;
        }
        ImGui::PopID();
    }
    if (entered) {
        enter_folder(dialog, *entered);
    }
}

void entry_list(FileDialogState& dialog, float height) {
    ImGui::BeginChild(ImGui::GetID("##entries"), ImVec2(0.0f, height), true);
    if (!dialog.listing_error.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(status_text("dialog_unreadable", dialog.listing_error).c_str());
        ImGui::PopTextWrapPos();
    }
    const std::vector<FileDialogEntry> shown = shown_entries(dialog);
    const float time_column =
        ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("0000-00-00 00:00").x;
    std::optional<FileDialogEntry> picked;
    bool open_it = false;
    for (const FileDialogEntry& entry : shown) {
        // The part from ### on fixes the label's ID, so the added slash plays no role in it; the
        // pushed entry name tells the rows apart.
        const std::string label = (entry.folder ? entry.name + "/" : entry.name) + "###entry";
        const bool selected = !entry.folder && entry.name == dialog.name;
        ImGui::PushID(entry.name.c_str());
        if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            picked = entry;
            open_it = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        }
        ImGui::PopID();
        ImGui::SameLine(time_column);
        ImGui::TextDisabled("%s", modified_text(entry.modified).c_str());
    }
    ImGui::EndChild();
    if (picked) {
        pick_entry(dialog, *picked);
        // A double click on a folder ends with pick_entry; only a file goes on to accept_dialog.
        if (open_it && !picked->folder) {
            accept_dialog(dialog);
        }
    }
}

void replace_question(FileDialogState& dialog) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(status_text("dialog_replace", dialog.replace_asked->string()).c_str());
    ImGui::PopTextWrapPos();
    if (button("dialog_replace_yes")) {
        confirm_replace(dialog);
        return;
    }
    ImGui::SameLine();
    if (button("cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        cancel_replace(dialog);
    }
}

}  // namespace

void file_dialog_window(FileDialogState& dialog) {
    // An answer not yet taken hides the window as well, so no second choice can be made on top of
    // it.
    if (!dialog.open || dialog.answer) {
        return;
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(560.0f, viewport->Size.x - 20.0f),
                                    std::min(420.0f, viewport->Size.y - 20.0f)),
                             ImGuiCond_Appearing);
    const std::string title = dialog.request.title + "###file_dialog";
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    // Over everything, with the keyboard, for as long as it is open.
    if (ImGui::IsWindowAppearing()) {
        ImGui::SetWindowFocus();
    }
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    parent_buttons(dialog);
    // Height kept free under the list for three framed rows and a line of text. With 300 left and
    // a footer of 100 the list gets 200; with 120 left it gets the minimum of 60, not 20.
    const float footer =
        ImGui::GetFrameHeightWithSpacing() * 3.0f + ImGui::GetTextLineHeightWithSpacing();
    entry_list(dialog, std::max(ImGui::GetContentRegionAvail().y - footer, 60.0f));

    if (dialog.replace_asked) {
        replace_question(dialog);
        ImGui::End();
        return;
    }
    row_label("dialog_name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The field has the keyboard, so typing filters the list at once and Enter is OK.
    if (dialog.focus_name) {
        // This acts on the next widget, so it has to stay ahead of InputText. Clearing the flag
        // makes it a single request; otherwise the field would take the focus back in every frame.
        ImGui::SetKeyboardFocusHere();
        dialog.focus_name = false;
    }
    const bool entered =
        ImGui::InputText("##file_name", &dialog.name, ImGuiInputTextFlags_EnterReturnsTrue);
    if (!dialog.name_error.empty()) {
        ImGui::TextUnformatted(status_text("dialog_not_found", dialog.name_error).c_str());
    }
    const bool ok = button("ok");
    ImGui::SameLine();
    const bool cancel = button("cancel");
    // Without key repeat a held Escape counts once, so the press that cancels the replace question
    // does not also cancel the dialog in the next frame.
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    ImGui::End();
    if (cancel || escape) {
        cancel_dialog(dialog);
    } else if (ok || entered) {
        accept_dialog(dialog);
    }
}

}  // namespace brinmote_editor
