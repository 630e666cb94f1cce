#include "editor/src/app/recovery_session.h"

#include <ctime>
#include <utility>

#include "editor/src/locale/locale.h"
#include "src/effect/particle_file_format.h"

namespace brinmote_editor {
namespace {

using Format = document_state::FileFormat<brinmote::ParticleEffect>;

}  // namespace

std::filesystem::path recovery_key(const Editor& editor) {
    const auto& file = editor.document.path();
    return file ? *file : std::filesystem::path(editor.path);
}

void look_for_recovery(RecoverySession& session, const std::filesystem::path& file) {
    session.pending = document_state::find_recovery(file);
    session.pending_shown = false;
}

void restore_pending(RecoverySession& session, Editor& editor) {
    if (!session.pending) {
        return;
    }
    if (!session.pending_shown) {
        session.pending_shown = true;
        return;
    }
    document_state::RecoveryCopy found = std::move(*session.pending);
    session.pending.reset();
    session.pending_shown = false;
    if (document_state::recovery_path(recovery_key(editor)) != found.copy) {
        return;  // another document came in meanwhile; the copy stays for its own file
    }
    auto loaded = Format::load(found.text, found.copy);
    if (!loaded) {
        return;  // not one emitter (a copy of layers): kept, never restored over one
    }
    brinmote::ParticleEffect effect = std::move(*loaded);
    std::string text = Format::store(effect);
    if (text == editor.document.disk_text()) {
        document_state::remove_recovery(found.copy);  // nothing the file does not hold already
        return;
    }
    editor.document.value_mut() = std::move(effect);
    editor.effect_changed = true;
    editor.status = restored_status(found.written_at);
    document_state::adopt_recovery(session.keeper, std::move(found.copy));
}

void keep_recovery(RecoverySession& session, Editor& editor) {
    document_state::keep_recovery(session.keeper, recovery_key(editor),
                                  Format::store(editor.document.value()),
                                  editor.document.disk_text());
    if (const auto failure = session.keeper.writer.take_failure()) {
        editor.status = status_text("status_recovery_failed", failure->message());
    }
}

std::expected<void, std::string> close_recovery(RecoverySession& session, const Editor& editor) {
    const std::filesystem::path key = recovery_key(editor);
    auto finished = document_state::finish_recovery(
        session.keeper, key, Format::store(editor.document.value()), editor.document.disk_text());
    if (!finished) {
        return std::unexpected(document_state::recovery_path(key).string() + ": " +
                               finished.error().message());
    }
    return {};
}

std::string local_time_text(std::chrono::system_clock::time_point time) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&seconds, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    }
    return text;
}

std::string restored_status(std::chrono::system_clock::time_point written_at) {
    // The time's place differs between languages, so the text marks it with "{time}".
    std::string text(t("status_restored"));
    constexpr std::string_view field = "{time}";
    if (const auto at = text.find(field); at != std::string::npos) {
        text.replace(at, field.size(), local_time_text(written_at));
    }
    return text;
}

}  // namespace brinmote_editor
