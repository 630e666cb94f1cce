#include "editor/src/app/recovery_session.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "editor/src/locale/locale.h"
#include "src/effect_documents/particle_file_format.h"

namespace brinmote_editor {
namespace {

using Format = document_state::FileFormat<brinmote::LayeredEffect>;

// `key`'s text with "{time}" replaced by the local time of `time`.
std::string with_time(std::string_view key, std::chrono::system_clock::time_point time) {
    // The time's place differs between languages, so the text marks it with "{time}".
    std::string text(t(key));
    constexpr std::string_view field = "{time}";
    if (const auto at = text.find(field); at != std::string::npos) {
        text.replace(at, field.size(), local_time_text(time));
    }
    return text;
}

// Keeps the changes of the documents the editor let go, each for its own file.
void keep_left(RecoverySession& session, Editor& editor) {
    for (const LeftDocument& left : editor.left) {
        auto kept =
            document_state::leave_recovery(session.keeper, left.key, left.text, left.disk_text);
        if (!kept) {
            say(editor, "status_recovery_failed", kept.error().message());
        }
    }
    editor.left.clear();
}

// A document newly shown: its file is marked as open here (the previous one's mark goes), and
// when it was opened from another file, copies left for it are looked for.
void follow_document(RecoverySession& session, Editor& editor) {
    if (session.seen_document == editor.document_id) {
        return;
    }
    const bool revisited = session.seen_document && editor.document_id <= session.newest_document;
    session.seen_document = editor.document_id;
    session.newest_document = std::max(session.newest_document, editor.document_id);
    const auto& owner = session.keeper.owner;
    if (revisited) {
        // Its changes are shown again: the copy kept for them is this session's again, to be
        // rewritten or removed as they change.
        std::filesystem::path own = document_state::recovery_path(recovery_key(editor), owner.id());
        if (std::error_code error; std::filesystem::exists(own, error)) {
            document_state::adopt_recovery(session.keeper, std::move(own));
        }
    }
    if (session.marked && session.marked != editor.document.path()) {
        document_state::unmark_open(*session.marked, owner.id());
        session.marked.reset();
    }
    if (const auto& file = editor.document.path(); file && session.marked != file) {
        (void)session.keeper.owner.claim();
        if (document_state::mark_open(*file, owner.id())) {
            say_also(editor, [] { return "(" + std::string(t("status_open_elsewhere")) + ")"; });
        }
        session.marked = *file;
    }
    if (std::exchange(editor.look_for_copies, false)) {
        look_for_recovery(session, recovery_key(editor));
    }
}

}  // namespace

std::filesystem::path recovery_key(const Editor& editor) {
    const auto& file = editor.document.path();
    if (file) {
        return *file;
    }
    if (editor.path.empty()) {
        // An untitled effect's changes are kept in the working directory's name, where a first
        // Save would have suggested putting them.
        std::error_code error;
        return std::filesystem::current_path(error) / "untitled.particle";
    }
    return std::filesystem::path(editor.path);
}

void look_for_recovery(RecoverySession& session, const std::filesystem::path& file) {
    auto found = document_state::find_recoveries(file, session.keeper.owner.id());
    session.pending.reset();
    if (!found.empty()) {
        session.pending = std::move(found.front());  // the newest; the others wait their turn
    }
    session.pending_for = file;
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
    if (recovery_key(editor) != session.pending_for) {
        return;  // another document came in meanwhile; the copy stays for its own file
    }
    if (!found.unreadable) {
        if (auto effect = Format::load(found.text, found.copy)) {
            if (Format::store(*effect) == editor.document.disk_text()) {
                document_state::remove_recovery(found.copy);  // the file holds it already
                return;
            }
        } else {
            found.unreadable = "not an effect";
        }
    }
    if (found.unreadable) {
        // Kept as it is: the user may still get the changes out by hand.
        say(editor, "status_recovery_unreadable", found.copy.string() + ": " + *found.unreadable);
        return;
    }
    const bool matches =
        document_state::recovery_matches(found, recovery_key(editor), editor.document.disk_text());
    editor.recovery_offer = std::move(found);
    if (matches) {
        restore_offered(editor);
    } else {
        editor.show_controls = true;  // the offer is in the panel: never pass it by unseen
    }
}

void restore_offered(Editor& editor) {
    if (!editor.recovery_offer) {
        return;
    }
    document_state::RecoveryCopy found = std::move(*editor.recovery_offer);
    editor.recovery_offer.reset();
    auto effect = Format::load(found.text, found.copy);
    if (!effect) {
        return;
    }
    editor.commit();  // the file's own version is the step that undo goes back to
    editor.document.value_mut() = std::move(*effect);
    keep_selection(editor);
    editor.effect_changed = true;
    say(editor, [written_at = found.written_at] { return restored_status(written_at); });
    editor.restored_copy = std::move(found.copy);
}

void keep_file(Editor& editor) {
    if (!editor.recovery_offer) {
        return;
    }
    auto aside = document_state::set_aside_recovery(*editor.recovery_offer);
    if (!aside) {
        // Still on disk and still offered: nothing was lost, and the user may try again.
        say(editor, "status_recovery_failed", aside.error().message());
        return;
    }
    editor.recovery_offer.reset();
    say(editor, "status_recovery_set_aside", aside->string());
}

void keep_recovery(RecoverySession& session, Editor& editor) {
    keep_left(session, editor);
    follow_document(session, editor);
    if (editor.restored_copy) {
        document_state::adopt_recovery(session.keeper, std::move(*editor.restored_copy));
        editor.restored_copy.reset();
    }
    // The text is taken only when the document changed: drawing a frame changes nothing.
    if (const std::uint64_t revision = editor.document.revision();
        revision != session.seen_revision || session.text.empty()) {
        session.text = Format::store(editor.document.value());
        session.seen_revision = revision;
    }
    document_state::keep_recovery(session.keeper, recovery_key(editor), session.text,
                                  editor.document.disk_text());
    if (const auto failure = session.keeper.writer.take_failure()) {
        session.keeper.written.reset();  // the next due write tries again
        say(editor, "status_recovery_failed", failure->message());
    }
}

std::expected<void, std::string> close_recovery(RecoverySession& session, Editor& editor) {
    keep_left(session, editor);
    if (editor.restored_copy) {
        document_state::adopt_recovery(session.keeper, std::move(*editor.restored_copy));
        editor.restored_copy.reset();
    }
    const std::filesystem::path key = recovery_key(editor);
    auto finished = document_state::finish_recovery(
        session.keeper, key, Format::store(editor.document.value()), editor.document.disk_text());
    if (session.marked) {
        document_state::unmark_open(*session.marked, session.keeper.owner.id());
        session.marked.reset();
    }
    if (!finished) {
        return std::unexpected(
            document_state::recovery_path(key, session.keeper.owner.id()).string() + ": " +
            finished.error().message());
    }
    return {};
}

std::expected<std::optional<std::filesystem::path>, std::string> let_go_recovery(
    RecoverySession& session, Editor& editor) {
    keep_left(session, editor);
    if (editor.restored_copy) {
        document_state::adopt_recovery(session.keeper, std::move(*editor.restored_copy));
        editor.restored_copy.reset();
    }
    const std::filesystem::path key = recovery_key(editor);
    const std::string text = Format::store(editor.document.value());
    const std::string& disk_text = editor.document.disk_text();
    const std::filesystem::path copy =
        document_state::recovery_path(key, session.keeper.owner.id());
    if (auto left = document_state::leave_recovery(session.keeper, key, text, disk_text); !left) {
        return std::unexpected(copy.string() + ": " + left.error().message());
    }
    if (session.marked) {
        document_state::unmark_open(*session.marked, session.keeper.owner.id());
        session.marked.reset();
    }
    // A copy found for the document that goes is no longer to be restored over the next one.
    session.pending.reset();
    session.pending_shown = false;
    if (text == disk_text) {
        return std::optional<std::filesystem::path>();
    }
    return std::optional<std::filesystem::path>(copy);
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
    return with_time("status_restored", written_at);
}

std::string offer_text(std::chrono::system_clock::time_point written_at) {
    return with_time("recovery_offer", written_at);
}

}  // namespace brinmote_editor
