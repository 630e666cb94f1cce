/*
 * Runs one file request at a time through the desktop's portal dialog or the built-in one.
 * `purpose` marks the chooser as busy until a result is handed over, and a set `portal` decides
 * which dialog a poll asks. A portal failure moves the same request to the built-in dialog, and
 * the stored failure text sends later requests there directly.
 */
#include "editor/src/app/file_chooser.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace brinmote_editor {
namespace {

file_portal::ChooserRequest portal_request(const FileChooser& chooser,
                                           const ChooserRequest& request) {
    file_portal::ChooserRequest asked;
    asked.kind = request.mode == ChooserMode::save ? file_portal::ChooserKind::save
                                                   : file_portal::ChooserKind::open;
    asked.title = request.title;
    asked.parent_window = chooser.parent_window;
    std::error_code error;
    // The portal works in another process, which need not share this working directory, so the
    // folder is made absolute. If that fails it is left empty and the request still goes out.
    asked.current_folder = request.folder.empty()
                               ? std::filesystem::current_path(error)
                               : std::filesystem::absolute(request.folder, error);
    asked.current_name = request.mode == ChooserMode::save ? request.suggested_name : "";
    asked.filter_pattern = request.pattern;
    return asked;
}

}  // namespace

bool start_chooser(FileChooser& chooser, ChooserPurpose purpose, const ChooserRequest& request) {
    if (chooser.purpose) {
        return false;
    }
    chooser.purpose = purpose;
    if (chooser.portal_bus && chooser.portal_failure.empty()) {
        chooser.portal =
            file_portal::start_chooser(portal_request(chooser, request), *chooser.portal_bus);
        // The built-in dialog is prepared too, shown only if the desktop's cannot be used.
        chooser.dialog.request = request;
    } else {
        open_dialog(chooser.dialog, request);
    }
    return true;
}

std::optional<ChooserResult> poll_chooser(FileChooser& chooser) {
    if (!chooser.purpose) {
        return std::nullopt;
    }
    std::optional<ChooserAnswer> answer;
    if (chooser.portal) {
        const auto polled = file_portal::poll_chooser(*chooser.portal);
        if (!polled) {
            chooser.portal.reset();
            chooser.portal_failure = polled.error();
            const ChooserRequest request = chooser.dialog.request;  // opening clears the dialog
            open_dialog(chooser.dialog, request);
            // The built-in dialog has only just opened, so its answer comes from a later poll.
            return std::nullopt;
        }
        if (polled->progress == file_portal::ChooserProgress::pending) {
            return std::nullopt;
        }
        chooser.portal.reset();
        // An answer without a path is a cancel, so a finished request that is not `chosen` counts
        // as one.
        answer = ChooserAnswer{};
        if (polled->progress == file_portal::ChooserProgress::chosen) {
            answer->path = polled->path;
        }
    } else {
        answer = take_answer(chooser.dialog);
    }
    if (!answer) {
        return std::nullopt;
    }
    // Clearing `purpose` while reading it frees the chooser before the caller acts on the result.
    const ChooserPurpose purpose = *std::exchange(chooser.purpose, std::nullopt);
    return ChooserResult{purpose, std::move(*answer)};
}

bool waits_for_portal(const FileChooser& chooser) {
    return chooser.portal.has_value();
}

}  // namespace brinmote_editor
