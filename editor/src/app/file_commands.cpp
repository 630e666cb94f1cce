#include "editor/src/app/file_commands.h"

#include <system_error>
#include <utility>

#include "editor/src/locale/locale.h"

namespace brinmote_editor {
namespace {

// Starts afresh on `opened`; the preview takes it in the next frame.
void show_fresh(Editor& editor, EffectDocument opened, const std::string& path) {
    editor.start(std::move(opened), path);
    editor.path = path;
    editor.changed_on_disk = false;
    editor.overwrite_asked.clear();
    editor.effect_changed = true;
}

// Lets the shown document go, saying where its changes went; false when they could not be kept
// (the document then stays, and the status line says why).
bool let_go(RecoverySession& session, Editor& editor) {
    auto left = leave_document_now(session, editor);
    if (!left) {
        say(editor, "status_recovery_failed", left.error());
        return false;
    }
    if (*left) {
        say(editor, "status_changes_kept", left->value().string());
    } else {
        editor.status.clear();
    }
    return true;
}

}  // namespace

std::filesystem::path resolve_typed(const Editor& editor, const std::filesystem::path& typed) {
    if (typed.is_absolute() || typed.empty()) {
        return typed;
    }
    if (const auto& file = editor.document.path()) {
        // The field still naming the open file as it was opened (from the command line, say)
        // names that file.
        return typed == *file ? typed : file->parent_path() / typed;
    }
    return typed;  // the working directory's
}

bool untitled(const Editor& editor) {
    return editor.path.empty() && !editor.document.path();
}

std::expected<std::optional<std::filesystem::path>, std::string> leave_document_now(
    RecoverySession& session, Editor& editor) {
    return let_go_recovery(session, editor);
}

void new_effect(RecoverySession& session, Editor& editor) {
    if (!let_go(session, editor)) {
        return;
    }
    show_fresh(editor, EffectDocument::create(default_effect()), "");
}

void open_effect(RecoverySession& session, Editor& editor, const std::filesystem::path& typed) {
    const std::filesystem::path file = resolve_typed(editor, typed);
    auto opened = EffectDocument::open(file);
    if (!opened) {
        say(editor, "status_load_failed", opened.error().text());
        return;
    }
    if (!let_go(session, editor)) {
        return;
    }
    std::string kept = editor.status;
    show_fresh(editor, std::move(*opened), file.string());
    look_for_recovery(session, file);
    say(editor, [file = file.string(), kept = std::move(kept)] {
        std::string text = status_text("status_loaded", file);
        if (!kept.empty()) {
            text += " (" + kept + ")";
        }
        return text;
    });
}

void open_from_command_line(RecoverySession& session, Editor& editor,
                            const std::filesystem::path& path) {
    auto opened = EffectDocument::open(path);
    editor.path = path.string();
    look_for_recovery(session, path);
    std::error_code error;
    const bool missing =
        !opened && !std::filesystem::exists(std::filesystem::symlink_status(path, error));
    if (!opened && !missing && !session.pending) {
        say(editor, "status_load_failed", opened.error().text());
        return;
    }
    // Changes kept for a file that is gone are restored over the default effect. The file is
    // where the session starts: there is nothing before it to undo.
    editor.start(opened ? std::move(*opened) : EffectDocument::create(default_effect()),
                 path.string());
    editor.effect_changed = true;
    if (missing) {
        say(editor, "status_new_file", path.string());
    }
}

void open_recent(RecoverySession& session, Editor& editor, const std::filesystem::path& file,
                 const std::filesystem::path& list_file) {
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        open_effect(session, editor, file);
        return;
    }
    editor.recent = read_recent(list_file);
    remove_recent(editor.recent, file);
    // Only the list's tidiness is at stake: a failure shows the entry again next time.
    (void)write_recent(list_file, editor.recent);
}

bool save_effect(Editor& editor) {
    if (untitled(editor)) {
        return false;
    }
    editor.save();
    return true;
}

void save_effect_as(Editor& editor, const std::filesystem::path& typed) {
    editor.path = typed.string();  // resolved by the save
    editor.save();
}

ChooserRequest chooser_request(const Editor& editor, ChooserPurpose purpose) {
    ChooserRequest request;
    std::error_code error;
    if (const auto& file = editor.document.path()) {
        request.folder = std::filesystem::absolute(*file, error).parent_path();
    } else {
        request.folder =
            std::filesystem::absolute(resolve_typed(editor, editor.path), error).parent_path();
    }
    switch (purpose) {
        case ChooserPurpose::open:
            request.mode = ChooserMode::open;
            request.title = t("dialog_open");
            break;
        case ChooserPurpose::save_as:
            request.mode = ChooserMode::save;
            request.title = t("dialog_save_as");
            request.suggested_name = untitled(editor)
                                         ? std::string(t("untitled")) + ".particle"
                                         : std::filesystem::path(editor.path).filename().string();
            break;
        case ChooserPurpose::import_layers:
            request.mode = ChooserMode::open;
            request.title = t("dialog_import_layers");
            break;
    }
    return request;
}

void ask_for_file(Editor& editor, ChooserPurpose purpose) {
    start_chooser(editor.chooser, purpose, chooser_request(editor, purpose));
}

void save_or_ask(Editor& editor) {
    if (!save_effect(editor)) {
        ask_for_file(editor, ChooserPurpose::save_as);
    }
}

void keep_recent(Editor& editor, std::optional<std::filesystem::path>& recorded,
                 const std::filesystem::path& list_file) {
    const auto& file = editor.document.path();
    if (!file || file == recorded) {
        return;
    }
    recorded = file;
    // Read again first: another editor may have added to the list meanwhile.
    editor.recent = read_recent(list_file);
    add_recent(editor.recent, *file);
    if (auto written = write_recent(list_file, editor.recent); !written) {
        say_also(editor, [error = written.error()] {
            return "(" + status_text("status_recent_failed", error) + ")";
        });
    }
}

}  // namespace brinmote_editor
